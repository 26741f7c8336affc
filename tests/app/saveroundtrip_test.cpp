// Showing a topic is no edit: a project is loaded into the window, every
// topic is shown in the real section editors in turn, and the project is
// saved, loaded and saved again.  A file the program wrote comes back byte for
// byte; a hand-written one is normalised by its first save and never again.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>

#include <string>
#include <vector>

#include "../model/projectfile_fixture.h"
#include "app/mainwindow.h"
#include "app/richedit/sectioneditor.h"
#include "app/treemodel.h"
#include "desk/commandscript.h"
#include "desk/editcommands.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Selects every node of the class/topic tree through the tree view, in tree
// order, and leaves the last one selected; returns how many were shown.
int ShowEveryTopic(MainWindow& window) {
  TQuorvelForm& w = *QuorvelForm;
  std::vector<TTreeNode*> nodes;
  for (TTreeNode* n = w.TopicsTreeView.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    nodes.push_back(n);
  QTreeView* tree = window.topicsView();
  int shown = 0;
  for (TTreeNode* n : nodes) {
    tree->setCurrentIndex(window.topicsModel()->indexOf(n));
    if (TopicPanel().CurrentNode.get() == n) ++shown;
  }
  return shown;
}

// Loads `from`, shows every topic and saves the project as `to`; returns the
// bytes written.
std::string LoadShowSave(MainWindow& window, const std::string& from, const std::string& to) {
  TQuorvelForm& w = *QuorvelForm;
  EXPECT_TRUE(LoadTopicFile(from, true)) << from;
  EXPECT_GT(ShowEveryTopic(window), 0) << from;
  EXPECT_FALSE(w.ProjectModified) << "showing topics marked " << from << " modified";
  w.ProjectFileName = to;
  EXPECT_FALSE(SaveTopicFile(false)) << to;
  return ReadBytes(to);
}

// The first line where two files differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t start = a.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return "at byte " + std::to_string(i) + ":\n  " + a.substr(from, a.find('\n', i) - from) +
         "\n  " + b.substr(from, b.find('\n', i) - from);
}

// Each save is the one before it, byte for byte; the first is the loaded
// file itself where the program wrote it.
void ExpectSavesKeepEveryByte(bool programWritten, const std::string& loaded,
                              const std::vector<std::string>& saves) {
  if (programWritten) {
    EXPECT_TRUE(saves.front() == loaded) << FirstDifference(loaded, saves.front());
  }
  for (size_t i = 1; i < saves.size(); ++i)
    EXPECT_TRUE(saves[i] == saves[i - 1])
        << "save " << i + 1 << " " << FirstDifference(saves[i - 1], saves[i]);
}

// The three kinds of project: the bundled example, units of the Free Pascal
// library imported and saved by the program, and a file in the plain form
// written by hand (and by older versions).
struct Kind {
  const char* name;
  std::string file;
  bool programWritten;  // the loaded file itself must come back
};
std::vector<Kind> ProjectKinds() {
  return {
      {"bundled example", std::string(QV_SOURCE_DIR) + "/examples/Example.tpc", true},
      {"imported Free Pascal units", std::string(QV_FIXTURES_DIR) + "/desk/roundtrip/fclbase.tpc",
       true},
      {"hand-written plain form", std::string(QV_FIXTURES_DIR) + "/desk/roundtrip/plain.tpc",
       false},
  };
}

TEST(SaveRoundTrip, ShowingEveryTopicAndSavingChangesNoByte) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  const std::string savedDir = GetCurrentDir();
  for (const Kind& kind : ProjectKinds()) {
    SCOPED_TRACE(kind.name);
    GlobalsScope globals;
    TOpenProject project;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    window.resize(1000, 760);
    window.show();
    const std::string loaded = ReadBytes(kind.file);
    ASSERT_FALSE(loaded.empty());
    const std::string start = tmp.Write("start.tpc", loaded);
    const std::string first = LoadShowSave(window, start, tmp / "first.tpc");
    const std::string second = LoadShowSave(window, tmp / "first.tpc", tmp / "second.tpc");
    const std::string third = LoadShowSave(window, tmp / "second.tpc", tmp / "third.tpc");
    ExpectSavesKeepEveryByte(kind.programWritten, loaded, {first, second, third});
    QuorvelForm->ProjectModified = false;
    ResetTopicPanel();
  }
  SetCurrentDir(savedDir);
}

// The same through a command script run while the window is up: LOAD shows
// the selected topic in the window's editors, SAVE writes it back.
TEST(SaveRoundTrip, ScriptLoadAndSaveInTheWindowChangeNoByte) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  const std::string savedDir = GetCurrentDir();
  for (const Kind& kind : ProjectKinds()) {
    SCOPED_TRACE(kind.name);
    GlobalsScope globals;
    TOpenProject project;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    window.show();
    BindScriptActions();
    const std::string loaded = ReadBytes(kind.file);
    tmp.Write("p0.tpc", loaded);
    RunTopLevelScript(tmp.Write("s.tpcc",
                                "LOAD p0.tpc\r\nSAVE p1.tpc\r\nLOAD p1.tpc\r\nSAVE p2.tpc\r\n"
                                "LOAD p2.tpc\r\nSAVE p3.tpc\r\n"));
    EXPECT_EQ(ScriptExitCode(), 0) << QuorvelForm->ErrorLog.Items().Text();
    ExpectSavesKeepEveryByte(
        kind.programWritten, loaded,
        {ReadBytes(tmp / "p1.tpc"), ReadBytes(tmp / "p2.tpc"), ReadBytes(tmp / "p3.tpc")});
    ScriptActions() = {};
    QuorvelForm->ProjectModified = false;
    ResetTopicPanel();
    SetCurrentDir(savedDir);
  }
}

// An edit undone back to the loaded text is no edit: the topic is not
// stored again when the author goes on to another one, so the save writes
// what a save without that edit writes.
TEST(SaveRoundTrip, AnEditUndoneIsNotStored) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  const std::string savedDir = GetCurrentDir();
  // The overview as an older editor wrote it: its line end before "\par"
  // is not how ours writes it.
  const std::string project =
      "%FILE_VERSION%\n3\n%RICH_TEXT%\n%COMPONENT%\nTFoo\n%OVERVIEW%\nFirst words\n"
      "\\par Second words\\par\r\n%COMPONENT%\nTBar\n%OVERVIEW%\nBar words\\par\r\n"
      "%CONTENTS%\n";
  std::string saves[2];
  for (const bool undoneEdit : {true, false}) {
    SCOPED_TRACE(undoneEdit);
    GlobalsScope globals;
    TOpenProject project_;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    window.show();
    ASSERT_TRUE(LoadTopicFile(tmp.Write("p.tpc", project), true));
    TQuorvelForm& w = *QuorvelForm;
    QTreeView* tree = window.topicsView();
    SectionEditor* overview = window.sectionEditor("OverviewSectionRtf");
    ASSERT_NE(overview, nullptr);
    if (undoneEdit) {
      tree->setCurrentIndex(
          window.topicsModel()->indexOf(FindTopicByPath(w.TopicsTreeView, "TFoo")));
      overview->setFocus();
      QTest::keyClicks(overview, "typed");
      while (overview->document()->isUndoAvailable()) overview->undo();
    }
    tree->setCurrentIndex(window.topicsModel()->indexOf(FindTopicByPath(w.TopicsTreeView, "TBar")));
    overview->setFocus();
    QTest::keyClicks(overview, "More ");
    tree->setCurrentIndex(window.topicsModel()->indexOf(FindTopicByPath(w.TopicsTreeView, "TFoo")));
    w.ProjectFileName = tmp / "saved.tpc";
    EXPECT_FALSE(SaveTopicFile(false));
    saves[undoneEdit ? 0 : 1] = ReadBytes(tmp / "saved.tpc");
    w.ProjectModified = false;
    ResetTopicPanel();
  }
  EXPECT_NE(saves[1].find("First words\n\\par Second words"), std::string::npos) << saves[1];
  EXPECT_TRUE(saves[0] == saves[1]) << FirstDifference(saves[1], saves[0]);
  SetCurrentDir(savedDir);
}

// A save takes the shown topic's edit where it stands: the saved file holds
// it, and the editor keeps its text and its undo history, so the author can
// undo the edit and save the loaded text again.
TEST(SaveRoundTrip, SaveKeepsTheShownEditAndItsUndo) {
  UseHeadlessDialogs();
  MainFormHooks() = {};
  ResetTopicPanel();
  const std::string savedDir = GetCurrentDir();
  {
    GlobalsScope globals;
    TOpenProject project_;
    TempFolder tmp;
    MainWindow window(*QuorvelForm);
    window.show();
    const std::string loaded =
        tmp.Write("p.tpc",
                  "%FILE_VERSION%\n3\n%RICH_TEXT%\n%COMPONENT%\nTFoo\n%OVERVIEW%\n"
                  "Foo words\\par\r\n%CONTENTS%\n");
    ASSERT_TRUE(LoadTopicFile(loaded, true));
    TQuorvelForm& w = *QuorvelForm;
    window.topicsView()->setCurrentIndex(
        window.topicsModel()->indexOf(FindTopicByPath(w.TopicsTreeView, "TFoo")));
    SectionEditor* overview = window.sectionEditor("OverviewSectionRtf");
    ASSERT_NE(overview, nullptr);
    w.ProjectFileName = tmp / "unedited.tpc";
    EXPECT_FALSE(SaveTopicFile(false));
    overview->setFocus();
    QTest::keyClicks(overview, "typed ");
    w.ProjectFileName = tmp / "edited.tpc";
    EXPECT_FALSE(SaveTopicFile(false));
    EXPECT_NE(ReadBytes(tmp / "edited.tpc").find("typed Foo words"), std::string::npos)
        << ReadBytes(tmp / "edited.tpc");
    EXPECT_TRUE(overview->toPlainText().startsWith(QStringLiteral("typed Foo words")));
    ASSERT_TRUE(overview->document()->isUndoAvailable());
    // Undo through the Edit menu: the file holds the edit, so the text undone
    // to is a change that Save must still write.
    OnRtfEnterEvent({overview, nullptr});
    for (int i = 0; i < 100 && overview->document()->isUndoAvailable(); ++i) UndoMenuClick();
    ASSERT_FALSE(overview->document()->isUndoAvailable());
    EXPECT_TRUE(w.ProjectModified);
    w.ProjectFileName = tmp / "undone.tpc";
    EXPECT_FALSE(SaveTopicFile(false));
    const std::string undone = ReadBytes(tmp / "undone.tpc");
    const std::string unedited = ReadBytes(tmp / "unedited.tpc");
    EXPECT_TRUE(undone == unedited) << FirstDifference(unedited, undone);
    w.ProjectModified = false;
    ResetTopicPanel();
  }
  SetCurrentDir(savedDir);
}

}  // namespace
}  // namespace qv
