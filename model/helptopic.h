// Operations on the three topic trees.
//
// Node data:
//   - class/topic tree (TopicsTreeView): every node owns its TSection; level 0
//     holds classes, types and the "Globals"/"Locals" nodes, level 1 the group
//     nodes "Properties", "Methods", "Events" (one per kind at most), level 2
//     the members of a group, with the group's kind;
//   - class hierarchy (HierarchyTree) and contents tree (ContentsTree): a node
//     that stands for a topic is a twin of its class/topic node, and the
//     record's HierarchyNode/ContentsNode points back at it; a contents folder
//     has no data.
//
// Every operation checks for missing nodes and twins and then finds nothing,
// adds nothing or returns null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/section.h"
#include "platform/treeview.h"

namespace qv {

// The levels of the class/topic tree (TTreeNode::Level()).
enum TTopicLevel { tlClass = 0, tlGroup = 1, tlMember = 2 };

// A node by name and kind, starting at `start`.
//   kind 4 (and any kind other than 1-3): `start` and its following siblings;
//   kind 1-3: the members of the group of that kind (`start` is the group at
//     level 1, or the class whose group is looked up); an empty name returns
//     the group itself (null when there is none);
//   kind 0: methods, then properties, then events.
// An exact match wins at once; otherwise the last match ignoring letter case.
TTreeNode* FindTopicNode(std::string_view name, std::uint8_t kind, TTreeNode* start);

// A node by a dotted path: "Class", "Class.Member" (methods, properties,
// events in turn), "Class.Group" (the group node) or "Class.Group.Member",
// where Group is "Properties", "Methods" or "Events" or its translation
// (exact letter case).  A class name that holds dots is tried whole first.
// A three-part path with another middle part finds nothing.
TTreeNode* FindTopicByPath(const TTreeView& tree, std::string_view path);

// The first child whose topic record has `kind` (children without a record
// are skipped); works in all three trees.
TTreeNode* FindChildOfKind(const TTreeNode* parent, std::uint8_t kind);

// Appends a "Properties", "Methods" or "Events" group (kind 1, 2, 3) with a
// new record below a class node of the class/topic tree, with a twin below the
// class's hierarchy node and, unless `noContents`, below its contents node
// when it has one.  Any other kind adds nothing and returns the class node.
TTreeNode* AddPmeGroupNode(TTreeNode* classNode, std::uint8_t kind, bool noContents);

// Sets image and selected image of a class/topic node and of its twins; a
// state image of -1 leaves the node's and the hierarchy twin's state alone
// and gives the contents twin the node's own state.
void SetNodeImages(TTreeNode* node, int image, int selected, int state);

// The state image that shows a member's protection: -1 (none), 1 protected,
// 2 read-only protected, 3 published, 4 read-only published, 5 read-only,
// 6 private.
int ProtectionImage(const TSection& member);
// Sets ProtectionImage on the member's hierarchy twin and on its topic node.
void SetProtectionImage(TSection& member);

// Moves every contents node without children that follows a node with
// children on the same level to the front of that level (recursively).
// True when anything moved.
bool FixContentsOrder(TTreeNode* first);

// The class hierarchy node of the member that an inherited member comes from:
// the same-named member, not itself marked Inherited, of the nearest ancestor
// of the member's class; null when there is none, when the member has no
// hierarchy twin or when that twin has no class above its group.
TTreeNode* FindDeclaringMember(const TSection* member);

// The topics of one unit, each list in insertion order (records not owned).
struct TSectionList {
  std::vector<TSection*> Types;          // classes, components and other top-level types
  std::vector<TSection*> Routines;       // global functions and procedures
  std::vector<TSection*> LocalRoutines;  // private routines of the unit
  std::vector<TSection*> Variables;      // global variables
};

}  // namespace qv
