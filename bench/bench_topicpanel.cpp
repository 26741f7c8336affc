// The topic panel at project size: moving the selection through a class/topic
// tree of 2,000 classes with 10 members each (24,000 nodes), every move
// storing the topic left (a fresh record) and loading the next one into
// eight headless editors and the plain fields.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/scopes.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace {

using namespace qv;

// Members are built in declaration order and destroyed in reverse, so `globals` exists before the
// project and editors and outlives both.
struct Project {
  GlobalsScope globals;
  TOpenProject project;
  std::array<THeadlessSectionEditor, kSectionEditorCount> editors;
  std::vector<TTreeNode*> nodes;

  Project() {
    ResetTopicPanel();
    // The panel gets plain pointers into `editors`, so this object must outlive their use.
    for (int i = 0; i < kSectionEditorCount; ++i) TopicPanel().Editors[i] = &editors[i];
    ConstructMainForm();
    TTreeView& tree = QuorvelForm->TopicsTreeView;
    TTreeNodes& items = tree.Items;
    const std::string text(200, 'x');
    TUpdateScope update(items);
    for (int c = 0; c < 2000; ++c) {
      TTreeNode* cls = items.AddChild(nullptr, "TClass" + std::to_string(c));
      auto record = std::make_unique<TSection>(KindClass);
      // 2,000 classes over 50 unit names give 40 classes per unit.
      record->UnitName = "Unit" + std::to_string(c % 50);
      record->DerivedFrom = "TObject";
      record->Overview.Text = text + "\\par";
      record->Description.Text = text + "\\par";
      record->SeeAlso->Add("TObject");
      cls->SetRecord(std::move(record));
      TTreeNode* group = items.AddChild(cls, "Properties");
      // The group has a record of its own, so selecting it loads a topic too.
      group->SetRecord(std::make_unique<TSection>(KindProperty));
      for (int m = 0; m < 10; ++m) {
        TTreeNode* member = items.AddChild(group, "Prop" + std::to_string(m));
        auto r = std::make_unique<TSection>(KindProperty);
        r->Overview.Text = text + "\\par";
        r->DelphiSyntax.Text = "\\f4 property Prop: Integer;\\par";
        member->SetRecord(std::move(r));
      }
    }
    // Ends the update bracket before the tree is walked, not at the constructor's end.
    update.End();
    // Each class fills 12 places in the walk: itself, its group and ten members.
    for (TTreeNode* n = items.GetFirstNode(); n != nullptr; n = n->GetNext()) nodes.push_back(n);
  }
  // The body runs before members are destroyed, so the panel is reset while its editors still
  // exist.
  ~Project() { ResetTopicPanel(); }
};

void BM_SelectEveryTopic(benchmark::State& state) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  Project p;
  TTreeView& tree = QuorvelForm->TopicsTreeView;
  for (auto _ : state) {
    for (TTreeNode* n : p.nodes) tree.SetSelected(n);
    // Leaves the last node as well, so every pass starts with nothing selected.
    tree.SetSelected(nullptr);
  }
  // Counts one item per node; the closing deselection is timed but not counted.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.nodes.size()));
  state.counters["nodes"] = static_cast<double>(p.nodes.size());
}
BENCHMARK(BM_SelectEveryTopic)->Unit(benchmark::kMillisecond);

void BM_CommitShownTopic(benchmark::State& state) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  Project p;
  // 1000 = 83 * 12 + 4, so this is a member, past its class and group.
  QuorvelForm->TopicsTreeView.SetSelected(p.nodes[1000]);
  for (auto _ : state) CommitCurrentTopic();
}
BENCHMARK(BM_CommitShownTopic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
