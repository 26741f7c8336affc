// The head of a topic page, the head of an example page and the syntax
// paragraphs of THelpRtfFile.
#include <cstdio>

#include "model/vclhierarchy.h"
#include "model/misc.h"
#include "model/section.h"
#include "output/helpfile.h"
#include "output/helprtffile.h"
#include "platform/i18n.h"

namespace qv {

namespace {

bool IsPageKind(std::uint8_t kind) { return kind >= KindProperty && kind <= KindClass; }

// The delimiters of a syntax text; the end of the text delimits too.
bool IsSyntaxDelimiter(char c) {
  switch (c) {
    case '\t':
    case '\n':
    case ' ':
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '=':
    case '[':
    case '\\':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

const std::string& SyntaxText(const TSection& record, TLanguageMode language) {
  switch (language) {
    case kModeCpp:
      return record.CppSyntax.Text;
    case kModeCSharp:
      return record.CsSyntax.Text;
    default:
      return record.DelphiSyntax.Text;
  }
}

}  // namespace

void THelpRtfFile::WriteClassPage(const std::string& className, const std::string& memberName,
                                  const std::string& seeAlso, TSection* record) {
  const std::uint8_t kind = record != nullptr ? record->Kind : std::uint8_t{KindNone};
  const bool classPage = kind == KindClass;
  std::string title = classPage ? className : className + ScopeSeparator + memberName;
  const std::string context = classPage ? className : className + "_" + memberName;
  const std::string keywordName = className + "," + memberName;
  int number = 0;
  if (classPage)
    number = ClassBrowseNumber++;
  else if (!IsPageKind(kind))
    RtfLog("INTERNAL ERROR: Invalid type=", std::to_string(kind));
  if (className == GlobalsName) title = memberName;

  if (OwnSection != nullptr) OwnSection->TopicNumber = PageCount;
  ++PageCount;

  if (record != nullptr && record->Context != 0) {
    WriteFootnote('$', ".");
    WriteFootnote('#', context);
    WriteFootnote('#', "__POPUP__" + context);
    return;
  }
  WriteFootnote('#', context);
  WriteFootnote('$', title);
  if (classPage) {
    char browse[32];
    std::snprintf(browse, sizeof browse, "CompBrNum:%06d", number);
    WriteFootnote('+', browse);
    WriteFootnote('K', className + TopicKeywords);
    WriteFootnote('A', className + "_Object" + ";" + className);
  } else {
    WriteFootnote('K', keywordName + ";" + memberName + TopicKeywords);
    WriteFootnote('A', className + "_" + memberName + ";" + memberName);
  }

  WriteRtf("\\pard\\widctlpar\\keepn\\fs40\n{\\sb50");
  if (classPage && !record->GlyphFile.empty())
    WriteRtf("\\{bmlt " + CompilerBitmapPath(record->GlyphFile) + "\\} ");
  if (IsOlderVclVersion(VclVersion, 5)) WriteRtf("\\cf13");
  WriteRtf("\\s6\\b\\fs26\\f0\\sa65 " + title + "\\par\\s0\\f0\\fs16 ");

  const bool hasAncestor = classPage && !record->DerivedFrom.empty();
  int position = 0;
  std::string tabs;
  const auto tab = [&](int width) {
    position += width;
    tabs += "\\tx" + std::to_string(position);
  };
  if (classPage) {
    if (hasAncestor) tab(1400);
    if (HasProperties != 0) tab(1300);
    if (HasMethods != 0) tab(1200);
    if (HasEvents != 0) tab(1300);
  } else {
    tab(1500);
  }
  if (HasExample != 0) tab(1500);
  if (!seeAlso.empty()) tab(1300);
  WriteRtf(tabs + " ");

  if (classPage) {
    if (hasAncestor) {
      // The pop-up's context string is written as its footnote is: encoded.
      WriteRtf("{\\ul\\b0 " + _("Hierarchy") + " {\\v " +
               EncodeContextString("__ppdrv" + record->DerivedFrom) + "\\v0}\\tab}");
      TTreeNode* own = record->HierarchyNode;
      HierarchyPages.AddObject(record->DerivedFrom, own != nullptr ? own->Parent() : nullptr);
    }
    if (HasProperties != 0) {
      WriteJump(_("Properties"), className + "_Properties>pme");
      WriteRtf("\\tab\n");
    }
    if (HasMethods != 0) {
      WriteJump(_("Methods"), className + "_Methods>pme");
      WriteRtf("\\tab\n");
    }
    if (HasEvents != 0) {
      WriteJump(_("Events"), className + "_Events>pme");
      WriteRtf("\\tab\n");
    }
  } else {
    WriteJump(className, className);
    WriteRtf("\\tab\n");
  }

  if (HasExample != 0) {
    std::string target;
    const std::string& linkExample = record != nullptr ? record->LinkExample : std::string();
    if (!linkExample.empty()) {
      const std::size_t dot = linkExample.find('.');
      target = dot == std::string::npos
                   ? linkExample
                   : linkExample.substr(0, dot) + ScopeSeparator + linkExample.substr(dot + 1);
    } else {
      target = classPage ? className : className + ScopeSeparator + memberName;
    }
    WriteJump(_("Example"), target + "__Example>Example");
    WriteRtf("\\tab\n");
  }
  if (!seeAlso.empty()) WriteALink(_("See also"), seeAlso, 1);
  WriteRtf("}\\par\\pard\n");
}

void THelpRtfFile::WriteExampleHead(const std::string& className, const std::string& memberName,
                                    std::uint8_t kind) {
  std::string name = className;
  if (!memberName.empty() && kind != KindClass) name += ScopeSeparator + memberName;
  if (!IsPageKind(kind)) RtfLog("INTERNAL ERROR: Invalid type=", std::to_string(kind));
  WriteFootnote('#', name + "__Example");
  WriteFootnote('$', name + "-Example");
  if (kind == KindClass)
    WriteFootnote('K', name + ";Example");
  else
    WriteFootnote('K', name + ";Example;" + memberName);
  WriteRtf("\\pard\\widctlpar\\keepn\n");
  WriteRtf("{\\s8\\sb60\\b\\fs26\\f0\\sa60 ");
  if (IsOlderVclVersion(VclVersion, 5)) WriteRtf("\\cf13 ");
  WriteRtf(name + " example");
  WriteRtf("\\par}\\pard\\s0\\f0\\fs10\n");
}

void THelpRtfFile::OutputSyntaxParagraph(const TSection* record, TLanguageMode language,
                                         bool links) {
  if (record == nullptr) return;
  const std::string& text = SyntaxText(*record, language);
  if (text.empty()) return;
  if (LanguageMode == kModeCombined) {
    if (language == kModeDelphi)
      WriteRtf("\\fs20\\sa80\\b\\s5 Delphi Syntax\\b0\\par\n");
    else if (language == kModeCpp)
      WriteRtf("\\fs20\\sa80\\b\\s5 C++ Syntax\\b0\\par\n");
    else if (language == kModeCSharp)
      WriteRtf("\\fs20\\sa80\\b\\s5 C# Syntax\\b0\\par\n");
  }

  // In C++ syntax a word names only a topic of its own case ("void" is no
  // class "Void").
  const TStringList& topics = language == kModeCpp ? TopLevelCased : TopLevelTopics;
  std::string out;
  // Project topics are linked only in the syntax font (from "\f4" until
  // "\f0"): a text that never selects font 4 links none.  Classes of the
  // reference hierarchy are linked in any font.
  bool linking = false;
  bool skipping = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !IsSyntaxDelimiter(text[end])) ++end;
    const std::string t = text.substr(pos, end - pos);
    const bool atEnd = end >= text.size();
    const char d = atEnd ? '\0' : text[end];
    pos = end + 1;

    if (t == "read" || t == "write") skipping = IgnorePropGetSet;
    if (skipping) {
      if (!atEnd && (d == ',' || d == '}')) {
        skipping = false;
        if (pos < text.size() && text[pos] == ' ') ++pos;
        if (const std::size_t p = out.find(" = \\{ \\}"); p != std::string::npos) out.erase(p + 1);
      }
      if (atEnd) break;
      continue;
    }

    int index = 0;
    if (links && record->Kind == KindEvent && AddEventTypes && !t.empty() &&
        topics.Find(t, index)) {
      if (const TTreeNode* n = topics.ObjectAs<TTreeNode>(index); n != nullptr) {
        if (const TSection* type = NodeSection(n)) OutputSyntaxParagraph(type, language, false);
      }
    }
    if (t == "f4") linking = true;
    if (t == "f0") linking = false;

    if (linking && links && !t.empty() && t != ClassName && topics.Find(t, index)) {
      const TSection* s = NodeSection(topics.ObjectAs<TTreeNode>(index));
      out += s != nullptr && s->NoHelp != 0 ? t : MakeJump(t, t);
    } else if (linking && links && (t == "TNotifyEvent" || t == "THelpEvent")) {
      out += MakeALink(t, t, 1);
    } else if (!t.empty() && ClassHierarchy.FindHierarchyClass(t) != nullptr) {
      out += MakeALink(t, t, 1);
    } else {
      out += t;
    }
    if (atEnd) break;
    out += d;
  }

  WriteRtf("\\f3");
  if (out.size() < 4 || out.compare(out.size() - 4, 4, "\\par") != 0) out += "\\par";
  WriteSectionRtf("\\s2" + out);
}

}  // namespace qv
