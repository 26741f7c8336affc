// Project lists (packages and XML projects), dropped files and Remove File
// Contents against the headless window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../model/projectfile_fixture.h"
#include "../platform/tempfolder.h"
#include "desk/commandscript.h"
#include "desk/projectfile.h"
#include "desk/projectlists.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// ReadProjectFileList leaves its result in ProjectFiles.txt beside the list it was given. The
// tests therefore place lists and source files together in the list folder and compare that file's
// text.
class ProjectListTest : public ::testing::Test {
 protected:
  ProjectListTest() {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
  }
  std::string Written() const { return ReadBytes(tmp_ / "list/ProjectFiles.txt"); }
  // The same name overwrites the list of an earlier call, and ProjectFiles.txt is shared by all
  // the lists of a test.
  bool Read(const std::string& name, const std::string& text) {
    return ReadProjectFileList(tmp_.Write("list/" + name, text));
  }

  TempFolder tmp_;
  HeadlessDialogs* dialogs_ = nullptr;
};

// Listed sources are written whether they exist or not: Two.pas and Zed.pas are never created
// here. A header is added only if it is on disk, and .h wins over .hpp, so Two gives two.h alone
// while Unit1 gives unit1.hpp. The entry without a closing quote is dropped and reading goes on to
// Zed. Names come out sorted and in lower case.
TEST_F(ProjectListTest, PackageContainsSection) {
  tmp_.Write("list/Unit1.pas", "");
  tmp_.Write("list/Unit1.hpp", "");
  tmp_.Write("list/Two.h", "");
  tmp_.Write("list/Two.hpp", "");
  ASSERT_TRUE(Read("p.dpk",
                   "package P;\r\n\r\ncontains\r\n  Unit1 in 'Unit1.pas',\r\n  Two in 'Two.pas',"
                   "\r\n  Bad in 'no quote\r\n  Zed in 'sub\\Zed.pas';\r\n\r\nend.\r\n"));
  EXPECT_EQ(Written(), "sub\\zed.pas\r\ntwo.h\r\ntwo.pas\r\nunit1.hpp\r\nunit1.pas\r\n");
  // Indented, "contains" starts nothing; a .bpk that is a package is read as one.
  ASSERT_TRUE(Read("p.bpk", "package P;\r\n  contains\r\n  Unit1 in 'Unit1.pas';\r\n"));
  // The earlier names are gone too, so a list with no files still replaces the old result.
  EXPECT_EQ(Written(), "");
}

TEST_F(ProjectListTest, XmlProjectTakesEmptyFileElementsOnly) {
  tmp_.Write("list/Main.h", "");
  // Two of the five elements count. Main.cpp also brings in the Main.h beside it, and Unit.PAS
  // passes in spite of its capital extension. Skipped.cpp has a separate end tag, res.res is not a
  // source, and the lower-case element name does not match.
  ASSERT_TRUE(Read("p.bpk",
                   "<?xml version='1.0'?>\n<PROJECT><FILELIST>\n"
                   "  <FILE FILENAME=\"Main.cpp\" FORMNAME=\"\"/>\n"
                   "  <FILE FILENAME=\"Skipped.cpp\"></FILE>\n"
                   "  <FILE FILENAME=\"res.res\"/>\n"
                   "  <file FILENAME=\"lower.cpp\"/>\n"
                   "  <FILE FILENAME=\"Src\\Unit.PAS\"/>\n"
                   "</FILELIST></PROJECT>\n"));
  EXPECT_EQ(Written(), "main.cpp\r\nmain.h\r\nsrc\\unit.pas\r\n");
}

TEST_F(ProjectListTest, BadXmlWritesNothingAndShowsTheError) {
  // Entity a is ten characters and each later one repeats the one before it ten times: b is 100, c
  // is 1,000, and g would be 10,000,000. The reader has to report an error instead of building
  // such a name.
  const std::string bomb =
      "<?xml version='1.0'?>\n<!DOCTYPE P [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "]>\n<P><FILE FILENAME=\"&g;.cpp\"/></P>\n";
  // This document is well formed but names a DTD outside the file, and must be refused as well.
  const std::string external =
      "<?xml version='1.0'?>\n<!DOCTYPE P SYSTEM \"http://example.invalid/p.dtd\">\n"
      "<P><FILE FILENAME=\"x.cpp\"/></P>\n";
  // The first text never closes PROJECT, so its one good FILE element must not be written either.
  for (const std::string& text :
       {std::string("<PROJECT><FILE FILENAME=\"a.cpp\"/>\n"), bomb, external}) {
    // Each text must raise exactly one error box, so the questions of the round before are
    // dropped.
    dialogs_->ClearAsked();
    EXPECT_FALSE(Read("p.bpk", text));
    EXPECT_FALSE(FileExists(tmp_ / "list/ProjectFiles.txt"));
    ASSERT_EQ(dialogs_->Asked().size(), 1u);
    EXPECT_EQ(dialogs_->Asked()[0].Type, mtError);
  }
}

TEST(DroppedFiles, TheFirstFilesExtensionDecides) {
  struct Case {
    // What was dropped, in order, and in used the part the action works on. An import takes the
    // whole drop, even the a.tpc in second place; the other actions take the first file alone.
    Lines files;
    TDropAction action;
    Lines used;
  };
  // Extensions match in any case. In "dir.d/noext" the dot belongs to the folder, so there is no
  // extension and nothing is done, even when sources follow a first file of that kind. An empty
  // drop must be accepted too.
  const Case cases[] = {
      {{"a.tpc", "b.pas"}, TDropAction::OpenProjectFile, {"a.tpc"}},
      {{"b.pas", "a.tpc"}, TDropAction::ImportSources, {"b.pas", "a.tpc"}},
      {{"noext", "b.pas"}, TDropAction::None, {}},
      {{"X.TPCC"}, TDropAction::RunScript, {"X.TPCC"}},
      {{"p.DPK", "q.pas"}, TDropAction::ReadProjectList, {"p.DPK"}},
      {{"dir.d/noext"}, TDropAction::None, {}},
      {{}, TDropAction::None, {}},
  };
  for (const Case& c : cases) {
    const TDrop d = dispatchDroppedFiles(c.files);
    EXPECT_EQ(d.Action, c.action) << (c.files.empty() ? "" : c.files[0]);
    EXPECT_EQ(d.Files, c.used);
  }
}

// The hierarchy tree's deletion takes the topic's class/topic node with it,
// as the tree commands' deletion handler does.
class RemoveFileContentsTest : public ::testing::Test {
 protected:
  RemoveFileContentsTest() {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
    QuorvelForm->HierarchyTree.OnDeletion = [](TTreeNode* h) {
      // The Deleting check stops a second deletion of a topic that is already on its way out.
      if (TTreeNode* topic = h->Twin(); topic != nullptr && !topic->Deleting())
        QuorvelForm->TopicsTreeView.Items.Delete(topic);
    };
    SetFileListView(&view_);
  }
  ~RemoveFileContentsTest() override {
    // The view and the handler are taken away before the members are destroyed, so nothing can
    // call view_ once it is gone and tearing down the trees does not run the handler.
    SetFileListView(nullptr);
    QuorvelForm->HierarchyTree.OnDeletion = nullptr;
  }

  // Adds a class to both trees and links the two nodes in both directions. The topic always goes
  // to the top level; only the hierarchy node is nested. An ancestor must itself come from this
  // method, because its HierarchyNode becomes the parent.
  TTreeNode* AddClass(const std::string& name, const std::string& unit, TTreeNode* ancestor) {
    TQuorvelForm& w = *QuorvelForm;
    TTreeNode* n = w.TopicsTreeView.Items.AddChild(nullptr, name);
    n->SetRecord(std::make_unique<TSection>(KindClass));
    n->RecordAs<TSection>()->UnitName = unit;
    TTreeNode* h = w.HierarchyTree.Items.AddChild(
        ancestor != nullptr ? ancestor->RecordAs<TSection>()->HierarchyNode : nullptr, name);
    h->SetTwin(n);
    n->RecordAs<TSection>()->HierarchyNode = h;
    if (ancestor != nullptr) n->RecordAs<TSection>()->DerivedFrom = ancestor->Text();
    return n;
  }
  TTreeNode* AddGlobal(TTreeNode* group, const std::string& name, const std::string& unit) {
    TTreeNode* n = QuorvelForm->TopicsTreeView.Items.AddChild(group, name);
    n->SetRecord(std::make_unique<TSection>(KindMethod));
    n->RecordAs<TSection>()->UnitName = unit;
    return n;
  }
  Lines TopLevel(TTreeView& tree) const {
    Lines out;
    for (int i = 0; i < tree.Items.TopLevelCount(); ++i)
      out.push_back(tree.Items.TopLevelItem(i)->Text());
    return out;
  }

  struct ScriptedView : TFileListView {
    int answer = mrOk;
    std::vector<int> select;
    TFileListRequest shown;
    int ShowModal(TFileListRequest& r) override {
      // The selection goes in before the copy is taken, so shown holds the request as the caller
      // gets it back.
      r.Selected = select;
      shown = r;
      return answer;
    }
  };

  GlobalsScope globals_;
  TOpenProject project_;
  ScriptedView view_;
};

// The hierarchy is A over B over C, with A and C in U1 and B in U2. Removing U1.pas deletes A and
// C, since "u1" matches without regard to case, and B must survive the loss of its parent. The
// Globals and Methods groups have no unit name and stay; of the two globals only FromU1 goes.
TEST_F(RemoveFileContentsTest, ClassesOfOtherUnitsMoveUpGlobalsGroupsStay) {
  TQuorvelForm& w = *QuorvelForm;
  TTreeNode* a = AddClass("A", "U1", nullptr);
  TTreeNode* b = AddClass("B", "U2", a);
  AddClass("C", "u1", b);
  TTreeNode* globals = w.TopicsTreeView.Items.AddChild(nullptr, "Globals");
  globals->SetRecord(std::make_unique<TSection>(KindClass));
  TTreeNode* methods = w.TopicsTreeView.Items.AddChild(globals, "Methods");
  methods->SetRecord(std::make_unique<TSection>(KindMethod));
  AddGlobal(methods, "FromU1", "U1");
  AddGlobal(methods, "FromU2", "U2");
  w.ImportedFiles.Add("/src/U1.pas");
  w.ImportedFiles.Add("/src/U2.pas");
  // Tells afterwards whether this very node is still alive, which a look at the text alone would
  // not show if B were deleted and built again.
  const TNodeRef bRef = b->Ref();

  view_.select = {0};
  RemoveFileContentsClick();
  EXPECT_EQ(view_.shown.Caption, "Remove Selected Files");
  EXPECT_EQ(view_.shown.Files, (Lines{"/src/U1.pas", "/src/U2.pas"}));
  EXPECT_EQ(TopLevel(w.TopicsTreeView), (Lines{"B", "Globals"}));
  EXPECT_EQ(TopLevel(w.HierarchyTree), (Lines{"B"}));
  ASSERT_TRUE(bRef);
  // B keeps the name of its ancestor although that class is no longer in the project; only its
  // place in the hierarchy changes.
  EXPECT_EQ(bRef->RecordAs<TSection>()->DerivedFrom, "A");
  EXPECT_EQ(bRef->RecordAs<TSection>()->HierarchyNode->Count(), 0);
  ASSERT_EQ(methods->Count(), 1);
  EXPECT_EQ(methods->Item(0)->Text(), "FromU2");
  EXPECT_EQ(w.ImportedFiles.Count(), 1);
  EXPECT_TRUE(w.ProjectModified);
}

TEST_F(RemoveFileContentsTest, CancelOrNoSelectionChangesNothing) {
  TQuorvelForm& w = *QuorvelForm;
  AddClass("A", "U1", nullptr);
  w.ImportedFiles.Add("/src/U1.pas");
  // A file is selected here, so the Cancel alone has to stop the removal. The second call turns
  // this round: OK, but with nothing selected.
  view_.answer = mrCancel;
  view_.select = {0};
  RemoveFileContentsClick();
  view_.answer = mrOk;
  view_.select = {};
  RemoveFileContentsClick();
  EXPECT_EQ(TopLevel(w.TopicsTreeView), (Lines{"A"}));
  EXPECT_EQ(w.ImportedFiles.Count(), 1);
  EXPECT_FALSE(w.ProjectModified);

  // The plain listing uses the same view with one button, so the caption of the remove button
  // becomes Close and Cancel is hidden.
  ListImportedFilesClick();
  EXPECT_EQ(view_.shown.Caption, "Imported Files");
  EXPECT_EQ(view_.shown.RemoveCaption, "Close");
  EXPECT_FALSE(view_.shown.CancelVisible);
}

}  // namespace
}  // namespace qv
