// The topic pages, member list pages and unit pages of THelpRtfFile.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "model/vclhierarchy.h"
#include "model/helptopic.h"
#include "model/misc.h"
#include "model/rtfreader.h"
#include "model/section.h"
#include "model/topicgroups.h"
#include "model/topicsearch.h"
#include "output/helpfile.h"
#include "output/helprtffile.h"
#include "platform/collation.h"
#include "platform/i18n.h"

namespace qv {

namespace {

// "::" becomes one "_", then every other ":" and every "." becomes "_".
std::string SeeAlsoKeyword(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      out += '_';
      ++i;
    } else {
      out += c == ':' || c == '.' ? '_' : c;
    }
  }
  return out;
}

// The path of a node for log lines: class.member for a member, else its text.
std::string NodePath(const TTreeNode* node) {
  if (node->Level() == 2 && node->Parent() != nullptr && node->Parent()->Parent() != nullptr)
    return node->Parent()->Parent()->Text() + "." + node->Text();
  return node->Text();
}

}  // namespace

bool HasOwnPage(const TTreeNode* topicNode, const TSection& record, TLanguageMode mode,
                bool ignoreProtectedMethods) {
  if (record.NoHelp != 0) return false;
  if (topicNode->Level() != 2) return true;
  const std::string& text = topicNode->Text();
  const std::string& cls = topicNode->Parent()->Parent()->Text();
  if (mode == kModeDelphi && (text == cls || text == "~" + cls)) return false;
  if (mode == kModeCpp && (AnsiSameText(text, "create") || AnsiSameText(text, "destroy")) &&
      record.CppSyntax.Text.empty())
    return false;
  if (record.Kind == KindMethod && record.Protected != 0 && ignoreProtectedMethods) return false;
  return record.Inherited == 0;
}

void THelpRtfFile::WriteTopicPage(TTreeNode* node) {
  TSection* own = NodeSection(node);
  if (own == nullptr) return;
  OwnSection = CurrentSection = own;

  // A member without a page of its own (a class page is written whenever it
  // is asked for: its NoHelp was looked at by the caller).
  if (node->Level() == 2 && !HasOwnPage(node, *own, LanguageMode, IgnoreProtectedMethods)) return;

  if (!CurrentSection->LinkTo.empty()) {
    const TTreeNode* found =
        TopicIndex != nullptr ? TopicIndex->FindTopic(CurrentSection->LinkTo) : nullptr;
    TSection* linked = NodeSection(found);
    if (linked != nullptr) {
      CurrentSection = linked;
      if (linked->Inherited != 0 && linked->HierarchyNode != nullptr &&
          linked->HierarchyNode->Parent() != nullptr) {
        if (TSection* declaring = NodeSection(FindDeclaringMember(linked)))
          CurrentSection = declaring;
      }
    } else {
      std::string message = _("Can't find property, method or event: %s linked from: ");
      if (const std::size_t p = message.find("%s"); p != std::string::npos)
        message.replace(p, 2, CurrentSection->LinkTo);
      RtfLog(message, NodePath(node));
    }
  }
  TSection& cur = *CurrentSection;

  // See-also A-keywords.
  TStringList seeAlso;
  seeAlso.SetSorted(true);
  seeAlso.SetDuplicates(TDuplicates::dupIgnore);
  seeAlso.AddStrings(*cur.SeeAlso);
  if (!cur.TopicGroups.empty() && TopicGroupList != nullptr)
    ExpandTopicGroups(*TopicGroupList, cur.TopicGroups, seeAlso);
  std::string keys;
  for (int i = 0; i < seeAlso.Count(); ++i) {
    const std::string& e = seeAlso.Strings(i);
    int index = 0;
    if (TopicIndex != nullptr && TopicIndex->Find(e, index)) {
      std::string unit, cls, member;
      TopicIndex->GetTopicNames(index, unit, cls, member);
      keys += member.empty() ? cls + ";" : cls + "_" + member + ";";
    } else {
      keys += e + ";";
    }
  }
  if (!keys.empty()) keys.pop_back();
  keys = SeeAlsoKeyword(keys);

  TopicKeywords.clear();
  for (int i = 0; i < cur.Keywords->Count(); ++i) TopicKeywords += ";" + cur.Keywords->Strings(i);

  const bool linkExample = !cur.LinkExample.empty();
  const bool delphiEx = !cur.DelphiExample.Text.empty();
  const bool cppEx = !cur.CppExample.Text.empty();
  const bool csEx = !cur.CsExample.Text.empty();
  bool knownMode = true;
  switch (LanguageMode) {
    case kModeCpp:
      HasExample = linkExample || cppEx;
      ScopeSeparator = "::";
      break;
    case kModeDelphi:
      HasExample = linkExample || delphiEx;
      ScopeSeparator = ".";
      break;
    case kModeCSharp:
      HasExample = linkExample || csEx;
      ScopeSeparator = ".";
      break;
    case kModeCombined:
      HasExample = linkExample || delphiEx || cppEx || csEx;
      ScopeSeparator = ".";
      break;
    case kModeApplication:
      HasExample = linkExample || delphiEx || cppEx || csEx;
      ScopeSeparator = " ";
      break;
    default:
      HasExample = 0;
      knownMode = false;
      RtfLog("INTERNAL: Unknown SyntaxMode", std::to_string(LanguageMode));
      break;
  }

  WriteClassPage(ClassName, node->Text(), keys, CurrentSection);
  WriteSectionRtf(cur.Overview.Text);
  WriteRtf("{");

  const TTreeNode* grand = node->Level() == 2 ? node->Parent()->Parent() : nullptr;
  const bool unitLine =
      cur.Kind == KindClass ||
      (grand != nullptr && (grand->Text() == GlobalsName || grand->Text() == LocalsName));
  if (unitLine && !cur.UnitName.empty()) {
    WriteRtf("\\f0\\fs20\\sa80\\par\\b\\s5 ");
    WriteRtf(LanguageMode == kModeCpp ? _("Header") : _("Unit"));
    WriteRtf("\\par\\b0\\s4 ");
    if (IsKnownUnit(cur.UnitName))
      WriteJump(cur.UnitName, cur.UnitName + "__UNITCOMPS__>pme");
    else
      WriteRtf(cur.UnitName);
    WriteRtf("\\par\n");
  }

  switch (LanguageMode) {
    case kModeDelphi:
      OutputSyntaxParagraph(OwnSection, kModeDelphi, true);
      break;
    case kModeCpp:
      OutputSyntaxParagraph(OwnSection, kModeCpp, true);
      break;
    case kModeCSharp:
      OutputSyntaxParagraph(OwnSection, kModeCSharp, true);
      break;
    case kModeCombined:
      WriteRtf("{");
      OutputSyntaxParagraph(OwnSection, kModeDelphi, true);
      WriteRtf("}{");
      OutputSyntaxParagraph(OwnSection, kModeCpp, true);
      WriteRtf("}");
      OutputSyntaxParagraph(OwnSection, kModeCSharp, true);
      break;
    case kModeApplication:
      OutputSyntaxParagraph(OwnSection, kModeCpp, false);
      OutputSyntaxParagraph(OwnSection, kModeDelphi, false);
      OutputSyntaxParagraph(OwnSection, kModeCSharp, false);
      break;
    default:
      break;
  }
  WriteRtf("\\f0}\n");

  if (!cur.Description.Text.empty()) {
    WriteRtf("{\\s1\\b\\f0\\fs20 " + _("Description") + "\\par}\\b0\n");
    WriteSectionRtf(cur.Description.Text);
  }
  if (!Footer.empty()) ExpandFooter(node);
  WriteRtf("\\par\\page\n");

  if (linkExample || !knownMode) return;
  const TLanguageMode m = LanguageMode;
  const struct {
    const std::string& text;
    bool wanted;
    const char* language;
  } examples[] = {
      {cur.CppExample.Text, m == kModeCpp || m == kModeApplication || m == kModeCombined, "C++"},
      {cur.DelphiExample.Text, m == kModeDelphi || m == kModeApplication || m == kModeCombined,
       "Delphi"},
      {cur.CsExample.Text, m == kModeCSharp || m == kModeApplication || m == kModeCombined, "C#"},
  };
  bool head = false;
  for (const auto& e : examples) {
    if (e.text.empty() || !e.wanted) continue;
    if (!head) {
      ++PageCount;
      WriteExampleHead(ClassName, node->Text(), cur.Kind);
      head = true;
    }
    // One topic holds every language's example: each says which it is.
    if (m == kModeCombined)
      WriteRtf("{\\b\\f0\\fs20 " + std::string(e.language) + " " + _("example") + "\\par}\n");
    WriteSectionRtf(e.text);
    if (m != kModeCombined) WriteRtf("\\page\n");
  }
  if (m == kModeCombined && head) WriteRtf("\\page\n");
}

void THelpRtfFile::WriteMemberPages(TTreeNode* node) {
  for (TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    TSection* s = NodeSection(c);
    if (s != nullptr && s->NoHelp == 0) {
      MemberName = c->Text();
      if (c->Level() == 1)
        WriteMemberPages(c);
      else if (s->Inherited == 0 || s->Published != 0)
        WriteTopicPage(c);
    }
    StepProgress();
  }
}
void THelpRtfFile::WritePmeLists(TTreeNode* node) {
  const TSection* cls = NodeSection(node);
  const bool hasAncestor = cls != nullptr && !cls->DerivedFrom.empty();
  const struct {
    TPmeStringLists& lists;
    std::string title;
    int& flag;
  } kinds[] = {{Events, _("Events"), HasEvents},
               {Methods, _("Methods"), HasMethods},
               {Properties, _("Properties"), HasProperties}};
  for (const auto& k : kinds) {
    if (k.lists.Own.Empty() && k.lists.Redeclared.Empty() && !hasAncestor) {
      // No pages of this kind: the class page must not jump to them.
      k.flag = 0;
      continue;
    }
    PageCount += 2;
    if (WritePmeListPages(k.lists, node, k.title)) k.flag = 1;
    WriteRtf("\n");
  }
  // The lists of one class never carry over to the next.
  ClearPmeLists(Properties);
  ClearPmeLists(Methods);
  ClearPmeLists(Events);
}

namespace {

void* LineIndex(int index) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(index)); }
int LineIndexOf(void* object) { return static_cast<int>(reinterpret_cast<std::intptr_t>(object)); }

}  // namespace

bool THelpRtfFile::WritePmeListPages(TPmeStringLists& lists, TTreeNode* node,
                                     const std::string& title) {
  SortedNames.Clear();
  SortedNames.SetSorted(true);
  Lines.Clear();
  ListedNames.Clear();
  bool listed = false;

  WritePmeListHeading(title, false);
  WriteRtf("\n{\\f0\\fs18");

  if (!lists.Own.Empty()) {
    WriteRtf("\\s9\\b " + _("In") + " " + ClassName + "\\b0\\par\\s0 ");
    for (int i = 0; i < lists.Own.Count(); ++i) {
      const std::string& name = lists.Own.Strings(i);
      TSection* s = lists.Own.ObjectAs<TSection>(i);
      if (s == nullptr || s->NoHelp != 0) continue;
      if (s->Kind == KindMethod && s->Protected != 0 && IgnoreProtectedMethods) continue;
      std::string line;
      if (s->Private != 0) line += "\\{bmc " + PrivateBitmap + "\\} ";
      if (s->Protected != 0) line += "\\{bmc " + ProtectedBitmap + "\\} ";
      if (s->Published != 0) line += "\\{bmc " + PublishedBitmap + "\\} ";
      if (s->ReadOnly != 0) line += "\\{bmc " + ReadOnlyBitmap + "\\}";
      if (LanguageMode == kModeCombined) {
        if (name == ClassName || (!name.empty() && name[0] == '~'))
          line += "\\{bmc " + CppBitmap + "\\}";
        else if (name == "Create" || name == "Destroy")
          line += "\\{bmc " + DelphiBitmap + "\\}";
      }
      const bool grouped = !(s->Published != 0 && s->Inherited != 0);
      if (grouped) line += "{";
      line += "\\tab";
      const bool ok = AppendMemberLink(name, s, line);
      if (grouped) line += "} ";
      line += "\\par\n";
      if (ok) {
        WriteRtf(line);
        const int at = SortedNames.Add(name);
        SortedNames.SetObject(at, LineIndex(Lines.Add(line)));
        ListedNames.Add(name);
        listed = true;
      }
    }
    WriteRtf("\\par");
  }

  const TSection* cls = NodeSection(node);
  if (cls != nullptr && !cls->DerivedFrom.empty()) {
    TTreeNode* ancestor = cls->HierarchyNode != nullptr ? cls->HierarchyNode->Parent() : nullptr;
    if (ancestor == nullptr) {
      ancestor = ClassHierarchy.FindHierarchyClass(cls->DerivedFrom);
      if (ancestor == nullptr)
        ReportUnknownParent(node->Text(), cls->HierarchyNode, cls->DerivedFrom);
    }
    // A class met before ends the walk: a circle of DerivedFrom names cannot
    // make it endless.  A chain deeper than any real library is cut.
    std::set<const TTreeNode*> visited;
    while (ancestor != nullptr && visited.insert(ancestor).second) {
      if (static_cast<int>(visited.size()) > kMaxAncestorDepth) {
        ReportDeepHierarchy(node->Text());
        break;
      }
      if (OutputInhPMEs(ancestor, title)) listed = true;
      if (ancestor->Parent() != nullptr) {
        ancestor = ancestor->Parent();
        continue;
      }
      const TSection* a = ancestor->HasPointerData() ? NodeSection(ancestor) : nullptr;
      if (a == nullptr || a->DerivedFrom.empty()) break;
      TTreeNode* next = ClassHierarchy.FindHierarchyClass(a->DerivedFrom);
      if (next == nullptr) {
        ReportUnknownParent(ancestor->Text(), ancestor, a->DerivedFrom);
        break;
      }
      ancestor = next;
    }
  }

  // A redeclared member is listed under the class that declares it; without
  // one it cannot be, and says so.
  if (LanguageMode == kModeDelphi || LanguageMode == kModeCpp || LanguageMode == kModeCombined) {
    for (int i = 0; i < lists.Redeclared.Count(); ++i) {
      const TSection* s = lists.Redeclared.ObjectAs<TSection>(i);
      if (s == nullptr || s->NoHelp != 0 || ClassHierarchy.FindDeclaringClass(s) != nullptr)
        continue;
      const std::string name = ClassName + "." + lists.Redeclared.Strings(i);
      if (ReportedMembers.insert(name).second) RtfLog(_(kMsgNoDeclaringClass), name);
    }
  }

  WriteRtf("}\n");
  WriteRtf("\\page\n");

  WritePmeListHeading(title, true);
  WriteRtf("\n{\\f0\\fs18\\par ");
  for (int i = 0; i < SortedNames.Count(); ++i)
    WriteRtf(Lines.Strings(LineIndexOf(SortedNames.Objects(i))));
  WriteRtf("\\page\n");
  WriteRtf("}\n");
  return listed;
}

void THelpRtfFile::ReportDeepHierarchy(const std::string& className) {
  if (ReportedDeep.insert(className).second) RtfLog(_(kMsgAncestorsCut), className);
}

void THelpRtfFile::ReportUnknownParent(const std::string& className, const TTreeNode* classNode,
                                       const std::string& parent) {
  // The root class needs no parent.
  if (AnsiSameText(parent, "TObject") || AnsiSameText(parent, "System.TObject")) return;
  if (!ReportedParents.insert(className).second) return;
  // A parent that is a project class below this one makes a cycle.
  int index = 0;
  const TSection* parentRecord = TopLevelTopics.Find(parent, index)
                                     ? NodeSection(TopLevelTopics.ObjectAs<TTreeNode>(index))
                                     : nullptr;
  if (classNode != nullptr && parentRecord != nullptr) {
    for (const TTreeNode* n = parentRecord->HierarchyNode; n != nullptr; n = n->Parent()) {
      if (n != classNode) continue;
      RtfLog(_(kMsgClassCycle),
             "\"" + className + "\" " + _("derives from itself through") + " \"" + parent + "\"");
      ++ErrorCount;
      return;
    }
  }
  const std::string tail = " \"" + parent + "\" " + _("for class ") + className;
  const bool cpp = LanguageMode == kModeCpp || LanguageMode == kModeCombined;
  if (ReferenceLoaded && !(cpp && IsExternalBase(className, parent))) {
    RtfLog(_(kMsgParentNotFound), tail);
    ++ErrorCount;
  } else {
    RtfLog(_(kMsgParentNotFoundWarning), tail);
  }
}

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Splits text at the commas outside brackets of any kind.
std::vector<std::string_view> TopLevelItems(std::string_view text) {
  std::vector<std::string_view> items;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
    if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      items.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  items.push_back(text.substr(start));
  return items;
}

// The end of the bracket group that opens at text[open], or npos.
std::size_t GroupEnd(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '<' || text[i] == '(') ++depth;
    if ((text[i] == '>' || text[i] == ')') && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// The last identifier of text before a default value ("typename T = int"
// gives "T", "class... Ts" gives "Ts").
std::string ParameterName(std::string_view param) {
  const std::size_t eq = param.find('=');
  if (eq != std::string_view::npos) param = param.substr(0, eq);
  std::size_t end = param.size();
  while (end > 0 && !IsIdentChar(param[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && IsIdentChar(param[start - 1])) --start;
  return std::string(param.substr(start, end - start));
}

// A base as written: its name without template arguments, split at "::".
std::vector<std::string> BaseParts(std::string_view written) {
  const std::size_t args = written.find('<');
  if (args != std::string_view::npos) written = written.substr(0, args);
  // Blanks around a "::" join nothing ("std :: vector").
  std::string base;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      const std::size_t next = written.find_first_not_of(" \t\r\n", i);
      if ((next != std::string_view::npos && written.substr(next).starts_with("::")) ||
          base.ends_with("::"))
        continue;
    }
    base += c;
  }
  std::vector<std::string> parts;
  std::string word;
  bool scoped = false;  // the word follows a "::"
  for (std::size_t i = 0; i <= base.size(); ++i) {
    const char c = i < base.size() ? base[i] : ' ';
    if (IsIdentChar(c)) {
      word += c;
      continue;
    }
    if (c == ':' && i + 1 < base.size() && base[i + 1] == ':') {
      if (!scoped) parts.clear();
      if (!word.empty()) parts.push_back(word);
      word.clear();
      scoped = true;
      ++i;
    } else if (!word.empty()) {
      // An access word, "virtual" or "typename" before the name.
      if (scoped) {
        parts.push_back(word);
      } else if (word != "public" && word != "protected" && word != "private" &&
                 word != "virtual" && word != "typename") {
        parts = {word};
      }
      word.clear();
      scoped = false;
    }
  }
  return parts;
}

}  // namespace

bool THelpRtfFile::IsExternalBase(const std::string& className, const std::string& parent) {
  int index = 0;
  const TSection* cls = TopLevelTopics.Find(className, index)
                            ? NodeSection(TopLevelTopics.ObjectAs<TTreeNode>(index))
                            : nullptr;
  const std::string syntax = cls != nullptr ? RtfToPlainText(cls->CppSyntax.Text) : std::string();
  const std::string_view text = syntax;

  // The template parameters of the declaration's head.
  std::set<std::string> params;
  const std::size_t head = text.find_first_not_of(" \t\r\n");
  std::size_t bodyFrom = 0;
  if (head != std::string_view::npos && text.substr(head).starts_with("template")) {
    const std::size_t open = text.find('<', head);
    const std::size_t close = open == std::string_view::npos ? open : GroupEnd(text, open);
    if (close != std::string_view::npos) {
      for (std::string_view p : TopLevelItems(text.substr(open + 1, close - open - 1)))
        if (std::string name = ParameterName(p); !name.empty()) params.insert(name);
      bodyFrom = close + 1;
    }
  }

  // The base as the declaration writes it: the one whose name is the parent's.
  std::vector<std::string> parts = BaseParts(parent);
  if (parts.size() == 1) {
    // The first ":" that is not half of a "::".
    std::size_t colon = bodyFrom;
    while ((colon = text.find(':', colon)) != std::string_view::npos && colon + 1 < text.size() &&
           text[colon + 1] == ':')
      colon += 2;
    if (colon != std::string_view::npos) {
      std::string_view bases = text.substr(colon + 1);
      bases = bases.substr(0, bases.find('{'));
      for (std::string_view b : TopLevelItems(bases)) {
        std::vector<std::string> written = BaseParts(b);
        if (!written.empty() && written.back() == parts.back()) {
          parts = std::move(written);
          break;
        }
      }
    }
  }
  if (parts.empty()) return false;
  if (params.contains(parts.front())) return true;  // T, or T::type
  // A computed base (decltype(...)) names no class at all.
  if (parts.front() == "decltype") return true;
  // The standard library's classes are never the project's, though a library
  // may add specialisations (std::hash, std::tuple_size) to its namespace,
  // where its bases are named without the "std::".
  if (parts.front() == "std") return true;
  if (parts.size() == 1) return cls != nullptr && cls->Namespace == "std";

  if (!ProjectScopesKnown) {
    ProjectScopesKnown = true;
    for (int i = 0; i < TopLevelTopics.Count(); ++i) {
      ProjectScopes.insert(TopLevelTopics.Strings(i));
      const TSection* s = NodeSection(TopLevelTopics.ObjectAs<TTreeNode>(i));
      if (s != nullptr && !s->Namespace.empty()) ProjectScopes.insert(s->Namespace);
    }
  }
  // Outside the project when no scope of the qualifier is the project's.
  return std::none_of(parts.begin(), parts.end() - 1,
                      [this](const std::string& scope) { return ProjectScopes.contains(scope); });
}

void THelpRtfFile::WritePmeListHeading(const std::string& title, bool sorted) {
  const std::string context = ClassName + "_" + title;
  WriteRtf("\\pard\\keepn\\widctlpar");
  WriteFootnote('#', context + (sorted ? "Sort" : ""));
  WriteRtf("{\\s7\\b\\f0\\fs22 ");
  if (IsOlderVclVersion(VclVersion, 5)) WriteRtf("\\cf13 ");
  const char* word = title == _("Methods")      ? " Methods"
                     : title == _("Properties") ? " Properties"
                                                : " Events";
  WriteRtf(ClassName + word);
  WriteRtf("\\fs6\\par\\par}{\\s0\\f0\\fs16");
  WriteJump(ClassName, ClassName + ">Main");
  WriteRtf("\\tab ");
  if (sorted)
    WriteJump(_(" By object "), context);
  else
    WriteJump(_("Alphabetically"), context + "Sort");
  WriteRtf("\\tab\\ul " + _("Legend"));
  WriteRtf("{\\v\\f0\\cf11 Property__Popup__Legend\\v0}\\par }\\pard \\widctlpar\\fs6\\par\n");
}

bool THelpRtfFile::AppendMemberLink(const std::string& name, TSection* section, std::string& line) {
  if (section == nullptr) return false;
  if (section->Published != 0 && section->Inherited != 0) {
    const TTreeNode* decl = ClassHierarchy.FindDeclaringClass(section);
    if (decl == nullptr || section->HierarchyNode == nullptr) return false;
    line += MakeALink(name,
                      EncodeContextString(decl->Text() + "_" + section->HierarchyNode->Text()), 1);
    return true;
  }
  line += "\\uldb\\cf11 " + name + "\\v\\f0\\cf11 " + EncodeContextString(ClassName + "_" + name) +
          ">Main \\v0";
  return true;
}

bool THelpRtfFile::OutputInhPMEs(TTreeNode* ancestor, const std::string& title) {
  bool any = false;
  try {
    if (ancestor == nullptr) return false;
    const std::string ancestorName = ancestor->Text();
    bool headed = false;
    const TTreeNode* group = ancestor->getFirstChild();
    while (group != nullptr && group->Text() != title) group = group->getNextSibling();
    if (group == nullptr) return false;
    for (const TTreeNode* m = group->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
      const std::string& name = m->Text();
      switch (LanguageMode) {
        case kModeDelphi:
          if (name == ancestorName || name == "~" + ancestorName) continue;
          break;
        case kModeCpp:
          if (AnsiSameText(name, "create") || AnsiSameText(name, "destroy")) continue;
          break;
        case kModeCombined:
          break;
        default:
          continue;
      }
      int index = 0;
      if (ListedNames.Find(name, index)) continue;

      bool isProtected = false, isPublished = false, isReadOnly = false, isInherited = false;
      if (m->HasPointerData()) {
        // A project class's member: its record holds the flags (a member
        // without one counts as plain).
        if (const TSection* s = NodeSection(m)) {
          isProtected = s->Protected != 0;
          isPublished = s->Published != 0;
          isReadOnly = s->ReadOnly != 0;
          isInherited = s->Inherited != 0;
        }
      } else {
        const std::uint8_t f = m->Flags();
        isProtected = (f & 1) != 0;
        isReadOnly = (f & 2) != 0;
        isPublished = (f & 4) != 0;
        isInherited = (f & 8) != 0;
      }
      if (isPublished) PublishedNames.Add(name);
      if (isInherited) continue;
      if (isProtected && PublishedNames.Find(name, index)) isProtected = false;
      if (isProtected) continue;

      ListedNames.Add(name);
      if (!headed) {
        WriteRtf("\\b " + _("Derived from") + " " + ancestorName + "\\b0\\par\n");
        headed = true;
      }
      std::string line;
      if (isPublished) line += "\\{bmc " + PublishedBitmap + "\\} ";
      if (isReadOnly) line += "\\{bmc " + ReadOnlyBitmap + "\\}";
      line += "\\tab";
      line += MakeALink(name, ancestorName + "_" + name, 1);
      line += "\\par\n";
      WriteRtf(line);
      const int at = SortedNames.Add(name);
      SortedNames.SetObject(at, LineIndex(Lines.Add(line)));
      any = true;
    }
    if (headed) WriteRtf("\\par\n");
  } catch (const ERtfWriteError&) {
    // A failed write ends the whole run.
    throw;
  } catch (const std::exception&) {
    RtfLog(_("Error generating help file: "), _("OutputInhPMEs"));
  }
  return any;
}

void THelpRtfFile::ClearPmeLists(TPmeStringLists& lists) {
  lists.Own.Clear();
  lists.Redeclared.Clear();
}

namespace {

// A unit's name as its pages show it: the first byte upper-cased with the
// fixed Windows-1252 table.
std::string UnitDisplayName(std::string name) {
  if (!name.empty())
    name[0] = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(name[0])));
  return name;
}

const std::string& HierarchyName(const TSection* s) { return s->HierarchyNode->Text(); }

// Orders topics by their hierarchy names, letter case ignored; equal names
// keep their order.
void SortByHierarchyName(std::vector<TSection*>& list) {
  std::stable_sort(list.begin(), list.end(), [](const TSection* a, const TSection* b) {
    return AnsiCompareText(HierarchyName(a), HierarchyName(b)) < 0;
  });
}

// The text of the top-level topic whose member `s` is: the class part of
// the member's page context (its topic node's grandparent); `fallback` when
// the topic is not a member in the class/topic tree.
std::string PageOwnerName(const TSection* s, const std::string& fallback) {
  const TTreeNode* node = s->HierarchyNode != nullptr ? s->HierarchyNode->Twin() : nullptr;
  if (node == nullptr || node->Level() != 2) return fallback;
  return node->Parent()->Parent()->Text();
}

const std::string& RecordUnitName(const TSectionList& r) {
  for (const auto* list : {&r.Types, &r.Routines, &r.LocalRoutines, &r.Variables})
    if (!list->empty()) return list->front()->UnitName;
  static const std::string none;
  return none;
}

}  // namespace

void THelpRtfFile::AddToUnitLists(TSection* section, bool isType) {
  if (section == nullptr || section->NoHelp != 0 || section->UnitName.empty()) return;
  if (!isType && section->Kind == KindProperty && section->Private != 0) return;
  if (section->HierarchyNode == nullptr) {
    RtfLog("INTERNAL: Topic without hierarchy node left off the unit pages: ", section->UnitName);
    return;
  }
  // Unit names that differ only in letter case name one file, so one record.
  TSectionList* record = nullptr;
  for (const auto& r : UnitRecords) {
    if (AnsiSameText(RecordUnitName(*r), section->UnitName)) {
      record = r.get();
      break;
    }
  }
  if (record == nullptr) {
    UnitRecords.push_back(std::make_unique<TSectionList>());
    record = UnitRecords.back().get();
    KnownUnits.Add(section->UnitName);
  }
  if (isType)
    record->Types.push_back(section);
  else if (section->Kind == KindProperty)
    record->Variables.push_back(section);
  else if (section->Private != 0)
    record->LocalRoutines.push_back(section);
  else
    record->Routines.push_back(section);
}

void THelpRtfFile::CollectGlobalSections(const std::string& pseudoClass) {
  if (TopicsTree == nullptr) return;
  TTreeNode* top = FindTopicNode(pseudoClass, KindClass, TopicsTree->Items.GetFirstNode());
  if (top == nullptr) return;
  const std::string methods = _("Methods");
  const std::string properties = _("Properties");
  for (TTreeNode* g = top->getFirstChild(); g != nullptr; g = g->getNextSibling()) {
    if (g->Text() != methods && g->Text() != properties) continue;
    for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
      AddToUnitLists(NodeSection(m), false);
  }
}

void THelpRtfFile::WriteUnitPages() {
  std::string unitKeys;
  std::string routineKeys;
  TStringList unitNames;
  unitNames.SetSorted(true);
  for (const auto& r : UnitRecords) {
    const std::string name = UnitDisplayName(RecordUnitName(*r));
    if (!r->Types.empty()) unitKeys += name + " " + _("unit") + ";";
    if (!r->Routines.empty()) routineKeys += name + " " + _("routines") + ";";
    unitNames.Add(name);
  }

  if (!unitNames.Empty()) {
    WriteRtf("\\pard\\keepn\\widctlpar\n");
    WriteFootnote('#', "__UNIT_LIST__");
    WriteFootnote('K', _("Units List"));
    WriteFootnote('K', _("Files List"));
    WriteFootnote('A', "Unit List");
    WriteFootnote('$', "Unit List");
    WriteRtf("{\\b\\f0\\fs24" + _("List of Units/Files") + "\\fs6\\par}{\\f0\\fs16\\par\\pard\n");
    for (int i = 0; i < unitNames.Count(); ++i) {
      WriteJump(unitNames.Strings(i), unitNames.Strings(i) + "__UNITINFO__>pme");
      WriteRtf("\\par\n");
    }
    ++PageCount;
    WriteRtf("\\page}\n");
  }
  if (!unitKeys.empty()) unitKeys.pop_back();
  if (!routineKeys.empty()) routineKeys.pop_back();

  // ClassName and MemberName name the topic whose overview is copied, for
  // the log lines of its links.
  const auto writeTypes = [this](const std::vector<TSection*>& list) {
    for (const TSection* t : list) {
      WriteRtf(MakeBoldJump(HierarchyName(t), HierarchyName(t) + ">Main"));
      WriteRtf("\\par\n");
      ClassName = HierarchyName(t);
      MemberName.clear();
      WriteSectionRtf(t->Overview.Text);
    }
  };
  const auto writeRoutines = [this](const std::vector<TSection*>& list, const std::string& cls) {
    for (TSection* t : list) {
      // Linked under the pseudo-class its page was written for, whatever
      // list it is shown in.
      ClassName = PageOwnerName(t, cls);
      std::string line = "\\b {";
      AppendMemberLink(HierarchyName(t), t, line);
      WriteRtf(line);
      WriteRtf("}\\b0\\par\n");
      MemberName = HierarchyName(t);
      WriteSectionRtf(t->Overview.Text);
    }
  };

  for (const auto& r : UnitRecords) {
    for (auto* list : {&r->Types, &r->Routines, &r->LocalRoutines, &r->Variables})
      SortByHierarchyName(*list);
    const std::string name = UnitDisplayName(RecordUnitName(*r));
    bool marked = false;

    if (!r->Types.empty()) {
      WriteRtf("\\pard\\keepn\\widctlpar");
      WriteFootnote('#', name + "__UNITCOMPS__");
      marked = true;
      WriteFootnote('A', name + " " + _("unit"));
      WriteFootnote('$', name + " " + _("unit"));
      WriteRtf("{\\b\\f0\\fs24 " + name + " " + _("unit") + "\\fs6\\par}{\\f0\\fs16");
      WriteJump(name, name + "__UNITINFO__");
      WriteRtf(" \n");
      if (!r->Routines.empty()) WriteJump(name + _(" routines"), name + "__UNITFUNCS__");
      WriteRtf("\\par\n");
      if (unitKeys.find(';') != std::string::npos)
        WriteALinkLine(_("Other objects and components, by unit/header"), unitKeys);
      WriteRtf("\\par\\pard\n");
      writeTypes(r->Types);
      ++PageCount;
      WriteRtf("\\page}\n");
    }

    if (!r->Routines.empty()) {
      WriteRtf("\\pard\\keepn\\widctlpar");
      if (r->Types.empty()) {
        WriteFootnote('#', name + "__UNITCOMPS__");
        marked = true;
      }
      WriteFootnote('#', name + "__UNITFUNCS__");
      WriteFootnote('A', name + _(" routines"));
      WriteFootnote('$', name + _(" routines"));
      WriteRtf("{\\b\\f0\\fs24 " + name + _(" routines") + "\\fs6\\par}{\\f0\\fs16");
      if (!r->Types.empty()) WriteJump(name + _(" objects/components"), name + "__UNITCOMPS__");
      WriteRtf("\\par\n");
      if (routineKeys.find(';') != std::string::npos)
        WriteALinkLine(_("Other routines, by unit/header"), routineKeys);
      WriteRtf("\\par\\pard\n");
      writeRoutines(r->Routines, GlobalsName);
      ++PageCount;
      WriteRtf("\\page}\n");
    }

    if (name.empty()) RtfLog("INTERNAL ERROR: No UnitName");
    if (!marked) WriteFootnote('#', name + "__UNITCOMPS__");
    WriteFootnote('#', name + "__UNITINFO__");
    WriteFootnote('K', name);
    WriteFootnote('A', name + " " + _("contents"));
    WriteFootnote('$', name + " " + _("contents"));
    WriteRtf("{\\b\\f0\\fs24 " + name + " " + _("Unit/File") + "\\fs6\\par}{\\f0\\fs16");
    WriteJump(_("List of Units/Files"), "__UNIT_LIST__>Main");
    WriteRtf("\\pard\\keepn\\widctlpar\\par\\pard\n");
    if (!r->Types.empty()) {
      WriteRtf("\\b " + _("Structures/Classes") + "\\b0\\par\\pard\n");
      writeTypes(r->Types);
      WriteRtf("\\par\n");
    }
    if (!r->Routines.empty()) {
      WriteRtf("\\b " + _("Functions") + "\\b0\\par\\pard\n");
      writeRoutines(r->Routines, GlobalsName);
      WriteRtf("\\par\n");
    }
    if (!r->LocalRoutines.empty()) {
      WriteRtf("\\b " + _("Local Functions") + "\\b0\\par\\pard\n");
      writeRoutines(r->LocalRoutines, LocalsName);
      WriteRtf("\\par\n");
    }
    if (!r->Variables.empty()) {
      WriteRtf("\\b " + _("Global Variables") + "\\b0\\par\\pard\n");
      writeRoutines(r->Variables, GlobalsName);
    }
    ++PageCount;
    WriteRtf("\\page}\n");
  }
}

void THelpRtfFile::WriteALinkLine(const std::string& text, const std::string& keywords) {
  WriteRtf(MakePmeALink(text, keywords));
}

}  // namespace qv
