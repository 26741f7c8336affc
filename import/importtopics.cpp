// Topic creation and re-import: the topic operations of TImport.
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "import/import.h"
#include "model/helptopic.h"
#include "model/messages.h"
#include "model/tpcformat.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

namespace {

// A node without images, as every node the import creates.
TTreeNode* NoImages(TTreeNode* node) {
  // A null node passes straight through, so a caller can wrap the result of an add without testing
  // it first.
  if (node) {
    node->SetImageIndex(-1);
    node->SetSelectedIndex(-1);
  }
  return node;
}

// A twin of topicNode: a new child (or last top-level node) of `parent`'s tree.
TTreeNode* AddTwin(TTreeNodes& items, TTreeNode* parent, const std::string& text,
                   TTreeNode* topicNode, bool first) {
  TTreeNode* twin = first ? items.AddChildFirst(parent, text) : items.AddChild(parent, text);
  // This links the twin to its topic only; the way back, from the record's HierarchyNode or
  // ContentsNode to the twin, is set by the caller from the returned node.
  twin->SetTwin(topicNode);
  return NoImages(twin);
}

// Parents are visited before their children, and the child and sibling links are read after fn has
// run. fn must therefore leave the nodes in place; callers that delete collect the nodes first or
// delete the whole subtree afterwards.
void ForEachInSubtree(TTreeNode* top, const std::function<void(TTreeNode*)>& fn) {
  if (!top) return;
  fn(top);
  for (TTreeNode* c = top->getFirstChild(); c; c = c->getNextSibling()) ForEachInSubtree(c, fn);
}

// Deletes a twin together with its subtree, after clearing the pointers of the
// records whose twins go with it.
void DeleteTwinSubtree(TTreeNode* twin, bool hierarchy) {
  if (!twin || !twin->Owner()) return;
  ForEachInSubtree(twin, [&](TTreeNode* n) {
    TTreeNode* topic = n->Twin();
    TSection* rec = topic ? topic->RecordAs<TSection>() : nullptr;
    if (!rec) return;
    // A reference to the pointer itself, so that one walk serves both trees and can clear
    // whichever back pointer belongs to the tree of this twin.
    TTreeNode*& back = hierarchy ? rec->HierarchyNode : rec->ContentsNode;
    // A record that already points to a different twin keeps that pointer.
    if (back == n) back = nullptr;
  });
  twin->Owner()->Delete(twin);
}

// Moves a twin to be the last child of `parent`; without a parent the twin
// cannot follow its topic and goes.
void MoveTwin(TTreeNode* twin, TTreeNode* parent, bool hierarchy) {
  if (!twin) return;
  // A move the tree refuses is handled like a missing parent: the twin is deleted and its record's
  // pointer cleared.
  if (!parent || !twin->MoveTo(parent, naAddChild)) DeleteTwinSubtree(twin, hierarchy);
}

const char* BoolText(bool v) { return v ? "true" : "false"; }

}  // namespace

TTreeNode* TImport::FirstTopicNode() const {
  return TopicsTreeView ? TopicsTreeView->Items.GetFirstNode() : nullptr;
}

// Works in two passes: the walk gathers the twins and drops what the importer remembers about each
// record, then the nodes go, twins first and the topic last. The records belong to the topic
// nodes, so nothing may read them after the final delete.
void TImport::DeleteTopicNode(TTreeNode* node) {
  if (!node || !TopicsTreeView) return;
  std::vector<TNodeRef> twins;
  std::vector<TTreeNode*> nodes;
  ForEachInSubtree(node, [&](TTreeNode* n) {
    nodes.push_back(n);
    if (TSection* rec = n->RecordAs<TSection>()) {
      twins.emplace_back(rec->HierarchyNode);
      twins.emplace_back(rec->ContentsNode);
      // These lists are keyed by the record's address or hold pointers into it. An entry left
      // behind would be followed by SettleHeldStates or SettleHeldSyntax after the record is gone.
      Marks().Forget(rec);
      ForgetHeldTexts(rec);
      ForgetHeldStates(rec);
      heldSyntax_.erase(rec);
    }
  });
  // Deleting a class's twin takes the member twins below it along, and those are in this list too.
  // The references are asked again before each delete so that a twin already gone is skipped.
  for (TNodeRef& twin : twins)
    if (TTreeNode* t = twin.get()) t->Owner()->Delete(t);
  if (SeeAlsoItems) {
    // A node can stand behind several entries, so the search repeats until it finds none. It
    // compares node addresses and has to finish before the nodes are deleted.
    for (TTreeNode* n : nodes)
      for (int i = SeeAlsoItems->IndexOfObject(n); i >= 0; i = SeeAlsoItems->IndexOfObject(n))
        SeeAlsoItems->Delete(i);
  }
  TopicsTreeView->Items.Delete(node);
}

// Creates a top-level topic with its record, then its twins in the hierarchy and contents trees as
// far as those trees exist. The new topic is left selected, and AddTypeTopicFromStack relies on
// that to reach the record.
TTreeNode* TImport::AddTypeTopic(const std::string& name, bool isType) {
  if (!TopicsTreeView) return nullptr;
  TTreeNode* node = NoImages(TopicsTreeView->Items.Add(nullptr, name));
  auto owned = std::make_unique<TSection>(KindClass);
  TSection* rec = owned.get();
  node->SetRecord(std::move(owned));
  TopicsTreeView->SetSelected(node);
  if (SeeAlsoItems) {
    std::string path;
    path.reserve(Namespace.size() + name.size() + 1);
    // Namespace "Ui" and name "TButton" give "Ui.TButton"; the dot is added even when the
    // namespace is empty.
    path.append(Namespace).append(1, '.').append(name);
    SeeAlsoItems->AddObject(path, node);
  }
  rec->Imported = 1;

  if (HierarchyTree) rec->HierarchyNode = AddTwin(HierarchyTree->Items, nullptr, name, node, false);

  if (ContentsTree) {
    TTreeNodes& contents = ContentsTree->Items;
    if (isType) {
      // The "Types" node is looked up by path before one is made, so a node already in the
      // contents is reused. It is then remembered for the types that follow.
      if (!TypesContentsNode) {
        TTreeNode* types = FindTopicByPath(*ContentsTree, "Types");
        if (!types) types = NoImages(contents.Add(nullptr, "Types"));
        TypesContentsNode = types;
      }
      // Types are inserted at the front: adding A, B and C in turn leaves them as C, B, A under
      // "Types".
      rec->ContentsNode = AddTwin(contents, TypesContentsNode.get(), name, node, true);
    } else {
      TTreeNode* level = nullptr;
      if (!IsGlobals(name)) {
        // A class joins the contents level of the first top-level topic that has children and a
        // contents twin and is not the globals topic. The new topic cannot match itself, as it has
        // neither yet. Without a match, or for the globals topic, the twin goes to the top level.
        for (TTreeNode* n = FirstTopicNode(); n; n = n->getNextSibling()) {
          const TSection* r = n->RecordAs<TSection>();
          if (n->HasChildren() && r && r->ContentsNode && !IsGlobals(n->Text())) {
            level = r->ContentsNode;
            break;
          }
        }
      }
      TTreeNode* twin = level ? contents.Add(level, name) : contents.Add(nullptr, name);
      twin->SetTwin(node);
      rec->ContentsNode = NoImages(twin);
    }
  }
  return node;
}

bool TImport::DeclaredByAnotherUnit(const std::string& name, int line) {
  // The first unit to declare a name claims it for good. If unit A declares TFoo, a second
  // declaration in A returns false again, while one in unit B is logged and returns true. Unit
  // names are compared without regard to case.
  const auto [it, added] = classUnits_.try_emplace(name, UnitName);
  if (added || SameText(it->second, UnitName)) return false;
  std::string text = name;
  text.append(" @ Line ").append(std::to_string(line)).append(": the class of unit ");
  text.append(it->second).append(" keeps its declaration");
  ImportLog(kMsgClassDeclaredAgain, text);
  return true;
}

void TImport::AddTypeTopicFromStack(int line, bool isType) {
  if (!TopicsTreeView) return;
  sParseStackEntry& entry = Stack.Top();
  entry.CodeType = 0;
  // The isType test comes first, so a type that is not a class neither claims its name for a unit
  // nor is turned away.
  if (!isType && DeclaredByAnotherUnit(entry.Name, line)) {
    // With no class selected the class's members make no topics.
    // (SkipDecl is not set: the importer may keep it past the class.)
    TopicsTreeView->SetSelected(nullptr);
    CurrentTopic.reset();
    ClearComments();
    entry.Ancestors.clear();
    return;
  }
  // An existing topic of this name is reused and its record updated below, which keeps its texts
  // and its place in the trees. With no match the selection is null until AddTypeTopic selects the
  // new node.
  TTreeNode* found = FindTopicNode(entry.Name, KindClass, FirstTopicNode());
  TopicsTreeView->SetSelected(found);
  if (found)
    ImportLog(kMsgComponentExists, entry.Name + " @ Line " + std::to_string(line));
  else
    AddTypeTopic(entry.Name, isType);
  CurrentTopic.reset();
  // Reading the selection back covers both cases, the topic found and the topic just created.
  TTreeNode* selected = TopicsTreeView->Selected();
  if (TSection* rec = selected ? selected->RecordAs<TSection>() : nullptr) {
    rec->Imported = 1;
    rec->UnitName = UnitName;
    rec->Namespace = Namespace;
    rec->DerivedFrom = entry.Ancestors;
    const TOptionsForm* o = ImportOptions();
    if (o && o->CommentPos.ItemIndex == 0) CommentsToTopic(*rec);
  }
  // The entry's ancestors are cleared on both ways out, after the record has taken them here, so
  // they cannot pass to another declaration.
  entry.Ancestors.clear();
}

// Makes a topic the one that receives comments and stores those gathered so far. A node without a
// record changes nothing: the previous current topic stays.
void TImport::BeginTopic(TTreeNode* node) {
  TSection* rec = node ? node->RecordAs<TSection>() : nullptr;
  if (!rec) return;
  // The sections are not emptied here: a section takes the source's text
  // when the source has some (see CommentsToTopic) and keeps the author's
  // text otherwise.
  const TOptionsForm* o = ImportOptions();
  // A method gets the extra name "Return" beside its parameters, unless comments are ignored
  // altogether. Without an options form it is added as well.
  if (!(o && o->IgnoreAllComments.Checked) && rec->Kind == KindMethod && rec->ParamNames)
    rec->ParamNames->Add("Return");
  CurrentTopic = node;
  PendingTrailing = true;
  CommentsToTopic(*rec);
}

// A member lies two levels below its class: class, then the group of its kind, then member. The
// group is created on first use. Null comes back for a kind outside KindProperty to KindEvent, a
// test that depends on the order of those constants.
TTreeNode* TImport::AddMemberTopic(const std::string& name, TTreeNode* classNode,
                                   std::uint8_t kind) {
  if (!classNode || !TopicsTreeView || kind < KindProperty || kind > KindEvent) return nullptr;
  // Members of the globals topic get contents twins here even when the option leaves members out
  // of the contents.
  const bool noContents = OptNoPMEContents && !IsGlobals(classNode->Text());
  TTreeNode* group = FindChildOfKind(classNode, kind);
  if (!group) group = AddPmeGroupNode(classNode, kind, noContents);
  if (!group || group == classNode) return nullptr;
  const TSection* groupRec = group->RecordAs<TSection>();

  TTreeNode* node = NoImages(TopicsTreeView->Items.AddChild(group, name));
  auto owned = std::make_unique<TSection>(kind);
  TSection* rec = owned.get();
  // SetMemberState looks here to see that the topic was made by the import and has no earlier
  // state worth a question. The raw pointer stays usable after the next line, because the node
  // then owns the same record.
  CreatedMembers.insert(rec);
  node->SetRecord(std::move(owned));
  // The member's twin hangs below the group's twin, so the trees keep the same shape. A group that
  // has no twin gives its members none.
  if (groupRec && groupRec->HierarchyNode)
    rec->HierarchyNode =
        AddTwin(*groupRec->HierarchyNode->Owner(), groupRec->HierarchyNode, name, node, false);
  if (!ParamNames.Empty()) {
    TStringList& params = *rec->ParamNames;
    for (const std::string& p : ParamNames) params.Add(p);
  }
  if (!noContents && groupRec && groupRec->ContentsNode)
    rec->ContentsNode =
        AddTwin(*groupRec->ContentsNode->Owner(), groupRec->ContentsNode, name, node, false);
  if (SeeAlsoItems) {
    const std::string& cls = classNode->Text();
    std::string path;
    path.reserve(Namespace.size() + cls.size() + name.size() + 2);
    // Namespace "Ui", class "TButton" and member "Click" give "Ui.TButton.Click".
    path.append(Namespace).append(1, '.').append(cls).append(1, '.').append(name);
    SeeAlsoItems->AddObject(path, node);
  }
  return node;
}

void TImport::AddMemberContentsNode(TSection& record) {
  // From the record the way to the topic node leads over the hierarchy twin, whose Twin is the
  // topic; the overload for nodes then does the work and accepts null.
  if (record.ContentsNode || OptNoPMEContents) return;
  // Without its hierarchy twin the member cannot be found from its record.
  if (TTreeNode* h = record.HierarchyNode) AddMemberContentsNode(h->Twin());
}

void TImport::AddMemberContentsNode(TTreeNode* memberNode) {
  TSection* rec = memberNode ? memberNode->RecordAs<TSection>() : nullptr;
  if (!rec || rec->ContentsNode || OptNoPMEContents || !ContentsTree) return;
  TTreeNode* group = memberNode->Parent();
  TSection* groupRec = group ? group->RecordAs<TSection>() : nullptr;
  if (!groupRec) return;
  TTreeNode* cls = group->Parent();
  const TSection* classRec = cls ? cls->RecordAs<TSection>() : nullptr;
  // The group's contents twin is made when its first member needs one, which requires the class to
  // be in the contents. If the class is not there, the member gets no twin either.
  if (!groupRec->ContentsNode && classRec && classRec->ContentsNode)
    groupRec->ContentsNode =
        AddTwin(ContentsTree->Items, classRec->ContentsNode, group->Text(), group, false);
  if (groupRec->ContentsNode) {
    const std::string& text = rec->HierarchyNode ? rec->HierarchyNode->Text() : memberNode->Text();
    rec->ContentsNode =
        AddTwin(ContentsTree->Items, groupRec->ContentsNode, text, memberNode, false);
  }
}

// Takes methods named in AccessorNames out of the hierarchy of the selected class. Their topics
// and contents twins stay. The class must still be selected when this is called.
void TImport::DropAccessorMethods() {
  if (AccessorNames.Count() == 0 || !OptIgnorePropFuncs) return;
  TTreeNode* cls = TopicsTreeView ? TopicsTreeView->Selected() : nullptr;
  TTreeNode* methods = nullptr;
  for (TTreeNode* c = cls ? cls->getFirstChild() : nullptr; c; c = c->getNextSibling())
    if (IsMethodsWord(c->Text())) {
      methods = c;
      break;
    }
  if (methods) {
    // Each name is matched exactly, and the search ends at the first method bearing it, whether or
    // not that method has a hierarchy twin.
    for (const std::string& name : AccessorNames) {
      for (TTreeNode* m = methods->getFirstChild(); m; m = m->getNextSibling()) {
        if (m->Text() != name) continue;
        if (TSection* rec = m->RecordAs<TSection>(); rec && rec->HierarchyNode)
          DeleteTwinSubtree(rec->HierarchyNode, true);
        break;
      }
    }
    // A group whose hierarchy twin has no members left goes from the hierarchy.
    TSection* groupRec = methods->RecordAs<TSection>();
    if (groupRec && groupRec->HierarchyNode && !groupRec->HierarchyNode->HasChildren())
      DeleteTwinSubtree(groupRec->HierarchyNode, true);
  }
  AccessorNames.Clear();
}

// Gives a topic its final name. If another class topic already has that name, the node is merged
// into it and deleted; otherwise the topic and its twins are renamed in place.
void TImport::NameAnonymousTopic(const std::string& name, TTreeNode* node) {
  if (!node || !TopicsTreeView) return;
  TTreeNode* existing = FindTopicNode(name, KindClass, FirstTopicNode());
  if (existing == node) existing = nullptr;
  if (existing) {
    MergeTopic(existing, node);
    // The selection may be the node itself or something below it. It moves to the surviving topic
    // before DeleteTopicNode runs, while the pointers can still be compared.
    if (TopicsTreeView->Selected() &&
        (TopicsTreeView->Selected() == node || TopicsTreeView->Selected()->HasAsParent(node)))
      TopicsTreeView->SetSelected(existing);
    if (CurrentTopic.get() == node) CurrentTopic = existing;
    DeleteTopicNode(node);
    return;
  }
  node->SetText(name);
  if (const TSection* rec = node->RecordAs<TSection>()) {
    if (rec->HierarchyNode) rec->HierarchyNode->SetText(name);
    if (rec->ContentsNode) rec->ContentsNode->SetText(name);
  }
}

// Merges source into target recursively, pairing children by their text. Source itself and the
// children that found a partner stay where they are, for the caller to delete.
void TImport::MergeTopic(TTreeNode* target, TTreeNode* source) {
  if (!target || !source || target == source) return;
  TSection* to = target->RecordAs<TSection>();
  const TSection* from = source->RecordAs<TSection>();
  // Level 1 holds the member groups between class and member; their records are not copied, but
  // their children are still merged below.
  if (to && from && source->Level() != 1) {
    // A text of the source replaces the target's when it is not empty, so an empty section erases
    // nothing. The syntax is more cautious and fills in only where the target has none, while the
    // state fields are copied unconditionally.
    if (!from->Overview.Text.empty()) to->Overview.AssignText(from->Overview);
    if (!from->Description.Text.empty()) to->Description.AssignText(from->Description);
    if (!from->CppExample.Text.empty()) to->CppExample.AssignText(from->CppExample);
    if (!from->CppSyntax.Text.empty() && to->CppSyntax.Text.empty())
      to->CppSyntax.AssignText(from->CppSyntax);
    to->ReadOnly = from->ReadOnly;
    to->Protected = from->Protected;
    to->Published = from->Published;
    to->Inherited = from->Inherited;
    to->Imported = from->Imported;
    to->UnitName = from->UnitName;
    to->Kind = from->Kind;
    to->DerivedFrom = from->DerivedFrom;
    to->TopicNumber = from->TopicNumber;
  }
  TTreeNode* child = source->getFirstChild();
  while (child) {
    // The next sibling is fetched first, because moving the child changes its siblings to those
    // under target.
    TTreeNode* next = child->getNextSibling();
    TTreeNode* same = nullptr;
    for (TTreeNode* t = target->getFirstChild(); t; t = t->getNextSibling())
      if (t->Text() == child->Text()) {
        same = t;
        break;
      }
    if (same) {
      MergeTopic(same, child);
    } else if (child->MoveTo(target, naAddChild)) {
      const TSection* childRec = child->RecordAs<TSection>();
      if (childRec) {
        // The twins follow the moved topic below the target's twins. Where the target has no twin
        // in a tree, MoveTwin deletes the child's twin there.
        MoveTwin(childRec->HierarchyNode, to ? to->HierarchyNode : nullptr, true);
        if (childRec->ContentsNode)
          MoveTwin(childRec->ContentsNode, to ? to->ContentsNode : nullptr, false);
      }
    }
    child = next;
  }
}

namespace {

// private < protected < public < published
int Visibility(bool isPrivate, bool isProtected, bool isPublished) {
  // Published is tested first and private last, so the more visible flag decides between these if
  // several are set. No flag at all means public, which ranks 2.
  return isPublished ? 3 : isProtected ? 1 : isPrivate ? 0 : 2;
}

}  // namespace

// The rows refer to the record's fields and the importer's remembered answers, so writing to a row
// changes those. The order Protected, Published, ReadOnly, Inherited must match the arrays in
// SetMemberState and the earlier values in THeldState.
std::array<TImport::TStateRow, 4> TImport::StateRows(TSection& record) {
  return {{{"Protected", record.Protected, YesToAllProtected, NoToAllProtected},
           {"Published", record.Published, YesToAllPublished, NoToAllPublished},
           {"ReadOnly", record.ReadOnly, YesToAllReadOnly, NoToAllReadOnly},
           {"Inherited", record.Inherited, YesToAllInherited, NoToAllInherited}}};
}

// Asks whether a state changes to `value`; true when it does.
bool TImport::StateMayChange(TStateRow& s, bool old, bool value, const TSection& record,
                             TTreeNode* memberNode) {
  // An answer for all is remembered per state: Yes to all for ReadOnly does not settle Inherited.
  // A plain Yes or No counts for this one question.
  if (s.yesToAll) return true;
  if (s.noToAll) return false;
  switch (AskStateOverwrite(s.name, old, value, record, memberNode)) {
    case mrYesToAll:
      s.yesToAll = true;
      return true;
    case mrYes:
      return true;
    case mrNoToAll:
      s.noToAll = true;
      return false;
    default:
      return false;
  }
}

// Stores the states a declaration gives a member. A new topic takes them as they are; the first
// declaration met for an older topic may raise questions; further declarations, and those of
// topics made by this import, are combined without asking by SettleRunState.
void TImport::SetMemberState(TSection& record, bool isNew, bool isProtected, bool isPublished,
                             bool isReadOnly, bool isInherited, bool isPrivate,
                             TTreeNode* memberNode) {
  record.MsSdk = OptImportSDKHierarchyOnly;
  // The record is entered even when it is new, so its next declaration counts as a repeat.
  const bool metBefore = !StatedMembers.insert(&record).second;
  if (!isNew && (metBefore || CreatedMembers.contains(&record))) {
    SettleRunState(record, isProtected, isPublished, isReadOnly, isInherited, isPrivate);
    ShowMemberState(record, memberNode);
    return;
  }
  // A state this declaration lowers (less visible, or read-only or inherited
  // where it was not) may come back with a later declaration of the run:
  // its question waits for the end of the file.
  const bool lowered =
      Visibility(isPrivate, isProtected, isPublished) <
      Visibility(record.Private != 0, record.Protected != 0, record.Published != 0);
  record.Private = isPrivate;
  const bool values[] = {isProtected, isPublished, isReadOnly, isInherited};
  // In the order of StateRows. The two visibility states wait when visibility drops; the other two
  // wait when they would be switched on.
  const bool mayComeBack[] = {lowered, lowered, isReadOnly, isInherited};
  // -1 marks a state with nothing held; 0 or 1 is the value it had before this declaration.
  THeldState held{&record, memberNode, LineNo, {-1, -1, -1, -1}};
  bool holds = false;
  std::array<TStateRow, 4> rows = StateRows(record);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TStateRow& s = rows[i];
    const bool old = s.field != 0;
    if (isNew || old == values[i] || s.yesToAll) {
      s.field = values[i];
      continue;
    }
    if (s.noToAll) continue;
    if (mayComeBack[i]) {
      // The new value is stored provisionally. Say a published member is met as public: rank 2 is
      // below 3, so 1 is held and Published becomes 0. A later published declaration sets it to 1
      // again through SettleRunState, and no question is asked at the end of the file.
      held.earlier[i] = static_cast<std::int8_t>(old);
      holds = true;
      s.field = values[i];
      continue;
    }
    if (StateMayChange(s, old, values[i], record, memberNode)) s.field = values[i];
  }
  if (holds) heldStates_.push_back(std::move(held));
  ShowMemberState(record, memberNode);
}

// Asks the questions SetMemberState put off, comparing the value held from before with what the
// file's declarations left in the record. A refusal writes the old value back.
void TImport::SettleHeldStates() {
  std::vector<THeldState> held = std::move(heldStates_);
  heldStates_.clear();
  const int fileEnd = LineNo;
  for (THeldState& h : held) {
    TSection& record = *h.record;
    TTreeNode* member = h.member.get();
    std::array<TStateRow, 4> rows = StateRows(record);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (h.earlier[i] < 0) continue;
      TStateRow& s = rows[i];
      const bool old = h.earlier[i] != 0;
      const bool now = s.field != 0;
      if (old == now) continue;  // a later declaration gave it back
      // StateQuestion takes the line from LineNo, so it is set to the held declaration for the
      // question and put back right after.
      LineNo = h.line;           // the question names the declaration
      const bool change = StateMayChange(s, old, now, record, member);
      LineNo = fileEnd;
      if (!change) s.field = old;
    }
    ShowMemberState(record, member);
  }
}

// Must be called before the file's declarations change the syntax, as it saves the text found at
// that moment. A second call for the same record replaces what was saved.
void TImport::HoldEarlierSyntax(TSection& record, TRtfProps& syntax) {
  // (Every later declaration of the record in the file is looked up in its
  // plain text: it is made here, once.)
  heldSyntax_.insert_or_assign(
      &record, THeldSyntax{&syntax, syntax.Text.str(), StripRtf(syntax.Text.str()), false});
}

// Tells whether a declaration is missing from the saved syntax, and says so at most once per held
// record. Records with nothing held, and declarations that are blank as plain text, give false.
bool TImport::EarlierSyntaxLacks(const TSection& record, std::string_view declaration) {
  const auto it = heldSyntax_.find(&record);
  if (it == heldSyntax_.end() || it->second.logged) return false;
  const std::string plain = StripRtf(declaration);
  const std::string_view wanted = TrimView(plain);
  if (wanted.empty()) return false;
  const std::string& earlier = it->second.earlierPlain;
  // A match anywhere in the saved text is enough, so one declaration is found among several
  // overloads. The tightened form is tried next, because the saved text may have been stored in
  // that form.
  if (earlier.find(wanted) != std::string::npos) return false;
  std::string tightened(declaration);
  TightenSyntaxLine(tightened);
  const std::string tightPlain = StripRtf(tightened);
  if (earlier.find(TrimView(tightPlain)) != std::string::npos) return false;
  it->second.logged = true;
  return true;
}

void TImport::SettleHeldSyntax() {
  for (auto& entry : heldSyntax_) {
    THeldSyntax& h = entry.second;
    // The same words with different formatting mean the import changed nothing of substance, so
    // the saved text returns with its formatting. If the words differ, the new text stays.
    if (h.syntax->Text != h.earlier && StripRtf(h.syntax->Text.str()) == h.earlierPlain)
      h.syntax->Text = std::move(h.earlier);
  }
  heldSyntax_.clear();
}

void TImport::ForgetHeldStates(const TSection* record) {
  std::erase_if(heldStates_, [record](const THeldState& h) { return h.record == record; });
}

// Combines repeated declarations, such as overloads, without regard to their order. The most
// visible one wins: protected then public gives public, and so does public then protected.
// Read-only and inherited survive only while each declaration states them; once false they stay
// false.
void TImport::SettleRunState(TSection& record, bool isProtected, bool isPublished, bool isReadOnly,
                             bool isInherited, bool isPrivate) {
  if (Visibility(isPrivate, isProtected, isPublished) >
      Visibility(record.Private != 0, record.Protected != 0, record.Published != 0)) {
    record.Private = isPrivate;
    record.Protected = isProtected;
    record.Published = isPublished;
  }
  record.ReadOnly = record.ReadOnly && isReadOnly;
  record.Inherited = record.Inherited && isInherited;
}

// Puts one state image on the topic and both twins. Without a member node the topic is reached
// through the hierarchy twin; if that is missing too, just the contents twin can be updated.
void TImport::ShowMemberState(const TSection& record, TTreeNode* memberNode) {
  TTreeNode* topic =
      memberNode ? memberNode : (record.HierarchyNode ? record.HierarchyNode->Twin() : nullptr);
  const int state = ProtectionImage(record);
  if (topic) topic->SetStateIndex(state);
  if (record.HierarchyNode) record.HierarchyNode->SetStateIndex(state);
  if (record.ContentsNode) record.ContentsNode->SetStateIndex(state);
}

std::string TImport::StateQuestion(const std::string& stateName, bool oldValue, bool newValue,
                                   const TSection& record, TTreeNode* memberNode) const {
  // The member as the hierarchy shows it: "Class.Member".
  const TTreeNode* member = record.HierarchyNode ? record.HierarchyNode : memberNode;
  // The direct parent is the group, so the class name comes from one level further up.
  const TTreeNode* group = member ? member->Parent() : nullptr;
  const TTreeNode* cls = group ? group->Parent() : nullptr;
  auto line = [&](const char* format) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, stateName.c_str());
    return std::string(buffer);
  };
  std::string text = stateName + " state different to existing one for\n";
  text += (cls ? cls->Text() : std::string()) + "." + (member ? member->Text() : std::string());
  text += "\non line " + std::to_string(LineNo) + " of file \"" + FileName + "\"\nOk to overwrite?";
  text += "\n\n";
  text += line("  Existing %s state") + "=" + BoolText(oldValue);
  text += '\n';
  text += line("  New %s state") + "=" + BoolText(newValue);
  return text;
}

// Decides whether a comment may replace a section's text. When asking is off, or after Yes to all,
// the answer is yes without a box. These remembered answers are separate from those for the member
// states.
bool TImport::MayReplaceText(const std::string& topic, const char* section) {
  if (!AskBeforeReplacingText || YesToAllReplace) return true;
  if (NoToAllReplace) return false;
  FlushLog();  // the log shows what led up to the question
  const std::string text = "The source comment differs from the text of\n" + topic + " (" +
                           section + ")\non line " + std::to_string(LineNo) + " of file \"" +
                           FileName + "\"\nOk to replace the text with the comment?";
  const TMsgDlgButtons buttons = mbYes | mbNo | mbNoToAll | mbYesToAll;
  int answer;
  if (Thread) {
    answer = Thread->SyncMessageDlg(text, mtConfirmation, buttons, 0);
  } else {
    // With no import thread there is nobody to hand the question over, so a plain TImportWorker
    // asks it directly.
    TImportWorker direct;
    answer = direct.SyncMessageDlg(text, mtConfirmation, buttons, 0);
  }
  switch (answer) {
    case mrYesToAll:
      YesToAllReplace = true;
      return true;
    case mrYes:
      return true;
    case mrNoToAll:
      NoToAllReplace = true;
      return false;
    default:
      return false;  // No, or the box closed
  }
}

// Returns the raw modal result; StateMayChange interprets it and remembers the answers for all.
int TImport::AskStateOverwrite(const std::string& stateName, bool oldValue, bool newValue,
                               const TSection& record, TTreeNode* memberNode) {
  FlushLog();  // the log shows what led up to the question
  const std::string text = StateQuestion(stateName, oldValue, newValue, record, memberNode);
  const TMsgDlgButtons buttons = mbYes | mbNo | mbNoToAll | mbYesToAll;
  if (Thread) return Thread->SyncMessageDlg(text, mtConfirmation, buttons, 0);
  TImportWorker direct;
  return direct.SyncMessageDlg(text, mtConfirmation, buttons, 0);
}

}  // namespace qv
