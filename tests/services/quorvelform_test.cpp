/*
 * Checks the main window's message log, the helpers that write to it, the state the window starts
 * in and the teardown of its trees. The log test works on a TMessageLog of its own, while the
 * others reach the window through the QuorvelForm pointer. That pointer is usable only while a
 * GlobalsScope is alive, so each test that reads it opens the scope first.
 */
#include "services/quorvelform.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "services/globals.h"

namespace qv {
namespace {

TEST(QuorvelFormTest, ErrorLogAddSelectsTheNewLineAndTellsObservers) {
  TMessageLog log;
  std::vector<std::pair<TMessageLog::Change, int>> seen;
  // Subscribed before the first Add, so the recorded pairs cover the whole life of the log and the
  // final comparison checks their order as well.
  log.OnChange.Subscribe([&](TMessageLog::Change c, int i) { seen.emplace_back(c, i); });

  EXPECT_EQ(log.ItemIndex(), -1);
  EXPECT_EQ(log.Add("Loaded: a.tpc"), 0);
  EXPECT_EQ(log.Add("Class not imported: TFoo"), 1);
  EXPECT_EQ(log.ItemIndex(), 1);
  EXPECT_EQ(log.Append("compiler line"), 2);  // the compiler's lines do not move the selection
  EXPECT_EQ(log.ItemIndex(), 1);
  log.SetItemIndex(7);  // out of range: nothing selected
  EXPECT_EQ(log.ItemIndex(), -1);
  // Lines are kept as given, duplicates and order included.
  log.Add("Loaded: a.tpc");
  EXPECT_EQ(log.Count(), 4);
  EXPECT_EQ(log.Line(3), "Loaded: a.tpc");
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(log.ItemIndex(), -1);

  using C = TMessageLog::Change;
  // Append at index 2 has no Selected after it, the out-of-range index is reported as Selected
  // with -1, and Clear sends a single Cleared although the selection is lost too.
  const std::vector<std::pair<C, int>> expected = {
      {C::Added, 0},     {C::Selected, 0}, {C::Added, 1},    {C::Selected, 1}, {C::Added, 2},
      {C::Selected, -1}, {C::Added, 3},    {C::Selected, 3}, {C::Cleared, -1},
  };
  EXPECT_EQ(seen, expected);
}

TEST(QuorvelFormTest, LogHelpersDropLinesWithoutALog) {
  LogTo(nullptr, "nobody listens");  // no crash, nothing to see
  LogMessage("Loaded: ", "x.tpc");   // no main window yet

  // The two calls above must come before this scope. The count of 2 below also shows that their
  // lines were dropped and not kept for a later log.
  GlobalsScope globals;
  LogMessage("Loaded: ", "x.tpc");
  LogTo(&QuorvelForm->ErrorLog, "Table of Contents has been corrected!");
  ASSERT_EQ(QuorvelForm->ErrorLog.Count(), 2);
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(0), "Loaded: x.tpc");
  EXPECT_EQ(QuorvelForm->ErrorLog.ItemIndex(), 1);
  EXPECT_TRUE(QuorvelForm->WhatsThisEnabled);
}

TEST(QuorvelFormTest, ConstructionState) {
  GlobalsScope globals;
  TQuorvelForm& f = *QuorvelForm;
  EXPECT_EQ(f.Caption(), "Quorvel");
  EXPECT_EQ(f.ApplicationTitle(), "Quorvel");
  EXPECT_EQ(f.TopicsTreeView.Items.Count(), 0);
  EXPECT_TRUE(f.DeletedTopics.Sorted());
  EXPECT_FALSE(f.ImportedFiles.Sorted());
  EXPECT_EQ(f.ImportedFiles.Duplicates(), TDuplicates::dupIgnore);
  EXPECT_EQ(f.UnitList, nullptr);
  EXPECT_EQ(f.Project, nullptr);
  EXPECT_FALSE(f.StatusProgress.Visible());
  EXPECT_EQ(f.StatusProgress.Position(), 0);
  EXPECT_EQ(f.StatusProgress.Step(), 1);
  EXPECT_EQ(f.UnfinishedNodeColor.SelectionColor, clRed);
  for (const TCheckBox* twin :
       {&f.ImportIgnoreGetSet, &f.IgnorePropFuncs, &f.CreateDestroyInherited,
        &f.HelpIgnorePropGetSet, &f.HelpAddEventTypes, &f.CreateHelpIfErrors,
        &f.HelpIgnoreProtectedMethods})
    EXPECT_FALSE(twin->Checked);
  // The links format is registered once for the run: the same number every time.
  EXPECT_NE(f.JumpLinksFormat, 0u);
  EXPECT_EQ(f.JumpLinksFormat, RegisterClipboardFormat("Quorvel JumpLinks"));
  EXPECT_NE(f.JumpLinksFormat, RegisterClipboardFormat("Some other format"));

  int titles = 0;
  f.OnTitleChange.Subscribe([&] { ++titles; });
  f.SetApplicationTitle("Quorvel *");
  f.SetApplicationTitle("Quorvel *");
  // The second call sets the title already in place, so observers hear of one change only.
  EXPECT_EQ(titles, 1);
}

TEST(QuorvelFormTest, TreeHandlersAreDetachedBeforeTheTreesGo) {
  int deletions = 0;
  {
    // The inner block ends the scope before the counter is read; the counter lives outside so that
    // it outlasts the window.
    GlobalsScope globals;
    QuorvelForm->TopicsTreeView.Items.AddChild(nullptr, "TFoo");
    // A handler that uses another member, as the commands' handlers do.
    QuorvelForm->TopicsTreeView.OnDeletion = [&deletions,
                                              list = &QuorvelForm->SeeAlsoEdit](TTreeNode*) {
      ++deletions;
      list->Items.Clear();
    };
  }
  // TFoo is still in the tree when the window goes, so a handler left attached would have counted
  // 1 and used a list that may already be destroyed.
  EXPECT_EQ(deletions, 0);
}

}  // namespace
}  // namespace qv
