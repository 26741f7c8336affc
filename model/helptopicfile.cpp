/*
 * Reads and writes the one-line files-created records, keeps the unit list as the owner of its
 * topic records, and derives the class hierarchy and the contents tree from the class/topic tree.
 * Adding a member takes its names from CurrentClass and CurrentMember, so a reader sets both
 * first; the new topic node and its hierarchy twin are linked in both directions. Hierarchy nodes
 * start out flat, and once the topics are in, their DerivedFrom names decide the nesting. Contents
 * nodes are made for topics that still have none.
 */
#include "model/helptopicfile.h"

#include "model/section.h"
#include "model/topicwords.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Files-created records

bool ReadFilesCreated(TFilesCreated& record, std::string_view line) {
  int n[4];
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= line.size() || line[pos] != ',') return false;
      ++pos;
    }
    if (!ScanInt(line, pos, n[i])) return false;
  }
  // The record is first touched here, after the whole line has been scanned. Just the low byte of
  // the kind is kept and read as signed: 255 becomes -1 and 300 becomes 44.
  record.Kind = static_cast<std::int8_t>(static_cast<std::uint8_t>(n[0] & 0xFF));
  record.Delphi = n[1] != 0 ? 1 : 0;
  record.Cpp = n[2] != 0 ? 1 : 0;
  record.CSharp = n[3] != 0 ? 1 : 0;
  return true;
}

std::string FormatFilesCreated(const TFilesCreated& record) {
  return std::to_string(static_cast<int>(record.Kind)) + "," +
         std::to_string(static_cast<int>(record.Delphi)) + "," +
         std::to_string(static_cast<int>(record.Cpp)) + "," +
         std::to_string(static_cast<int>(record.CSharp));
}

void WriteFilesCreated(const TFilesCreated& record, std::string_view token, std::string& out) {
  out += token;
  out += '\n';
  out += FormatFilesCreated(record);
  out += '\n';
}

// ---------------------------------------------------------------------------
// TUnitList

TUnitList::TUnitList() {
  SetSorted(true);
  SetDuplicates(TDuplicates::dupIgnore);
}

// The records have to be freed here: once the base destructor runs, the object is no longer a
// TUnitList and a virtual call no longer reaches this class's Clear.
TUnitList::~TUnitList() { ClearUnits(); }

std::unique_ptr<TSection> TUnitList::AddUnit(const std::string& name,
                                             std::unique_ptr<TSection> record) {
  int index = 0;
  if (Find(name, index)) return record;
  // The qualified call skips the override below, whose look-up has just been done here. release()
  // hands the record over, so from now on the list frees it.
  TStringList::AddObject(name, record.release());
  return nullptr;
}

int TUnitList::AddObject(const std::string& s, void* object) {
  int index = 0;
  if (Find(s, index)) {
    // The cast lets the TSection destructor run, which a void pointer could not. The caller's
    // pointer is dead after this; the index returned is that of the older entry, which keeps its
    // own record.
    delete static_cast<TSection*>(object);
    return index;
  }
  return TStringList::AddObject(s, object);
}

TSection* TUnitList::GetUnit(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return ObjectAs<TSection>(index);
}

TSection* TUnitList::FindUnit(std::string_view name) const {
  int index = 0;
  return Find(name, index) ? GetUnit(index) : nullptr;
}

void TUnitList::Delete(int index) {
  CheckIndex(index);
  delete ObjectAs<TSection>(index);
  // Until the base class removes the entry, it would otherwise still hold a pointer to the freed
  // record.
  SetObject(index, nullptr);
  TStringList::Delete(index);
}

void TUnitList::Clear() {
  for (int i = 0; i < Count(); ++i) {
    delete ObjectAs<TSection>(i);
    SetObject(i, nullptr);
  }
  TStringList::Clear();
}

void TUnitList::Assign(const TStringList& source) {
  // Without this test, assigning the list to itself would clear the names before they are copied.
  if (&source == this) return;
  TUpdateScope update(*this);
  Clear();
  // Names go over without their records: two lists holding the same record would both delete it.
  for (const std::string& s : source) Add(s);
}

// ---------------------------------------------------------------------------
// THelpTopicFile

THelpTopicFile::THelpTopicFile() = default;

THelpTopicFile::~THelpTopicFile() = default;

TTreeNode* THelpTopicFile::AddMemberNode(std::uint8_t kind, TTreeNode* classNode) {
  if (classNode == nullptr || classNode->Owner() == nullptr) return nullptr;
  if (kind < KindProperty || kind > KindEvent) return nullptr;
  TTreeNodes& topics = *classNode->Owner();

  TTreeNode* group = nullptr;
  // The group is recognised by its record's kind, not by its text, because the text is translated.
  for (TTreeNode* c = classNode->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    const TSection* rec = c->RecordAs<TSection>();
    if (rec != nullptr && rec->Kind == kind) {
      group = c;
      break;
    }
  }
  if (group == nullptr) {
    const std::string text = _(GroupWord(kind));
    group = topics.AddChild(classNode, text);
    auto owned = std::make_unique<TSection>(kind);
    TSection* groupRec = owned.get();
    group->SetRecord(std::move(owned));
    const TSection* classRec = classNode->RecordAs<TSection>();
    if (classRec != nullptr && classRec->HierarchyNode != nullptr &&
        classRec->HierarchyNode->Owner() != nullptr) {
      TTreeNode* h = classRec->HierarchyNode->Owner()->AddChild(classRec->HierarchyNode, text);
      h->SetTwin(group);
      h->SetImageIndex(-1);
      h->SetSelectedIndex(-1);
      groupRec->HierarchyNode = h;
    }
    // With CurrentClass "TFoo" and the group text "Methods" the path is "TFoo.Methods". The
    // member's own path is left to the caller.
    TopicPaths.AddObject(CurrentClass + "." + text, group);
    group->SetImageIndex(-1);
    group->SetSelectedIndex(-1);
  }

  TTreeNode* member = topics.AddChild(group, CurrentMember);
  auto owned = std::make_unique<TSection>(kind);
  TSection* memberRec = owned.get();
  member->SetRecord(std::move(owned));
  member->SetImageIndex(-1);
  member->SetSelectedIndex(-1);
  // The member's twin hangs below the group's twin, so a group without one, as under a class that
  // has no hierarchy node, gives members without one too.
  const TSection* groupRec = group->RecordAs<TSection>();
  if (groupRec != nullptr && groupRec->HierarchyNode != nullptr &&
      groupRec->HierarchyNode->Owner() != nullptr) {
    TTreeNode* h =
        groupRec->HierarchyNode->Owner()->AddChild(groupRec->HierarchyNode, CurrentMember);
    h->SetTwin(member);
    h->SetImageIndex(-1);
    h->SetSelectedIndex(-1);
    memberRec->HierarchyNode = h;
  }
  return member;
}

void THelpTopicFile::BuildClassHierarchy() {
  if (HierarchyTree == nullptr || HierarchyTree->Items.Count() == 0 || TopicsTreeView == nullptr)
    return;

  // Maps names to hierarchy nodes. A class "TFoo" of unit "UnitA" is entered as "TFoo" and as
  // "UnitA.TFoo", so that DerivedFrom matches in either form; such a class can therefore bring two
  // attempts below.
  TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(TDuplicates::dupIgnore);
  for (TTreeNode* n = TopicsTreeView->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
    const TSection* rec = n->RecordAs<TSection>();
    if (rec == nullptr) continue;
    names.AddObject(n->Text(), rec->HierarchyNode);
    if (!rec->UnitName.empty())
      names.AddObject(rec->UnitName + "." + n->Text(), rec->HierarchyNode);
  }

  if (ProgressBar != nullptr) {
    ProgressBar->SetPosition(0);
    ProgressBar->SetMax(names.Count());
    ProgressBar->SetVisible(true);
  }
  // Each class goes under the class it derives from, in the order of the
  // names; a move that would put a class inside its own subtree (a class
  // derived from itself or from a descendant) is refused and it stays where it
  // is.  Every attempt for a class aims at the same parent, so when all of them
  // start at the top level, the refused ones are known beforehand: in each loop
  // of "derived from" links, the class whose first attempt comes last (all the
  // others of the loop are under their parents by then).  The moves are then
  // made in one pass instead of one walk of ancestors and subtree each.
  std::vector<std::pair<TTreeNode*, TTreeNode*>> attempts;
  // The loop search below knows nothing of nesting that is already there. After a merge into a
  // project with nested classes this turns false, and the moves are made one by one.
  bool allTopLevel = true;
  for (int i = 0; i < names.Count(); ++i) {
    TTreeNode* node = names.ObjectAs<TTreeNode>(i);
    if (node == nullptr) {
      LogLine(_("ERROR: NULL hierarchy ptr for:"), names.Strings(i));
    } else if (const TSection* rec = NodeSection(node);
               rec != nullptr && !rec->DerivedFrom.empty()) {
      int ancestor = 0;
      if (names.Find(rec->DerivedFrom, ancestor))
        if (TTreeNode* parent = names.ObjectAs<TTreeNode>(ancestor)) {
          attempts.emplace_back(node, parent);
          allTopLevel = allTopLevel && node->Level() == 0 && parent->Level() == 0;
        }
    }
    if (ProgressBar != nullptr) ProgressBar->StepIt();
  }
  bool done = false;
  if (allTopLevel) {
    struct Link {
      TTreeNode* parent = nullptr;
      std::size_t first = 0;  // the first attempt's place in `attempts`
      char state = 0;         // 1: on the walk, 2: settled
      bool refused = false;
    };
    std::unordered_map<TTreeNode*, Link> links;
    links.reserve(attempts.size());
    // try_emplace keeps the first attempt of a class that has two, and that place decides which
    // class of a loop is refused.
    for (std::size_t k = 0; k < attempts.size(); ++k)
      links.try_emplace(attempts[k].first, Link{attempts[k].second, k});
    std::vector<TTreeNode*> walk;
    for (auto& entry : links) {
      walk.clear();
      TTreeNode* n = entry.first;
      for (auto it = links.find(n); it != links.end() && it->second.state == 0;
           it = links.find(it->second.parent)) {
        it->second.state = 1;
        walk.push_back(it->first);
        auto next = links.find(it->second.parent);
        // State 1 can only come from the present walk, since a finished walk sets its nodes to 2.
        // Meeting it therefore means that the links have closed a loop.
        if (next != links.end() && next->second.state == 1) {
          // A loop: from `next` to the end of the walk.
          Link* last = &next->second;
          // Goes back from the end of the walk to where the loop begins, so classes that merely
          // lead into it are not considered. If D derives from A, A from B and B from A, with
          // attempts A 0, B 1 and D 2, the walk D, A, B closes at A and B is refused: A goes under
          // B, D under A. A class derived from itself is refused at once.
          for (auto w = walk.rbegin(); *w != next->first; ++w)
            if (Link& l = links[*w]; l.first > last->first) last = &l;
          last->refused = true;
          break;
        }
      }
      // Every node on the walk already has its key, so this adds nothing to the map being
      // iterated.
      for (TTreeNode* w : walk) links[w].state = 2;
    }
    std::vector<std::pair<TTreeNode*, TTreeNode*>> moves;
    moves.reserve(attempts.size());
    for (const auto& move : attempts)
      if (!links[move.first].refused) moves.push_back(move);
    done = HierarchyTree->Items.MoveAllUnder(moves);
  }
  // Here the full list is used, the refused attempts included, and MoveTo has to turn down the
  // impossible ones itself.
  if (!done)
    for (const auto& [node, parent] : attempts) node->MoveTo(parent, naAddChild);
  if (ProgressBar != nullptr) ProgressBar->SetVisible(false);

  for (TTreeNode* n = HierarchyTree->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
    n->Collapse(true);
}

void THelpTopicFile::BuildContentsFromTopics(TTreeNode* first, TTreeNode* parent) {
  if (ContentsTree == nullptr) return;
  TTreeNode* typesFolder = nullptr;
  for (TTreeNode* node = first; node != nullptr; node = node->getNextSibling()) {
    TSection* rec = node->RecordAs<TSection>();
    if (rec != nullptr && rec->ContentsNode == nullptr) {
      TTreeNode* place = parent;
      // Recursive calls run on deeper levels and fail the level test, so they never make a "Types"
      // folder of their own.
      if (!node->HasChildren() && node->Level() == 0) {
        if (typesFolder == nullptr) {
          typesFolder = ContentsTree->Items.AddChild(nullptr, _("Types"));
          typesFolder->SetImageIndex(-1);
          typesFolder->SetSelectedIndex(-1);
        }
        place = typesFolder;
      }
      TTreeNode* c = ContentsTree->Items.AddChild(place, node->Text());
      c->SetTwin(node);
      c->SetImageIndex(-1);
      c->SetSelectedIndex(-1);
      rec->ContentsNode = c;
    }
    // Topics that already had a contents node are descended into as well, so members added later
    // still get theirs below it. Children of a node without a record go to the top level.
    if (node->HasChildren())
      BuildContentsFromTopics(node->getFirstChild(), rec != nullptr ? rec->ContentsNode : nullptr);
  }
}

void THelpTopicFile::ClearTopicMarks() {
  if (HierarchyTree == nullptr || HierarchyTree->Items.Count() == 0 || TopicsTreeView == nullptr)
    return;
  for (TTreeNode* n = TopicsTreeView->Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (TSection* rec = n->RecordAs<TSection>()) rec->Mark = 0;
}

void THelpTopicFile::LogLine(const std::string& first, const std::string& second) {
  if (ErrorLog == nullptr) return;
  LogTo(ErrorLog, first + second);
}

void THelpTopicFile::LogParseError(const std::string& message) {
  LogLine(message, " on line: " + std::to_string(LineNumber));
  // Counted even when no log is attached, so the number LoadTopics returns does not depend on the
  // log.
  ++ErrorCount;
}

}  // namespace qv
