// Find Next across a whole project, measured from outside.
//
//   find_bench [--scope 0|1|2] [--case] [--words] [--backwards] PROJECT.tpc TEXT
//       loads the project into the main window's trees and runs one Find
//       Next headless (eight headless section editors) from the first topic
//       to a match or the wrap; prints
//       topics=N sections=N found=0|1 path=P section=N offset=N seconds=S
//       (path: the node texts from the top joined by "/", empty without a match;
//       seconds: the Find Next alone, without the load).
//
// The output line is a stable interface: scripts read it.  A project of
// 50,000 topics comes from `project_bench --keep DIR`.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desk/findtopics.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

using namespace qv;

int Usage() {
  std::fprintf(stderr,
               "usage: find_bench [--scope 0|1|2] [--case] [--words] [--backwards] PROJECT.tpc "
               "TEXT\n");
  return 2;
}

std::string NodePath(const TTreeNode* node) {
  std::string path;
  for (; node != nullptr; node = node->Parent())
    path = node->Text() + (path.empty() ? "" : "/") + path;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  TFindDlgState& dialog = FindDlgState();
  std::string project, text;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scope" && i + 1 < argc) {
      dialog.FindScope = std::atoi(argv[++i]);
      if (dialog.FindScope < 0 || dialog.FindScope > 2) return Usage();
    } else if (arg == "--case") {
      dialog.CaseCheck = true;
    } else if (arg == "--words") {
      dialog.WordsCheck = true;
    } else if (arg == "--backwards") {
      dialog.FindDirection = 1;
    } else if (positional == 0) {
      project = arg;
      ++positional;
    } else if (positional == 1) {
      text = arg;
      ++positional;
    } else {
      return Usage();
    }
  }
  if (positional != 2 || text.empty()) return Usage();

  MainThreadQueue::Instance().SetMainThread();
  HeadlessDialogs& dialogs = UseHeadlessDialogs();
  GlobalsScope globals;
  TOpenProject open;
  if (!LoadTopicFile(project, true)) {
    std::fprintf(stderr, "find_bench: cannot load %s\n", project.c_str());
    return 1;
  }
  THeadlessSectionEditor editors[kSectionEditorCount];
  TTopicPanel& panel = TopicPanel();
  for (int slot = 0; slot < kSectionEditorCount; ++slot) panel.Editors[slot] = &editors[slot];
  TTreeView& tree = QuorvelForm->TopicsTreeView;
  tree.OnChange = [](TTreeNode* node) { TopicsTreeViewChange(node); };

  dialog.FindText = text;
  TFindState& state = FindState();
  state.SearchText = text;
  state.SearchSection = dialog.FindScope == 2 ? 1 : 0;
  state.SearchPosition = 0;
  panel.SearchNode = tree.Items.GetFirstNode();
  panel.CurrentEditor = nullptr;
  const auto start = std::chrono::steady_clock::now();
  FindNextButtonClick();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The only box a headless run can see is "not found"; a match in a section
  // makes that section's editor the current one, a name match does not.
  const bool found = dialogs.Asked().empty();
  const bool inSection = found && panel.CurrentEditor != nullptr;
  int section = 0;
  for (int slot = 0; inSection && slot < kSectionEditorCount; ++slot)
    if (panel.Editors[slot] == panel.CurrentEditor) section = SlotSectionNumber(slot);
  std::printf("topics=%d sections=%d found=%d path=%s section=%d offset=%d seconds=%.3f\n",
              state.TopicsSearched, state.SectionsSearched, found ? 1 : 0,
              found ? NodePath(tree.Selected()).c_str() : "", section,
              inSection ? state.SearchPosition : 0, seconds);
  return 0;
}
