// A main window with the tree handlers installed and a small project built
// in its three trees, for the tree-editing tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../import/treecheck.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "model/helptopic.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv::testing {

class TreeEditTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    // A loaded project grows the run's one font table; later tests expect it fresh.
    FontTable.ResetFontTable();
    TreeEdit() = {};
    ResetTopicPanel();
    project_.reset();
    globals_.reset();
  }
  // A new main window and project, then Build() (table tests call it per case).
  void Fresh() {
    TearDown();
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    globals_.emplace();
    project_.emplace();
    ConstructTreeEditing();
    w().TopicsTreeView.SetSortType(stBoth);
    w().HierarchyTree.SetSortType(stBoth);
    Build();
  }
  virtual void Build() {}

  static TQuorvelForm& w() { return *QuorvelForm; }

  // A class with its twins; below `ancestor` in the hierarchy when given.
  TTreeNode* Class(const std::string& name, TTreeNode* ancestor = nullptr,
                   const std::string& unit = {}) {
    TTreeNode* t = w().TopicsTreeView.Items.Add(nullptr, name);
    auto owned = std::make_unique<TSection>(KindClass);
    TSection* r = owned.get();
    r->UnitName = unit;
    t->SetRecord(std::move(owned));
    TTreeNode* parent = ancestor != nullptr ? NodeSection(ancestor)->HierarchyNode : nullptr;
    r->HierarchyNode = w().HierarchyTree.Items.AddChild(parent, name);
    r->HierarchyNode->SetTwin(t);
    r->ContentsNode = w().ContentsTree.Items.Add(nullptr, name);
    r->ContentsNode->SetTwin(t);
    if (ancestor != nullptr) r->DerivedFrom = ancestor->Text();
    return t;
  }
  // A member of `cls`, its group made when needed (with contents entries).
  TTreeNode* Member(TTreeNode* cls, std::uint8_t kind, const std::string& name) {
    TTreeNode* group = FindChildOfKind(cls, kind);
    if (group == nullptr) group = AddPmeGroupNode(cls, kind, false);
    return AddMemberTopic(name, group, kind, false);
  }
  // Call after building: lists from the tree, nothing selected, unmodified.
  void Built() {
    RebuildTopicNameLists();
    w().TopicsTreeView.SetSelected(nullptr);
    w().ContentsTree.SetSelected(nullptr);
    w().HierarchyTree.SetSelected(nullptr);
    w().ProjectModified = false;
  }

  ::testing::AssertionResult Consistent(const std::set<std::string>& chapters = {}) {
    return TreesConsistent(w().TopicsTreeView, w().HierarchyTree, w().ContentsTree,
                           &w().SeeAlsoEdit.Items, chapters);
  }

  // The entries of one list, sorted (order differs between appends and a rebuild).
  static std::vector<std::pair<std::string, const void*>> Entries(const TStringList& list) {
    std::vector<std::pair<std::string, const void*>> out;
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Strings(i), list.Objects(i));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The four lists as they are, then as a rebuild from the tree makes them.
  static std::vector<std::vector<std::pair<std::string, const void*>>> NameLists() {
    return {Entries(w().SeeAlsoEdit.Items), Entries(w().LinkedToComp.Items),
            Entries(w().LinkedToExample.Items), Entries(OptionsForm->HelpFileDefaultTopic.Items)};
  }
  static ::testing::AssertionResult ListsMatchTree() {
    auto now = NameLists();
    RebuildTopicNameLists();
    auto rebuilt = NameLists();
    if (now == rebuilt) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "name lists differ from a rebuild:";
    for (const auto& e : now[0]) r << " [" << e.first << "]";
    r << " vs";
    for (const auto& e : rebuilt[0]) r << " [" << e.first << "]";
    return r;
  }

  static std::vector<std::string> Dump(const TTreeView& tree) { return DumpTree(tree); }

  std::optional<GlobalsScope> globals_;
  std::optional<TOpenProject> project_;
  HeadlessDialogs* dialogs_ = nullptr;
};

}  // namespace qv::testing
