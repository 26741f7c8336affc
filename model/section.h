// TSection: everything the project knows about one help topic.
//
// Every node of the class/topic tree carries one TSection and owns it (group
// nodes "Properties", "Methods", "Events" included); unit topics are held by
// the unit list.  The record points at the topic's twins in the class
// hierarchy and the contents tree but never owns them.
//
// A record is not copyable in the usual sense.  Its one copy operation keeps
// the topic's identity and leaves empty what the section editors own (the
// eight sections, see-also and keywords, the link fields and the protection
// flags), because the main window refills those right after copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/jumplist.h"
#include "model/recordstring.h"
#include "model/rtfprops.h"
#include "platform/slabpool.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"

namespace qv {

// Topic kinds.  There is no kind 5.
enum TTopicKind : std::uint8_t {
  KindNone = 0,      // the template engine's work record
  KindProperty = 1,  // property; also the "Properties" group node
  KindMethod = 2,    // method; also the "Methods" group node
  KindEvent = 3,     // event; also the "Events" group node
  KindClass = 4,     // class, component, type, and the "Globals"/"Locals" nodes
  KindUnit = 6,      // unit topic held by the unit list
};

// A record's string list, used with a pointer's syntax and never null.  Most
// records never hold an entry, so the list is made on the first use through
// a non-const path; reading through a const one a list that was never made
// reads a shared empty list.
class TRecordList {
 public:
  TStringList* get() { return &Made(); }
  const TStringList* get() const { return list_ ? list_.get() : &EmptyList(); }
  TStringList* operator->() { return get(); }
  const TStringList* operator->() const { return get(); }
  TStringList& operator*() { return *get(); }
  const TStringList& operator*() const { return *get(); }
  explicit operator bool() const { return true; }
  // Whether the list has been made (for tests of the storage).
  bool IsMade() const { return list_ != nullptr; }

 private:
  static const TStringList& EmptyList();
  TStringList& Made();

  std::unique_ptr<TStringList> list_;
};

// A record's jump list, used with the syntax of the owning pointer it
// stands for: a new record has one (empty), a copy has none, reset() drops
// it.  Few topics ever hold a link, so the list is allocated only when it is
// reached for a change; reading one that was never made reads an empty list.
class TLazyJumpList {
 public:
  TLazyJumpList() = default;  // none
  explicit TLazyJumpList(bool present) : present_(present) {}
  TLazyJumpList& operator=(std::unique_ptr<TJumpList> list) {
    list_ = std::move(list);
    present_ = list_ != nullptr;
    return *this;
  }

  TJumpList* get() { return present_ ? &Made() : nullptr; }
  const TJumpList* get() const;
  TJumpList* operator->() { return get(); }
  const TJumpList* operator->() const { return get(); }
  TJumpList& operator*() { return *get(); }
  const TJumpList& operator*() const { return *get(); }
  explicit operator bool() const { return present_; }
  void reset() {
    list_.reset();
    present_ = false;
  }
  friend bool operator==(const TLazyJumpList& list, std::nullptr_t) { return !list.present_; }

 private:
  TJumpList& Made();

  std::unique_ptr<TJumpList> list_;
  bool present_ = false;
};

class TSection : public TNodeRecord {
 public:
  explicit TSection(std::uint8_t kind);
  // The copy that the editors' commit fills (see above).  Explicit, so a
  // record is never copied by accident.
  explicit TSection(const TSection& source);
  TSection& operator=(const TSection&) = delete;
  ~TSection() override;
  // A project holds one record per topic: they come from a pool.
  QV_POOLED_NEW(TSection)

  // The section that `index` (0..7, field order) names; null outside.
  TRtfProps* SectionAt(int index);

  TRtfProps Overview;
  TRtfProps DelphiSyntax;
  TRtfProps CppSyntax;
  TRtfProps CsSyntax;
  TRtfProps Description;
  TRtfProps CppExample;
  TRtfProps CsExample;
  TRtfProps DelphiExample;

  // Mostly empty: one pointer each until a text is stored.
  TRecordString GlyphFile;
  TRecordString UnitName;
  TRecordString Namespace;
  TRecordString DerivedFrom;
  TRecordString LinkTo;
  TRecordString LinkExample;
  TRecordString TopicGroups;  // ";"-separated group names

  std::uint8_t ReadOnly = 0;
  std::uint8_t Protected = 0;
  std::uint8_t Published = 0;
  std::uint8_t Private = 0;
  std::uint8_t Inherited = 0;
  std::uint8_t Delegate = 0;
  std::uint8_t MsSdk = 0;
  std::uint8_t Imported = 0;
  std::uint8_t DeclarationComment = 0;
  std::int32_t TopicId = 0;      // 0: none
  std::int32_t TopicNumber = 0;  // running number of the last generation
  std::uint8_t Context = 0;
  std::uint8_t NoHelp = 0;
  std::uint8_t Mark = 0;
  std::uint8_t Kind = KindNone;

  TRecordList SeeAlso;
  TRecordList Keywords;
  TRecordList ParamNames;
  TTreeNode* HierarchyNode = nullptr;  // not owned
  TTreeNode* ContentsNode = nullptr;   // not owned
  TLazyJumpList JumpList;              // none in a copy
};

// The topic record a node stands for: its own record in the class/topic tree,
// its twin's record in the hierarchy and contents trees; null for a node
// without one (a folder, a node of the reference hierarchy, a dead twin).
TSection* NodeSection(const TTreeNode* node);

}  // namespace qv
