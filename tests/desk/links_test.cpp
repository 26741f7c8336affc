// Links as the commands make them: typed names resolved to topics, the link
// dialog's fields and results, the Back/Forward history and the see-also and
// keyword lists.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desk/links.h"
#include "desk/listgroups.h"
#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/textutil.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {
namespace {

// A class/topic tree in the main window: TFoo (unit Ctrls, methods Bar and
// Paint, property Color), TNs in namespace N with a method Run, Globals with
// a routine Helper, and a top-level topic Overview.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessDialogs();
    foo_ = AddClass("TFoo", "Ctrls");
    bar_ = AddMember(foo_, KindMethod, "Bar");
    AddMember(foo_, KindMethod, "Paint");
    color_ = AddMember(foo_, KindProperty, "Color");
    ns_ = AddClass("TNs", "NsUnit");
    ns_->RecordAs<TSection>()->Namespace = "N";
    run_ = AddMember(ns_, KindMethod, "Run");
    globals_ = AddClass("Globals");
    helper_ = AddMember(globals_, KindMethod, "Helper", "Utils");
    overview_ = AddClass("Overview");
    ClearHistory();
  }
  void TearDown() override { ClearHistory(); }

  TTreeView& Topics() { return QuorvelForm->TopicsTreeView; }
  TTreeNode* AddClass(const std::string& name, const std::string& unit = {}) {
    TTreeNode* n = Topics().Items.AddChild(nullptr, name);
    n->SetRecord(std::make_unique<TSection>(KindClass));
    n->RecordAs<TSection>()->UnitName = unit;
    return n;
  }
  TTreeNode* AddMember(TTreeNode* cls, std::uint8_t kind, const std::string& name,
                       const std::string& unit = {}) {
    TTreeNode* group = FindChildOfKind(cls, kind);
    if (group == nullptr) group = AddPmeGroupNode(cls, kind, true);
    TTreeNode* m = Topics().Items.AddChild(group, name);
    m->SetRecord(std::make_unique<TSection>(kind));
    m->RecordAs<TSection>()->UnitName = unit;
    return m;
  }

  GlobalsScope globals_scope_;
  TTreeNode* foo_ = nullptr;
  TTreeNode* bar_ = nullptr;
  TTreeNode* color_ = nullptr;
  TTreeNode* ns_ = nullptr;
  TTreeNode* run_ = nullptr;
  TTreeNode* globals_ = nullptr;
  TTreeNode* helper_ = nullptr;
  TTreeNode* overview_ = nullptr;
};

TEST_F(Links, ResolveTopicWord) {
  struct Case {
    TTreeNode* selected;
    std::string word;
    TTreeNode* node;  // null: no link, or not checked
    std::string target;
  };
  const std::vector<Case> cases = {
      // A bare word is a member of the class shown, case ignored in the look-up.
      {bar_, "bar", bar_, "TFoo.bar"},
      {foo_, "Color", color_, "TFoo.Color"},
      // ... with the class's namespace in front.
      {run_, "Run", run_, "N.TNs.Run"},
      // Else a class or topic at the top level.
      {bar_, "TNs", ns_, "N.TNs"},
      {bar_, "Overview", overview_, "Overview"},
      {bar_, "Nothing", nullptr, ""},
      // A dotted name goes through the topic index: its path, or the unit the
      // first containing path brings.
      {overview_, "TFoo.Paint", nullptr, "Ctrls.TFoo.Paint"},
      {overview_, "Foo.Bar", bar_, "Ctrls.Foo.Bar"},
      {overview_, "No.Such", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Topics().SetSelected(c.selected);
    const TResolvedTopic r = ResolveTopicWord(c.word);
    EXPECT_EQ(r.Target, c.target);
    if (c.node != nullptr) {
      EXPECT_EQ(r.Node, c.node);
    }
    if (c.target.empty()) {
      EXPECT_EQ(r.Node, nullptr);
    }
  }
  Topics().SetSelected(nullptr);
  EXPECT_EQ(ResolveTopicWord("Bar").Node, nullptr);  // no class shown
  EXPECT_EQ(FindMemberNode(nullptr, "Bar"), nullptr);
  EXPECT_EQ(FindMemberNode(foo_, "PAINT")->Text(), "Paint");
}

TEST_F(Links, DialogSetupFromTheSelectionOrTheLinkAtTheCaret) {
  struct Case {
    std::string linkText, target, selection;
    int type;
    std::string data, pme;
    bool pmeVisible;
  };
  const std::vector<Case> cases = {
      // The selected word Bar in TFoo: its method.
      {"Bar ", "", "Bar", ltInternal, "TFoo", "Bar", true},
      // A web address naming no topic.
      {"www.x.org", "", "www.x.org", ltWebSite, "www.x.org", "", false},
      // An e-mail link opened again.
      {"mail me", "!ExecFile(\"mailto:me@x.org\")", "", ltEmail, "me@x.org", "", false},
      {"site", "!ExecFile(\"http://x.org\")", "", ltWebSite, "http://x.org", "", false},
      // A pop-up link is not decoded: the guess of the link text.
      {"Bar", "__POPUP__Ctrls.TFoo.Bar", "", ltInternal, "", "", true},
      {"a@b.c", "", "a@b.c", ltEmail, "a@b.c", "", false},
      // A class, and a target too short for its call.
      {"TNs", "NsUnit.TNs", "", ltInternal, "TNs", "", true},
      {"x", "!ExecFile(", "", ltInternal, "", "", true},
  };
  Topics().SetSelected(bar_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkText);
    TLinkDialogModel d;
    d.Setup(c.linkText, c.target, c.selection, "TFoo");
    EXPECT_EQ(d.LinkType, c.type);
    EXPECT_EQ(d.LinkData, c.data);
    EXPECT_EQ(d.LinkDataPME, c.pme);
    EXPECT_EQ(d.LinkDataPMEVisible, c.pmeVisible);
    EXPECT_EQ(d.LinkText, Trim(c.linkText));
    EXPECT_EQ(d.LinkDataItems.Count(), 4);  // the level-0 nodes
  }
  // Without a selected node the setup stops before the fields.
  Topics().SetSelected(nullptr);
  TLinkDialogModel d;
  d.Setup("Bar", "", "Bar", "");
  EXPECT_TRUE(d.LinkText.empty());
  EXPECT_EQ(d.LinkDataItems.Count(), 0);
}

TEST_F(Links, DialogOkMakesTheTarget) {
  struct Case {
    int type;
    std::string data, pme;
    std::string text, target;
  };
  const std::vector<Case> cases = {
      {ltInternal, "TFoo", "Bar", "Bar", "Ctrls.TFoo.Bar"},
      {ltInternal, " Globals ", "Helper", "Bar", "Utils.Helper"},
      {ltInternal, "Overview", "", "Bar", "Overview"},
      {ltExternal, "TFoo", "Paint", "Bar", "!Alink(Ctrls.TFoo.Paint,1)"},
      {ltPopup, "TFoo", "Bar", "Bar", "__POPUP__TFoo.Bar"},
      {ltWebSite, "www.x", "", "Bar", "!ExecFile(\"http://www.x\")"},
      {ltWebSite, "https://y", "", "Bar", "!ExecFile(\"https://y\")"},
      {ltEmail, "me@x.org", "", "Bar", "!ExecFile(\"mailto:me@x.org\")"},
      {ltInternal, "", "", "Bar", ""},
      // "AList.TFooList" sorts first and holds "TFoo": the class is still TFoo.
      {ltInternal, "TFoo", "", "Bar", "Ctrls.TFoo"},
      {ltExternal, "TFoo", "", "Bar", "!Alink(Ctrls.TFoo,1)"},
  };
  AddClass("TFooList", "AList");
  Topics().SetSelected(bar_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TLinkDialogModel d;
    d.Setup("Bar", "", "Bar", "TFoo");
    d.SetLinkType(c.type);
    d.LinkData = c.data;
    d.LinkDataPME = c.pme;
    d.LinkText = " Bar ";
    d.OkButtonClick();
    EXPECT_EQ(d.ResultText, c.text);
    EXPECT_EQ(d.ResultTarget, c.target);
  }
  // An e-mail link opened and confirmed keeps its target.
  TLinkDialogModel mail;
  mail.Setup("mail", "!ExecFile(\"mailto:me@x.org\")", "", "TFoo");
  mail.OkButtonClick();
  EXPECT_EQ(mail.ResultTarget, "!ExecFile(\"mailto:me@x.org\")");
}

TEST_F(Links, DialogHandlers) {
  Topics().SetSelected(bar_);
  TLinkDialogModel d;
  d.Setup("", "", "", "TFoo");
  EXPECT_TRUE(d.FocusOnLinkText());
  d.SetLinkType(ltWebSite);
  EXPECT_EQ(d.LinkData, "http://www.");
  EXPECT_FALSE(d.LinkDataPMEVisible);
  d.SetLinkType(ltPopup);
  EXPECT_TRUE(d.LinkDataPMEVisible);
  d.LinkDataPME = "Bar";
  d.SetLinkData("tfoo");
  EXPECT_TRUE(d.LinkDataPME.empty());
  d.LinkDataPMEEnter();
  ASSERT_EQ(d.LinkDataPMEItems.Count(), 3);
  EXPECT_EQ(d.LinkDataPMEItems[0], "Bar");
  EXPECT_EQ(d.LinkDataPMEItems[2], "Paint");
}

TEST_F(Links, HistoryBackAndForward) {
  // Visit TFoo, Bar, Color, each time recording what was shown before.
  Topics().SetSelected(foo_);
  AddHistoryEntry(BackPopUp(), nullptr);
  Topics().SetSelected(bar_);
  AddHistoryEntry(BackPopUp(), nullptr);
  AddHistoryEntry(BackPopUp(), nullptr);  // no repeated caption
  Topics().SetSelected(color_);
  ASSERT_EQ(BackPopUp().Items.size(), 2u);
  EXPECT_EQ(BackPopUp().Items[0].Caption, "TFoo.Bar");
  EXPECT_TRUE(BackPopUp().Enabled);
  EXPECT_FALSE(FwdPopUp().Enabled);

  BackButtonClick();  // shows Bar; Color goes to Forward
  EXPECT_EQ(Topics().Selected(), bar_);
  BackButtonClick();  // shows TFoo
  EXPECT_EQ(Topics().Selected(), foo_);
  EXPECT_FALSE(BackPopUp().Enabled);
  ASSERT_EQ(FwdPopUp().Items.size(), 2u);
  EXPECT_EQ(FwdPopUp().Items[0].Caption, "TFoo.Bar");
  FwdButtonClick();  // shows Bar again (the topic of the first Back)
  EXPECT_EQ(Topics().Selected(), bar_);
  EXPECT_EQ(FwdPopUp().Items.size(), 1u);

  // An entry whose topic was deleted is dropped when clicked; nothing moves.
  Topics().SetSelected(overview_);
  ASSERT_EQ(FwdPopUp().Items[0].Node.get(), color_);
  color_->Delete();
  FwdButtonClick(0);
  EXPECT_TRUE(FwdPopUp().Items.empty());
  EXPECT_FALSE(FwdPopUp().Enabled);
  EXPECT_EQ(Topics().Selected(), overview_);
  // Captions compare ignoring case and accelerators.
  BackPopUp().Items.insert(BackPopUp().Items.begin(), {"O&VERVIEW", overview_});
  const std::size_t before = BackPopUp().Items.size();
  AddHistoryEntry(BackPopUp(), nullptr);
  EXPECT_EQ(BackPopUp().Items.size(), before);
  EXPECT_EQ(HistoryCaption(FindChildOfKind(foo_, KindMethod)), "TFoo.Methods");
}

TEST_F(Links, LinkedToFieldsEnableTheEditors) {
  std::array<THeadlessSectionEditor, kSectionEditorCount> editors;
  for (int i = 0; i < kSectionEditorCount; ++i) {
    editors[i].Enabled = true;
    TopicPanel().Editors[i] = &editors[i];
  }
  LinkedToCompDragDrop(bar_);
  EXPECT_EQ(QuorvelForm->LinkedToComp.Text, "TFoo.Bar");
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  EXPECT_FALSE(editors[kOverviewEditor].Enabled);
  EXPECT_FALSE(editors[kDescriptionEditor].Enabled);
  EXPECT_TRUE(editors[kDelphiSyntaxEditor].Enabled);
  QuorvelForm->LinkedToExample.Text = "TNs";
  QuorvelForm->LinkedToComp.Text.clear();
  LinkedToCompChange();
  EXPECT_TRUE(editors[kOverviewEditor].Enabled);
  EXPECT_FALSE(editors[kDelphiExampleEditor].Enabled);
  EXPECT_FALSE(editors[kBcbExampleEditor].Enabled);
  EXPECT_FALSE(editors[kCsExampleEditor].Enabled);
  TopicPanel().Editors.fill(nullptr);
}

// ---------------------------------------------------------------------------
// See-also and keyword lists

class ListGroups : public Links {
 protected:
  void SetUp() override {
    Links::SetUp();
    for (TListGroup* g : {&SeeAlsoGroup(), &KeyWordGroup()}) {
      g->List().Items.Clear();
      g->List().ItemIndex = -1;
      g->AddEnabled = g->ReplaceEnabled = g->DeleteEnabled = false;
    }
  }
  void Type(TListGroup& g, const std::string& text) {
    g.Entry().Text = text;
    ListChange(g);
  }
  std::string Lines(const TListGroup& g) { return g.List().Items.CommaText(); }
};

TEST_F(ListGroups, ButtonsFollowTheEntryAndTheList) {
  TListGroup& g = KeyWordGroup();
  Type(g, "beta");
  EXPECT_TRUE(g.AddEnabled);
  EXPECT_FALSE(g.ReplaceEnabled);  // nothing to replace yet
  AddListClick(g);
  EXPECT_EQ(Lines(g), "beta");
  EXPECT_EQ(g.Entry().Text, "beta");
  EXPECT_FALSE(g.AddEnabled);
  EXPECT_TRUE(g.DeleteEnabled);
  EXPECT_EQ(g.Entry().Items.IndexOf("beta"), 0);
  Type(g, "BETA");  // a case-only difference is in the list
  EXPECT_FALSE(g.AddEnabled);
  Type(g, " alpha ");
  EXPECT_TRUE(g.ReplaceEnabled);
  ComboEditKeyDown(g, 13);  // Enter adds
  Type(g, "gamma");
  AddListClick(g);
  EXPECT_EQ(Lines(g), "alpha,beta,gamma");  // sorted, whatever the order of adding
  // Replace the selected line (gamma).
  Type(g, "delta");
  ReplaceListClick(g);
  EXPECT_EQ(Lines(g), "alpha,beta,delta");
  EXPECT_EQ(g.List().Items[g.List().ItemIndex], "delta");

  // Blanks add nothing, yet mark the project.
  QuorvelForm->ProjectModified = false;
  Type(g, "   ");
  AddListClick(g);
  EXPECT_EQ(Lines(g), "alpha,beta,delta");
  EXPECT_TRUE(QuorvelForm->ProjectModified);

  // Delete: the middle line gives its place to the next, the bottom line to
  // the new bottom, the last line empties the entry and disables Delete.
  g.List().ItemIndex = 1;
  DeleteListClick(g);
  EXPECT_EQ(Lines(g), "alpha,delta");
  EXPECT_EQ(g.Entry().Text, "delta");
  DeleteListClick(g);
  EXPECT_EQ(g.List().ItemIndex, 0);
  EXPECT_EQ(g.Entry().Text, "alpha");
  ComboListKeyDown(g, 13);  // Enter with a selected line: nothing
  EXPECT_EQ(Lines(g), "alpha");
  ComboListKeyDown(g, 46);
  EXPECT_EQ(Lines(g), "");
  EXPECT_EQ(g.Entry().Text, "");
  EXPECT_FALSE(g.DeleteEnabled);
  ComboListKeyDown(g, 46);  // nothing selected: nothing
}

TEST_F(ListGroups, DroppedTopicsAndKeywordsFromTheEditor) {
  TListGroup& s = SeeAlsoGroup();
  SeeAlsoListDragDrop(bar_);
  SeeAlsoListDragDrop(bar_);                               // dropped twice: two equal lines
  SeeAlsoListDragDrop(FindChildOfKind(foo_, KindMethod));  // a group arrives as its caption
  EXPECT_EQ(Lines(s), "Methods,TFoo.Bar,TFoo.Bar");
  EXPECT_EQ(s.Entry().Items.IndexOf("TFoo.Bar"), -1);  // the drop-down is left alone

  TListGroup& k = KeyWordGroup();
  QuorvelForm->ProjectModified = false;
  AddAsKeywordActionExecute("");  // no selection: nothing at all
  EXPECT_FALSE(QuorvelForm->ProjectModified);
  AddAsKeywordActionExecute("  ");  // blanks: marked, nothing added
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  EXPECT_EQ(Lines(k), "");
  AddAsKeywordActionExecute(" Zeta ");
  AddAsKeywordActionExecute("alpha");
  EXPECT_EQ(Lines(k), "alpha,Zeta");  // letter case ignored
  // A listed keyword leaves the selection where it was.
  AddAsKeywordActionExecute("ZETA");
  EXPECT_EQ(Lines(k), "alpha,Zeta");
  EXPECT_EQ(k.Entry().Text, "alpha");
}

}  // namespace
}  // namespace qv
