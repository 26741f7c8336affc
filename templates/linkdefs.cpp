// Link definitions and tree output: links made from the linkdef patterns,
// LinkTo resolution, sibling links, the class listings of the three trees,
// the expansion of the "Hierarchy" sub-template per ancestor and the list of
// ever shorter qualified names of a topic.
//
// Names taken from the project are HTML-escaped where these writers put them
// into the page themselves; Title, After, Indent, Unindent and the values of
// #-variables are written as the template gives them.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/vclhierarchy.h"
#include "model/helptopic.h"
#include "model/misc.h"
#include "model/topicsearch.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "services/busyform.h"
#include "templates/helptemplate.h"
#include "templates/pagetext.h"

namespace qv {

namespace {

bool IsTrue(std::string_view value) { return SameText(value, "true"); }

// A node of the reference class hierarchy: it carries no record and no twin.
bool IsReferenceNode(const TTreeNode* node) { return !node->HasPointerData(); }

// The class/topic node a node stands for: itself, or the twin it carries.
TTreeNode* TopicNodeOf(TTreeNode* node) {
  if (node == nullptr) return nullptr;
  return node->HasRecord() ? node : node->Twin();
}

bool IsClassNode(const TTreeNode* node) {
  const TSection* topic = NodeSection(node);
  return topic != nullptr && topic->Kind == KindClass;
}

}  // namespace

// ---------------------------------------------------------------------------
// Definition links

std::string THelpTemplate::DefinitionLink(TTreeNode* expandNode, int kind, const std::string& text,
                                          bool report) {
  const std::string* pattern = nullptr;
  bool noDots = false;
  const char* missing = nullptr;
  const char* plain = nullptr;
  bool* noted = nullptr;
  if (kind == KindClass) {
    pattern = &LinkOptions.ClassLinkDef;
    noDots = LinkOptions.ClassNoDots;
    missing = "ERROR: ClassLinkDef not defined";
    plain = "WARNING: ClassLinkDef not defined: links to classes written as plain text";
    noted = &classLinkDefNoted_;
  } else if (kind >= KindProperty && kind <= KindEvent) {
    pattern = &LinkOptions.PmeLinkDef;
    noDots = LinkOptions.PmeNoDots;
    missing = "ERROR: PmeLinkDef not defined";
    plain = "WARNING: PmeLinkDef not defined: links to members written as plain text";
    noted = &pmeLinkDefNoted_;
  } else {
    return text;
  }
  if (pattern->empty()) {
    // A bare "<A href=" would leave an attribute open that swallows the page
    // up to the next quote: the text stands unlinked instead, said once.
    if (report) {
      TemplateLog(_(missing), "");
    } else if (!*noted) {
      TemplateLog(_(plain), "");
      *noted = true;
    }
    return text;
  }
  const std::string target = PageName(ExpandTemplateVariables(*pattern, expandNode, true, noDots));
  return "<A href=\"" + target + "\">" + text + "</A>";
}

TSection* THelpTemplate::FindLinkedTopic(const std::string& path) {
  TTreeNode* found = TopicIndex != nullptr ? TopicIndex->FindTopic(path) : nullptr;
  if (found != nullptr) {
    TSection* topic = NodeSection(found);
    if (topic != nullptr && topic->Inherited && topic->HierarchyNode != nullptr &&
        topic->HierarchyNode->Parent() != nullptr) {
      if (TSection* declaring = NodeSection(FindDeclaringMember(topic))) return declaring;
    }
    return topic;
  }
  std::string from;
  if (CurrentTopic != nullptr && CurrentTopic->HierarchyNode != nullptr) {
    const TTreeNode* node = TopicNodeOf(CurrentTopic->HierarchyNode);
    if (node == nullptr) node = CurrentTopic->HierarchyNode;
    const TTreeNode* grand =
        node->Level() >= 2 && node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
    from = grand != nullptr ? grand->Text() + "." + node->Text() : node->Text();
  }
  // The path goes in by text replacement: a path holding "%" must not act
  // as a format.
  std::string message = _("Can't find property, method or event: %s linked from: ");
  if (const std::size_t at = message.find("%s"); at != std::string::npos)
    message.replace(at, 2, path);
  TemplateLog(message, from);
  return nullptr;
}

namespace {

// A sibling with a page of its own: the member listings write no page for an
// inherited member, so a link to one would lead nowhere.
bool QualifiesAsLink(const TTreeNode* node, bool contents) {
  const TSection* topic = contents ? NodeSection(node) : OwnRecord(node);
  return topic != nullptr && !topic->NoHelp && (contents || !topic->Inherited);
}

}  // namespace

TTreeNode* THelpTemplate::NextLinkSibling(TTreeNode* node, bool contents) {
  if (node == nullptr) return nullptr;
  for (TTreeNode* n = node->getNextSibling(); n != nullptr; n = n->getNextSibling())
    if (QualifiesAsLink(n, contents)) return n;
  return nullptr;
}

TTreeNode* THelpTemplate::PrevLinkSibling(TTreeNode* node, bool contents) {
  if (node == nullptr) return nullptr;
  for (TTreeNode* n = node->getPrevSibling(); n != nullptr; n = n->getPrevSibling())
    if (QualifiesAsLink(n, contents)) return n;
  return nullptr;
}

std::string THelpTemplate::MakeLinkDefLink(TTreeNode* node, sPageOptions o) {
  if (node == nullptr) return {};
  std::string text = o.Name;
  if (text.empty()) {
    if (o.Expand && node->Level() == 2 && CurrentClass != nullptr &&
        !IsGlobalsWord(CurrentClass->Text()))
      text = PageText(CurrentClass->Text()) + MemberSeparator + PageText(node->Text()) + o.Suffix;
    else
      text = PageText(node->Text()) + o.Suffix;
  }
  if (text.starts_with("Globals.")) text.erase(0, 8);
  TTreeNode* topicNode = TopicNodeOf(node);
  const TSection* topic = OwnRecord(topicNode);
  return DefinitionLink(topicNode, topic != nullptr ? topic->Kind : -1, text, true);
}

// ---------------------------------------------------------------------------
// Trees

void THelpTemplate::WriteTreeEntry(const std::string& name, const sPageOptions& o) {
  WriteOutput(o.Title);
  WriteOutput(IsTrue(o.Link) ? MakeLink(name, name, o) : PageText(name));
  WriteOutput(o.After);
  WriteOutput("\r\n");
}

void THelpTemplate::WriteTree(const sPageOptions& o) {
  TTreeView* tree = nullptr;
  bool hierarchy = false;
  if (SameText(o.Name, "hierarchy")) {
    tree = HierarchyTree;
    hierarchy = true;
  } else if (SameText(o.Name, "topic")) {
    tree = TopicsTree;
  } else if (SameText(o.Name, "toc")) {
    tree = ContentsTree;
  } else {
    TemplateLog(_("Invalid Tree Name: (valid= hierarchy, topic, toc)"), o.Name);
    return;
  }
  if (tree == nullptr) return;

  if (!hierarchy) {
    // Indent before a deeper class, Unindent before a shallower one (once,
    // whatever the difference), and one Unindent per level at the end.
    int previous = 0;
    for (TTreeNode* n = tree->Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
      if (!IsClassNode(n)) continue;
      if (n->Level() > previous) WriteOutput(o.Indent);
      if (n->Level() < previous) WriteOutput(o.Unindent);
      WriteTreeEntry(n->Text(), o);
      previous = n->Level();
    }
    for (int i = 0; i < previous; ++i) WriteOutput(o.Unindent);
    return;
  }

  // Top-level classes grouped under their ancestor's name, groups in sorted
  // order (letter case ignored), classes in tree order inside a group.
  struct TByCollation {
    bool operator()(const std::string& a, const std::string& b) const {
      return AnsiCompareText(a, b) < 0;
    }
  };
  std::map<std::string, std::vector<TTreeNode*>, TByCollation> groups;
  for (TTreeNode* n = tree->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
    if (IsGlobalsWord(n->Text())) continue;
    const TSection* topic = NodeSection(n);
    groups[topic != nullptr ? topic->DerivedFrom : std::string()].push_back(n);
  }
  sPageOptions unlinked = o;
  unlinked.Link.clear();
  for (const auto& [name, classes] : groups) {
    if (!name.empty()) {
      WriteTreeEntry(name, unlinked);
      WriteOutput(o.Indent);
    }
    for (TTreeNode* n : classes) WriteHierarchyBranch(n, o);
    if (!name.empty()) WriteOutput(o.Unindent);
  }
}

void THelpTemplate::WriteHierarchyBranch(TTreeNode* top, const sPageOptions& o) {
  if (top == nullptr) return;
  const bool classesOnly = SameText(o.Value, "class");
  // Writes a node's entry and, when its children follow, the indent: true then.
  const auto enter = [&](const TTreeNode* node) {
    WriteTreeEntry(node->Text(), o);
    // Only a class below makes an entry: members alone would leave an empty list.
    bool hasClasses = false;
    for (const TTreeNode* c = node->getFirstChild(); c != nullptr && !hasClasses;
         c = c->getNextSibling())
      hasClasses = IsClassNode(c);
    if (!hasClasses) return false;
    WriteOutput(o.Indent);
    return true;
  };
  // From `c` on, the first sibling that gets an entry.
  const auto written = [&](TTreeNode* c) {
    while (c != nullptr && classesOnly && !IsClassNode(c)) c = c->getNextSibling();
    return c;
  };
  if (!enter(top)) return;
  // The next child to write of every open branch, innermost last: a list
  // rather than a call per level, so that a hierarchy of any depth is written.
  std::vector<TTreeNode*> open{written(top->getFirstChild())};
  while (!open.empty()) {
    TTreeNode* node = open.back();
    if (node == nullptr) {
      open.pop_back();
      WriteOutput(o.Unindent);
      continue;
    }
    open.back() = written(node->getNextSibling());
    if (enter(node)) open.push_back(written(node->getFirstChild()));
  }
}

// ---------------------------------------------------------------------------
// The ancestors of a class

void THelpTemplate::CollectAncestors(std::vector<TAncestor>& list, TTreeNode* node,
                                     bool reverse) const {
  // Collected nearest first; at most kMaxAncestorDepth of them, which also
  // ends a walk that a DerivedFrom name leads back into the class's own
  // subtree.
  const std::size_t start = list.size();
  const std::string className = node != nullptr ? node->Text() : std::string();
  auto add = [&](const std::string& name, TTreeNode* n) { list.push_back({name, n}); };
  const auto finish = [&] {
    if (!reverse) std::reverse(list.begin() + static_cast<std::ptrdiff_t>(start), list.end());
  };
  while (node != nullptr) {
    if (list.size() - start >= static_cast<std::size_t>(kMaxAncestorDepth)) {
      if (reportedDeep_.insert(className).second) TemplateLog(_(kMsgAncestorsCut), className);
      break;
    }
    if (IsReferenceNode(node)) {
      add(node->Text(), node);
      node = node->Parent();
    } else if (TTreeNode* parent = node->Parent()) {
      TTreeNode* stands = TopicNodeOf(parent);
      add(parent->Text(), stands != nullptr ? stands : parent);
      node = parent;
    } else {
      const TSection* topic = NodeSection(node);
      if (topic == nullptr || topic->DerivedFrom.empty()) break;
      TTreeNode* found = ClassHierarchy.FindHierarchyClass(topic->DerivedFrom);
      if (found == nullptr) break;
      add(found->Text(), found);
      node = found->Parent();
    }
  }
  finish();
}

void THelpTemplate::ExpandHierarchy(sPageOptions o, TTreeNode* classNode) {
  // The scope takes the template off the include stack only when this
  // include put it there, so a refused recursive "Hierarchy" cannot remove
  // the enclosing expansion's entry and let it run again.
  TIncludeScope scope = IncludeTemplate(o, "Hierarchy");
  std::vector<TAncestor> ancestors;
  const TSection* classTopic = NodeSection(classNode);
  CollectAncestors(ancestors, classTopic != nullptr ? classTopic->HierarchyNode : nullptr,
                   o.Reverse);

  BusyFileLine("Template: " + o.Template);
  BusyStatusLine("Topic: " + (classNode != nullptr ? classNode->Text() : std::string()));
  // No ancestor found: no heading over an empty list.
  if (ancestors.empty()) return;
  WriteOutput(o.Title);

  TTreeNode* savedClass = CurrentClass;
  const std::string savedUnit = CurrentUnitName;
  const std::string savedNamespace = CurrentNamespace;
  for (std::size_t i = 0; i < ancestors.size(); ++i) {
    const TAncestor& entry = ancestors[i];
    CurrentClassName = entry.Name;
    CurrentClass = entry.Node;
    const TSection* topic = IsReferenceNode(entry.Node) ? nullptr : NodeSection(entry.Node);
    CurrentUnitName = topic != nullptr ? topic->UnitName : std::string();
    CurrentNamespace = topic != nullptr ? topic->Namespace : std::string();
    if (!o.AutoIndent.empty())
      for (std::size_t k = 0; k < i; ++k) WriteOutput(o.AutoIndent);
    ScanTemplateLines(scope.Lines(), entry.Node);
  }
  WriteOutput(o.After);
  CurrentUnitName = savedUnit;
  CurrentNamespace = savedNamespace;
  CurrentClassName.clear();
  CurrentClass = savedClass;
}

void THelpTemplate::WriteExpandedPath(const sPageOptions& o) {
  if (!MatchesCreateIf(o)) return;
  std::string text = CurrentUnitName;
  if (o.NoDots) std::erase(text, '.');
  if (!text.empty()) text += '.';
  if (CurrentClass != nullptr && CurrentTopic != nullptr) {
    const int kind = CurrentTopic->Kind;
    if (kind >= KindProperty && kind <= KindEvent) {
      text += CurrentClass->Text() + ".";
      if (CurrentTopic->HierarchyNode != nullptr) text += CurrentTopic->HierarchyNode->Text();
    } else if (kind == KindClass) {
      text += CurrentClass->Text();
    }
  }
  while (!text.empty()) {
    WriteOutput(o.Title);
    WriteOutput(PageText(text));
    WriteOutput(o.After);
    WriteOutput("\r\n");
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) break;
    text.erase(0, dot + 1);
  }
}

}  // namespace qv
