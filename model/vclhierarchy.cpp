/*
 * Loads class hierarchy files into the bound tree, finds classes and declaring ancestors in it,
 * and writes a tree back in the same line format. LoadHierarchy checks everything that can refuse
 * a load before it clears the tree; ReadLines then appends nodes and index entries in file order,
 * and the index is sorted last. Lookups are binary searches, so they are valid only after that
 * sort. FindDeclaringClass first climbs the project's tree and then crosses into the loaded one
 * through the index. SaveHierarchy drops the index before it writes, so a later load reads its
 * file again.
 */
#include "model/vclhierarchy.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "model/section.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/stringlist.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/controls.h"
#include "services/quorvelform.h"

namespace qv {

TClassHierarchy ClassHierarchy;

namespace {

constexpr std::size_t kMaxNameLength = 1000;
constexpr int kProgressEvery = 50;
constexpr char kNoTreeMessage[] = "No Hierarchy Tree";
constexpr char kLoadingStatus[] = "Loading Class Hierarchy";

// Runs fn on the GUI thread and waits (at once when called there).
void OnGuiThread(const std::function<void()>& fn) {
  MainThreadQueue& q = MainThreadQueue::Instance();
  if (q.IsMainThread())
    fn();
  else
    q.Post(fn);
}

// Hands a display change to the GUI thread without waiting; a later change
// with the same key replaces one not yet applied.
void ShowOnGuiThread(const std::string& key, std::function<void()> fn) {
  MainThreadQueue& q = MainThreadQueue::Instance();
  if (q.IsMainThread())
    fn();
  else
    q.QueueLatest(key, std::move(fn));
}

void NoTreeBox() {
  OnGuiThread([] { Dlg().MessageDlg(kNoTreeMessage, mtError, mbOK, 0); });
}

// The group texts, in their own form and translated, taken once per call.
struct TGroupTexts {
  // Slots 0 to 2 hold the untranslated texts and 3 to 5 the translated ones, so files written
  // either way are recognised.
  std::string Words[6];
  TGroupTexts() {
    const char* own[] = {"Properties", "Methods", "Events"};
    for (int i = 0; i < 3; ++i) {
      Words[i] = own[i];
      Words[i + 3] = _(own[i]);
    }
  }
  bool Contains(std::string_view s) const {
    for (const std::string& w : Words)
      if (s == w) return true;
    return false;
  }
};

bool IsMemberKind(std::uint8_t kind) { return kind >= KindProperty && kind <= KindEvent; }

// A group node below a class: a project node whose topic is of a member kind
// (a derived class below it is a class), or a reference node with a group text.
bool IsGroupNode(const TTreeNode* node, const TGroupTexts& groups) {
  // A topic is judged by its kind alone; its text is not consulted, so a class that happens to be
  // called "Events" is no group.
  if (const TSection* s = NodeSection(node)) return IsMemberKind(s->Kind);
  return !node->HasPointerData() && groups.Contains(node->Text());
}

bool IsInheritedMember(const TTreeNode* node) {
  if (const TSection* s = NodeSection(node)) return s->Inherited != 0;
  return (node->Flags() & kHierInherited) != 0;
}

enum class TMemberState { Absent, Declared, Inherited };

// Whether `cls` has a member `name` under one of its group nodes; the first
// such member decides.
TMemberState MemberState(const TTreeNode* cls, const std::string& name, const TGroupTexts& groups) {
  // Looks exactly two levels down, at the children of group nodes; classes derived from cls are
  // also its children and are passed over.
  for (TTreeNode* g = cls->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
    if (!IsGroupNode(g, groups)) continue;
    for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
      if (m->Text() == name)
        return IsInheritedMember(m) ? TMemberState::Inherited : TMemberState::Declared;
  }
  return TMemberState::Absent;
}

bool TreeHoldsTopics(const TTreeView& tree) {
  for (TTreeNode* n = tree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (n->HasPointerData()) return true;
  return false;
}

}  // namespace

bool ParseHierarchyLine(std::string_view line, THierarchyLine& out) {
  std::size_t pos = 0;
  int level = 0;
  int flags = 0;
  if (!ScanInt(line, pos, level) || pos >= line.size() || line[pos] != ',') return false;
  ++pos;
  if (!ScanInt(line, pos, flags) || pos >= line.size() || line[pos] != ',') return false;
  ++pos;
  while (pos < line.size() && IsCBlank(line[pos])) ++pos;
  std::size_t end = pos;
  while (end < line.size() && !IsCBlank(line[end]) && end - pos < kMaxNameLength) ++end;
  // The fields of out are set only after this last check, so a rejected line leaves out unchanged.
  // "2,72,Caption" gives level 2, flags 72 (64 + 8, an inherited property) and the name "Caption".
  if (end == pos) return false;
  out.Level = level;
  out.Flags = flags;
  out.Name.assign(line.substr(pos, end - pos));
  return true;
}

int HierarchyFlags(const TSection& s, bool withKind) {
  int flags = 0;
  if (s.Protected) flags |= kHierProtected;
  if (s.ReadOnly) flags |= kHierReadOnly;
  if (s.Published) flags |= kHierPublished;
  if (s.Inherited) flags |= kHierInherited;
  if (s.Delegate) flags |= kHierDelegate;
  if (s.MsSdk) flags |= kHierMsSdk;
  // Shifting puts the kind into the two bits of kHierKindMask: 1 becomes 64, 2 becomes 128 and 3
  // becomes 192.
  if (withKind && IsMemberKind(s.Kind)) flags |= s.Kind << 6;
  return flags;
}

TClassHierarchy::TClassHierarchy() = default;
TClassHierarchy::~TClassHierarchy() = default;

bool TClassHierarchy::IsLoaded(const std::string& fileName) const { return fileName_ == fileName; }

// The name goes together with the index; if it stayed, LoadHierarchy would take the file as loaded
// and leave the index null.
void TClassHierarchy::ClearHierarchy() {
  ClassNames.reset();
  fileName_.clear();
}

bool TClassHierarchy::LoadHierarchy(const std::string& fileName) {
  if (Tree == nullptr) {
    NoTreeBox();
    return false;
  }
  if (fileName_ == fileName) return false;
  // A missing file returns before anything changes, so the hierarchy loaded earlier remains
  // usable.
  if (!FileExists(fileName)) return true;
  // Emptying a tree of the project would delete every topic in it.
  if (TreeHoldsTopics(*Tree)) {
    LogMessage("INTERNAL: ",
               "Class hierarchy not loaded into a tree that holds topics: " + Tree->Name);
    return false;
  }

  TStringList lines;
  if (!lines.LoadFromFile(fileName)) {
    // Nothing is touched: the tree and the index stay, the file is not loaded.
    LogMessage("INTERNAL: Can't read hierarchy file: ", fileName + " (" + LastFileError() + ")");
    return false;
  }

  ClassNames = std::make_unique<TClassIndex>();
  if (FileLabel != nullptr) {
    // The closure takes a copy of the pointer, as it may run after the caller has set FileLabel to
    // something else; the label itself must still exist then.
    TLabel* label = FileLabel;
    ShowOnGuiThread("hierarchy.file",
                    [label, name = ExtractFileName(fileName)] { label->SetCaption(name); });
  }
  if (StatusLabel != nullptr) {
    TLabel* label = StatusLabel;
    ShowOnGuiThread("hierarchy.status", [label] { label->SetCaption(kLoadingStatus); });
  }

  {
    TUpdateScope update(Tree->Items);
    Tree->Items.Clear();
    ReadLines(lines);
  }

  const bool cancelled = Owner != nullptr && Owner->Terminated();
  // With an empty name, the next call for the same file does not stop at the "already loaded" test
  // and reads it from the start.
  fileName_ = cancelled ? std::string() : fileName;

  // Must order names with the same comparison as FindHierarchyClass, or its binary search misses
  // entries. Order settles the remaining ties, since std::sort does not keep equal elements in
  // place: "A.TButton" and "B.TButton" in file order give short "TButton" entries with orders 1
  // and 3, and the first one is found.
  std::sort(ClassNames->begin(), ClassNames->end(), [](const TClassEntry& a, const TClassEntry& b) {
    int c = AnsiCompareText(a.Name, b.Name);
    if (c != 0) return c < 0;
    if (a.Short != b.Short) return !a.Short;  // a full name before short ones
    return a.Order < b.Order;
  });
  if (ProgressBar != nullptr) {
    TProgressBar* bar = ProgressBar;
    ShowOnGuiThread("hierarchy.position", [bar] { bar->SetPosition(0); });
  }
  return false;
}

void TClassHierarchy::ReadLines(const TStringList& lines) {
  const TGroupTexts groups;
  TProgressBar* bar = ProgressBar;
  int oldMax = 0;
  int step = 1;
  int position = 0;
  int max = lines.Count() / kProgressEvery;
  if (bar != nullptr) {
    // This has to wait: the closure writes to locals by reference, and step and oldMax are needed
    // below.
    OnGuiThread([&] {
      oldMax = bar->Max();
      step = bar->Step();
      bar->SetMax(max);
      bar->SetPosition(0);
    });
  }

  TTreeNodes& items = Tree->Items;
  TTreeNode* last = nullptr;
  int order = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    if (Owner != nullptr && Owner->Terminated()) break;
    THierarchyLine line;
    if (ParseHierarchyLine(lines[i], line)) {
      const auto flags = static_cast<std::uint8_t>(line.Flags & 0xFF);
      // The first usable line becomes a root whatever level it states, as there is no node to hang
      // it on.
      if (line.Level <= 0 || last == nullptr) {
        TTreeNode* node = items.AddChild(nullptr, line.Name);
        node->SetFlags(flags);
        AddClassName(line.Name, node, order);
        last = node;
      } else {
        // Climbs from the node added last to the nearest one above the line's level. After nodes
        // at levels 0, 1 and 2, a line of level 1 ends up below the level 0 node. A line that
        // skips levels simply goes below the last node: level 5 after level 2 is stored at level
        // 3. A root has level 0, so the climb ends there at the latest.
        TTreeNode* parent = last;
        while (parent != nullptr && parent->Level() >= line.Level) parent = parent->Parent();
        bool constructor = false;
        // A member named like its class, without the namespace, gets no node: "2,128,TButton"
        // below the "Methods" of "Vcl.TButton" is dropped. The grandparent must have no kind bits,
        // so that it is a class and not a member. As last is left alone, the next line is placed
        // as if this one were absent.
        if (parent != nullptr && line.Level > 1 && (line.Flags & kHierKindMask) != 0) {
          const TTreeNode* cls = parent->Parent();
          if (cls != nullptr && (cls->Flags() & kHierKindMask) == 0) {
            const std::string& full = cls->Text();
            std::size_t dot = full.rfind('.');
            constructor = line.Name == (dot == std::string::npos ? full : full.substr(dot + 1));
          }
        }
        if (!constructor) {
          TTreeNode* node = items.AddChild(parent, line.Name);
          node->SetFlags(flags);
          const bool group = groups.Contains(line.Name);
          // Groups and members stay out of the index, or a class lookup could return them. A node
          // with flags 0 below a group does not count as a member and is indexed like a class.
          const bool member = flags != 0 && parent != nullptr && groups.Contains(parent->Text());
          if (!group && !member) AddClassName(line.Name, node, order);
          last = node;
        }
      }
    }
    if (bar != nullptr && i % kProgressEvery == 0) {
      // Wraps to the start instead of passing the maximum: 160 lines give max 3, and with step 1
      // the positions shown are 1, 2, 3, 0.
      position = position + step > max ? 0 : position + step;
      ShowOnGuiThread("hierarchy.position", [bar, position] { bar->SetPosition(position); });
    }
  }

  if (bar != nullptr) {
    // Gives the bar its earlier maximum back. The key differs from that of the position changes,
    // so none of those can replace this one in the queue.
    ShowOnGuiThread("hierarchy.max", [bar, oldMax] {
      bar->SetMax(oldMax);
      bar->SetPosition(0);
    });
  }
}

// A dotted name takes two consecutive order numbers, the full name first. A name that ends in "."
// gets no short entry, which would be empty.
void TClassHierarchy::AddClassName(const std::string& name, TTreeNode* node, int& order) {
  ClassNames->push_back({name, node->Ref(), false, order++});
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 1 < name.size())
    ClassNames->push_back({name.substr(dot + 1), node->Ref(), true, order++});
}

TTreeNode* TClassHierarchy::FindHierarchyClass(std::string_view className) const {
  if (ClassNames == nullptr) return nullptr;
  auto it = std::lower_bound(ClassNames->begin(), ClassNames->end(), className,
                             [](const TClassEntry& e, std::string_view name) {
                               return AnsiCompareText(e.Name, name) < 0;
                             });
  // Several entries may share the name; those whose node reference has gone null are skipped in
  // favour of the next match.
  for (; it != ClassNames->end() && AnsiCompareText(it->Name, className) == 0; ++it)
    if (TTreeNode* node = it->Node.get()) return node;
  return nullptr;
}

std::vector<std::string> TClassHierarchy::IndexedNames() const {
  std::vector<std::string> names;
  if (ClassNames != nullptr)
    for (const TClassEntry& e : *ClassNames) names.push_back(e.Name);
  return names;
}

TTreeNode* TClassHierarchy::FindDeclaringClass(const TSection* member) const {
  if (member == nullptr || member->HierarchyNode == nullptr) return nullptr;
  const TTreeNode* memberNode = member->HierarchyNode;
  const TTreeNode* group = memberNode->Parent();
  // A member sits two levels below its class, with the group node between them.
  TTreeNode* cls = group != nullptr ? group->Parent() : nullptr;
  if (cls == nullptr) return nullptr;
  const std::string& name = memberNode->Text();
  const TGroupTexts groups;

  // Shared by both walks, so a DerivedFrom name that leads back to a class of the first walk ends
  // the search instead of looping.
  std::unordered_set<const TTreeNode*> seen{cls};
  TTreeNode* topmost = cls;
  for (TTreeNode* a = cls->Parent(); a != nullptr; a = a->Parent()) {
    if (!seen.insert(a).second) return nullptr;
    topmost = a;
    // A same-named member marked inherited does not end the walk; the declaration is further up.
    if (MemberState(a, name, groups) == TMemberState::Declared) return a;
  }

  if (ClassNames == nullptr) return nullptr;
  // The topmost project class has no parent node, so its base is known only by name and is looked
  // up in the loaded hierarchy. That walk starts at the base itself, which may be the declaring
  // class.
  const TSection* top = NodeSection(topmost);
  if (top == nullptr || top->DerivedFrom.empty()) return nullptr;
  for (TTreeNode* a = FindHierarchyClass(top->DerivedFrom); a != nullptr; a = a->Parent()) {
    if (!seen.insert(a).second) return nullptr;  // back at a class already walked
    if (MemberState(a, name, groups) == TMemberState::Declared) return a;
  }
  return nullptr;
}

bool TClassHierarchy::SaveHierarchy(const std::string& fileName) {
  // Happens even when nothing gets written afterwards, so class lookups find nothing until the
  // next load.
  ClearHierarchy();
  if (Tree == nullptr) {
    NoTreeBox();
    return false;
  }
  if (Tree->Items.Count() == 0) return false;

  std::string out;
  for (TTreeNode* n = Tree->Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    int flags = 0;
    std::string name = n->Text();
    if (const TSection* s = NodeSection(n)) {
      // Level and parents are taken from the twin when there is one, because the test for a group
      // or a global member depends on the node's place among the topics.
      const TTreeNode* topicNode = n->HasTwin() ? n->Twin() : n;
      // Level 1 there is a group node: its topic has a member kind, but its line must not carry
      // the kind bits, which mark members.
      flags = HierarchyFlags(*s, topicNode->Level() != 1);
      if (!s->Namespace.empty()) {
        const TTreeNode* group = topicNode->Parent();
        const TTreeNode* owner = group != nullptr ? group->Parent() : nullptr;
        const bool globalMember =
            topicNode->Level() == 2 && owner != nullptr && IsGlobalsWord(owner->Text());
        // A class "TButton" in namespace "Vcl" is written as "Vcl.TButton". Other members keep
        // their plain name, as the namespace already stands on the line of their class.
        if (s->Kind == KindClass || globalMember) name = s->Namespace + "." + name;
      }
    } else if (n->HasFlags()) {
      flags = n->Flags();  // a reference tree keeps the flags it was read with
    }
    // The depth is that of the node being written, not of its twin, since this nesting is what a
    // load rebuilds.
    out += std::to_string(n->Level());
    out += ',';
    out += std::to_string(flags);
    out += ',';
    out += name;
    out += "\r\n";
  }
  return WriteFileBytes(fileName, out);
}

// Only the first folder gets a "/" added; DataFolder() is used as it is and has to end in one.
std::vector<std::string> HierarchyFolders() { return {UserDataFolder() + "/", DataFolder()}; }

std::string HierarchyFilePath(const std::string& name) {
  // The first hit wins, so a file in the user's folder hides one of the same name in the program's
  // folder.
  for (const std::string& folder : HierarchyFolders())
    if (FileExists(folder + name)) return folder + name;
  return DataFolder() + name;
}

}  // namespace qv
