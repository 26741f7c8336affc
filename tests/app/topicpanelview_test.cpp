// The topic panel through the real widgets, offscreen: typing in a section
// editor and a field, moving from class to member and back through the tree
// view, and what reaches the records.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <string>
#include <vector>

#include "../model/projectfile_fixture.h"
#include "app/mainwindow.h"
#include "app/recentmenus.h"
#include "app/richedit/sectioneditor.h"
#include "app/topicpanelview.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

TEST(TopicPanelView, ClassMemberClassThroughTheWidgets) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  const std::string savedDir = GetCurrentDir();
  {
    GlobalsScope globals;
    TOpenProject project;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    window.show();
    auto* view = window.findChild<TopicPanelView*>();
    ASSERT_NE(view, nullptr);
    const std::string path =
        tmp.Write("Lib.tpc", ReadBytes(std::string(QV_FIXTURES_DIR) + "/panel/panel.tpc"));
    ASSERT_TRUE(LoadTopicFile(path, true));
    TQuorvelForm& w = *QuorvelForm;
    auto node = [&w](const char* p) { return FindTopicByPath(w.TopicsTreeView, p); };

    // Selecting through the tree view loads the class into the widgets.
    QTreeView* tree = window.topicsView();
    tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo")));
    EXPECT_EQ(TopicPanel().CurrentNode.get(), node("TFoo"));
    EXPECT_EQ(view->field("ComponentUnit")->text(), "Comps");
    EXPECT_EQ(view->field("TopicId")->text(), "12");
    SectionEditor* description = window.sectionEditor("DescriptionSectionRtf");
    ASSERT_TRUE(description->isEnabled());
    EXPECT_FALSE(w.ProjectModified);

    // Typing marks the project modified; the field goes to the panel.
    description->setFocus();
    QTest::keyClicks(description, "Typed");
    EXPECT_TRUE(w.ProjectModified);
    QTest::keyClicks(view->field("NameSpace"), "X");
    EXPECT_EQ(TopicPanel().NameSpace.Text, "NX");

    tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo.Prop")));
    EXPECT_NE(NodeSection(node("TFoo"))->Description.Text.find("Typed"), std::string::npos);
    EXPECT_EQ(NodeSection(node("TFoo"))->Namespace, "NX");
    EXPECT_TRUE(view->button("ReadOnlyButton")->isChecked());
    EXPECT_TRUE(view->button("ReadOnlyButton")->isEnabled());
    view->button("ReadOnlyButton")->click();

    tree->setCurrentIndex(window.topicsModel()->indexOf(node("TFoo")));
    EXPECT_EQ(NodeSection(node("TFoo.Prop"))->ReadOnly, 0);
    EXPECT_NE(description->toPlainText().indexOf("Typed"), -1);
    EXPECT_FALSE(view->button("ReadOnlyButton")->isChecked());
    w.ProjectModified = false;
  }
  ResetTopicPanel();
  SetCurrentDir(savedDir);
}

TEST(RecentMenus, FollowTheListsAndRunTheirEntries) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  {
    GlobalsScope globals;
    TOpenProject project;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    auto* menus = window.findChild<RecentMenus*>();
    ASSERT_NE(menus, nullptr);
    std::vector<std::string> ran;
    MainFormHooks().RunTopLevelScript = [&ran](const std::string& s) { ran.push_back(s); };
    const std::string script = tmp.Write("Build.tpcc", "");
    QuorvelForm->MRUManager.Add(tmp.Path() + "/Old.tpc");
    QuorvelForm->MRUManager.Add(script);
    QuorvelForm->ImportMRUMgr.Add("/src");
    ASSERT_EQ(menus->reopenMenu()->actions().size(), 2);
    EXPECT_EQ(menus->reopenMenu()->actions()[0]->text().toStdString(), script);
    EXPECT_EQ(menus->importFromMenu()->actions()[0]->text(), "&1 /src");
    menus->reopenMenu()->actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{script});
    EXPECT_EQ(QuorvelForm->MRUManager.Items().front(), script);
    MainFormHooks() = {};
  }
  ResetTopicPanel();
}

}  // namespace
}  // namespace qv
