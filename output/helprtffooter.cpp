// The project footer of THelpRtfFile: the footer text written at the end of
// every topic page, with its "link" tags turned into jumps that run the
// help viewer's ExecFile macro and every other tag dropped.
//
// Tags use the template notation: "<#", a name, blank-separated name=value
// parameters (values optionally in double quotes, a doubled quote standing
// for one), ">".  RTF control words that the author's formatting put into a
// tag (a bold word between "<" and "#", or before a parameter name) are
// dropped; inside a value they stay.
#include "model/section.h"
#include "output/helprtffile.h"
#include "output/rtfwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"

namespace qv {

namespace {

bool IsMemberKind(std::uint8_t kind) {
  return kind == KindProperty || kind == KindMethod || kind == KindEvent;
}

bool StartsWithText(std::string_view text, std::size_t pos, std::string_view name) {
  return text.size() - pos >= name.size() && AnsiSameText(text.substr(pos, name.size()), name);
}

// Drops the control words at the front of `text` (each with its blank).
void DropLeadingRtfWords(std::string& text) {
  while (!text.empty() && text[0] == '\\') text.erase(0, RtfWordEnd(text, 0));
}

}  // namespace

void THelpRtfFile::ExpandFooter(const TTreeNode* topicNode) {
  std::string text = Footer + "\r\n";
  WriteRtf("\\par\\f0\\fs20 ");

  // A control word right after "<" (a "<" typed before bold was switched on).
  for (std::size_t p = text.find("<\\"); p != std::string::npos; p = text.find("<\\", p)) {
    text.erase(p + 1, RtfWordEnd(text, p + 1) - (p + 1));
  }

  for (std::size_t p = text.find("<#"); p != std::string::npos; p = text.find("<#")) {
    WriteRtf(std::string_view(text).substr(0, p));
    text.erase(0, p + 2);
    DropLeadingRtfWords(text);

    std::size_t close = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"') quoted = !quoted;
      if (text[i] == '>' && !quoted) {
        close = i;
        break;
      }
    }
    std::string body;
    if (close != std::string::npos) {
      body = text.substr(0, close);
      text.erase(0, close + 1);
    } else {
      body = text.substr(0, text.size() - 1);
      text.clear();
    }
    if (body.empty()) continue;

    std::string name = body;
    std::string params;
    if (const std::size_t blank = body.find(' '); blank != std::string::npos) {
      name = body.substr(0, blank);
      params = body.substr(blank + 1);
    }
    if (const std::size_t bs = name.find('\\'); bs != std::string::npos) name.erase(bs);
    TStringList list;
    ParseFooterParams(params, list);
    if (!AnsiSameText(name, "link")) continue;
    const bool noDots = AnsiSameText(list.Values("NoDots"), "true");
    const std::string title = list.Values("Title");
    const std::string link = list.Values("Link");
    if (link.empty()) continue;
    const std::string target =
        "!ExecFile(\"" + ExpandFooterVariables(link, topicNode, noDots) + "\")";
    WriteRtf(MakeTopicJump(title, target, true));
  }
  WriteRtf(text);
  WriteRtf("\\par");
}

void THelpRtfFile::ParseFooterParams(std::string p, TStringList& list) {
  bool inQuote = false;
  bool inRtf = false;
  bool afterEquals = false;
  bool afterRemovedQuote = false;
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '"') {
      if (afterRemovedQuote) {
        // A doubled quote: one literal quote.
        afterRemovedQuote = false;
        inQuote = !inQuote;
        ++i;
        continue;
      }
      p.erase(i, 1);
      inQuote = !inQuote;
      inRtf = false;
      afterRemovedQuote = true;
      // A closed value that ends in a blank keeps it: the inserted blank
      // separates the parameter, so the rest's trimming cannot take it.
      if (!inQuote && i > 0 && p[i - 1] == ' ' && (i >= p.size() || p[i] != '"'))
        p.insert(i, 1, ' ');
      continue;
    }
    afterRemovedQuote = false;
    if (inRtf) {
      if (c == ' ') inRtf = false;
      if (!afterEquals) {
        p.erase(i, 1);
        continue;
      }
      ++i;
      continue;
    }
    if (c == '\\') {
      inRtf = true;
      if (!afterEquals) {
        p.erase(i, 1);
        continue;
      }
      ++i;
      continue;
    }
    if (c == '=') afterEquals = true;
    if (c == ' ' && !inQuote) {
      list.Add(p.substr(0, i));
      p = Trim(std::string_view(p).substr(i + 1));
      i = 0;
      afterEquals = false;
      continue;
    }
    ++i;
  }
  if (!p.empty()) list.Add(p);
}

std::string THelpRtfFile::ExpandFooterVariables(std::string text, const TTreeNode* topicNode,
                                                bool noDots) {
  const TTreeNode* classNode = nullptr;
  const TTreeNode* memberNode = nullptr;
  std::string unit;
  std::string nameSpace;
  const TSection* topic = NodeSection(topicNode);
  if (topic == nullptr) {
    RtfLog(_("Internal ERROR in Footer code"));
  } else {
    if (!topic->UnitName.empty()) {
      unit = topic->UnitName;
      nameSpace = topic->Namespace;
    }
    if (IsMemberKind(topic->Kind)) {
      memberNode = topicNode;
      classNode = topicNode->Parent() != nullptr ? topicNode->Parent()->Parent() : nullptr;
      if (const TSection* cls = NodeSection(classNode)) {
        unit = cls->UnitName;
        nameSpace = cls->Namespace;
      }
    } else if (topic->Kind == KindClass) {
      classNode = topicNode;
    }
  }
  if (noDots) {
    std::erase(unit, '.');
    std::erase(nameSpace, '.');
  }

  const auto value = [&](std::string_view name, std::size_t after) -> std::string {
    if (name == "class") {
      if (classNode != nullptr) return classNode->Text();
      return ClassName;
    }
    if (name == "pme") return memberNode != nullptr ? memberNode->Text() : std::string();
    if (name == "unitname") return unit;
    if (name == "namespace") return nameSpace;
    if (name == "toclevel") {
      int level = 0;
      if (CurrentSection != nullptr && CurrentSection->ContentsNode != nullptr)
        level = CurrentSection->ContentsNode->Level();
      if (after < text.size() && text[after] == '+') {
        std::size_t end = after + 1;
        while (end < text.size() && IsAsciiDigit(text[end])) ++end;
        if (end > after + 1) {
          std::size_t from = after + 1;
          int add = 0;
          if (ScanInt(std::string_view(text).substr(0, end), from, add)) level += add;
          text.erase(after, end - after);
        }
      }
      return std::to_string(level);
    }
    if (name == "projname") return ChangeFileExt(ExtractFileName(RtfFileName), "");
    if (name == "projtitle") return Title;
    const bool plural = name == "types";
    if (topic == nullptr) return std::string();
    switch (topic->Kind) {
      case KindProperty:
        return plural ? _("Properties") : _("Property");
      case KindMethod:
        return plural ? _("Methods") : _("Method");
      case KindEvent:
        return plural ? _("Events") : _("Event");
      case KindClass:
        return std::string();
      default:
        return plural ? "?#Types?" : "?#Type?";
    }
  };

  static constexpr std::string_view kNames[] = {"class",     "pme",      "unitname",
                                                "namespace", "toclevel", "projname",
                                                "projtitle", "types",    "type"};
  bool pending = false;
  bool inRtf = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (pending) {
      bool replaced = false;
      for (std::string_view name : kNames) {
        if (!StartsWithText(text, i, name)) continue;
        const std::string v = value(name, i + name.size());
        text.replace(i, name.size(), v);
        i += v.size();
        pending = false;
        replaced = true;
        break;
      }
      if (replaced) continue;
    }
    const char c = text[i];
    if (c == '#') {
      pending = !pending;
      if (pending) {
        text.erase(i, 1);
        continue;
      }
    } else if (c == '\\') {
      inRtf = true;
    } else if (inRtf) {
      if (c == ' ') inRtf = false;
    } else {
      pending = false;
    }
    ++i;
  }
  return text;
}

}  // namespace qv
