// Checks and dumps of the three topic trees, for every import test.
//
// TreesConsistent holds when:
//   - every class/topic node owns a topic record, and no top-level topic has
//     an empty name;
//   - a record's hierarchy and contents twins are live nodes of those trees
//     whose data points back at the topic node, and every twin node in those
//     trees is the twin its record names (nothing dangles either way);
//   - every hierarchy node is a twin; a contents node without data is one of
//     the allowed folders;
//   - a level-1 node named like a group has that group's kind, and the
//     members below a group have the group's kind;
//   - every see-also entry's object is a live class/topic node.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/section.h"
#include "model/topicwords.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"

namespace qv::testing {

inline void CollectNodes(const TTreeView& tree, std::set<const TTreeNode*>& out) {
  for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) out.insert(n);
}

inline ::testing::AssertionResult TreesConsistent(
    const TTreeView& topics, const TTreeView& hierarchy, const TTreeView& contents,
    const TStringList* seeAlso = nullptr, const std::set<std::string>& folders = {"Types"}) {
  std::set<const TTreeNode*> topicNodes, hierarchyNodes, contentsNodes;
  CollectNodes(topics, topicNodes);
  CollectNodes(hierarchy, hierarchyNodes);
  CollectNodes(contents, contentsNodes);
  auto fail = [](const std::string& what, const TTreeNode* n) {
    return ::testing::AssertionFailure()
           << what << " at node \"" << (n ? n->Text() : std::string("(none)")) << "\"";
  };

  for (const TTreeNode* n : topicNodes) {
    const TSection* rec = n->RecordAs<TSection>();
    if (!rec) return fail("topic node without a record", n);
    if (n->Level() == 0 && n->Text().empty()) return fail("top-level topic with an empty name", n);
    if (rec->HierarchyNode) {
      if (!hierarchyNodes.count(rec->HierarchyNode)) return fail("hierarchy twin dangles", n);
      if (rec->HierarchyNode->Twin() != n) return fail("hierarchy twin does not point back", n);
    }
    if (rec->ContentsNode) {
      if (!contentsNodes.count(rec->ContentsNode)) return fail("contents twin dangles", n);
      if (rec->ContentsNode->Twin() != n) return fail("contents twin does not point back", n);
    }
    if (n->Level() == 1) {
      int groupKind = GroupKindOfWord(n->Text());
      if (groupKind != 0 && rec->Kind != groupKind) return fail("group node of the wrong kind", n);
    }
    if (n->Level() == 2) {
      const TSection* groupRec = n->Parent()->RecordAs<TSection>();
      if (groupRec && GroupKindOfWord(n->Parent()->Text()) != 0 && rec->Kind != groupRec->Kind)
        return fail("member of another kind than its group", n);
    }
  }
  for (const TTreeNode* h : hierarchyNodes) {
    const TTreeNode* topic = h->Twin();
    if (!topic) return fail("hierarchy node without a live twin", h);
    const TSection* rec = topic->RecordAs<TSection>();
    if (!rec || rec->HierarchyNode != h) return fail("hierarchy node not named by its record", h);
  }
  for (const TTreeNode* c : contentsNodes) {
    const TTreeNode* topic = c->Twin();
    if (!topic) {
      if (!c->IsEmpty() || !folders.count(c->Text()))
        return fail("contents node without a live twin", c);
      continue;
    }
    const TSection* rec = topic->RecordAs<TSection>();
    if (!rec || rec->ContentsNode != c) return fail("contents node not named by its record", c);
  }
  if (seeAlso) {
    for (int i = 0; i < seeAlso->Count(); ++i)
      if (!topicNodes.count(static_cast<const TTreeNode*>(seeAlso->Objects(i))))
        return ::testing::AssertionFailure()
               << "see-also entry \"" << seeAlso->Strings(i) << "\" dangles";
  }
  return ::testing::AssertionSuccess();
}

// The tree as lines, two blanks of indent per level.
inline std::vector<std::string> DumpTree(const TTreeView& tree) {
  std::vector<std::string> lines;
  for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext())
    lines.push_back(std::string(static_cast<std::size_t>(n->Level()) * 2, ' ') + n->Text());
  return lines;
}

}  // namespace qv::testing
