// The three topic trees of a project, with helpers that add classes and
// members the way the project reader does (records, hierarchy twins).
#pragma once

#include <memory>
#include <string>

#include "model/helptopic.h"
#include "model/section.h"
#include "platform/treeview.h"

namespace qv::testing {

struct ProjectTrees {
  TTreeView topics{"TopicsTreeView"};
  TTreeView hierarchy{"HierarchyTree"};
  TTreeView contents{"ContentsTree"};

  static TSection* Rec(TTreeNode* n) { return n->RecordAs<TSection>(); }

  // A top-level class (kind class) with a hierarchy twin unless `noTwin`.
  TTreeNode* AddClass(const std::string& name, const std::string& unit = {},
                      const std::string& derivedFrom = {}, bool noTwin = false) {
    TTreeNode* n = topics.Items.AddChild(nullptr, name);
    n->SetRecord(std::make_unique<TSection>(KindClass));
    Rec(n)->UnitName = unit;
    Rec(n)->DerivedFrom = derivedFrom;
    if (!noTwin) {
      TTreeNode* h = hierarchy.Items.AddChild(nullptr, name);
      h->SetTwin(n);
      Rec(n)->HierarchyNode = h;
    }
    return n;
  }

  // A member below the class's group of `kind` (created when missing), with a
  // hierarchy twin when the group has one and `noTwin` is not set.
  TTreeNode* AddMember(TTreeNode* cls, std::uint8_t kind, const std::string& name,
                       const std::string& unit = {}, bool noTwin = false) {
    TTreeNode* group = FindChildOfKind(cls, kind);
    if (group == nullptr) group = AddPmeGroupNode(cls, kind, true);
    TTreeNode* m = topics.Items.AddChild(group, name);
    m->SetRecord(std::make_unique<TSection>(kind));
    Rec(m)->UnitName = unit;
    if (TTreeNode* hg = Rec(group)->HierarchyNode; hg != nullptr && !noTwin) {
      TTreeNode* h = hierarchy.Items.AddChild(hg, name);
      h->SetTwin(m);
      Rec(m)->HierarchyNode = h;
    }
    return m;
  }
};

}  // namespace qv::testing
