// Topic groups: named sets of topics that the author assembles.
//
// Every topic record keeps the names of its groups as a ";"-separated text
// (TSection::TopicGroups, no ";" after the last name); the project keeps the
// groups with their members in a TTopicGroupList.  The operations here keep
// the two in step, and read and write the project file's group record:
//
//   %TOPIC_GROUP_LIST%
//   <group name>=<member>;<member>;...;      (one line per group, LF-ended)
//
// A member is a topic name in the form TopicGroupMemberName gives it:
// [namespace "."] class "." member for a member of a class, [namespace "."]
// member for a member of "Globals", [namespace "."] class for a class.  The
// stored group lines hold that form, so pruning checks memberships against
// names made by the same function.
#pragma once

#include <list>
#include <set>
#include <string>
#include <string_view>

namespace qv {

class TStringList;
class TTreeNode;
class TTreeView;

// Names in locale order with letter case (ties by bytes), each once.
struct TGroupNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using TGroupNameSet = std::set<std::string, TGroupNameLess>;

struct TTopicGroup {
  TGroupNameSet Members;  // member topic names, sorted, each once
  std::string Name;
};

// Groups in the order they were added; names are unique in a list because
// every operation looks a group up before it adds one.  A std::list, so a
// group found stays valid while others are added or deleted.
using TTopicGroupList = std::list<TTopicGroup>;

// The names in set order, each followed by ";" ("" for an empty set).
std::string JoinGroupNames(const TGroupNameSet& names);
// Adds every ";"-separated part of `text` to `names` (the last part needs no
// ";").  Empty parts are dropped.
void SplitGroupNames(TGroupNameSet& names, std::string_view text);

void AddGroupMember(TTopicGroup& group, const std::string& name);
void RemoveGroupMember(TTopicGroup& group, const std::string& name);

// The group of exactly that name (letter case counts), or null.
TTopicGroup* FindTopicGroup(TTopicGroupList& list, std::string_view name);
const TTopicGroup* FindTopicGroup(const TTopicGroupList& list, std::string_view name);
// Removes the first group of that name; false when there is none.
bool DeleteTopicGroup(TTopicGroupList& list, std::string_view name);
// Appends an empty group of that name unless one exists; the group either way.
TTopicGroup& AddTopicGroup(TTopicGroupList& list, std::string_view name);

// One line of the group record: nothing for a line without "="; otherwise the
// text before the first "=" names the group (found or appended) and the rest
// is split into members, which are added.
void ReadTopicGroupLine(TTopicGroupList& list, std::string_view line);
// Appends the whole record to `out`: nothing at all for an empty list.
void WriteTopicGroupList(const TTopicGroupList& list, std::string& out);

// Makes `topic` a member of exactly the groups named in `groupsText`,
// creating the groups that do not exist yet (appended in name order), and
// returns the normalised text: the names sorted, each once, joined by ";".
// Empty names are dropped.  An empty text takes the topic out of every group.
std::string SetTopicGroups(TTopicGroupList& list, const std::string& topic,
                           std::string_view groupsText);

// Replaces `dest` by copies of the groups of `source`; nothing happens when
// both are the same list.
void AssignTopicGroups(TTopicGroupList& dest, const TTopicGroupList& source);

// Removes from every group each member that `topicNames` does not hold.
void PruneTopicGroups(TTopicGroupList& list, const TGroupNameSet& topicNames);

// Appends to `out`, for each name of the ";"-separated `groupsText` in its
// order, the members of the group of that name; unknown names add nothing.
void ExpandTopicGroups(const TTopicGroupList& list, std::string_view groupsText, TStringList& out);

// The name under which a class/topic tree node is a group member (see the top
// of this file); the namespace of a member is its own, or else its class's.
// Empty for a group node, a node without a topic record and a null node.
std::string TopicGroupMemberName(const TTreeNode* node);
// TopicGroupMemberName of every class and member topic of the tree.
TGroupNameSet TopicGroupMemberNames(const TTreeView* topics);

}  // namespace qv
