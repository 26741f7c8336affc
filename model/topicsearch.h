// TTopicSearchList: a snapshot index from topic paths to class/topic nodes.
//
// Built from the class/topic tree; not updated when the tree changes, so its
// users build one for a job and delete it afterwards.  Two lists, both sorted
// and ignoring letter case, duplicates ignored (the first node met in tree
// order keeps a path):
//
//   topic                         qualified path (the list itself)   short path (ShortList)
//   member (property/method/event) [unit "."] [class "."] member     [class "."] member
//   class or type with a unit      unit "." class                    class
//   class or type without a unit   class                             (none)
//
// The class of a member is the text of its node two levels up, left out for
// the members of "Globals"; the unit is the topic's own unit name, or for a
// member without one, its class's.  Group nodes are not indexed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/stringlist.h"

namespace qv {

class TTreeNode;
class TTreeView;

class TTopicSearchList : public TStringList {
 public:
  // Indexes every topic of `topics` (nothing for a null tree).
  explicit TTopicSearchList(const TTreeView* topics);
  ~TTopicSearchList() override;

  // Short paths, each with its node (owned list, nodes not owned).
  const TStringList& ShortList() const { return *shortList_; }

  // The node whose qualified path equals `path` (letter case ignored), else
  // the node whose short path does; null when neither.
  TTreeNode* FindTopic(std::string_view path) const;

  // The first qualified path, in sorted order, that holds `name` (letter case
  // counts).  When found and that topic has a unit, `name` becomes unit + "."
  // + name.  Null (and `name` unchanged) when none, or for an empty name.
  TTreeNode* FindTopicContaining(std::string& name) const;

  // The unit of the entry's topic (a member without one takes its class's);
  // empty for an index out of range.
  std::string GetEntryUnit(int index) const;
  // The entry's node; null for an index out of range.
  TTreeNode* GetTopicNode(int index) const;

  // Unit, class and member of a topic node, taken from the class hierarchy:
  //   member: member := node text, class := the text of the class above the
  //     topic's hierarchy twin ("Globals" included), unit := that class's
  //     unit.  Without a hierarchy twin the class is the node two levels up
  //     in the class/topic tree;
  //   class or type: unit := its unit, class := node text, member := "";
  //   anything else (a group node, a node without record): outputs unchanged.
  // A twin in another tree stands for its class/topic node.
  static void SplitTopicPath(const TTreeNode* node, std::string& unit, std::string& cls,
                             std::string& member);
  // SplitTopicPath of the entry's node.
  void GetTopicNames(int index, std::string& unit, std::string& cls, std::string& member) const;
  // [unit "."] class ["." member] from SplitTopicPath; empty parts left out
  // with their ".".
  static std::string GetTopicPath(const TTreeNode* node);
  // The qualified path under which the index keeps a class/topic node (see
  // the table above); empty for a group node or a node without a topic.
  static std::string QualifiedPath(const TTreeNode* node);

 private:
  void AddTopic(TTreeNode* node);

  std::unique_ptr<TStringList> shortList_;
};

}  // namespace qv
