// The topic pages, member list pages and unit pages of THelpRtfFile.
#include <algorithm>

#include "import/vclhierarchy.h"
#include "model/misc.h"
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

void THelpRtfFile::WriteTopicPage(TTreeNode* node) {
  TSection* own = NodeSection(node);
  if (own == nullptr) return;
  OwnSection = CurrentSection = own;

  if (node->Level() == 2) {
    const std::string& text = node->Text();
    if (LanguageMode == kModeDelphi && (text == ClassName || text == "~" + ClassName)) return;
    if (LanguageMode == kModeCpp &&
        (AnsiSameText(text, "create") || AnsiSameText(text, "destroy")) &&
        own->CppSyntax.Text.empty())
      return;
    if (own->Kind == KindMethod && own->Protected != 0 && IgnoreProtectedMethods) return;
    if (own->Inherited != 0) return;
  }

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
      OutputSyntaxParagraph(OwnSection, 0, true);
      break;
    case kModeCpp:
      OutputSyntaxParagraph(OwnSection, 1, true);
      break;
    case kModeCSharp:
      OutputSyntaxParagraph(OwnSection, 6, true);
      break;
    case kModeCombined:
      WriteRtf("{");
      OutputSyntaxParagraph(OwnSection, 0, true);
      WriteRtf("}{");
      OutputSyntaxParagraph(OwnSection, 1, true);
      WriteRtf("}");
      OutputSyntaxParagraph(OwnSection, 6, true);
      break;
    case kModeApplication:
      OutputSyntaxParagraph(OwnSection, 1, false);
      OutputSyntaxParagraph(OwnSection, 0, false);
      OutputSyntaxParagraph(OwnSection, 6, false);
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
  const std::uint8_t m = LanguageMode;
  const struct {
    const std::string& text;
    bool wanted;
  } examples[] = {
      {cur.CppExample.Text, m == kModeCpp || m == kModeApplication || m == kModeCombined},
      {cur.DelphiExample.Text, m == kModeDelphi || m == kModeApplication || m == kModeCombined},
      {cur.CsExample.Text, m == kModeCSharp || m == kModeApplication || m == kModeCombined},
  };
  bool head = false;
  for (const auto& e : examples) {
    if (e.text.empty() || !e.wanted) continue;
    if (!head) {
      ++PageCount;
      WriteExampleHead(ClassName, node->Text(), cur.Kind);
      head = true;
    }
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
void THelpRtfFile::WritePmeLists(TTreeNode*) {
  // The lists of one class never carry over to the next.
  ClearPmeLists(Properties);
  ClearPmeLists(Methods);
  ClearPmeLists(Events);
}

bool THelpRtfFile::WritePmeListPages(TPmeStringLists&, TTreeNode*, const std::string&) {
  return false;
}

void THelpRtfFile::WritePmeListHeading(const std::string&, bool) {}

bool THelpRtfFile::AppendMemberLink(const std::string&, TSection*, std::string&) { return false; }

bool THelpRtfFile::OutputInhPMEs(TTreeNode*, const std::string&) { return false; }

void THelpRtfFile::ClearPmeLists(TPmeStringLists& lists) {
  lists.Own.Clear();
  lists.Redeclared.Clear();
}

void THelpRtfFile::AddToUnitLists(TSection*, bool) {}

void THelpRtfFile::CollectGlobalSections(const std::string&) {}

void THelpRtfFile::WriteUnitPages() {}

void THelpRtfFile::WriteALinkLine(const std::string&, const std::string&) {}

}  // namespace qv
