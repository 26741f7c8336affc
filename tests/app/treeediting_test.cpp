// The tree views on the tree commands: a label edit renames through the
// command; a drop on an own child changes nothing.
#include <QMimeData>
#include <QTreeView>

#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "app/treemodel.h"
#include "desk/projectfile.h"
#include "desk/treeedit.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

class TreeEditingView : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
  }
  // A class with a member, in all three trees.
  TTreeNode* AddClass(const std::string& name) {
    TQuorvelForm& w = *QuorvelForm;
    TTreeNode* t = w.TopicsTreeView.Items.Add(nullptr, name);
    auto rec = std::make_unique<TSection>(KindClass);
    TSection* r = rec.get();
    t->SetRecord(std::move(rec));
    r->HierarchyNode = w.HierarchyTree.Items.Add(nullptr, name);
    r->HierarchyNode->SetTwin(t);
    r->ContentsNode = w.ContentsTree.Items.Add(nullptr, name);
    r->ContentsNode->SetTwin(t);
    AddMemberTopic("Color", AddPmeGroupNode(t, KindProperty, false), KindProperty, false);
    RebuildTopicNameLists();
    return t;
  }

  GlobalsScope globals_;
  TOpenProject project_;
};

TEST_F(TreeEditingView, ALabelEditRenamesTheTopic) {
  MainWindow window(*QuorvelForm);
  TTreeNode* cls = AddClass("TOld");
  TreeModel* model = window.topicsModel();
  const QModelIndex index = model->indexOf(cls);
  EXPECT_TRUE(model->flags(index) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->flags(model->indexOf(cls->getFirstChild())) & Qt::ItemIsEditable);
  EXPECT_TRUE(model->setData(index, QString::fromUtf8("TNëw")));
  EXPECT_EQ(cls->Text(), "TN\xEBw");
  EXPECT_EQ(NodeSection(cls)->ContentsNode->Text(), "TN\xEBw");
  EXPECT_GE(QuorvelForm->SeeAlsoEdit.Items.IndexOf("TN\xEBw.Color"), 0);
}

// Move Left and Move Right are off only while a label of the contents or the
// hierarchy tree is edited: the views ask every row they lay out or paint
// whether it may be edited, and that question changes nothing.
TEST_F(TreeEditingView, AskingWhetherALabelMayBeEditedLeavesTheMovesOn) {
  MainWindow window(*QuorvelForm);
  TTreeNode* cls = AddClass("TFoo");
  TTreeNode* entry = NodeSection(cls)->ContentsNode;
  TActionList& actions = QuorvelForm->Actions;
  actions.SetEnabled(kMoveLeft, true);
  actions.SetEnabled(kMoveRight, true);
  for (TreeModel* model : {window.contentsModel(), window.hierarchyModel()}) {
    const QModelIndex index =
        model->indexOf(model == window.contentsModel() ? entry : NodeSection(cls)->HierarchyNode);
    EXPECT_TRUE(model->flags(index) & Qt::ItemIsEditable);
    EXPECT_TRUE(actions.Enabled(kMoveLeft));
    EXPECT_TRUE(actions.Enabled(kMoveRight));
  }
  // The edit itself begins: the moves wait for its end.
  window.show();
  ASSERT_NE(TreeEdit().Host, nullptr);
  TreeEdit().Host->StartLabelEdit(QuorvelForm->ContentsTree, entry);
  EXPECT_FALSE(actions.Enabled(kMoveLeft));
  EXPECT_FALSE(actions.Enabled(kMoveRight));
}

TEST_F(TreeEditingView, ADropOnAnOwnChildChangesNothing) {
  MainWindow window(*QuorvelForm);
  TTreeNode* cls = AddClass("TFoo");
  TTreeNode* entry = NodeSection(cls)->ContentsNode;
  QTreeView* view = window.contentsView();
  TreeModel* model = window.contentsModel();
  view->selectionModel()->select(model->indexOf(entry),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The headless tree follows the view's selection (and the topic shown).
  QuorvelForm->ContentsTree.SetSelected(entry);
  QuorvelForm->ProjectModified = false;
  std::unique_ptr<QMimeData> data(model->mimeData({model->indexOf(entry)}));
  ASSERT_NE(data, nullptr);
  model->dropMimeData(data.get(), Qt::MoveAction, -1, 0, model->indexOf(entry->getFirstChild()));
  EXPECT_EQ(entry->Parent(), nullptr);
  EXPECT_EQ(entry->getFirstChild()->Text(), "Properties");
  EXPECT_FALSE(QuorvelForm->ProjectModified);
  // A drop on the other class's entry moves it there.
  TTreeNode* other = NodeSection(AddClass("TBar"))->ContentsNode;
  QuorvelForm->ContentsTree.SetSelected(entry);
  model->dropMimeData(data.get(), Qt::MoveAction, -1, 0, model->indexOf(other));
  EXPECT_EQ(entry->Parent(), other);
  EXPECT_TRUE(QuorvelForm->ProjectModified);
}

TEST_F(TreeEditingView, SelectingANodeFarDownADeepContentsTreeKeepsItClosed) {
  // Opening every branch above the node would make the view lay out 50,000
  // open levels, a call per level.
  MainWindow window(*QuorvelForm);
  window.show();
  TTreeNode* node = nullptr;
  for (int i = 0; i < 50000; ++i) node = QuorvelForm->ContentsTree.Items.AddChild(node, "Book");
  QuorvelForm->ContentsTree.SetSelected(node);
  QTreeView* view = window.contentsView();
  EXPECT_EQ(view->currentIndex(), window.contentsModel()->indexOf(node));
  EXPECT_FALSE(view->isExpanded(window.contentsModel()->indexOf(node->Parent())));
  EXPECT_TRUE(view->hasAutoScroll());
  // A shallow node is scrolled to, its branch opened.
  TTreeNode* shallow = QuorvelForm->ContentsTree.Items.GetFirstNode()->getFirstChild();
  QuorvelForm->ContentsTree.SetSelected(shallow->getFirstChild());
  EXPECT_TRUE(view->isExpanded(window.contentsModel()->indexOf(shallow)));
  view->doItemsLayout();
}

}  // namespace
}  // namespace qv
