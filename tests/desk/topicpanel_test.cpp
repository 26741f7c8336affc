// The topic panel without a display: which controls a selected node fills
// and enables, what leaving a topic stores into its record, the class
// hierarchy moves a changed parent makes, and the language panels.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../model/projectfile_fixture.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

std::string PanelFixture(const std::string& name) {
  return std::string(QV_FIXTURES_DIR) + "/panel/" + name;
}

class TopicPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
    savedDir_ = GetCurrentDir();
    ResetTopicPanel();
    for (int i = 0; i < kSectionEditorCount; ++i) TopicPanel().Editors[i] = &editors_[i];
    ConstructMainForm();
    path_ = tmp_.Write("Lib.tpc", ReadBytes(PanelFixture("panel.tpc")));
    ASSERT_TRUE(LoadTopicFile(path_, true));
  }
  void TearDown() override {
    ResetTopicPanel();
    SetCurrentDir(savedDir_);
  }

  TTreeNode* Node(const std::string& path) {
    TTreeNode* n = FindTopicByPath(QuorvelForm->TopicsTreeView, path);
    EXPECT_NE(n, nullptr) << path;
    return n;
  }
  TSection& Record(const std::string& path) { return *NodeSection(Node(path)); }
  void Select(const std::string& path) {
    ASSERT_TRUE(QuorvelForm->TopicsTreeView.SetSelected(Node(path)));
  }
  THeadlessSectionEditor& Editor(TSectionSlot slot) { return editors_[slot]; }
  std::string EnabledEditors() const {
    std::string s;
    for (const auto& e : editors_) s += e.Enabled ? '1' : '0';
    return s;
  }
  bool Logged(const std::string& line) const {
    return QuorvelForm->ErrorLog.Items().IndexOf(line) >= 0;
  }

  GlobalsScope globals_;
  TOpenProject project_;
  TempFolder tmp_;
  std::array<THeadlessSectionEditor, kSectionEditorCount> editors_;
  std::string path_;
  std::string savedDir_;
};

// What each kind of node shows.  Editors in panel order: overview,
// description, Delphi, C++, C# syntax, Delphi, C++, C# example.
TEST_F(TopicPanelTest, EachKindOfNodeShowsItsControls) {
  struct Row {
    const char* path;
    const char* label;
    const char* editors;
    const char* overview;  // text of the overview editor
    const char* unit;
    const char* ns;
    const char* parent;
    bool flagsDown;  // read-only/published or protected/inherited
    bool idVisible;
    bool linksVisible;
    bool contextVisible;
    bool namesEnabled;
  };
  const Row rows[] = {
      {"TFoo", "TFoo ", "11111111", "Foo overview.\\par", "Comps", "N", "TBase", false, true, true,
       true, true},
      {"TFoo.Properties", "TFoo Properties ", "00000000", "", "Comps", "N", "TBase", false, false,
       false, false, false},
      {"TFoo.Prop", "TFoo - Prop ", "11111111", "Prop overview.\\par", "Comps", "N", "TBase", true,
       true, true, false, true},
      // An inherited member: its text read-only, its flags usable.
      {"TFoo.Paint", "TFoo - Paint ", "00000000", "Inherited text.\\par", "Comps", "N", "TBase",
       true, false, false, false, false},
      // A linked class: overview and description disabled but filled.
      {"TLinked", "TLinked ", "00111111", "Linked overview.\\par", "", "", "", false, true, true,
       true, true},
      // Routines of the pseudo-classes show their own unit, no parent.
      {"Globals.DoIt", "Globals - DoIt ", "11111111", "", "Comps", "N", "", false, true, true,
       false, true},
      {"Locals.Helper", "Locals - Helper ", "11111111", "", "Impl", "", "", false, true, true,
       false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Select(row.path);
    const TTopicPanel& p = TopicPanel();
    EXPECT_EQ(p.CurrentNode.get(), Node(row.path));
    EXPECT_EQ(p.TopicLabel, row.label);
    EXPECT_EQ(EnabledEditors(), row.editors);
    EXPECT_EQ(Editor(kOverviewEditor).Text, row.overview);
    EXPECT_EQ(p.ComponentUnit.Text, row.unit);
    EXPECT_EQ(p.NameSpace.Text, row.ns);
    EXPECT_EQ(p.ComponentParent.Text, row.parent);
    EXPECT_EQ(p.ComponentUnit.Enabled, row.namesEnabled);
    const bool down = p.ReadOnlyButton.Down || p.ProtectedButton.Down;
    EXPECT_EQ(down, row.flagsDown);
    EXPECT_EQ(p.TopicId.Visible, row.idVisible);
    EXPECT_EQ(p.LinkedToCompVisible, row.linksVisible);
    EXPECT_EQ(p.TopicGroups.Visible, row.linksVisible);
    EXPECT_EQ(p.ContextHelp.Visible, row.contextVisible);
    EXPECT_FALSE(p.LoadingTopic);
    EXPECT_FALSE(QuorvelForm->ProjectModified);
  }
  // The group node leaves every flag released.
  Select("TFoo.Properties");
  EXPECT_FALSE(TopicPanel().ReadOnlyButton.Down || TopicPanel().PublishedButton.Down);
  EXPECT_FALSE(TopicPanel().EditExcludeTopicAction.Visible);
}

TEST_F(TopicPanelTest, LoadFillsListsIdLinksAndLogsAMissingGlyph) {
  Select("TFoo");
  const TTopicPanel& p = TopicPanel();
  EXPECT_EQ(p.SeeAlsoList.Items.Text(), "TBase\r\n");
  EXPECT_EQ(p.SeeAlsoList.ItemIndex, 0);
  EXPECT_EQ(p.KeyWordList.Items.Text(), "Foo\r\n");
  EXPECT_EQ(p.TopicId.Text, "12");
  EXPECT_TRUE(p.ComponentImage.empty());
  EXPECT_TRUE(Logged("Can't open Bitmap: " + tmp_.Path() + "/missing.bmp"));
  // The hierarchy and the contents follow the topic shown.
  EXPECT_EQ(QuorvelForm->HierarchyTree.Selected(), Record("TFoo").HierarchyNode);
  EXPECT_EQ(QuorvelForm->ContentsTree.Selected(), Record("TFoo").ContentsNode);

  Select("TLinked");
  EXPECT_EQ(QuorvelForm->LinkedToComp.Text, "TFoo");
  EXPECT_EQ(Editor(kDescriptionEditor).Shade, TSectionEditor::Colour::Window);
  EXPECT_TRUE(p.TopicId.Text.empty());
}

// Class, member and back with an edit in every kind of control: each is
// stored in the record left, and no load marks the project modified.
TEST_F(TopicPanelTest, LeavingATopicStoresEveryControl) {
  TTopicPanel& p = TopicPanel();
  TQuorvelForm& w = *QuorvelForm;
  Select("TFoo");
  Editor(kDescriptionEditor).Text = "New description.\\par";
  TopicRtfChange(&Editor(kDescriptionEditor));
  EXPECT_TRUE(w.ProjectModified);
  w.ProjectModified = false;
  p.SeeAlsoList.Items.Add("TChild");
  p.KeyWordList.Items.Add("Bar");
  p.ContextHelp.Down = true;
  // The Exclude command's row (made by the tree commands) holds the tick.
  w.Actions.SetChecked("EditExcludeTopicAction", true);
  p.TopicId.Text = "";
  w.LinkedToExample.Text = "  TBase ";
  p.TopicGroups.Text = "Visual";

  Select("TFoo.Prop");
  {
    const TSection& foo = Record("TFoo");
    EXPECT_EQ(foo.Description.Text, "New description.\\par");
    EXPECT_EQ(foo.SeeAlso->Text(), "TBase\r\nTChild\r\n");
    EXPECT_EQ(foo.Keywords->Text(), "Bar\r\nFoo\r\n");
    EXPECT_EQ(foo.Context, 1);
    EXPECT_EQ(foo.NoHelp, 1);
    EXPECT_EQ(foo.TopicId, 0);
    EXPECT_EQ(foo.LinkExample, "TBase");
    EXPECT_EQ(foo.TopicGroups, "Visual");
    EXPECT_EQ(foo.DerivedFrom, "TBase");
  }
  EXPECT_FALSE(w.ProjectModified);
  p.PublishedButton.Down = false;
  p.PrivateButton.Down = true;
  w.LinkedToComp.Text = "TBase";
  p.TopicGroups.Text = "Visual;Data";

  Select("TFoo");
  const TSection& prop = Record("TFoo.Prop");
  EXPECT_EQ(prop.Published, 0);
  EXPECT_EQ(prop.Private, 1);
  EXPECT_EQ(prop.ReadOnly, 1);
  EXPECT_EQ(prop.LinkTo, "TBase");
  EXPECT_EQ(prop.TopicGroups, "Data;Visual");
  // Topic groups register the member under its class's namespace.
  const TTopicGroup* data = FindTopicGroup(project_.TopicGroupList, "Data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Members.count("N.TFoo.Prop"), 1u);
  const TTopicGroup* visual = FindTopicGroup(project_.TopicGroupList, "Visual");
  ASSERT_NE(visual, nullptr);
  EXPECT_EQ(visual->Members.count("N.TFoo"), 1u);
  // Shown again: an empty topic ID shows empty.
  EXPECT_TRUE(TopicPanel().TopicId.Text.empty());
  EXPECT_EQ(Editor(kDescriptionEditor).Text, "New description.\\par");
  EXPECT_FALSE(w.ProjectModified);
}

// The lists show their lines sorted; a list left as it was keeps the order
// it was stored in, so clicking through a project changes nothing in it.
TEST_F(TopicPanelTest, ListsShowSortedAndAnUnchangedListKeepsItsStoredOrder) {
  TTopicPanel& p = TopicPanel();
  Record("TFoo").Keywords->SetText("shapes\r\narea\r\nArea\r\n");
  Record("TFoo").SeeAlso->SetText("TChild\r\nTBase\r\n");
  Select("TFoo");
  EXPECT_EQ(p.KeyWordList.Items.Text(), "area\r\nArea\r\nshapes\r\n");
  EXPECT_EQ(p.SeeAlsoList.Items.Text(), "TBase\r\nTChild\r\n");
  Select("TFoo.Prop");
  EXPECT_EQ(Record("TFoo").Keywords->Text(), "shapes\r\narea\r\nArea\r\n");
  EXPECT_EQ(Record("TFoo").SeeAlso->Text(), "TChild\r\nTBase\r\n");

  // An edited list goes back as shown.
  Select("TFoo");
  p.KeyWordList.Items.Delete(1);
  p.KeyWordList.Items.Add("middle");
  Select("TFoo.Prop");
  EXPECT_EQ(Record("TFoo").Keywords->Text(), "area\r\nmiddle\r\nshapes\r\n");
  EXPECT_EQ(Record("TFoo").SeeAlso->Text(), "TChild\r\nTBase\r\n");
}

TEST_F(TopicPanelTest, NameFieldsOfMembersGoWhereTheyBelong) {
  TTopicPanel& p = TopicPanel();
  // A member without a unit of its own shows and stores its class's fields.
  Select("TFoo.Prop");
  p.ComponentUnit.Text = " Comps2 ";
  Select("TFoo");
  EXPECT_EQ(Record("TFoo").UnitName, "Comps2");
  EXPECT_EQ(Record("TFoo").DerivedFrom, "TBase");
  EXPECT_TRUE(Record("TFoo.Prop").UnitName.empty());

  // A freshly imported member with a unit of its own leaves the class's parent.
  Record("TFoo.Prop").UnitName = "Fresh";
  Select("TFoo.Prop");
  EXPECT_TRUE(p.ComponentParent.Text.empty());
  Select("TFoo");
  EXPECT_EQ(Record("TFoo").DerivedFrom, "TBase");
  EXPECT_EQ(Record("TFoo").UnitName, "Fresh");
  EXPECT_TRUE(Record("TFoo.Prop").UnitName.empty());

  // Routines of the pseudo-classes keep their own unit and namespace.
  for (const char* path : {"Globals.DoIt", "Locals.Helper"}) {
    SCOPED_TRACE(path);
    Select(path);
    p.ComponentUnit.Text = "Own";
    p.NameSpace.Text = "Space";
    Select("TBase");
    EXPECT_EQ(Record(path).UnitName, "Own");
    EXPECT_EQ(Record(path).Namespace, "Space");
  }
  EXPECT_FALSE(QuorvelForm->ProjectModified);
}

TEST_F(TopicPanelTest, AChangedParentMovesTheHierarchyNode) {
  TTopicPanel& p = TopicPanel();
  TQuorvelForm& w = *QuorvelForm;
  TTreeNode* base = Record("TBase").HierarchyNode;
  TTreeNode* foo = Record("TFoo").HierarchyNode;
  TTreeNode* child = Record("TChild").HierarchyNode;
  ASSERT_EQ(foo->Parent(), base);
  ASSERT_EQ(child->Parent(), foo);
  const int hierarchyNodes = w.HierarchyTree.Items.Count();

  struct Row {
    const char* topic;
    const char* parent;
    TTreeNode* expectedParent;
    bool refused;
  };
  const Row rows[] = {
      {"TChild", "TBase", base, false},     // an existing class
      {"TChild", " TBase ", base, false},   // unchanged apart from blanks
      {"TChild", "TBsae", nullptr, false},  // misspelt: top level
      {"TFoo", "TFoo", base, true},         // itself
      {"TBase", "TChild", nullptr, true},   // a descendant (TChild back under TFoo first)
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.topic) + " <- " + row.parent);
    if (std::string(row.topic) == "TBase") child->MoveTo(foo, naAddChild);
    w.ErrorLog.Clear();
    w.ProjectModified = false;
    const std::string before = Record(row.topic).DerivedFrom;
    Select(row.topic);
    p.ComponentParent.Text = row.parent;
    Select("Globals.DoIt");
    TTreeNode* h = Record(row.topic).HierarchyNode;
    EXPECT_EQ(h->Parent(), row.expectedParent);
    EXPECT_EQ(Record(row.topic).DerivedFrom, Trim(row.parent));
    EXPECT_EQ(w.ProjectModified, Trim(row.parent) != before);
    EXPECT_EQ(Logged("Class can't be derived from itself or from a derived class: " +
                     std::string(row.parent)),
              row.refused);
  }
  // The tree is whole: every class still has its node, none is its own ancestor.
  EXPECT_EQ(w.HierarchyTree.Items.Count(), hierarchyNodes);
  EXPECT_FALSE(base->HasAsParent(base));
  EXPECT_TRUE(child->HasAsParent(base));
}

TEST_F(TopicPanelTest, TwoSelectedContentsNodesEmptyThePanel) {
  TTopicPanel& p = TopicPanel();
  Select("TFoo");
  p.ContentsSelectionCount = 2;
  p.SeeAlsoList.Items.Add("Lost");
  Select("TBase");
  EXPECT_TRUE(p.ContentsMultiSelect);
  EXPECT_EQ(EnabledEditors(), "00000000");
  EXPECT_EQ(Record("TFoo").SeeAlso->Count(), 1);  // nothing stored
  p.ContentsSelectionCount = 1;
  Select("TChild");
  EXPECT_FALSE(p.ContentsMultiSelect);
  EXPECT_FALSE(p.LoadingTopic);
  EXPECT_EQ(EnabledEditors(), "11111111");
}

// The command row "Exclude from Help file", once made, shows and sets the flag.
TEST_F(TopicPanelTest, ExcludeCommandRowFollowsTheTopic) {
  TActionList& a = QuorvelForm->Actions;
  TAction row;
  row.Name = "EditExcludeTopicAction";
  row.Checkable = true;
  a.Add(row);
  Select("TFoo.Properties");
  EXPECT_FALSE(a.Find(row.Name)->Visible);
  Select("TBase");
  EXPECT_TRUE(a.Find(row.Name)->Visible);
  EXPECT_FALSE(a.Checked(row.Name));
  a.SetChecked(row.Name, true);
  Select("TChild");
  EXPECT_EQ(Record("TBase").NoHelp, 1);
  EXPECT_FALSE(a.Checked(row.Name));
}

TEST_F(TopicPanelTest, AClassMarkedInheritedIsClearedOnLoad) {
  Record("TBase").Inherited = 1;
  Select("TBase");
  EXPECT_EQ(Record("TBase").Inherited, 0);
  EXPECT_EQ(EnabledEditors(), "11111111");
}

TEST_F(TopicPanelTest, LanguagePanelsFollowTheViewChecks) {
  TTopicLayout& l = TopicPanel().Layout;
  l.TabHeight = 300;
  l.DelphiTitleHeight = 20;
  struct Row {
    bool delphi, cpp, cs;
    int delphiHeight;
    TPanelAlign delphiAlign, bcbAlign;
    bool bcbVisible, csVisible, delphiSplitter, csSplitter;
  };
  using A = TPanelAlign;
  const Row rows[] = {
      {true, true, true, 100, A::Top, A::Top, true, true, true, true},
      {true, true, false, 150, A::Top, A::Client, true, false, true, false},
      {true, false, true, 150, A::Top, A::None, false, true, false, true},
      {true, false, false, 300, A::Client, A::None, false, false, false, false},
      {false, true, true, 20, A::Client, A::Top, true, true, false, true},
      {false, true, false, 20, A::Client, A::Client, true, false, false, false},
      {false, false, true, 20, A::Client, A::None, false, true, false, false},
      {false, false, false, 20, A::Client, A::None, false, false, false, false},
  };
  TActionList& a = QuorvelForm->Actions;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.delphi) + std::to_string(row.cpp) + std::to_string(row.cs));
    a.SetChecked(kDelphiSyntaxExamples, row.delphi);
    a.SetChecked(kBcbSyntaxExamples, row.cpp);
    a.SetChecked(kCsSyntaxExamples, !row.cs);
    CsSyntaxExamplesClick();  // toggles the check and arranges
    EXPECT_EQ(a.Checked(kCsSyntaxExamples), row.cs);
    EXPECT_EQ(l.DelphiPanel.Height, row.delphiHeight);
    EXPECT_EQ(l.DelphiExamplePanel.Height, row.delphiHeight);
    EXPECT_EQ(l.DelphiPanel.MinHeight, row.delphi ? 25 : 0);
    if (row.delphi) {
      EXPECT_EQ(l.DelphiPanel.Align, row.delphiAlign);
    }
    EXPECT_EQ(l.DelphiSyntaxCaption, row.delphi ? "Delphi Syntax   " : "");
    EXPECT_EQ(l.BcbSyntaxPanel.Align, row.bcbAlign);
    EXPECT_EQ(l.BcbSyntaxPanel.Visible, row.bcbVisible);
    EXPECT_EQ(l.CsPanel.Visible, row.csVisible);
    EXPECT_EQ(l.CsExamplePanel.Visible, row.csVisible);
    EXPECT_EQ(l.DelphiSectSplitter, row.delphiSplitter);
    EXPECT_EQ(l.CsSplitter, row.csSplitter);
  }
}

}  // namespace
}  // namespace qv
