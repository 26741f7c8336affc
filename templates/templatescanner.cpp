// The template scanner, the tag parameter splitter, includes and the
// #-variables.
#include <string>
#include <string_view>

#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "templates/helptemplate.h"

namespace qv {

namespace {

// Removes rich-text control words that editing left between the "<" and the
// "#" of a tag: from each "<\", the "\" up to and including the next blank.
// A "<\" with no blank after it stays as written and the search goes on
// after it (a "<\/script>" in a template's script is text, not a control word).
void RemoveControlWordsInTags(std::string& line) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t pos = line.find("<\\", from);
    if (pos == std::string::npos) return;
    const std::size_t blank = line.find(' ', pos + 1);
    if (blank == std::string::npos) {
      from = pos + 2;
      continue;
    }
    line.erase(pos + 1, blank - pos);
    from = pos;
  }
}

}  // namespace

void THelpTemplate::ScanTemplateLines(const TStringList& lines, TTreeNode* node) {
  TStringList params;
  const int count = lines.Count();
  for (int i = 0; i < count; ++i) {
    LineNumber = i + 1;
    std::string line = lines[i] + "\r\n";
    RemoveControlWordsInTags(line);

    for (std::size_t open = line.find("<#"); open != std::string::npos; open = line.find("<#")) {
      WriteOutput(std::string_view(line).substr(0, open));
      line.erase(0, open + 2);
      if (!line.empty() && line[0] == '\\') {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos) line.erase(0, blank + 1);
      }

      // The tag ends at the first ">" outside double quotes; it may run on
      // over the following template lines (joined without line ends).
      bool quoted = false;
      std::size_t j = 0;
      std::size_t end = std::string::npos;
      for (;;) {
        for (; j < line.size(); ++j) {
          if (line[j] == '"') {
            quoted = !quoted;
          } else if (line[j] == '>' && !quoted) {
            end = j;
            break;
          }
        }
        if (end != std::string::npos) break;
        if (i + 1 >= count) {
          end = line.empty() ? 0 : line.size() - 1;  // the last character is dropped
          break;
        }
        ++i;
        line += lines[i];
      }

      std::string tag = line.substr(0, end);
      line.erase(0, end + 1);
      if (tag.empty()) continue;

      params.Clear();
      std::string name;
      const std::size_t blank = tag.find(' ');
      if (blank == std::string::npos) {
        name = tag;
      } else {
        name = tag.substr(0, blank);
        const std::size_t backslash = name.find('\\');
        if (backslash != std::string::npos) name.erase(backslash);
        SplitTagParameters(tag.substr(blank + 1), params);
      }
      ExecuteToken(node, name, params);
    }

    PostProcessLine(line);
    const std::size_t nul = line.find('\0');
    WriteOutput(std::string_view(line).substr(0, nul));
  }
}

void THelpTemplate::SplitTagParameters(std::string text, TStringList& params) {
  bool inQuotes = false;
  bool quoteRemoved = false;
  bool inControlWord = false;
  bool equalsSeen = false;
  // j may stand one before the first character after a step back.
  long j = 0;
  auto at = [&](long k) { return k >= 0 && k < static_cast<long>(text.size()) ? text[k] : '\0'; };
  auto eraseAt = [&](long k) {
    text.erase(static_cast<std::size_t>(k), 1);
    return k - 1;  // the next character moved to k: step back onto the one before
  };

  while (j < static_cast<long>(text.size())) {
    bool toNext = false;
    if (!quoteRemoved && j >= 0 && at(j) == '"') {
      quoteRemoved = true;
      text.erase(static_cast<std::size_t>(j), 1);
      inQuotes = !inQuotes;
      if (!inQuotes && j > 0 && at(j - 1) == ' ') {
        // The value's last blank stays in it; the inserted one ends the entry.
        text.insert(static_cast<std::size_t>(j), 1, ' ');
        ++j;
      }
      --j;
      if (inControlWord) {
        inControlWord = false;
        toNext = true;
      }
    } else {
      quoteRemoved = false;
      if (at(j) == '"' && j >= 0) inQuotes = !inQuotes;  // a doubled quote stays
    }

    if (!toNext) {
      const char c = at(j);
      if (!inControlWord && j >= 0 && c == '\\') {
        inControlWord = true;
        if (!equalsSeen) j = eraseAt(j);
      } else if (!inControlWord && j >= 0 && c == '=') {
        equalsSeen = true;
      } else if (inControlWord) {
        // Control words vanish from names and stay in values.
        if (c == ' ') inControlWord = false;
        if (!equalsSeen && j >= 0) j = eraseAt(j);
      } else if (!inQuotes && j >= 0 && c == ' ') {
        params.Add(text.substr(0, static_cast<std::size_t>(j)));
        text = Trim(std::string_view(text).substr(static_cast<std::size_t>(j) + 1));
        j = -1;
        equalsSeen = false;
      }
    }
    ++j;
  }
  if (!text.empty()) params.Add(text);
}

TIncludeScope THelpTemplate::IncludeTemplate(sPageOptions& options,
                                             const std::string& defaultName) {
  std::string saved = TemplateName;
  if (options.Template.empty()) options.Template = defaultName;
  if (options.Template.empty()) {
    TemplateLog(_("ERROR: no template specified in template: "), TemplateName);
    return TIncludeScope(*this, -1, std::move(saved), emptyLines_);
  }
  if (IncludeStack->IndexOf(options.Template) >= 0) {  // letter case ignored
    TemplateLog(_("ERROR: recursive template: ") + options.Template + _(" in template: "),
                TemplateName);
    return TIncludeScope(*this, -1, std::move(saved), emptyLines_);
  }
  TemplateName = options.Template;
  const int pushed = IncludeStack->Add(options.Template);
  const TStringList& lines = GetTemplate(TemplateSet + "\\" + options.Template);
  return TIncludeScope(*this, pushed, std::move(saved), lines);
}

std::string THelpTemplate::ExpandTemplateVariables(std::string text, TTreeNode* node,
                                                   bool reportErrors, bool noDots) {
  // The context: the node's own topic, or the engine's current item.
  const TSection* topic = nullptr;
  TTreeNode* classNode = nullptr;
  TTreeNode* memberNode = nullptr;
  std::string unit;
  std::string ns;
  if (node != nullptr) {
    topic = OwnRecord(node);
    if (topic != nullptr) {
      if (!topic->UnitName.empty()) {
        unit = topic->UnitName;
        ns = topic->Namespace;
      }
      if (topic->Kind >= KindProperty && topic->Kind <= KindEvent) {
        classNode = node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
        memberNode = node;
        const TSection* classTopic = OwnRecord(classNode);
        if (classNode != nullptr && !IsGlobalsWord(classNode->Text())) {
          unit = classTopic != nullptr ? classTopic->UnitName : std::string();
          ns = classTopic != nullptr ? classTopic->Namespace : std::string();
        }
      } else if (topic->Kind == KindClass) {
        classNode = node;
      }
    }
  } else {
    topic = CurrentTopic;
    classNode = CurrentClass;
    memberNode = CurrentMember;
    unit = CurrentUnitName;
    ns = CurrentNamespace;
  }
  if (noDots) {
    std::erase(unit, '.');
    std::erase(ns, '.');
  }
  const int kind = topic != nullptr ? topic->Kind : -1;
  const std::string line = std::to_string(LineNumber);

  static constexpr std::string_view kNames[] = {
      "classnamespace", "class", "pme",   "unitname", "namespace", "toclevel", "projname",
      "projtitle",      "var(",  "types", "type",     "shorttype", "htmldir"};

  bool afterHash = false;
  bool inControlWord = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (inControlWord) {
      if (c == ' ') inControlWord = false;
      ++i;
      continue;
    }
    if (c == '\\') {
      inControlWord = true;
      ++i;
      continue;
    }
    if (c == '#') {
      if (!afterHash) {
        afterHash = true;
        text.erase(i, 1);
      } else {
        afterHash = false;
        ++i;
      }
      continue;
    }
    if (!afterHash) {
      ++i;
      continue;
    }
    afterHash = false;
    std::string_view found;
    for (std::string_view name : kNames) {
      if (text.size() - i >= name.size() &&
          AnsiSameText(std::string_view(text).substr(i, name.size()), name)) {
        found = name;
        break;
      }
    }
    if (found.empty()) {
      ++i;
      continue;
    }
    std::size_t length = found.size();  // the text that the value replaces
    std::string value;
    if (found == "classnamespace") {
      const TSection* classTopic = OwnRecord(classNode);
      if (classNode == nullptr)
        value = TopicNamespace("");
      else if (classTopic != nullptr)
        value = classTopic->Namespace;
    } else if (found == "class") {
      value = TopicClassName(classNode, sPageOptions{});
      if (value.empty() && reportErrors)
        TemplateLog(_("#Class used with no active Class in Template file: "), TemplateName);
    } else if (found == "pme") {
      if (memberNode != nullptr)
        value = memberNode->Text();
      else if (reportErrors)
        TemplateLog(_("ERROR: #PME used with no active property, method or event node in "
                      "template: ") +
                        TemplateName + _(" @ line "),
                    line);
    } else if (found == "unitname") {
      value = TopicUnitName(unit);
    } else if (found == "namespace") {
      value = TopicNamespace(ns);
    } else if (found == "toclevel") {
      int level = 0;
      if (CurrentTopic != nullptr && CurrentTopic->ContentsNode != nullptr)
        level = CurrentTopic->ContentsNode->Level();
      std::size_t k = i + length;
      if (k < text.size() && text[k] == '+') {
        ++k;
        int add = 0;
        while (k < text.size() && IsAsciiDigit(text[k])) {
          if (add < 100000000) add = add * 10 + (text[k] - '0');
          ++k;
        }
        level += add;
        length = k - i;
      }
      value = std::to_string(level);
    } else if (found == "projname") {
      value = ChangeFileExt(ProjectFileName, "");
    } else if (found == "projtitle") {
      value = ProjectTitle.empty() ? std::string("No Project Title") : ProjectTitle;
    } else if (found == "var(") {
      const std::size_t nameStart = i + length;
      const std::size_t close = text.find(')', nameStart);
      if (close == std::string::npos || close - nameStart > 999) {
        TemplateLog(_("#Var(Name) used with no closing bracket in Template file: "), TemplateName);
      } else if (close == nameStart) {
        TemplateLog(_("#Var(Name) used with no Name in Template file: "), TemplateName);
      } else {
        value = TemplateVars->Values(std::string_view(text).substr(nameStart, close - nameStart));
        length = close + 1 - i;
      }
    } else if (found == "types" || found == "type" || found == "shorttype") {
      static const char* const kTypes[] = {"Properties", "Methods", "Events"};
      static const char* const kType[] = {"Property", "Method", "Event"};
      static const char* const kShort[] = {"P", "M", "E"};
      if (kind >= KindProperty && kind <= KindEvent) {
        if (found == "types")
          value = _(kTypes[kind - 1]);
        else if (found == "type")
          value = _(kType[kind - 1]);
        else
          value = kShort[kind - 1];
      } else if (kind == KindClass) {
        if (found == "shorttype") value = "T";
      } else if (found == "types") {
        value = "?#Types?";
        TemplateLog(_("Invalid value for #Types in Template") + TemplateName + _("@ line "), line);
      } else if (found == "type") {
        value = "?#Type?";
        TemplateLog(_("Invalid value for #Type in Template") + TemplateName + _("@ line "), line);
      } else {
        value = "?#Type?";
        TemplateLog(_("Invalid value for #ShortType in Template") + TemplateName + _("@ line "),
                    line);
      }
    } else if (found == "htmldir") {
      value = PageFolderRelative();
    }
    text.replace(i, length, value);
    i += value.size();
  }
  return text;
}

}  // namespace qv
