/*
 * Holds the storage rules of a topic record: lists made on first change, a copy that carries over
 * only part of the fields, and the lookup from a tree node to its record.
 */
#include "model/section.h"

#include <utility>

namespace qv {

TJumpList& TLazyJumpList::Made() {
  if (!list_) list_ = std::make_unique<TJumpList>();
  return *list_;
}

const TJumpList* TLazyJumpList::get() const {
  if (!present_) return nullptr;
  if (list_) return list_.get();
  // Reading must not allocate, so lists that are present but not yet made share this one.
  static const TJumpList empty;
  return &empty;
}

const TStringList& TRecordList::EmptyList() {
  static const TStringList empty;
  return empty;
}

TStringList& TRecordList::Made() {
  if (!list_) list_ = std::make_unique<TStringList>();
  return *list_;
}

TSection::TSection(std::uint8_t kind) : Kind(kind), JumpList(true) {}

TSection::TSection(const TSection& source)
    : TNodeRecord(),
      GlyphFile(source.GlyphFile),
      UnitName(source.UnitName),
      Namespace(source.Namespace),
      DerivedFrom(source.DerivedFrom),
      TopicGroups(source.TopicGroups),
      Delegate(source.Delegate),
      MsSdk(source.MsSdk),
      Imported(source.Imported),
      DeclarationComment(source.DeclarationComment),
      TopicId(source.TopicId),
      TopicNumber(source.TopicNumber),
      Context(source.Context),
      NoHelp(source.NoHelp),
      Mark(source.Mark),
      Kind(source.Kind),
      HierarchyNode(source.HierarchyNode),
      ContentsNode(source.ContentsNode) {
  // as_const picks the const access, which reads the shared empty list; the plain one would make a
  // list in the source just by looking. The copied names end up sorted, whatever their order in
  // the source.
  if (!std::as_const(source).ParamNames->Empty()) {
    ParamNames->AddStrings(*std::as_const(source).ParamNames);
    ParamNames->Sort();
  }
}

TSection::~TSection() {
  HierarchyNode = nullptr;
  ContentsNode = nullptr;
}

TRtfProps* TSection::SectionAt(int index) {
  switch (index) {
    case 0:
      return &Overview;
    case 1:
      return &DelphiSyntax;
    case 2:
      return &CppSyntax;
    case 3:
      return &CsSyntax;
    case 4:
      return &Description;
    case 5:
      return &CppExample;
    case 6:
      return &CsExample;
    case 7:
      return &DelphiExample;
    default:
      return nullptr;
  }
}

TSection* NodeSection(const TTreeNode* node) {
  if (node == nullptr) return nullptr;
  // A node's own record comes before its twin's.
  if (node->HasRecord()) return node->RecordAs<TSection>();
  if (TTreeNode* twin = node->Twin()) return twin->RecordAs<TSection>();
  return nullptr;
}

}  // namespace qv
