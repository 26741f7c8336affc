/*
 * Builds a sorted index from dotted topic names to tree nodes, so that a topic can be found by its
 * name. The list itself holds names that start with the unit where one is known, and a second list
 * holds the names without it; a lookup tries the full names first. Entries point at nodes of the
 * tree given to the constructor, so they are usable only while those nodes exist. Separate static
 * helpers work from a node alone and split it into unit, class and member.
 */
#include "model/topicsearch.h"

#include <initializer_list>
#include <string_view>

#include "model/section.h"
#include "model/topicwords.h"
#include "platform/treeview.h"

namespace qv {

namespace {

// Relies on the member kinds lying next to each other, from KindProperty to KindEvent.
bool IsMemberKind(std::uint8_t kind) { return kind >= KindProperty && kind <= KindEvent; }

// The node two levels up (the class of a member), or null.
const TTreeNode* Grandparent(const TTreeNode* node) {
  const TTreeNode* parent = node != nullptr ? node->Parent() : nullptr;
  return parent != nullptr ? parent->Parent() : nullptr;
}

// A member's own unit, else its class's (class = the node two levels up).
std::string_view MemberUnit(const TTreeNode* node, const TSection& rec) {
  if (!rec.UnitName.empty()) return rec.UnitName;
  const TSection* clsRec = NodeSection(Grandparent(node));
  return clsRec != nullptr ? std::string_view(clsRec->UnitName) : std::string_view();
}

// The non-empty parts joined by dots, made in one allocation: a project's
// names are all made at once after a load.
std::string JoinParts(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  // Counts one dot per part, which is at least enough. For "", "TFoo" and "Create" it reserves 13
  // characters for the 11 of "TFoo.Create".
  for (std::string_view part : parts) size += part.size() + 1;
  std::string joined;
  joined.reserve(size);
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '.';
    joined += part;
  }
  return joined;
}

}  // namespace

TTopicSearchList::TTopicSearchList(const TTreeView* topics)
    : shortList_(std::make_unique<TStringList>()) {
  // Both lists are set up before the first topic is added, since Find needs sorted entries. Topics
  // with equal names share one entry.
  SetSorted(true);
  SetDuplicates(TDuplicates::dupIgnore);
  shortList_->SetSorted(true);
  shortList_->SetDuplicates(TDuplicates::dupIgnore);
  if (topics == nullptr) return;
  // Level 1 nodes are groups of members, not topics, and are left out.
  for (TTreeNode* n = topics->Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (n->Level() != 1) AddTopic(n);
}

TTopicSearchList::~TTopicSearchList() = default;

// Member "Show" of class "TForm" in unit "Forms" gives "Forms.TForm.Show"; below a globals node it
// gives "Forms.Show". Records that are neither member nor class give an empty text.
std::string TTopicSearchList::QualifiedPath(const TTreeNode* node) {
  const TSection* rec = node != nullptr ? node->RecordAs<TSection>() : nullptr;
  if (rec == nullptr || node->Level() == 1) return {};
  if (IsMemberKind(rec->Kind)) {
    const TTreeNode* cls = Grandparent(node);
    std::string_view clsText;
    if (cls != nullptr && !IsGlobalsWord(cls->Text())) clsText = cls->Text();
    return JoinParts({MemberUnit(node, *rec), clsText, node->Text()});
  }
  if (rec->Kind == KindClass) return JoinParts({rec->UnitName, node->Text()});
  return {};
}

// The node must not be null. Records of other kinds are not indexed.
void TTopicSearchList::AddTopic(TTreeNode* node) {
  const TSection* rec = node->RecordAs<TSection>();
  if (rec == nullptr) return;
  if (IsMemberKind(rec->Kind)) {
    const TTreeNode* cls = Grandparent(node);
    std::string clsText =
        cls != nullptr && !IsGlobalsWord(cls->Text()) ? cls->Text() : std::string();
    AddObject(QualifiedPath(node), node);
    shortList_->AddObject(JoinParts({clsText, node->Text()}), node);
  } else if (rec->Kind == KindClass) {
    AddObject(QualifiedPath(node), node);
    // A class without a unit already has its bare name in the main list, so it needs no short
    // entry.
    if (!rec->UnitName.empty()) shortList_->AddObject(node->Text(), node);
  }
}

// The order decides ambiguous names: "A.B" is first taken as a full name, such as global B of unit
// A, and only then as member B of class A.
TTreeNode* TTopicSearchList::FindTopic(std::string_view path) const {
  int index = 0;
  if (Find(path, index)) return GetTopicNode(index);
  if (shortList_->Find(path, index)) return shortList_->ObjectAs<TTreeNode>(index);
  return nullptr;
}

// Scans in sorted order and takes the first entry holding name anywhere in its text, with letter
// case counting. On success the entry's unit, if it has one, is put in front of name: "TForm.Show"
// becomes "Forms.TForm.Show". Without a match name stays unchanged.
TTreeNode* TTopicSearchList::FindTopicContaining(std::string& name) const {
  // An empty text is found in every string, so it would match the first entry.
  if (name.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    if (Strings(i).find(name) == std::string::npos) continue;
    std::string unit = GetEntryUnit(i);
    if (!unit.empty()) name = unit + "." + name;
    return GetTopicNode(i);
  }
  return nullptr;
}

std::string TTopicSearchList::GetEntryUnit(int index) const {
  const TTreeNode* node = GetTopicNode(index);
  const TSection* rec = NodeSection(node);
  if (rec == nullptr) return {};
  // Both branches yield views; the outer std::string copies the text so that the result does not
  // depend on the record.
  return std::string(IsMemberKind(rec->Kind) ? MemberUnit(node, *rec)
                                             : std::string_view(rec->UnitName));
}

TTreeNode* TTopicSearchList::GetTopicNode(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return ObjectAs<TTreeNode>(index);
}

// The three outputs are left untouched when the node has no record, is a group node or is of
// another kind, so callers should pass in empty strings.
void TTopicSearchList::SplitTopicPath(const TTreeNode* node, std::string& unit, std::string& cls,
                                      std::string& member) {
  if (node != nullptr && node->HasTwin()) node = node->Twin();  // a twin stands for its topic node
  const TSection* rec = NodeSection(node);
  if (rec == nullptr) return;
  if (IsMemberKind(rec->Kind)) {
    if (node->Level() == 1) return;  // a group node, not a topic
    // The class above the hierarchy twin; without one, the class in this tree.
    const TTreeNode* clsNode = Grandparent(rec->HierarchyNode);
    if (clsNode == nullptr) clsNode = Grandparent(node);
    // Unlike QualifiedPath, this takes the unit from the class's record alone and keeps the text
    // of a globals node as the class. The path from GetTopicPath can therefore differ from the
    // indexed name.
    const TSection* clsRec = NodeSection(clsNode);
    member = node->Text();
    cls = clsNode != nullptr ? clsNode->Text() : std::string();
    unit = clsRec != nullptr ? clsRec->UnitName : std::string();
  } else if (rec->Kind == KindClass) {
    unit = rec->UnitName;
    cls = node->Text();
    // Clears what an earlier call may have left in the caller's string.
    member.clear();
  }
}

void TTopicSearchList::GetTopicNames(int index, std::string& unit, std::string& cls,
                                     std::string& member) const {
  SplitTopicPath(GetTopicNode(index), unit, cls, member);
}

// Starts from empty strings, so a node that cannot be split gives an empty path, and a class gives
// just unit and class.
std::string TTopicSearchList::GetTopicPath(const TTreeNode* node) {
  std::string unit, cls, member;
  SplitTopicPath(node, unit, cls, member);
  return JoinParts({unit, cls, member});
}

}  // namespace qv
