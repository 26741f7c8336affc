// The tag language: the parameter record, the CreateIf filter, the Scope
// rule, the dispatch of the 67 token names and the single-value tokens.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/misc.h"
#include "model/topicsearch.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "templates/helptemplate.h"
#include "templates/pagetext.h"

namespace qv {

namespace {

// Only the word "true", in any letter case, switches an option on; an empty value, "1" or "yes"
// leaves it off.
bool IsTrue(std::string_view value) { return SameText(value, "true"); }

// Every "<A Style=" (any letter case) becomes "<A class=".
std::string ReplaceAnchorStyle(std::string text) {
  // The pattern is in lower case because the search runs over the lowered copy. It holds exactly
  // one space, so a tag with two spaces before "style" stays as it is.
  static constexpr std::string_view kFrom = "<a style=";
  static constexpr std::string_view kTo = "<A class=";
  // The lowered copy serves only for finding; the text is copied from the original by the same
  // offsets, which relies on lowering to keep every byte position.
  std::string lower = AnsiLowerCase(text);
  std::size_t pos = lower.find(kFrom);
  if (pos == std::string::npos) return text;
  std::string out;
  std::size_t done = 0;
  // `done` marks both the end of the text already copied and the place where the next search
  // starts, so a replaced piece is not scanned again.
  for (; pos != std::string::npos; pos = lower.find(kFrom, done)) {
    out.append(text, done, pos - done);
    out += kTo;
    done = pos + kFrom.size();
  }
  // The rest after the last match. For "x<a style=b>" the loop writes "x<A class=" and this adds
  // "b>".
  out.append(text, done, std::string::npos);
  return out;
}

std::string WithoutDots(std::string text) {
  std::erase(text, '.');
  return text;
}

// The letter is matched by exact case, so CreateIf letters in a tag must be written as the letter
// list has them.
bool Has(std::string_view text, char letter) { return text.find(letter) != std::string_view::npos; }

}  // namespace

// The words of the template language, one row each: the tag's lower-cased
// name, its token, whether its text is subject to CreateIf as a whole, and
// for the words that are #-variables too, the word after the "#" and its
// value (templatescanner.cpp).
const THelpTemplate::TTokenRule THelpTemplate::kTokenRules[] = {
    {"pme", &THelpTemplate::TokPme, true, "pme", &THelpTemplate::VarPme},
    {"class", &THelpTemplate::TokClass, true, "class", &THelpTemplate::VarClass},
    {"type", &THelpTemplate::TokType, false, "type", &THelpTemplate::VarType},
    {"shorttype", &THelpTemplate::TokShortType, false, "shorttype", &THelpTemplate::VarShortType},
    {"types", &THelpTemplate::TokTypes, false, "types", &THelpTemplate::VarTypes},
    {"unitname", &THelpTemplate::TokUnitName, false, "unitname", &THelpTemplate::VarUnitName},
    {"classnamespace", &THelpTemplate::TokClassNamespace, true, "classnamespace",
     &THelpTemplate::VarClassNamespace},
    {"namespace", &THelpTemplate::TokNamespace, true, "namespace", &THelpTemplate::VarNamespace},
    {"hierarchy", &THelpTemplate::TokHierarchy, false},
    {"tree", &THelpTemplate::TokTree, false},
    {"clearhierarchy", &THelpTemplate::TokClearHierarchy, false},
    {"loadhierarchy", &THelpTemplate::TokLoadHierarchy, false},
    {"expand", &THelpTemplate::TokExpand, false},
    {"templatedir", &THelpTemplate::TokTemplateDir, false},
    {"url", &THelpTemplate::TokUrl, false},
    {"footer", &THelpTemplate::TokFooter, false},
    {"default", &THelpTemplate::TokDefault, false},
    {"title", &THelpTemplate::TokTitle, false},
    {"htmldir", &THelpTemplate::TokHtmlDir, false, "htmldir", &THelpTemplate::VarHtmlDir},
    {"link", &THelpTemplate::TokLink, false},
    {"bitmap", &THelpTemplate::TokBitmap, false},
    {"classlist", &THelpTemplate::TokClassList, false},
    {"tocclasslist", &THelpTemplate::TokTocClassList, false},
    {"toclevel", &THelpTemplate::TokTocLevel, false, "toclevel", &THelpTemplate::VarTocLevel},
    {"units", &THelpTemplate::TokUnits, false},
    {"unitclasses", &THelpTemplate::TokUnitClasses, false},
    {"unitglobs", &THelpTemplate::TokUnitGlobs, false},
    {"unittypes", &THelpTemplate::TokUnitTypes, false},
    {"unitconsts", &THelpTemplate::TokUnitConsts, false},
    {"globfuncs", &THelpTemplate::TokGlobFuncs, false},
    {"properties", &THelpTemplate::TokProperties, false},
    {"methods", &THelpTemplate::TokMethods, false},
    {"events", &THelpTemplate::TokEvents, false},
    {"endhead", &THelpTemplate::TokEndHead, false},
    {"page", &THelpTemplate::TokPage, false},
    {"var", &THelpTemplate::TokVar, true, "var(", &THelpTemplate::VarVar},
    {"setvar", &THelpTemplate::TokSetVar, true},
    {"linkdef", &THelpTemplate::TokLinkDef, false},
    {"file", &THelpTemplate::TokFile, true},
    {"projname", &THelpTemplate::TokProjName, false, "projname", &THelpTemplate::VarProjName},
    {"projtitle", &THelpTemplate::TokProjTitle, false, "projtitle", &THelpTemplate::VarProjTitle},
    {"copyright", &THelpTemplate::TokCopyright, false},
    {"anchor", &THelpTemplate::TokAnchor, false},
    {"scope", &THelpTemplate::TokScope, false},
    {"listpme", &THelpTemplate::TokListPme, false},
    {"overview", &THelpTemplate::TokOverview, false},
    {"description", &THelpTemplate::TokDescription, false},
    {"syntax", &THelpTemplate::TokSyntax, false},
    {"text", &THelpTemplate::TokText, true},
    {"cpp", &THelpTemplate::TokCpp, false},
    {"csharp", &THelpTemplate::TokCSharp, false},
    {"delphi", &THelpTemplate::TokDelphi, false},
    {"example", &THelpTemplate::TokExample, false},
    {"delphiexample", &THelpTemplate::TokDelphiExample, false},
    {"cppexample", &THelpTemplate::TokCppExample, false},
    {"csharpexample", &THelpTemplate::TokCSharpExample, false},
    {"seealso", &THelpTemplate::TokSeeAlso, false},
    {"keywords", &THelpTemplate::TokKeywords, false},
    {"predelete", &THelpTemplate::TokPreDelete, false},
    {"delete", &THelpTemplate::TokDelete, false},
    {"helpversion", &THelpTemplate::TokHelpVersion, false},
    {"filesuffix", &THelpTemplate::TokFileSuffix, false},
    {"copy", &THelpTemplate::TokCopy, false},
    {"debug", &THelpTemplate::TokDebug, false},
    {"msg", &THelpTemplate::TokMsg, false},
    {"date", &THelpTemplate::TokDate, false},
    {"time", &THelpTemplate::TokTime, false},
};

// Returns the row whose variable word stands in `text` at `at`, the position after the "#", or
// null if none does. `at` must not lie beyond the end of the text, or the unsigned subtraction
// below wraps around.
const THelpTemplate::TTokenRule* THelpTemplate::FindVariable(std::string_view text,
                                                             std::size_t at) {
  // Longest first: "#ClassNamespace" is not "#Class", "#Types" not "#Type".
  static const std::vector<const TTokenRule*> kVariables = [] {
    // Built once, on the first call. Rows that are tags only, such as "hierarchy", have a null
    // Variable and are left out, so the length comparison can rely on a word being there.
    std::vector<const TTokenRule*> rows;
    for (const TTokenRule& rule : kTokenRules)
      if (rule.Variable != nullptr) rows.push_back(&rule);
    std::stable_sort(rows.begin(), rows.end(), [](const TTokenRule* a, const TTokenRule* b) {
      return std::strlen(a->Variable) > std::strlen(b->Variable);
    });
    return rows;
  }();
  for (const TTokenRule* rule : kVariables) {
    const std::string_view word = rule->Variable;
    // "var(" is compared with its parenthesis, so "#var" without one does not match that row.
    if (text.size() - at >= word.size() && AnsiSameText(text.substr(at, word.size()), word))
      return rule;
  }
  return nullptr;
}

// Turns the raw parameters of a tag into the record the tokens read. Title and After are expanded
// here, against the current topic, so SetCurrentItem has to run first. Name and Value stay
// unexpanded, and a token that allows variables in them expands them itself, as TokMsg does with
// Value.
sPageOptions THelpTemplate::ReadPageOptions(const TStringList& params) {
  sPageOptions o;
  auto value = [&](std::string_view name) { return params.Values(name); };
  // Read before Title, whose expansion already depends on it.
  o.NoDots = IsTrue(value("NoDots"));
  o.NoPre = IsTrue(value("NoPre"));
  o.Title = value("Title");
  if (!o.Title.empty())
    o.Title = ExpandTemplateVariables(ReplaceAnchorStyle(o.Title), nullptr, true, o.NoDots);
  o.Name = value("Name");
  if (!o.Name.empty()) o.Name = ReplaceAnchorStyle(o.Name);
  o.After = value("After");
  // After keeps its dots even with NoDots=true, since the last argument is fixed to false, while
  // Title follows the option.
  if (!o.After.empty())
    o.After = ExpandTemplateVariables(ReplaceAnchorStyle(o.After), nullptr, true, false);
  o.Value = Trim(value("Value"));
  o.Link = value("Link");
  o.AutoIndent = value("AutoIndent");
  o.Suffix = value("Suffix");
  o.Gap = value("Gap");
  // Set by any non-empty value and not only by "true", unlike the switches around it.
  o.Tab = !value("Tab").empty();
  o.Template = CleanTokenValue(value("Template"));
  o.NewFile = IsTrue(value("NewFile"));
  o.Reverse = IsTrue(value("Reverse"));
  o.Expand = IsTrue(value("Expand"));
  o.Indent = Trim(value("Indent"));
  // A missing or non-numeric Indent counts as 0; the text itself stays available in Indent.
  o.IndentCount = StrToIntDef(o.Indent, 0);
  o.Unindent = Trim(value("Unindent"));
  o.Xml = Trim(value("Xml"));
  o.Ext = value("Ext");
  const std::string scope = UpperCase(value("Scope"));
  // These numbers are the case labels of MatchesScope and have to change together with them. A
  // missing or unknown word gives 0, which applies no scope limit.
  o.Scope = scope == "PUBLIC"      ? 1
            : scope == "PROTECTED" ? 2
            : scope == "PRIVATE"   ? 3
            : scope == "STATIC"    ? 4
                                   : 0;
  const std::string createIf = value("CreateIf");
// Each row of the letter list names a field, its letter and a test. This expansion uses field and
// letter, and MatchesCreateIf uses field and test, so a new row in the list extends both.
#define QV_X(field, letter, test) o.field = Has(createIf, letter);
  QV_CREATE_IF_LETTERS(QV_X)
#undef QV_X
  o.IfAlways = createIf.empty();
  return o;
}

// False only for an inherited member whose declaring member cannot be found. Without a current
// member, or without a record of its own, the answer is true.
bool THelpTemplate::CountsAsDeclared() const {
  const TSection* member = OwnRecord(CurrentMember);
  return member == nullptr || !member->Inherited || FindDeclaringMember(member) != nullptr;
}

// The letters are alternatives: one requested letter whose test holds is enough, and the order of
// the list does not affect the result.
bool THelpTemplate::MatchesCreateIf(const sPageOptions& o) const {
  if (o.IfAlways) return true;
  // The tests are pasted into this function by the macro below and see its locals, so renaming `f`
  // can break them.
  const TItemFlags& f = ItemFlags;
#define QV_X(field, letter, test) \
  if (o.field && (test)) return true;
  QV_CREATE_IF_LETTERS(QV_X)
#undef QV_X
  return false;
}

// Decides whether a member belongs in the scope a tag asked for. Context and NoHelp exclude a
// member whatever the scope, even with no Scope given.
bool THelpTemplate::MatchesScope(const sPageOptions& o, const TSection& member) {
  if (member.Context || member.NoHelp) return false;
  switch (o.Scope) {
    case 0:
      return true;
    case 1:
      // Public is what is neither protected nor private, so published members pass as well.
      return !member.Protected && !member.Private;
    case 2:
      return member.Protected != 0;
    case 3:
      return member.Private != 0;
    default:  // STATIC: the record carries no static mark
      return false;
  }
}

// Makes the node's record the current topic and derives the unit name from its place in the tree.
// ExecuteToken calls it for each tag, before the options are read. With a null node a current unit
// topic is kept, and any other gives way to the empty class record; the unit name is not touched.
void THelpTemplate::SetCurrentItem(TTreeNode* node) {
  if (node == nullptr) {
    // The engine never writes through CurrentTopic, so the empty class
    // record stays empty from one use to the next.
    if (CurrentTopic == nullptr || CurrentTopic->Kind != KindUnit) CurrentTopic = &EmptyClassTopic;
    return;
  }
  TSection* topic = OwnRecord(node);
  if (topic == nullptr) {  // a reference-hierarchy node (flags), a twin or no data
    // The names are cleared so that tags here do not show the unit or namespace of an earlier
    // node. CurrentTopic is left as it was.
    CurrentUnitName.clear();
    CurrentNamespace.clear();
    return;
  }
  CurrentTopic = topic;
  // A node without a record of its own yields an empty unit name.
  auto unitOf = [](const TTreeNode* n) {
    const TSection* rec = OwnRecord(n);
    return rec != nullptr ? rec->UnitName : std::string();
  };
  // The unit name is taken from the top node of the branch: the node itself at level 0, its parent
  // at level 1, its grandparent at level 2. Deeper nodes leave the name unchanged.
  switch (node->Level()) {
    case 0:
      CurrentUnitName = topic->UnitName;
      break;
    case 1:
      CurrentUnitName = unitOf(node->Parent());
      break;
    case 2: {
      // Level 2 guarantees both ancestors, so neither needs a null check. Under a globals heading
      // the top node stands for no single class, so the item's own record supplies the unit.
      const TTreeNode* grand = node->Parent()->Parent();
      CurrentUnitName = IsGlobalsWord(grand->Text()) ? topic->UnitName : unitOf(grand);
      break;
    }
    default:
      break;
  }
}

// Runs one tag: sets the current item, reads the options, finds the row and writes the result. The
// first two steps keep this order because expanding Title and After reads what SetCurrentItem
// sets. Options are read even for unknown or commented-out tags.
void THelpTemplate::ExecuteToken(TTreeNode* node, const std::string& tagName,
                                 const TStringList& params) {
  // The keys are views of the names in the static table, which outlives the map. With two rows of
  // one name, emplace would keep the first.
  static const std::unordered_map<std::string_view, const TTokenRule*> kByName = [] {
    std::unordered_map<std::string_view, const TTokenRule*> map;
    // Adding or removing a table row means changing this number too, or the build stops.
    static_assert(std::size(kTokenRules) == 67);
    for (const TTokenRule& rule : kTokenRules) map.emplace(rule.Name, &rule);
    return map;
  }();

  // The table's names are in lower case, so tags match in any letter case; messages show the
  // lowered name as well.
  const std::string name = AnsiLowerCase(tagName);
  SetCurrentItem(node);
  sPageOptions o = ReadPageOptions(params);

  std::string text;
  // Checked before the lookup, so that formatting caught inside a tag gets its own message instead
  // of "Unknown Tag".
  if (name.find('\\') != std::string::npos) {
    text = FormatError("Rich Text formatting inside token: \"<#" + name + ">\"");
  } else if (!name.empty() && name[0] == '#') {
    // a commented-out tag
  } else if (auto it = kByName.find(name); it != kByName.end()) {
    const TTokenRule& rule = *it->second;
    // Where the row leaves CreateIf to the token, it runs regardless of the filter. A rejected tag
    // does not run at all, so a filtered SetVar changes no variable.
    if (!rule.CreateIf || MatchesCreateIf(o)) text = (this->*rule.Run)(node, o);
  } else {
    const std::string message = _("Unknown Tag: <#") + name + _("> in template file: ");
    TemplateLog(message, TemplateName);
    text = FormatError(message + TemplateName + " ");
  }

  // A token that gives no text also loses its After, so separators do not appear around missing
  // values.
  if (text.empty()) return;
  text += o.After;
  // Output stops at the first NUL: "ab", NUL, "cd" writes "ab", and an After behind it is lost
  // too. Without a NUL, find returns npos and substr takes the whole text.
  const std::size_t nul = text.find('\0');
  WriteOutput(std::string_view(text).substr(0, nul));
}

// ---------------------------------------------------------------------------
// Single-value tokens.  Each returns the token's text; the output rule of
// ExecuteToken adds After and writes it.

std::string THelpTemplate::TokPme(TTreeNode* node, sPageOptions& o) {
  // With Expand, a level 2 node outside the globals is written as grandparent, MemberSeparator,
  // node. In the other cases the name comes from CurrentMember, not from the node passed in.
  // Suffix follows even an error text.
  std::string text;
  if (node == nullptr) {
    text = FormatError("No current node name!");
  } else {
    text = o.Title;
    const TTreeNode* grand = node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
    if (o.Expand && node->Level() == 2 && grand != nullptr && !IsGlobalsWord(grand->Text())) {
      text += HtmlEscape(grand->Text()) + MemberSeparator + HtmlEscape(node->Text());
    } else if (CurrentMember != nullptr) {
      text += HtmlEscape(CurrentMember->Text());
    } else {
      text += FormatError("No current property, method or event!");
      TemplateLog(_("No current property, method or event for #Pme in "), TemplateName);
    }
  }
  return text + o.Suffix;
}

std::string THelpTemplate::TokClass(TTreeNode*, sPageOptions& o) {
  std::string name = TopicClassName(CurrentClass, o);
  if (name.empty()) return FormatError("No current class!");
  // With Link=true the text of TopicClassName goes out unescaped, since escaping would turn link
  // markup into visible characters.
  if (!IsTrue(o.Link)) name = HtmlEscape(name);
  return o.Title + name + o.Suffix;
}

namespace {
// A missing topic gives -1, which lies outside the ranges tested below, so it ends in the
// placeholder text and not in an array access.
int KindOf(const TSection* topic) { return topic != nullptr ? topic->Kind : -1; }
}  // namespace

// The word is found by kind - 1, so the array must follow the order of the Kind constants:
// KindMethod gives "Method". A class writes just the Title, and any other kind the visible
// "?#Type?".
std::string THelpTemplate::TokType(TTreeNode*, sPageOptions& o) {
  static const char* const kWords[] = {"Property", "Method", "Event"};
  const int kind = KindOf(CurrentTopic);
  if (kind >= KindProperty && kind <= KindEvent) return o.Title + _(kWords[kind - 1]);
  return o.Title + (kind == KindClass ? "" : "?#Type?");
}

// Covers classes too, with "T", and the letters are not translated, unlike the words of TokType
// and TokTypes.
std::string THelpTemplate::TokShortType(TTreeNode*, sPageOptions& o) {
  static const char* const kWords[] = {"P", "M", "E", "T"};
  const int kind = KindOf(CurrentTopic);
  return o.Title + (kind >= KindProperty && kind <= KindClass ? kWords[kind - 1] : "?#Type?");
}

std::string THelpTemplate::TokTypes(TTreeNode*, sPageOptions& o) {
  static const char* const kWords[] = {"Properties", "Methods", "Events", "Classes"};
  const int kind = KindOf(CurrentTopic);
  return o.Title + (kind >= KindProperty && kind <= KindClass ? _(kWords[kind - 1]) : "?#Types?");
}

std::string THelpTemplate::TokUnitName(TTreeNode*, sPageOptions& o) {
  // With no unit, not even the Title is written, and ExecuteToken then skips After.
  if (CurrentUnitName.empty()) return {};
  std::string unit = TopicUnitName(CurrentUnitName);
  // Changes only the name shown, for example "Vcl.Forms" to "VclForms". The link target below
  // follows LinkOptions.UnitNameNoDots instead, so it does not vary with the tag.
  if (o.NoDots) unit = WithoutDots(unit);
  // With Link=true and a "unitname" link definition the name links to the
  // unit's page, named by the same rule as the page itself.
  if (IsTrue(o.Link) && !unit.empty() && !LinkOptions.UnitNameLinkDef.empty())
    return o.Title + "<A href=\"" +
           PageName(ExpandTemplateVariables(LinkOptions.UnitNameLinkDef, nullptr, true,
                                            LinkOptions.UnitNameNoDots)) +
           "\">" + HtmlEscape(unit) + "</A>";
  return o.Title + unit;
}

// Reads the namespace from the current class's own record, whereas TokNamespace uses the running
// CurrentNamespace, which SetCurrentItem may have cleared.
std::string THelpTemplate::TokClassNamespace(TTreeNode*, sPageOptions& o) {
  const TSection* classTopic = OwnRecord(CurrentClass);
  const std::string ns = classTopic != nullptr ? classTopic->Namespace : std::string();
  if (ns.empty()) return {};
  std::string value = TopicNamespace(ns);
  return o.Title + (o.NoDots ? WithoutDots(value) : value);
}

std::string THelpTemplate::TokNamespace(TTreeNode*, sPageOptions& o) {
  if (CurrentNamespace.empty()) return {};
  std::string value = TopicNamespace(CurrentNamespace);
  return o.Title + (o.NoDots ? WithoutDots(value) : value);
}

std::string THelpTemplate::TokTemplateDir(TTreeNode*, sPageOptions& o) {
  return o.Title + GetTemplatesFolder() + "/" + TemplateSet + o.Suffix;
}

// Expand takes precedence over Link, and Link over NoDots; only one of the three forms is written.
std::string THelpTemplate::TokDefault(TTreeNode*, sPageOptions& o) {
  std::string text = o.Title;
  if (DefaultTopic.empty()) {
    if (!o.Value.empty()) {
      // Value replaces the text gathered so far, the Title included.
      text = o.Value;
    } else {
      TemplateLog(_("No Default topic specified"), "");
      ++ErrorCount;
    }
  } else if (o.Expand) {
    // The topic's kind picks the link definition to expand. If the lookup yields neither a class
    // nor a member, only Title and Suffix remain.
    TTreeNode* found = TopicIndex ? TopicIndex->FindTopic(DefaultTopic) : nullptr;
    const int kind = KindOf(OwnRecord(found));
    if (kind == KindClass)
      text +=
          ExpandTemplateVariables(LinkOptions.ClassLinkDef, found, true, LinkOptions.ClassNoDots);
    else if (kind >= KindProperty && kind <= KindEvent)
      text += ExpandTemplateVariables(LinkOptions.PmeLinkDef, found, true, LinkOptions.PmeNoDots);
  } else if (IsTrue(o.Link)) {
    text += MakeLink(DefaultTopic, DefaultTopic, o);
  } else {
    text += o.NoDots ? WithoutDots(DefaultTopic) : DefaultTopic;
  }
  return text + o.Suffix;
}

std::string THelpTemplate::TokTitle(TTreeNode*, sPageOptions& o) {
  return o.Title + (ProjectTitle.empty() ? std::string("No Title") : ProjectTitle) + o.Suffix;
}

std::string THelpTemplate::TokHtmlDir(TTreeNode*, sPageOptions& o) {
  return o.Title + PageFolderRelative() + o.Suffix;
}

std::string THelpTemplate::TokBitmap(TTreeNode*, sPageOptions& o) { return o.Title; }

// Value is an offset to the level in the contents: level 2 with Value "1" gives "3", and a missing
// or non-numeric Value adds 0. A topic without a contents node gives nothing and is not logged.
std::string THelpTemplate::TokTocLevel(TTreeNode*, sPageOptions& o) {
  if (CurrentTopic == nullptr) {
    TemplateLog(_("#TocLevel used with no active topic in Template file: "), TemplateName);
    return {};
  }
  if (CurrentTopic->ContentsNode == nullptr) return {};
  return o.Title + std::to_string(CurrentTopic->ContentsNode->Level() + StrToIntDef(o.Value, 0));
}

std::string THelpTemplate::TokVar(TTreeNode*, sPageOptions& o) {
  std::string value = TemplateVars->Values(o.Name);
  // Value is the fallback, used for a variable that is unset and also for one set to an empty
  // text.
  return o.Title + (value.empty() ? o.Value : value);
}

std::string THelpTemplate::TokSetVar(TTreeNode*, sPageOptions& o) {
  if (o.Name.empty()) return {};
  const int index = TemplateVars->IndexOfName(o.Name);
  // The old entry goes first so that a name has one value: setting x to 1 and then to 2 leaves
  // only "x=2".
  if (index >= 0) TemplateVars->Delete(index);
  TemplateVars->Add(o.Name + "=" + o.Value);
  return {};
}

std::string THelpTemplate::TokProjName(TTreeNode*, sPageOptions& o) {
  // Folder and extension are both dropped, so "docs/guide.prj" gives "guide".
  return o.Title + ChangeFileExt(ExtractFileName(ProjectFileName), "") + o.Suffix;
}

std::string THelpTemplate::TokProjTitle(TTreeNode*, sPageOptions& o) {
  // Encoding runs before the high bytes become references; the other way round, the "&" of each
  // reference would be encoded again.
  return o.Title + (ProjectTitle.empty() ? std::string("No Project Title")
                                         : HighBytesToReferences(HtmlEncodeRtfText(ProjectTitle)));
}

std::string THelpTemplate::TokCopyright(TTreeNode*, sPageOptions& o) {
  if (ProjectCopyright.empty()) return {};
  return o.Title + HtmlEncodeRtfText(ProjectCopyright);
}

std::string THelpTemplate::TokAnchor(TTreeNode*, sPageOptions& o) {
  // With ShowAnchors the anchor becomes visible text: Name "top" shows as "[A=top]".
  return ShowAnchors ? "[A=" + o.Name + "]" : Anchor(o);
}

// Without a current member the word is "Class". Otherwise the first flag set wins in the order
// private, protected, published, and a member with none of them, or no topic, counts as public.
std::string THelpTemplate::TokScope(TTreeNode*, sPageOptions& o) {
  const char* word = "Class";
  if (CurrentMember != nullptr) {
    const TSection* t = CurrentTopic;
    word = t != nullptr && t->Private     ? "Private"
           : t != nullptr && t->Protected ? "Protected"
           : t != nullptr && t->Published ? "Published"
                                          : "Public";
  }
  return o.Title + word;
}

// Title was already expanded by ReadPageOptions, and the table row applies CreateIf, so this is
// how a template writes conditional text.
std::string THelpTemplate::TokText(TTreeNode*, sPageOptions& o) { return o.Title; }

std::string THelpTemplate::TokHelpVersion(TTreeNode*, sPageOptions& o) {
  // Stored even when invalid: a non-numeric Value sets 0, and 0 is logged whether it was typed or
  // came from a failed conversion.
  HelpVersion = StrToIntDef(o.Value, 0);
  if (HelpVersion == 0) TemplateLog(_("Invalid value for HelpVersion: "), o.Value);
  return {};
}

std::string THelpTemplate::TokFileSuffix(TTreeNode*, sPageOptions& o) {
  // An empty Value is stored as well, replacing the earlier suffix, and is logged.
  FileSuffix = o.Value;
  if (o.Value.empty()) TemplateLog(_("Empty value for FileSuffix: "), o.Value);
  return {};
}

std::string THelpTemplate::TokDebug(TTreeNode*, sPageOptions& o) {
  DebugLevel = StrToIntDef(o.Value, 0);
  // A result of 0 is accepted silently only for the exact text "0", which tells switching off from
  // a bad number; "abc" is logged and also sets 0.
  if (DebugLevel == 0 && o.Value != "0") TemplateLog(_("Invalid value for Debug: "), o.Value);
  return {};
}

std::string THelpTemplate::TokMsg(TTreeNode*, sPageOptions& o) {
  // Writes to the log and never to the page, and only while an earlier Debug tag has left
  // DebugLevel at a value other than 0.
  if (DebugLevel != 0) TemplateLog("msg: ", ExpandTemplateVariables(o.Value, nullptr, true, false));
  return {};
}

std::string THelpTemplate::TokDate(TTreeNode*, sPageOptions& o) {
  TDateTimeParts today = Clock();
  // A Value format that includes time fields shows midnight and not the current time.
  today.Hour = today.Minute = today.Second = 0;
  return FormatDateTime(o.Value.empty() ? DateTimeDefaults.ShortDateFormat : o.Value, today);
}

std::string THelpTemplate::TokTime(TTreeNode*, sPageOptions& o) {
  // The clock is read once, so that hour, minute and second belong to the same moment.
  const TDateTimeParts now = Clock();
  TDateTimeParts time;  // the time of day alone: the date part is the zero date
  time.Hour = now.Hour;
  time.Minute = now.Minute;
  time.Second = now.Second;
  return FormatDateTime(o.Value.empty() ? DateTimeDefaults.LongTimeFormat : o.Value, time);
}

}  // namespace qv
