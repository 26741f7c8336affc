/*
 * Finds, adds, decorates and reorders nodes in three linked trees: topics, class hierarchy and
 * contents. A topic's TSection points to its counterparts in the other two trees, and these point
 * back through their twin, so an image or state set on one node can be carried to the others. Path
 * lookup cuts the path into names and leaves each search to FindTopicNode. New groups get their
 * record first, then their twins, then their images, because each step relies on the one before.
 */
#include "model/helptopic.h"

#include "model/topicwords.h"
#include "platform/collation.h"

namespace qv {

namespace {

// A range test, so it relies on the member kinds being numbered without a foreign kind between
// KindProperty and KindEvent.
bool IsMemberKind(std::uint8_t kind) { return kind >= KindProperty && kind <= KindEvent; }

// `first` and its following siblings: an exact match at once, else the last
// match ignoring letter case, else null (through the tree's name index).
TTreeNode* ScanSiblings(TTreeNode* first, std::string_view name) {
  return first != nullptr ? first->FindFromHere(name) : nullptr;
}

// Appends a child with `text` below `parent` in parent's own tree; null
// without a parent.
TTreeNode* AddTwinChild(TTreeNode* parent, const std::string& text) {
  if (parent == nullptr || parent->Owner() == nullptr) return nullptr;
  return parent->Owner()->AddChild(parent, text);
}

}  // namespace

// For a member kind, start is a class node or a level 1 group; for other kinds it is the first
// sibling to search. KindNone tries methods, then properties, then events, so a method wins over a
// property of the same name.
TTreeNode* FindTopicNode(std::string_view name, std::uint8_t kind, TTreeNode* start) {
  if (start == nullptr) return nullptr;
  static constexpr std::uint8_t kAnyMember[] = {KindMethod, KindProperty, KindEvent};
  const std::uint8_t* kinds = kAnyMember;
  size_t count = 3;
  if (kind != KindNone) {
    kinds = &kind;
    count = 1;
  }
  for (size_t i = 0; i < count; ++i) {
    std::uint8_t k = kinds[i];
    if (!IsMemberKind(k)) {
      if (TTreeNode* found = ScanSiblings(start, name)) return found;
      continue;
    }
    // A level 1 start is taken as the group itself, without comparing its kind to k.
    TTreeNode* group = start->Level() == 1 ? start : FindChildOfKind(start, k);
    if (name.empty()) return group;
    if (group == nullptr) continue;
    if (TTreeNode* found = ScanSiblings(group->getFirstChild(), name)) return found;
  }
  return nullptr;
}

TTreeNode* FindTopicByPath(const TTreeView& tree, std::string_view path) {
  TTreeNode* first = tree.Items.GetFirstNode();
  if (first == nullptr) return nullptr;
  // The whole path goes first, so a class whose own name contains a dot is found before the path
  // is split.
  if (TTreeNode* whole = FindTopicNode(path, KindClass, first)) return whole;

  size_t dot = path.find('.');
  if (dot == std::string_view::npos) return nullptr;
  TTreeNode* cls = FindTopicNode(path.substr(0, dot), KindClass, first);
  if (cls == nullptr) return nullptr;

  std::string_view rest = path.substr(dot + 1);
  size_t dot2 = rest.find('.');
  std::string_view group = dot2 == std::string_view::npos ? rest : rest.substr(0, dot2);
  int groupKind = GroupKindOfWord(group, /*ignoreCase=*/false);
  if (groupKind != 0) {
    std::string_view member =
        dot2 == std::string_view::npos ? std::string_view() : rest.substr(dot2 + 1);
    // "TFoo.Group" leaves member empty, which yields the group node itself; "TFoo.Group.Bar"
    // searches that group for "Bar".
    return FindTopicNode(member, static_cast<std::uint8_t>(groupKind), cls);
  }
  if (dot2 != std::string_view::npos) return nullptr;  // Class.Unknown.Member
  return FindTopicNode(rest, KindNone, cls);
}

TTreeNode* FindChildOfKind(const TTreeNode* parent, std::uint8_t kind) {
  if (parent == nullptr) return nullptr;
  for (TTreeNode* c = parent->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    const TSection* rec = NodeSection(c);
    if (rec != nullptr && rec->Kind == kind) return c;
  }
  return nullptr;
}

// On a null class, a kind that is no member kind or a node without a tree, nothing is added and
// classNode itself comes back, so a non-null result need not be a group.
TTreeNode* AddPmeGroupNode(TTreeNode* classNode, std::uint8_t kind, bool noContents) {
  if (classNode == nullptr || !IsMemberKind(kind) || classNode->Owner() == nullptr)
    return classNode;
  const std::string text = GroupWord(kind);
  TTreeNode* group = classNode->Owner()->AddChild(classNode, text);
  auto owned = std::make_unique<TSection>(kind);
  // Taken before the move, which leaves owned empty; the twin links below are written through it.
  TSection* groupRec = owned.get();
  group->SetRecord(std::move(owned));

  if (const TSection* classRec = NodeSection(classNode)) {
    if (TTreeNode* h = AddTwinChild(classRec->HierarchyNode, text)) {
      groupRec->HierarchyNode = h;
      h->SetTwin(group);
    }
    if (!noContents) {
      if (TTreeNode* c = AddTwinChild(classRec->ContentsNode, text)) {
        groupRec->ContentsNode = c;
        c->SetTwin(group);
      }
    }
  }
  // Must follow the linking above, since the twins are reached through the group's record.
  SetNodeImages(group, -1, -1, -1);
  return group;
}

// A state of -1 means "leave it": the topic and hierarchy nodes keep theirs, while the contents
// node copies the topic's current state.
void SetNodeImages(TTreeNode* node, int image, int selected, int state) {
  if (node == nullptr) return;
  node->SetImageIndex(image);
  node->SetSelectedIndex(selected);
  if (state != -1) node->SetStateIndex(state);
  const TSection* rec = NodeSection(node);
  if (rec == nullptr) return;
  if (TTreeNode* c = rec->ContentsNode) {
    c->SetImageIndex(image);
    c->SetSelectedIndex(selected);
    c->SetStateIndex(state != -1 ? state : node->StateIndex());
  }
  if (TTreeNode* h = rec->HierarchyNode) {
    h->SetImageIndex(image);
    h->SetSelectedIndex(selected);
    if (state != -1) h->SetStateIndex(state);
  }
}

// ReadOnly is tested first, then Protected before Published before Private. A read-only private
// member therefore gives 5, not 6, and a member with no flag gives -1.
int ProtectionImage(const TSection& m) {
  if (m.ReadOnly) {
    if (m.Protected) return 2;
    return m.Published ? 4 : 5;
  }
  if (m.Protected) return 1;
  if (m.Published) return 3;
  if (m.Private) return 6;
  return -1;
}

void SetProtectionImage(TSection& member) {
  TTreeNode* h = member.HierarchyNode;
  if (h == nullptr) return;
  // Here -1 is written like any other state, unlike in SetNodeImages, so a member that lost its
  // flags also loses its old image.
  int state = ProtectionImage(member);
  h->SetStateIndex(state);
  if (TTreeNode* topic = h->Twin()) topic->SetStateIndex(state);
}

// Moves leaves that follow a node with children to the front of their level, in reverse. With leaf
// A, parent B, leaves C and D, leaves is C, D and the new order is D, C, A, B. Returns whether any
// level needed this.
bool FixContentsOrder(TTreeNode* first) {
  bool moved = false;
  // The first node of every level still to put right; a list instead of a
  // call per level, so that a tree of any depth costs no stack.
  std::vector<TTreeNode*> levels;
  if (first != nullptr) levels.push_back(first);
  // The leaves that follow a node with children, in their order.
  std::vector<TTreeNode*> leaves;
  std::vector<TTreeNode*> order;
  while (!levels.empty()) {
    TTreeNode* head = levels.back();
    levels.pop_back();
    bool seenParent = false;
    leaves.clear();
    for (TTreeNode* node = head; node != nullptr; node = node->getNextSibling()) {
      if (node->HasChildren()) {
        seenParent = true;
        levels.push_back(node->getFirstChild());
      } else if (seenParent) {
        leaves.push_back(node);
      }
    }
    if (leaves.empty()) continue;
    moved = true;
    // Each of them goes to the front of the level in turn, so the last one
    // ends first; the rest of the level keeps its order.  One reorder of the
    // level instead of a move each: a move re-indexes every sibling.
    TTreeNode* parent = head->Parent();
    TTreeNodes* nodes = head->Owner();
    if (nodes == nullptr) continue;
    order.assign(leaves.rbegin(), leaves.rend());
    order.reserve(
        static_cast<std::size_t>(parent != nullptr ? parent->Count() : nodes->TopLevelCount()));
    std::size_t next = 0;  // the next leaf in `leaves` order
    // Starts at the level's true first node, as head may be a later sibling and the new order has
    // to hold the full level. One index is enough because leaves were collected in sibling order.
    for (TTreeNode* node = parent != nullptr ? parent->getFirstChild() : nodes->GetFirstNode();
         node != nullptr; node = node->getNextSibling()) {
      if (next < leaves.size() && node == leaves[next])
        ++next;
      else
        order.push_back(node);
    }
    nodes->Reorder(parent, order);
  }
  return moved;
}

// Climbs the hierarchy tree, where a class node's parent is its ancestor, and returns the nearest
// same-named member not marked Inherited. Names must match in letter case, but a match in a group
// of another member kind counts too.
TTreeNode* FindDeclaringMember(const TSection* member) {
  if (member == nullptr || member->HierarchyNode == nullptr) return nullptr;
  const TTreeNode* memberNode = member->HierarchyNode;
  const TTreeNode* group = memberNode->Parent();
  const TTreeNode* cls = group != nullptr ? group->Parent() : nullptr;
  if (cls == nullptr) return nullptr;
  const std::string& name = memberNode->Text();

  for (TTreeNode* ancestor = cls->Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
    TTreeNode* found = nullptr;
    for (TTreeNode* g = ancestor->getFirstChild(); g != nullptr && found == nullptr;
         g = g->getNextSibling()) {
      const TSection* groupRec = NodeSection(g);
      // An ancestor's children also include derived classes, which must not be searched as groups.
      if (groupRec == nullptr || !IsMemberKind(groupRec->Kind)) continue;
      for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
        if (m->Text() == name) {
          found = m;
          break;
        }
      }
    }
    // A match that is itself inherited does not end the search; the climb goes on to the next
    // ancestor.
    if (found == nullptr) continue;
    const TSection* rec = NodeSection(found);
    if (rec != nullptr && !rec->Inherited) return found;
  }
  return nullptr;
}

}  // namespace qv
