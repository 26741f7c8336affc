// The tokens that produce more than one value: listings, the sorted member
// list, see-also and keywords, links, link definitions, trees and the
// reference class hierarchy.  Listings write their own output and return an
// empty text, so ExecuteToken's output rule adds nothing after them.
#include <string>
#include <vector>

#include "model/vclhierarchy.h"
#include "model/helptopic.h"
#include "model/misc.h"
#include "model/topicgroups.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "services/busyform.h"
#include "templates/helptemplate.h"
#include "templates/pagetext.h"

namespace qv {

namespace {

// Cutting the text to the prefix's length lets AnsiSameText compare the two without regard to
// letter case, so the prefix "vcl." matches "Vcl.TFoo". A text shorter than the prefix fails
// before any comparison.
bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// ---------------------------------------------------------------------------
// Listings

std::string THelpTemplate::TokClassList(TTreeNode*, sPageOptions& o) {
  ListClasses(o, "class");
  return {};
}

std::string THelpTemplate::TokTocClassList(TTreeNode*, sPageOptions& o) {
  ListTocClasses(o, "class");
  return {};
}

std::string THelpTemplate::TokUnits(TTreeNode*, sPageOptions& o) {
  // The unit list runs with no class current, and the class stays cleared afterwards: code that
  // reads CurrentClass later finds null until something sets it again.
  CurrentClass = nullptr;
  ListUnits(o, "units");
  return {};
}

std::string THelpTemplate::TokUnitClasses(TTreeNode*, sPageOptions& o) {
  ListUnitClasses(o, "unitclasses");
  return {};
}

std::string THelpTemplate::TokUnitGlobs(TTreeNode*, sPageOptions& o) {
  ListUnitGlobals(o, "unitglobs");
  return {};
}

std::string THelpTemplate::TokUnitTypes(TTreeNode*, sPageOptions& o) {
  ListUnitTypes(o, "unittypes");
  return {};
}

std::string THelpTemplate::TokUnitConsts(TTreeNode*, sPageOptions& o) {
  ListUnitConsts(o, "unitconsts");
  return {};
}

// Global routines are stored as the Methods group of a class node named "Globals", so the ordinary
// member listing serves them once CurrentClass points at that node. CurrentClass ends as null
// whether or not the node is found.
std::string THelpTemplate::TokGlobFuncs(TTreeNode*, sPageOptions& o) {
  TTreeNode* first = TopicsTree != nullptr ? TopicsTree->Items.GetFirstNode() : nullptr;
  CurrentClass = FindTopicNode("Globals", KindClass, first);
  if (CurrentClass == nullptr) return {};
  ListPmeGroup("Methods", CurrentClass, o, "globfuncs");
  CurrentClass = nullptr;
  return {};
}

std::string THelpTemplate::TokProperties(TTreeNode*, sPageOptions& o) {
  ListPmeGroup("Properties", CurrentClass, o, "pme");
  return {};
}

std::string THelpTemplate::TokMethods(TTreeNode*, sPageOptions& o) {
  ListPmeGroup("Methods", CurrentClass, o, "pme");
  return {};
}

std::string THelpTemplate::TokEvents(TTreeNode*, sPageOptions& o) {
  ListPmeGroup("Events", CurrentClass, o, "pme");
  return {};
}

std::string THelpTemplate::TokListPme(TTreeNode*, sPageOptions& o) {
  // Value names a template variable, and that variable's value is the group to list. With no
  // Value, or with a variable that is empty, each group passes.
  const std::string group = o.Value.empty() ? std::string() : TemplateVars->Values(o.Value);
  // The group name goes through the translation first because it is matched against the node's
  // caption, and that match is exact, letter case included.
  auto groupPasses = [&](const TTreeNode* g) { return group.empty() || _(group) == g->Text(); };

  // Sorted by name, letter case ignored; the first member of a name wins.
  TStringList members;
  members.SetSorted(true);
  members.SetDuplicates(TDuplicates::dupIgnore);
  if (CurrentClass != nullptr) {
    for (TTreeNode* g = CurrentClass->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
      if (!groupPasses(g)) continue;
      for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
        if (MatchesScope(o, *MemberRecord(m))) members.AddObject(m->Text(), m);
    }
    const TSection* classTopic = OwnRecord(CurrentClass);
    // Ancestors are added only after the class's own members, and the order matters: if the class
    // and an ancestor both have Paint, the class's node is already in the list and the inherited
    // one is ignored. Between two ancestors, the one earlier in the vector wins.
    if (o.Expand && classTopic != nullptr && !classTopic->DerivedFrom.empty()) {
      std::vector<TAncestor> ancestors;
      CollectAncestors(ancestors, classTopic->HierarchyNode, false);
      for (const TAncestor& ancestor : ancestors) {
        for (TTreeNode* g = ancestor.Node->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
          if (!groupPasses(g)) continue;
          for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
            // Tested before MatchesScope so that a node with neither data nor flags never reaches
            // the dereference of MemberRecord.
            if (!m->HasPointerData() && m->Flags() == 0) continue;  // no data
            if (MatchesScope(o, *MemberRecord(m))) members.AddObject(m->Text(), m);
          }
        }
      }
    }
  }
  // Title here and After below are written only when there is a member to list, so an empty list
  // leaves no stray heading.
  if (members.Count() > 0) WriteOutput(o.Title);

  // The loop moves CurrentClass to each member's class, so the state of the page being written is
  // kept here. The two names are copied as strings, not referenced, so that changes made during
  // the loop cannot reach them.
  TTreeNode* savedClass = CurrentClass;
  TTreeNode* savedMember = CurrentMember;
  const std::string savedUnit = CurrentUnitName;
  const std::string savedNamespace = CurrentNamespace;
  for (int i = 0; i < members.Count(); ++i) {
    TTreeNode* m = members.ObjectAs<TTreeNode>(i);
    // A member's parent is its group and the group's parent is the class, so an inherited member
    // is written with the ancestor that declares it as the current class.
    CurrentClass = m->Parent() != nullptr ? m->Parent()->Parent() : nullptr;
    PmeClassName = CurrentClass != nullptr ? CurrentClass->Text() : std::string();
    PmeDestructorName = "~" + PmeClassName;
    // A member without a record of its own counts as coming from the hierarchy; this is set anew
    // for each member before ExpandMember runs.
    ItemFlags.FromHierarchy = OwnRecord(m) == nullptr;
    ExpandMember(m, o, "pme");
  }
  // Unit and namespace go back before After is written, class and member only once it is out:
  // After is still written with CurrentClass at the last member's class.
  CurrentUnitName = savedUnit;
  CurrentNamespace = savedNamespace;
  if (members.Count() > 0) WriteOutput(o.After);
  CurrentClass = savedClass;
  CurrentMember = savedMember;
  return {};
}

// ---------------------------------------------------------------------------
// See-also and keywords

std::string THelpTemplate::TokSeeAlso(TTreeNode*, sPageOptions& o) {
  const TSection* topic = CurrentTopic;
  // Leaves before Title is taken, so a topic with neither see-also entries nor topic groups gets
  // no heading.
  if (topic == nullptr || (topic->SeeAlso->Count() == 0 && topic->TopicGroups.empty())) return {};
  std::string text = o.Title;
  // Links are the default: an empty Link, or one other than "false", makes them.
  const bool links = !SameText(o.Link, "false");

  // Entries from the topic and from its groups meet in one sorted list, so a target named in both
  // appears once.
  TStringList entries;
  entries.SetSorted(true);
  entries.SetDuplicates(TDuplicates::dupIgnore);
  for (const std::string& entry : *topic->SeeAlso) entries.Add(entry);
  if (!topic->TopicGroups.empty()) {
    if (TopicGroupList != nullptr)
      ExpandTopicGroups(*TopicGroupList, topic->TopicGroups, entries);
    else
      TemplateLog("INTERNAL ERROR: ", "No TopicGroupList!");
  }

  const std::string member = CurrentMember != nullptr ? CurrentMember->Text() : std::string();
  const std::string cls = CurrentClass != nullptr ? CurrentClass->Text() : CurrentClassName;
  const std::string& ns = CurrentNamespace;
  // Runs from the end because Delete moves the later entries down; going forward would skip the
  // one after each deletion.
  for (int i = entries.Count() - 1; i >= 0; --i) {
    const std::string& e = entries[i];
    // Keeps a topic from pointing at itself or its own class. With namespace Vcl, class TFoo and
    // member Bar, the entries "Vcl.TFoo.Bar", "Vcl.TFoo", "TFoo" and "TFoo.Bar" go.
    if (AnsiSameText(e, ns + "." + cls + "." + member) || AnsiSameText(e, ns + "." + cls) ||
        AnsiSameText(e, cls) || AnsiSameText(e, cls + "." + member))
      entries.Delete(i);
  }

  for (int i = 0; i < entries.Count(); ++i) {
    const std::string& target = entries[i];
    std::string shown = target;
    // The longest prefix is tried first and only one is cut. In class TFoo of Vcl,
    // "Vcl.TFoo.Paint" shows as "Paint"; with "Vcl." tried first it would stay "TFoo.Paint". Only
    // the shown text is shortened, the link keeps the full target.
    for (const std::string& prefix : {ns + "." + cls + ".", ns + ".", cls + "."}) {
      if (StartsWithText(shown, prefix)) {
        shown.erase(0, prefix.size());
        break;
      }
    }
    if (links) {
      text += MakeLink(target, shown, o);
    } else {
      if (shown.starts_with("Globals.")) shown.erase(0, 8);
      text += PageText(shown);
    }
    // Gap outranks Tab, and a single space is the fallback. Nothing follows the last entry.
    if (i + 1 < entries.Count()) text += !o.Gap.empty() ? o.Gap : o.Tab ? LinkSeparator() : " ";
  }
  return text;
}

std::string THelpTemplate::TokKeywords(TTreeNode*, sPageOptions& o) {
  const TSection* topic = CurrentTopic;
  if (topic == nullptr || topic->Keywords->Count() == 0) return {};
  std::string text;
  // Title and After wrap each keyword, not the whole list: Title "[" and After "]" with keywords a
  // and b give "[a][b]".
  for (const std::string& keyword : *topic->Keywords) text += o.Title + PageText(keyword) + o.After;
  o.After.clear();  // already after every keyword
  return text;
}

// ---------------------------------------------------------------------------
// Links

std::string THelpTemplate::TokLink(TTreeNode* node, sPageOptions& o) {
  // The cleaned value is stored back in the options because they are handed on to the link makers.
  o.Link = CleanTokenValue(o.Link);
  const bool next = SameText(o.Link, "#next");
  const bool prev = SameText(o.Link, "#prev");
  const bool nextToc = SameText(o.Link, "#nexttoc");
  const bool prevToc = SameText(o.Link, "#prevtoc");
  // A sibling link has the sibling's name as its text; a Title is the label
  // written before it, only when there is a sibling.
  const auto labelled = [&](std::string link) { return link.empty() ? link : o.Title + link; };
  if (next || prev) {
    if (node == nullptr) return {};
    return labelled(
        MakeLinkDefLink(next ? NextLinkSibling(node, false) : PrevLinkSibling(node, false), o));
  }
  // The contents order is walked from the current topic's own contents node, not from the node
  // passed in; a topic that has none gives no link.
  if (nextToc || prevToc) {
    TTreeNode* contents = CurrentTopic != nullptr ? CurrentTopic->ContentsNode : nullptr;
    if (contents == nullptr) return {};
    return labelled(MakeLinkDefLink(
        nextToc ? NextLinkSibling(contents, true) : PrevLinkSibling(contents, true), o));
  }
  // For an ordinary target, Title is the text of the link itself, not a label before it, and
  // variables in the target are expanded first.
  return MakeLink(ExpandTemplateVariables(o.Link, nullptr, false, false), o.Title, o);
}

// Writes the link at once and returns nothing, unlike TokLink, which hands its link back as text.
std::string THelpTemplate::TokUrl(TTreeNode*, sPageOptions& o) {
  WriteOutput(MakeLink(ExpandTemplateVariables(o.Link, nullptr, true, o.NoDots), o.Title, o));
  return {};
}

// Each known name selects a pattern together with its dots flag, so the two are always replaced as
// a pair. An unknown name changes nothing and is not logged.
std::string THelpTemplate::TokLinkDef(TTreeNode*, sPageOptions& o) {
  std::string* pattern = nullptr;
  bool* noDots = nullptr;
  if (SameText(o.Name, "unitname")) {
    pattern = &LinkOptions.UnitNameLinkDef;
    noDots = &LinkOptions.UnitNameNoDots;
  } else if (SameText(o.Name, "class")) {
    pattern = &LinkOptions.ClassLinkDef;
    noDots = &LinkOptions.ClassNoDots;
  } else if (SameText(o.Name, "pme")) {
    pattern = &LinkOptions.PmeLinkDef;
    noDots = &LinkOptions.PmeNoDots;
  } else if (SameText(o.Name, "pmegroup")) {
    pattern = &LinkOptions.PmeGroupLinkDef;
    noDots = &LinkOptions.PmeGroupNoDots;
  } else {
    return {};
  }
  // Redefining is logged, yet the new pattern still takes effect. An earlier definition with an
  // empty pattern does not count as one.
  if (!pattern->empty()) TemplateLog(_("ERROR: Redefining LinkDef for "), o.Name);
  *pattern = o.Value;
  *noDots = o.NoDots;
  return {};
}

// ---------------------------------------------------------------------------
// Trees and the class hierarchy

std::string THelpTemplate::TokHierarchy(TTreeNode*, sPageOptions& o) {
  const TSection* classTopic = OwnRecord(CurrentClass);
  if (classTopic != nullptr && !classTopic->DerivedFrom.empty()) ExpandHierarchy(o, CurrentClass);
  return {};
}

std::string THelpTemplate::TokTree(TTreeNode*, sPageOptions& o) {
  WriteTree(o);
  return {};
}

std::string THelpTemplate::TokExpand(TTreeNode*, sPageOptions& o) {
  WriteExpandedPath(o);
  return {};
}

std::string THelpTemplate::TokClearHierarchy(TTreeNode*, sPageOptions&) {
  ClassHierarchy.ClearHierarchy();
  return {};
}

std::string THelpTemplate::TokLoadHierarchy(TTreeNode*, sPageOptions& o) {
  // Tested before the name, so in application mode a missing Name is not reported either.
  if (LanguageMode == kModeApplication) return {};
  const std::string name = Trim(o.Name);
  if (name.empty()) {
    TemplateLog(_("No 'Name' parameter given for #LoadHierarchy in Template file: "), TemplateName);
    return {};
  }
  // Hierarchy files are the user's own or ship in the data folder; the file
  // layer finds the name ignoring letter case.  A name that leads out of the
  // folder names no hierarchy file.
  std::string path = DataFolder() + name;
  std::string native;
  bool confined = false;
  for (const std::string& folder : HierarchyFolders()) {
    std::string candidate = folder + name;
    std::string candidateNative;
    // A name that leaves one folder ends the search instead of moving on to the next, and the load
    // is refused below.
    if (!ConfineToFolder(folder, candidate, candidateNative)) break;
    // The data folder's name stands when no folder holds the file.
    if (FileExists(candidateNative) || folder == DataFolder()) {
      path = std::move(candidate);
      native = std::move(candidateNative);
      confined = true;
      break;
    }
  }
  if (!confined) {
    TemplateLog(_("Hierarchy not found: "), path);
    return {};
  }
  // Compared by the same path that LoadHierarchy receives, so repeating the token for a loaded
  // file neither reads nor logs again.
  if (ClassHierarchy.IsLoaded(path)) return {};
  TemplateLog(_("Loading Hierarchy File: "), path);
  bool missing = false;
  {
    // The worker and the labels are the hierarchy's only for this load: no
    // pointer to this run survives it.
    TRestoreScope<const TThread*> owner(ClassHierarchy.Owner, Owner);
    TRestoreScope<TLabel*> status(ClassHierarchy.StatusLabel,
                                  BusyForm != nullptr ? &BusyForm->FileCountLabel : nullptr);
    TRestoreScope<TLabel*> file(ClassHierarchy.FileLabel,
                                BusyForm != nullptr ? &BusyForm->FileNameText : nullptr);
    // A true result means that the file was not found. It is kept in a variable so that the
    // message is logged after the scopes have put the old pointers back.
    missing = ClassHierarchy.LoadHierarchy(path);
  }
  if (missing)
    TemplateLog(_("Hierarchy not found: "), path);
  else
    TemplateLog(_("...Done"), "");
  return {};
}

}  // namespace qv
