/*
 * Keeps named groups of topic names and turns them to and from text. Both directions share one
 * form, parts divided by ";": reading skips empty parts, so the ";" that joining puts after the
 * last name does no harm. Reading group lines, assigning a topic's groups and expanding group
 * names all rest on this splitter and on an exact, linear lookup by group name. The walk over the
 * topic tree makes the member names that pruning compares against, so stored members and tree
 * names must be built by the same rules.
 */
#include "model/topicgroups.h"

#include <algorithm>
#include <vector>

#include "model/section.h"
#include "model/topicwords.h"
#include "model/tpcformat.h"
#include "platform/collation.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"

namespace qv {

bool TGroupNameLess::operator()(const std::string& a, const std::string& b) const {
  int c = AnsiCompareStr(a, b);
  // The locale comparison may rank two different names as equal. The set would then drop one of
  // them, so a byte comparison breaks the tie.
  if (c != 0) return c < 0;
  return a < b;  // only identical names are equal
}

namespace {

// Calls f for every non-empty ";"-separated part of text, in order.
template <class F>
void ForEachGroupName(std::string_view text, F&& f) {
  while (!text.empty()) {
    size_t semi = text.find(';');
    // With no ";" left, semi is npos and substr takes the whole rest. "a;;b" therefore yields "a"
    // and "b". Each part is a view into the caller's text and must be copied if it is kept.
    std::string_view part = text.substr(0, semi);
    if (!part.empty()) f(part);
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
}

}  // namespace

std::string JoinGroupNames(const TGroupNameSet& names) {
  std::string out;
  for (const std::string& n : names) {
    out += n;
    out += ';';
  }
  return out;
}

void SplitGroupNames(TGroupNameSet& names, std::string_view text) {
  ForEachGroupName(text, [&](std::string_view part) { names.emplace(part); });
}

void AddGroupMember(TTopicGroup& group, const std::string& name) { group.Members.insert(name); }

void RemoveGroupMember(TTopicGroup& group, const std::string& name) { group.Members.erase(name); }

TTopicGroup* FindTopicGroup(TTopicGroupList& list, std::string_view name) {
  for (TTopicGroup& g : list)
    if (g.Name == name) return &g;
  return nullptr;
}

const TTopicGroup* FindTopicGroup(const TTopicGroupList& list, std::string_view name) {
  for (const TTopicGroup& g : list)
    if (g.Name == name) return &g;
  return nullptr;
}

bool DeleteTopicGroup(TTopicGroupList& list, std::string_view name) {
  auto it =
      std::find_if(list.begin(), list.end(), [&](const TTopicGroup& g) { return g.Name == name; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

TTopicGroup& AddTopicGroup(TTopicGroupList& list, std::string_view name) {
  if (TTopicGroup* g = FindTopicGroup(list, name)) return *g;
  list.push_back(TTopicGroup{{}, std::string(name)});
  return list.back();
}

// "Basics=TFoo;TFoo.Create;" splits at index 6 into group "Basics" and two members. A second line
// with the same group name adds to the first group's members rather than replacing them.
void ReadTopicGroupLine(TTopicGroupList& list, std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  TTopicGroup& group = AddTopicGroup(list, line.substr(0, eq));
  SplitGroupNames(group.Members, line.substr(eq + 1));
}

void WriteTopicGroupList(const TTopicGroupList& list, std::string& out) {
  if (list.empty()) return;
  out += TpcTokenText(TTpcToken::TopicGroupList);
  out += '\n';
  for (const TTopicGroup& g : list) {
    out += g.Name;
    out += '=';
    out += JoinGroupNames(g.Members);
    out += '\n';
  }
}

// With groups A (holding the topic) and B, the text "C;B;B" takes the topic out of A, puts it into
// B, appends C holding it and returns "B;C".
std::string SetTopicGroups(TTopicGroupList& list, const std::string& topic,
                           std::string_view groupsText) {
  TGroupNameSet wanted;
  SplitGroupNames(wanted, groupsText);
  std::vector<std::string> remaining(wanted.begin(), wanted.end());

  for (TTopicGroup& g : list) {
    // The removal comes first for every group, so groups no longer named lose the topic; the named
    // ones get it back below.
    RemoveGroupMember(g, topic);
    auto it = std::find(remaining.begin(), remaining.end(), g.Name);
    if (it != remaining.end()) {
      AddGroupMember(g, topic);
      remaining.erase(it);
    }
  }
  // Names still here matched no existing group, so appending them keeps group names unique.
  for (const std::string& name : remaining) list.push_back(TTopicGroup{{topic}, name});

  std::string joined = JoinGroupNames(wanted);
  // Drops the final ";" left by JoinGroupNames. The test is needed because pop_back on an empty
  // string is undefined.
  if (!joined.empty()) joined.pop_back();
  return joined;
}

void AssignTopicGroups(TTopicGroupList& dest, const TTopicGroupList& source) {
  if (&dest == &source) return;
  dest = source;
}

// A group that loses its last member stays in the list as an empty group.
void PruneTopicGroups(TTopicGroupList& list, const TGroupNameSet& topicNames) {
  for (TTopicGroup& g : list)
    std::erase_if(g.Members, [&](const std::string& m) { return !topicNames.contains(m); });
}

void ExpandTopicGroups(const TTopicGroupList& list, std::string_view groupsText, TStringList& out) {
  ForEachGroupName(groupsText, [&](std::string_view name) {
    if (const TTopicGroup* g = FindTopicGroup(list, name))
      for (const std::string& m : g->Members) out.Add(m);
  });
}

std::string TopicGroupMemberName(const TTreeNode* node) {
  const TSection* rec = NodeSection(node);
  if (rec == nullptr) return {};
  // Level 0 holds classes and level 2 their members; level 1, the group nodes between them, has no
  // member name.
  if (node->Level() == 0)
    return rec->Namespace.empty() ? node->Text() : rec->Namespace + "." + node->Text();
  if (node->Level() != 2) return {};

  const TTreeNode* cls = node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
  const TSection* clsRec = NodeSection(cls);
  std::string name;
  // Member "Create" without a namespace, below class "TFoo" with namespace "Ui", becomes
  // "Ui.TFoo.Create". Below a globals node with that namespace it becomes "Ui.Create".
  if (!rec->Namespace.empty())
    name = rec->Namespace + ".";
  else if (clsRec != nullptr && !clsRec->Namespace.empty())
    name = clsRec->Namespace + ".";
  if (cls != nullptr && !IsGlobalsWord(cls->Text())) name += cls->Text() + ".";
  name += node->Text();
  return name;
}

TGroupNameSet TopicGroupMemberNames(const TTreeView* topics) {
  TGroupNameSet names;
  // A null tree gives an empty set, and pruning with an empty set removes every member from every
  // group.
  if (topics == nullptr) return names;
  for (TTreeNode* n = topics->Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    std::string name = TopicGroupMemberName(n);
    if (!name.empty()) names.insert(std::move(name));
  }
  return names;
}

}  // namespace qv
