// Tree editing at full size, measured from outside.
//
//   tree_edit_bench PROJECT.tpc
//       opens the project as the main window does (name lists included) and
//       times, one after the other: renaming the class with the most members,
//       removing the property, method and event contents entries of all
//       classes, restoring them, deleting the class with the most descendants
//       in the hierarchy, and, on the project loaded again, deleting every
//       top-level class of the hierarchy one by one (as Shift+Del does);
//       prints
//       topics=N rename_s=S delete_s=S remove_pmes_s=S restore_pmes_s=S delete_all_s=S
//
// The output line is a stable interface: scripts read it.
#include <chrono>
#include <cstdio>
#include <string>

#include "desk/contentstrees.h"
#include "desk/projectfile.h"
#include "desk/treeedit.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int CountDescendants(const TTreeNode* node) {
  int n = 0;
  for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling())
    n += 1 + CountDescendants(c);
  return n;
}

int TopicCount(const TTreeView& tree) {
  int n = 0;
  for (TTreeNode* x = tree.Items.GetFirstNode(); x != nullptr; x = x->GetNext())
    if (x->Level() != 1) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tree_edit_bench PROJECT.tpc\n");
    return 2;
  }
  MainThreadQueue::Instance().SetMainThread();
  HeadlessDialogs& dialogs = UseHeadlessDialogs();
  dialogs.SetDefaultAnswer(mrYes);
  GlobalsScope globals;
  TOpenProject project;
  ConstructTreeEditing();
  TQuorvelForm& w = *QuorvelForm;
  if (!LoadTopicFile(argv[1], true)) {
    std::fprintf(stderr, "tree_edit_bench: cannot load %s\n", argv[1]);
    return 1;
  }
  RebuildTopicNameLists();
  // Loading made the project's folder the current one: keep the full name.
  const std::string projectFile = w.ProjectFileName;
  const int topics = TopicCount(w.TopicsTreeView);

  TTreeNode* widest = nullptr;
  int widestMembers = -1;
  TTreeNodes& top = w.TopicsTreeView.Items;
  for (int i = 0; i < top.TopLevelCount(); ++i) {
    const int members = CountDescendants(top.TopLevelItem(i));
    if (members > widestMembers) widestMembers = members, widest = top.TopLevelItem(i);
  }
  const double rename = Seconds([&] {
    if (widest != nullptr)
      TopicsTreeViewEdited(w.TopicsTreeView, widest, widest->Text() + "Renamed");
  });

  const double removePmes = Seconds([] { RemovePMEsfromallClassesClick(); });
  const double restorePmes = Seconds([] { RestorePMEsToAllClassesClick(); });

  TTreeNode* deepest = nullptr;
  int deepestCount = -1;
  TTreeNodes& hier = w.HierarchyTree.Items;
  for (int i = 0; i < hier.TopLevelCount(); ++i) {
    const int n = CountDescendants(hier.TopLevelItem(i));
    if (n > deepestCount && hier.TopLevelItem(i)->Twin() != nullptr)
      deepestCount = n, deepest = hier.TopLevelItem(i);
  }
  const double remove = Seconds([&] {
    if (deepest == nullptr) return;
    w.TopicsTreeView.SetSelected(deepest->Twin());
    DeleteTopic(true);
  });

  // Deleting everything class by class, on the project as it was loaded.
  if (!LoadTopicFile(projectFile, true)) return 1;
  RebuildTopicNameLists();
  const double deleteAll = Seconds([&] {
    while (TTreeNode* h = w.HierarchyTree.Items.GetFirstNode()) {
      TTreeNode* topic = h->Twin();
      if (topic == nullptr) {
        h->Delete();
        continue;
      }
      w.TopicsTreeView.SetSelected(topic);
      DeleteTopic(true);
    }
  });

  std::printf(
      "topics=%d rename_s=%.3f delete_s=%.3f remove_pmes_s=%.3f restore_pmes_s=%.3f "
      "delete_all_s=%.3f\n",
      topics, rename, remove, removePmes, restorePmes, deleteAll);
  return 0;
}
