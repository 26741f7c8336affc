// Topic listings: the stepping behind the listing tokens.  Each listing makes
// its items the engine's current item one by one, sets the item flags that
// the CreateIf letters test, filters, optionally gives each item its own
// output file and runs the sub-template over it.
#include <algorithm>
#include <string>

#include "model/vclhierarchy.h"
#include "model/helptopicfile.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "services/busyform.h"
#include "templates/helptemplate.h"

namespace qv {

namespace {

bool HasSeeAlsoEntries(const TSection& topic) {
  return topic.SeeAlso->Count() > 0 || !topic.TopicGroups.empty();
}

// The record a reference-hierarchy flags byte stands for.
void FillFromFlags(TSection& record, std::uint8_t flags) {
  // Callers reuse one record for many members, so each of these fields is assigned whether its bit
  // is set or not; otherwise a value of the previous member would remain.
  record.Protected = (flags & kHierProtected) != 0;
  record.ReadOnly = (flags & kHierReadOnly) != 0;
  record.Published = (flags & kHierPublished) != 0;
  record.Inherited = (flags & kHierInherited) != 0;
  record.Delegate = (flags & kHierDelegate) != 0;
  record.MsSdk = (flags & kHierMsSdk) != 0;
  record.Private = 0;
  // 64, 128 and 192 select property, method and event. What is left, such as a flags byte of 0,
  // reads as a class.
  switch (flags & kHierKindMask) {
    case 64:
      record.Kind = KindProperty;
      break;
    case 128:
      record.Kind = KindMethod;
      break;
    case 192:
      record.Kind = KindEvent;
      break;
    default:
      record.Kind = KindClass;
      break;
  }
}

// A member's record without touching the current item: its own, or one
// decoded from its flags into `scratch`.
const TSection& PeekMemberRecord(const TTreeNode* node, TSection& scratch) {
  // The result may refer to the scratch record, so it holds only until the next call with the same
  // scratch.
  if (const TSection* own = OwnRecord(node)) return *own;
  FillFromFlags(scratch, node->Flags());
  return scratch;
}

// The class/topic node and the sort key of a cached unit symbol: its
// hierarchy twin's data, else the node the symbol cache kept.
TTreeNode* SymbolNode(const THelpTemplate& engine, const TSection* topic) {
  // The twin is preferred because it is the node in the topic tree; the cache serves symbols that
  // have no hierarchy node or whose node has no twin.
  if (topic->HierarchyNode != nullptr && topic->HierarchyNode->Twin() != nullptr)
    return topic->HierarchyNode->Twin();
  return engine.CachedNode(topic);
}

std::string SymbolKey(const THelpTemplate& engine, const TSection* topic) {
  if (topic->HierarchyNode != nullptr) return topic->HierarchyNode->Text();
  const TTreeNode* node = engine.CachedNode(topic);
  // A symbol without any node gets an empty key and so sorts ahead of the named ones.
  return node != nullptr ? node->Text() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Common steps

void THelpTemplate::SetExampleFlag() {
  const TSection* t = CurrentTopic;
  if (t == nullptr) return;
  // A linked example counts in every language mode, so it is tested before the mode is looked at.
  if (!t->LinkExample.empty()) {
    ItemFlags.HasExample = true;
    return;
  }
  const bool delphi = !t->DelphiExample.Text.empty();
  const bool cpp = !t->CppExample.Text.empty();
  const bool cs = !t->CsExample.Text.empty();
  switch (LanguageMode) {
    case kModeDelphi:
      ItemFlags.HasExample = delphi;
      break;
    case kModeCpp:
      ItemFlags.HasExample = cpp;
      break;
    case kModeCSharp:
      ItemFlags.HasExample = cs;
      break;
    // These two modes accept an example in any of the three languages, where the single-language
    // modes look at their own text only.
    case kModeApplication:
    case kModeCombined:
      ItemFlags.HasExample = delphi || cpp || cs;
      break;
    // An unlisted mode leaves the flag as it was, so callers clear it before they call.
    default:
      break;
  }
}

std::string THelpTemplate::ItemNamespace(const sPageOptions& o) const {
  std::string ns = CurrentNamespace;
  // Only the namespace loses its dots: "A.B" becomes "AB", while the names that callers append
  // stay as they are.
  if (o.NoDots) std::erase(ns, '.');
  return ns;
}

void THelpTemplate::OpenItemFile(const sPageOptions& o, const std::string& defaultPage) {
  // The test is the same as in CloseItemFile, so both calls must see the same NewFile value, or an
  // output file would be closed that was not opened here.
  if (!o.NewFile) return;
  // A Name option acts as a pattern expanded for the current item, so the caller must have set the
  // current unit, class and topic first. The suffix is appended to either form of the name.
  const std::string page =
      o.Name.empty() ? defaultPage : ExpandTemplateVariables(o.Name, nullptr, true, o.NoDots);
  NewOutputFile(page + o.Suffix, "");
}

void THelpTemplate::CloseItemFile(const sPageOptions& o) {
  if (o.NewFile) CloseOutputFile();
}

// ---------------------------------------------------------------------------
// Class listings

bool THelpTemplate::ExpandClassItem(TTreeNode* classNode, sPageOptions& o,
                                    const std::string& defaultName, bool setNamespaceFlag) {
  // The flags start afresh for each class, or groups found on the previous one would still count.
  // With setNamespaceFlag false the namespace flag is carried over and the class's own namespace
  // does not change it.
  const bool hadNamespace = ItemFlags.HasNamespace;
  ItemFlags = {};
  if (!setNamespaceFlag) ItemFlags.HasNamespace = hadNamespace;
  // The group names are compared exactly, letter case included, and a group node counts even when
  // it has no members.
  for (const TTreeNode* child = classNode->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    if (child->Text() == "Properties") ItemFlags.HasProperties = true;
    if (child->Text() == "Methods") ItemFlags.HasMethods = true;
    if (child->Text() == "Events") ItemFlags.HasEvents = true;
  }
  TSection* topic = OwnRecord(classNode);
  if (topic == nullptr) return false;
  CurrentTopic = topic;
  CurrentUnitName = topic->UnitName;
  if (!topic->Namespace.empty()) {
    CurrentNamespace = topic->Namespace;
    if (setNamespaceFlag) ItemFlags.HasNamespace = true;
  } else {
    // The unit name stands in so that the default page name is still qualified: class TFoo of unit
    // Bar gets the page "BarTFoo". HasNamespace is not set for this substitute, so templates can
    // tell the two apart.
    CurrentNamespace = topic->UnitName;
  }
  ItemFlags.HasSeeAlso = HasSeeAlsoEntries(*topic);
  SetExampleFlag();
  // CreateIf tests the item flags, so this filter can run only after all of them are set. A class
  // it refuses opens no file.
  if (topic->NoHelp || !MatchesCreateIf(o)) return false;

  OpenItemFile(o, ItemNamespace(o) + classNode->Text());
  // The scope holds the template on the include stack until this function returns, which lets the
  // next class of the listing include the same template again.
  TIncludeScope scope = IncludeTemplate(o, defaultName);
  BusyFileLine(_("Template: ") + o.Template);
  BusyStatusLine(_("Topic: ") + classNode->Text());
  ScanTemplateLines(scope.Lines(), classNode);
  CloseItemFile(o);
  return true;
}

void THelpTemplate::ListClasses(sPageOptions o, const std::string& defaultName) {
  const std::string savedName = TemplateName;
  TTreeNode* first = TopicsTree != nullptr ? TopicsTree->Items.GetFirstNode() : nullptr;
  // The title and the closing text depend on the tree having a node, not on a class passing the
  // filters, so a listing whose classes are all refused still writes both.
  if (first != nullptr) WriteOutput(o.Title);
  TTreeNode* item = first;
  // Stepping by sibling from the first node visits the top level only; groups and members below a
  // class are not items here.
  for (; item != nullptr && !IsTerminated(); item = item->getNextSibling()) {
    CurrentClass = item;
    ExpandClassItem(item, o, defaultName, true);
  }
  // Null after a full walk; after a cancelled one, the class at which the walk stopped.
  CurrentClass = item;
  CurrentClassName.clear();
  if (first != nullptr) WriteOutput(o.After);
  TemplateName = savedName;
}

void THelpTemplate::ListTocClasses(sPageOptions o, const std::string& defaultName) {
  if (ContentsTree == nullptr) {
    TemplateLog("INTERNAL ERROR: ", "No Contents tree initialised");
    return;
  }
  const std::string savedName = TemplateName;
  TTreeNode* first = ContentsTree->Items.GetFirstNode();
  if (first != nullptr) WriteOutput(o.Title);
  TTreeNode* item = first;
  // Unlike ListClasses, this steps through the whole contents tree with GetNext, because a class
  // entry may sit at any depth under other entries.
  for (; item != nullptr && !IsTerminated(); item = item->GetNext()) {
    TTreeNode* twin = item->Twin();
    // The entry's twin decides: without one there is no class to expand, and a twin that has a
    // parent lies below the top level of its tree, as members do.
    if (twin == nullptr || twin->Parent() != nullptr) continue;
    CurrentClass = twin;
    ExpandClassItem(twin, o, defaultName, false);
  }
  if (item == nullptr) CurrentClass = nullptr;
  if (first != nullptr) WriteOutput(o.After);
  TemplateName = savedName;
}

// ---------------------------------------------------------------------------
// Unit listings

void THelpTemplate::ListUnits(sPageOptions o, const std::string& defaultName) {
  const std::string savedName = TemplateName;
  if (!UnitGroups.empty()) WriteText(o.Title);
  // The cursor is a member because the unit class, routine and constant listings inside the
  // sub-template read it to find their unit. After the loop it equals the group count, which those
  // listings take as no current unit.
  for (UnitCursor = 0; UnitCursor < UnitGroups.size(); ++UnitCursor) {
    const TSectionList& entry = *UnitGroups[UnitCursor];
    const TSection* representative = UnitRepresentative(entry);
    if (representative == nullptr) continue;
    CurrentUnitName = representative->UnitName;
    CurrentNamespace = representative->Namespace;
    // The unit keeps its own spelling: its page is named from it here and
    // linked from it on every page of its classes and members.
    CurrentTopic = UnitList != nullptr ? UnitList->FindUnit(CurrentUnitName) : nullptr;

    OpenItemFile(o, ItemNamespace(o));
    TIncludeScope scope = IncludeTemplate(o, defaultName);
    ScanTemplateLines(scope.Lines(), nullptr);
    CloseItemFile(o);
  }
  WriteOutput(o.After);
  TemplateName = savedName;
}

void THelpTemplate::ListUnitSymbols(sPageOptions& o, const std::string& defaultName, bool classes) {
  const std::string savedName = TemplateName;
  {
    // The block ends the include scope before TemplateName is restored below.
    TIncludeScope scope = IncludeTemplate(o, defaultName);
    if (UnitCursor < UnitGroups.size()) {
      TSectionList& entry = *UnitGroups[UnitCursor];
      std::vector<TSection*>& list = classes ? entry.Types : entry.Routines;
      // The sorted order stays in the cache.
      std::stable_sort(list.begin(), list.end(), [this](const TSection* a, const TSection* b) {
        return AnsiCompareText(SymbolKey(*this, a), SymbolKey(*this, b)) < 0;
      });
      if (!list.empty()) {
        WriteText(o.Title);
        if (classes) CurrentUnitName = list.front()->UnitName;
        for (const TSection* topic : list) {
          TTreeNode* node = SymbolNode(*this, topic);
          if (classes) {
            CurrentClass = node;
            ScanTemplateLines(scope.Lines(), CurrentClass);
          } else {
            CurrentMember = node;
            // A routine sits two levels below its class, as in class, "Methods", routine, so the
            // class is the parent of its parent. A missing node or parent gives no class.
            CurrentClass =
                node != nullptr && node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
            ScanTemplateLines(scope.Lines(), CurrentMember);
          }
        }
        WriteOutput(o.After);
      }
    }
  }
  // Cleared rather than restored, so an enclosing listing that needs these must set them again for
  // its next item.
  CurrentMember = nullptr;
  CurrentClass = nullptr;
  TemplateName = savedName;
}

void THelpTemplate::ListUnitClasses(sPageOptions o, const std::string& defaultName) {
  ListUnitSymbols(o, defaultName, true);
}

void THelpTemplate::ListUnitGlobals(sPageOptions o, const std::string& defaultName) {
  ListUnitSymbols(o, defaultName, false);
}

void THelpTemplate::ListUnitTypes(sPageOptions, const std::string&) {}

void THelpTemplate::ListUnitConsts(sPageOptions o, const std::string& defaultName) {
  // Outside a unit listing the cursor is past the end, and the token then writes nothing.
  if (UnitCursor >= UnitGroups.size() || TopicsTree == nullptr) return;
  const TSectionList& entry = *UnitGroups[UnitCursor];
  const TSection* representative = UnitRepresentative(entry);
  if (representative == nullptr) return;
  const std::string unit = representative->UnitName;
  // The unit's global constants and variables: the members of the globals'
  // "Properties" group that name this unit, by name.
  TTreeNode* first = TopicsTree->Items.GetFirstNode();
  TTreeNode* globals = FindTopicNode("Globals", KindClass, first);
  // The globals node may carry the plain or the translated name, so the translated one is tried
  // when the first search fails.
  if (globals == nullptr) globals = FindTopicNode(_("Globals"), KindClass, first);
  if (globals == nullptr) return;
  TTreeNode* group = globals->getFirstChild();
  while (group != nullptr && !IsPropertiesWord(group->Text())) group = group->getNextSibling();
  if (group == nullptr) return;
  std::vector<TTreeNode*> members;
  for (TTreeNode* m = group->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
    const TSection* topic = OwnRecord(m);
    // Inherited and NoHelp members are left out, and the unit must match exactly, letter case
    // included. The test also guarantees an own record for the loop below.
    if (topic != nullptr && !topic->NoHelp && !topic->Inherited && topic->UnitName == unit)
      members.push_back(m);
  }
  // Leaving here keeps the title and closing text off the page when the unit has no constants or
  // variables.
  if (members.empty()) return;
  std::stable_sort(members.begin(), members.end(), [](const TTreeNode* a, const TTreeNode* b) {
    return AnsiCompareText(a->Text(), b->Text()) < 0;
  });
  const std::string savedName = TemplateName;
  {
    TIncludeScope scope = IncludeTemplate(o, defaultName);
    WriteText(o.Title);
    for (TTreeNode* m : members) {
      // Set again for every member, since another listing run by the sub-template may have cleared
      // the class and member when it ended.
      CurrentClass = globals;
      CurrentMember = m;
      CurrentTopic = OwnRecord(m);
      ScanTemplateLines(scope.Lines(), m);
    }
    WriteOutput(o.After);
  }
  CurrentMember = nullptr;
  CurrentClass = nullptr;
  TemplateName = savedName;
}

// ---------------------------------------------------------------------------
// Member listings

TTreeNode* THelpTemplate::FindGroupNode(const std::string& group, TTreeNode* classNode) {
  if (classNode == nullptr) return nullptr;
  // Only direct children are searched, ignoring letter case, and the first match wins.
  for (TTreeNode* child = classNode->getFirstChild(); child != nullptr;
       child = child->getNextSibling())
    if (AnsiSameText(child->Text(), group)) return child;
  return nullptr;
}

void THelpTemplate::ListPmeGroup(const std::string& group, TTreeNode* classNode, sPageOptions o,
                                 const std::string& defaultName) {
  if (classNode == nullptr) {
    TemplateLog(_("ERROR: Trying to get Property, Method or Event without class! in "),
                TemplateName);
    return;
  }
  if (group.empty()) {
    TemplateLog(_("ERROR: Trying to get PmeList without valid value in "), TemplateName);
    return;
  }
  const std::string savedName = TemplateName;
  TTreeNode* groupNode = FindGroupNode(group, classNode);
  TSection scratch(KindNone);
  // A Scope filter is checked over the members in advance, so that no title is written over a
  // group with nothing in scope. Peeking at the records leaves the current topic and the item
  // flags alone. The check ignores CreateIf.
  if (groupNode != nullptr && o.Scope != 0) {
    bool any = false;
    for (const TTreeNode* m = groupNode->getFirstChild(); m != nullptr && !any;
         m = m->getNextSibling()) {
      const TSection& rec = PeekMemberRecord(m, scratch);
      any = !rec.Inherited && MatchesScope(o, rec);
    }
    if (!any) groupNode = nullptr;
  }
  if (groupNode != nullptr && groupNode->HasChildren()) {
    // ExpandMember compares each member's name with these two to recognise constructors and
    // destructors, so they must be set before the loop. For class TFoo they are "TFoo" and
    // "~TFoo".
    PmeClassName = groupNode->Parent()->Text();
    PmeDestructorName = "~" + PmeClassName;
    WriteOutput(o.Title);
    for (TTreeNode* m = groupNode->getFirstChild(); m != nullptr && !IsTerminated();
         m = m->getNextSibling()) {
      // Inherited members are passed over here, before ExpandMember, so they get neither text nor
      // a page of their own.
      if (PeekMemberRecord(m, scratch).Inherited) continue;
      ExpandMember(m, o, defaultName);
    }
    WriteOutput(o.After);
  }
  CurrentMember = nullptr;
  TemplateName = savedName;
}

TSection* THelpTemplate::MemberRecord(TTreeNode* node) {
  if (TSection* own = OwnRecord(node)) {
    CurrentTopic = own;
    ItemFlags.HasSeeAlso = HasSeeAlsoEntries(*own);
    return own;
  }
  // All members without a record share WorkTopic, so CurrentTopic describes such a member only
  // until the next one is decoded. A null node decodes as flags 0.
  FillFromFlags(*WorkTopic, node != nullptr ? node->Flags() : 0);
  ItemFlags.HasExample = false;
  ItemFlags.HasSeeAlso = false;
  CurrentTopic = WorkTopic.get();
  return CurrentTopic;
}

void THelpTemplate::ExpandMember(TTreeNode* node, sPageOptions o, const std::string& defaultName) {
  const std::string savedName = TemplateName;
  CurrentMember = node;
  const std::string& text = node->Text();
  // "Create" and "destroy" are matched in any letter case, while the class and destructor names on
  // the next line must match exactly.
  ItemFlags.NotCreateDestroy = !AnsiSameText(text, "create") && !AnsiSameText(text, "destroy");
  ItemFlags.IsPlainMember = text != PmeClassName && text != PmeDestructorName;
  ItemFlags.NotCreateDestroyCopy = ItemFlags.NotCreateDestroy;
  ItemFlags.HasSeeAlso = false;
  ItemFlags.HasExample = false;
  TSection* topic = MemberRecord(node);

  const std::string classText = CurrentClass != nullptr ? CurrentClass->Text() : std::string();
  // Cleared first so that no earlier item's namespace gets into the page name. A topic with a
  // hierarchy node then takes its class's namespace; failing that, a member of "Globals" takes its
  // own, as globals can come from different namespaces.
  CurrentNamespace.clear();
  if (topic->HierarchyNode != nullptr) {
    const TSection* classTopic = OwnRecord(CurrentClass);
    if (classTopic != nullptr && !classTopic->Namespace.empty())
      CurrentNamespace = classTopic->Namespace;
    else if (classText == "Globals")
      CurrentNamespace = topic->Namespace;
  }
  SetExampleFlag();

  // Both filters need the record that MemberRecord made current: Scope looks at its fields, and
  // CreateIf at the flags derived from it.
  if (MatchesCreateIf(o) && MatchesScope(o, *CurrentTopic)) {
    // The default page name joins its parts without a separator: namespace "Lib", class "TFoo" and
    // member "Bar" give "LibTFooBar".
    OpenItemFile(o, ItemNamespace(o) + classText + text);
    TIncludeScope scope = IncludeTemplate(o, defaultName);
    ScanTemplateLines(scope.Lines(), node);
    CloseItemFile(o);
  }
  TemplateName = savedName;
}

}  // namespace qv
