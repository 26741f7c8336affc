// The template scanner, the tag parameter splitter, includes and the
// #-variables.
#include <cstring>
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
  // Removing "<\b0 " from "<\b0 #Name>" erases blank - pos = 4 characters behind the "<" and
  // leaves "<#Name>", which the scanner can then find.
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
    // The search restarts on the same "<", so a run such as "<\b \i #Name" loses its control words
    // one after another.
    from = pos;
  }
}

}  // namespace

// Works through the template with one shrinking buffer: text before a tag is written, the tag is
// cut out and executed, and the search starts again at the front of what is left. What follows the
// last tag of a line is written at the end of the pass.
void THelpTemplate::ScanTemplateLines(const TStringList& lines, TTreeNode* node) {
  TStringList params;
  const int count = lines.Count();
  for (int i = 0; i < count; ++i) {
    // Set once per pass, so while a tag runs on over further lines, messages logged from it name
    // the line on which the pass began.
    LineNumber = i + 1;
    std::string line = lines[i] + "\r\n";
    RemoveControlWordsInTags(line);

    for (std::size_t open = line.find("<#"); open != std::string::npos; open = line.find("<#")) {
      // Has to come before ExecuteToken, or the text in front of the tag would land behind
      // anything the token writes.
      WriteOutput(std::string_view(line).substr(0, open));
      line.erase(0, open + 2);
      // Covers a control word between "<#" and the name: "<#\b0 Name>" continues as "Name>". With
      // no blank in the buffer the text stays as it is.
      if (!line.empty() && line[0] == '\\') {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos) line.erase(0, blank + 1);
      }

      // The tag ends at the first ">" outside double quotes; it may run on
      // over the following template lines (joined without line ends).
      bool quoted = false;
      // j and the quote state live outside the loop, so after a line is appended the search
      // resumes where it stopped, and a quoted value may span lines with a ">" in it.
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
          // The template ended inside the tag. The tag takes the whole buffer but its last
          // character and the erase below empties the buffer; an empty buffer gives end 0 and so
          // an empty tag.
          end = line.empty() ? 0 : line.size() - 1;  // the last character is dropped
          break;
        }
        ++i;
        line += lines[i];
      }

      std::string tag = line.substr(0, end);
      line.erase(0, end + 1);
      // "<#>" produces no output and runs no token.
      if (tag.empty()) continue;

      // The list is shared by the tags of this scan; without clearing, a tag without parameters
      // would receive those of the tag before it.
      params.Clear();
      std::string name;
      const std::size_t blank = tag.find(' ');
      if (blank == std::string::npos) {
        name = tag;
      } else {
        name = tag.substr(0, blank);
        // In "Name\b0 Link=true" the first blank belongs to the control word. The name is
        // "Name\b0" up to that blank and is cut to "Name", while "Link=true" goes to the splitter.
        const std::size_t backslash = name.find('\\');
        if (backslash != std::string::npos) name.erase(backslash);
        SplitTagParameters(tag.substr(blank + 1), params);
      }
      ExecuteToken(node, name, params);
    }

    // Text in front of a tag was already written as it stood, so this step sees just the rest of
    // the line after its last tag, or the whole line if it has none.
    PostProcessLine(line);
    // Output stops at the first NUL. Without one, find gives npos and substr takes the whole line.
    const std::size_t nul = line.find('\0');
    WriteOutput(std::string_view(line).substr(0, nul));
  }
}

// Cuts the text into entries at blanks outside quotes and drops the quotes themselves: Link=true
// Text="a b" gives the entries Link=true and Text=a b. The text is a copy that is edited in place
// and shortened as entries are taken off its front, so j counts from the start of the current
// entry.
void THelpTemplate::SplitTagParameters(std::string text, TStringList& params) {
  bool inQuotes = false;
  bool quoteRemoved = false;
  bool inControlWord = false;
  bool equalsSeen = false;
  // j may stand one before the first character after a step back.
  long j = 0;
  // Reading outside the text yields NUL, which lets the loop look at position -1 after a step
  // back.
  auto at = [&](long k) { return k >= 0 && k < static_cast<long>(text.size()) ? text[k] : '\0'; };
  auto eraseAt = [&](long k) {
    text.erase(static_cast<std::size_t>(k), 1);
    return k - 1;  // the next character moved to k: step back onto the one before
  };

  // The size is cast to long because j may be -1; compared as unsigned it would be huge and end
  // the loop.
  while (j < static_cast<long>(text.size())) {
    bool toNext = false;
    if (!quoteRemoved && j >= 0 && at(j) == '"') {
      // Remembers that a quote was just taken out. If the next character is a quote too, the pair
      // was doubled: the second one stays in the text and turns the quote state back, so "a""b"
      // becomes a"b.
      quoteRemoved = true;
      text.erase(static_cast<std::size_t>(j), 1);
      inQuotes = !inQuotes;
      // The step back below would land on the value's own last blank, now outside quotes, and end
      // the entry there without it. With the extra blank, x="a " y=1 gives the entry "x=a " with
      // its blank, then "y=1".
      if (!inQuotes && j > 0 && at(j - 1) == ' ') {
        // The value's last blank stays in it; the inserted one ends the entry.
        text.insert(static_cast<std::size_t>(j), 1, ' ');
        ++j;
      }
      --j;
      // A quote ends a control word without a blank. The character stepped back onto belongs to
      // that word and was handled already, so it is not looked at again.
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
        // Before the "=" the backslash goes and the characters after it follow one by one, up to
        // and including the blank: "\b Link=true" becomes "Link=true".
        if (!equalsSeen) j = eraseAt(j);
      } else if (!inControlWord && j >= 0 && c == '=') {
        equalsSeen = true;
      } else if (inControlWord) {
        // Control words vanish from names and stay in values.
        if (c == ' ') inControlWord = false;
        if (!equalsSeen && j >= 0) j = eraseAt(j);
      } else if (!inQuotes && j >= 0 && c == ' ') {
        params.Add(text.substr(0, static_cast<std::size_t>(j)));
        // Trimming the rest keeps several blanks between two entries from making empty ones. j =
        // -1 becomes 0 at the end of the loop, the start of the next entry.
        text = Trim(std::string_view(text).substr(static_cast<std::size_t>(j) + 1));
        j = -1;
        equalsSeen = false;
      }
    }
    ++j;
  }
  // The last entry has no blank behind it. After an unclosed quote it holds everything from its
  // start to the end of the text.
  if (!text.empty()) params.Add(text);
}

// Makes the named template the current one and hands its lines to the caller in a scope object,
// together with the including template's name. On an error the scope gets index -1 and an empty
// line list, so scanning it yields nothing. The default name is written into options, where the
// caller sees it.
TIncludeScope THelpTemplate::IncludeTemplate(sPageOptions& options,
                                             const std::string& defaultName) {
  // Copied before TemplateName changes. Both error checks also come before the change, so their
  // messages name the including template.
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
  // The bare name goes on the stack, the same form the recursion check looks up; the template set
  // is added just for loading.
  const int pushed = IncludeStack->Add(options.Template);
  const TStringList& lines = GetTemplate(TemplateSet + "\\" + options.Template);
  return TIncludeScope(*this, pushed, std::move(saved), lines);
}

// Collects what the variables refer to: the current topic, class and member without a node,
// otherwise what the node's own record and place in the tree give. A node without a record leaves
// topic, class and member null and the names empty.
THelpTemplate::TVariableScope THelpTemplate::VariableScope(TTreeNode* node, bool reportErrors,
                                                           bool noDots) const {
  TVariableScope scope;
  scope.ReportErrors = reportErrors;
  if (node != nullptr) {
    const TSection* topic = OwnRecord(node);
    scope.Topic = topic;
    if (topic != nullptr) {
      // The namespace is taken along with a unit name; a record without a unit name leaves both
      // empty at this point.
      if (!topic->UnitName.empty()) {
        scope.Unit = topic->UnitName;
        scope.Namespace = topic->Namespace;
      }
      if (topic->Kind >= KindProperty && topic->Kind <= KindEvent) {
        // A member lies two levels below its class, with a group node between them.
        TTreeNode* classNode = node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
        scope.ClassNode = classNode;
        scope.MemberNode = node;
        const TSection* classTopic = OwnRecord(classNode);
        // A member of a real class takes unit and namespace from the class, even if they are empty
        // there. A member under the globals node keeps those of its own record.
        if (classNode != nullptr && !IsGlobalsWord(classNode->Text())) {
          scope.Unit = classTopic != nullptr ? classTopic->UnitName : std::string();
          scope.Namespace = classTopic != nullptr ? classTopic->Namespace : std::string();
        }
      } else if (topic->Kind == KindClass) {
        scope.ClassNode = node;
      }
    }
  } else {
    scope.Topic = CurrentTopic;
    scope.ClassNode = CurrentClass;
    scope.MemberNode = CurrentMember;
    scope.Unit = CurrentUnitName;
    scope.Namespace = CurrentNamespace;
  }
  // "System.Classes" becomes "SystemClasses". Just these two fields change: VarClassNamespace
  // reads the namespace from the class record and keeps its dots.
  if (noDots) {
    std::erase(scope.Unit, '.');
    std::erase(scope.Namespace, '.');
  }
  return scope;
}

// Replaces #-variables in one pass from left to right. Control words are skipped up to their
// blank, "##" becomes "#", and an unknown word loses its "#" but stays.
std::string THelpTemplate::ExpandTemplateVariables(std::string text, TTreeNode* node,
                                                   bool reportErrors, bool noDots) {
  const TVariableScope scope = VariableScope(node, reportErrors, noDots);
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
        // The "#" goes at once and i stays, so the next character moves into its place: in "A##B"
        // the second "#" is then met with afterHash set and is kept, giving "A#B". The flag also
        // lasts over a control word, so "#\b Class" still expands.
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
    const TTokenRule* variable = FindVariable(text, i);
    if (variable == nullptr) {
      ++i;
      continue;
    }
    TVariableUse use{text, i, std::strlen(variable->Variable)};
    // The function may enlarge use.Length to take in an argument behind the word, so the length is
    // read after the call.
    const std::string value = (this->*variable->Value)(scope, use);
    text.replace(i, use.Length, value);
    // Going on behind the value means a "#" inside it is not expanded, which also rules out
    // endless expansion.
    i += value.size();
  }
  return text;
}

// ---------------------------------------------------------------------------
// The #-variables, one function each: the value that replaces the word.

std::string THelpTemplate::VarClassNamespace(const TVariableScope& scope, TVariableUse&) {
  if (scope.ClassNode == nullptr) return TopicNamespace("");
  const TSection* classTopic = OwnRecord(scope.ClassNode);
  return classTopic != nullptr ? classTopic->Namespace : std::string();
}

std::string THelpTemplate::VarClass(const TVariableScope& scope, TVariableUse&) {
  // Default options ask for the plain name, without the page name that Link would give.
  std::string value = TopicClassName(scope.ClassNode, sPageOptions{});
  if (value.empty() && scope.ReportErrors)
    TemplateLog(_("#Class used with no active Class in Template file: "), TemplateName);
  return value;
}

std::string THelpTemplate::VarPme(const TVariableScope& scope, TVariableUse&) {
  if (scope.MemberNode != nullptr) return scope.MemberNode->Text();
  if (scope.ReportErrors)
    TemplateLog(_("ERROR: #PME used with no active property, method or event node in "
                  "template: ") +
                    TemplateName + _(" @ line "),
                std::to_string(LineNumber));
  return {};
}

std::string THelpTemplate::VarUnitName(const TVariableScope& scope, TVariableUse&) {
  return TopicUnitName(scope.Unit);
}

std::string THelpTemplate::VarNamespace(const TVariableScope& scope, TVariableUse&) {
  return TopicNamespace(scope.Namespace);
}

// "#TocLevel" or "#TocLevel+N": the current topic's level in the contents.
std::string THelpTemplate::VarTocLevel(const TVariableScope&, TVariableUse& use) {
  int level = 0;
  // Uses the current topic even when the text is expanded for another node.
  if (CurrentTopic != nullptr && CurrentTopic->ContentsNode != nullptr)
    level = CurrentTopic->ContentsNode->Level();
  const std::string& text = use.Text;
  std::size_t k = use.At + use.Length;
  if (k < text.size() && text[k] == '+') {
    ++k;
    int add = 0;
    while (k < text.size() && IsAsciiDigit(text[k])) {
      // Caps the number against overflow: the largest value that still grows is 99999999, which
      // gives at most 999999999. Later digits are read and ignored, so they do not remain in the
      // text.
      if (add < 100000000) add = add * 10 + (text[k] - '0');
      ++k;
    }
    level += add;
    // At contents level 1, "#TocLevel+2" gives 3, and the longer length removes "+2" too. A "+"
    // without digits is removed as well and adds 0.
    use.Length = k - use.At;
  }
  return std::to_string(level);
}

std::string THelpTemplate::VarProjName(const TVariableScope&, TVariableUse&) {
  return ChangeFileExt(ProjectFileName, "");
}

std::string THelpTemplate::VarProjTitle(const TVariableScope&, TVariableUse&) {
  return ProjectTitle.empty() ? std::string("No Project Title") : ProjectTitle;
}

// "#Var(Name)": the template variable Name.
std::string THelpTemplate::VarVar(const TVariableScope&, TVariableUse& use) {
  const std::size_t nameStart = use.At + use.Length;
  const std::size_t close = use.Text.find(')', nameStart);
  // On this and the next error the length stays that of the matched word, so just that word
  // vanishes and the rest remains as text.
  if (close == std::string::npos || close - nameStart > 999) {
    TemplateLog(_("#Var(Name) used with no closing bracket in Template file: "), TemplateName);
    return {};
  }
  if (close == nameStart) {
    TemplateLog(_("#Var(Name) used with no Name in Template file: "), TemplateName);
    return {};
  }
  // Counts from the start of the word to the bracket inclusive: with At 0 and the bracket at 7,
  // the length is 8.
  use.Length = close + 1 - use.At;
  return TemplateVars->Values(std::string_view(use.Text).substr(nameStart, close - nameStart));
}

namespace {

// The -1 for a missing topic lies outside the kinds tested below, so it ends in their error
// message.
int TopicKindOf(const TSection* topic) { return topic != nullptr ? topic->Kind : -1; }

}  // namespace

std::string THelpTemplate::VarTypes(const TVariableScope& scope, TVariableUse&) {
  static const char* const kTypes[] = {"Properties", "Methods", "Events"};
  const int kind = TopicKindOf(scope.Topic);
  // The index relies on KindProperty being 1 and the three member kinds following each other in
  // the order of the table. The table holds the untranslated words; translation happens at each
  // call.
  if (kind >= KindProperty && kind <= KindEvent) return _(kTypes[kind - 1]);
  if (kind == KindClass) return {};
  TemplateLog(_("Invalid value for #Types in Template") + TemplateName + _("@ line "),
              std::to_string(LineNumber));
  return "?#Types?";
}

std::string THelpTemplate::VarType(const TVariableScope& scope, TVariableUse&) {
  static const char* const kType[] = {"Property", "Method", "Event"};
  const int kind = TopicKindOf(scope.Topic);
  if (kind >= KindProperty && kind <= KindEvent) return _(kType[kind - 1]);
  if (kind == KindClass) return {};
  TemplateLog(_("Invalid value for #Type in Template") + TemplateName + _("@ line "),
              std::to_string(LineNumber));
  return "?#Type?";
}

std::string THelpTemplate::VarShortType(const TVariableScope& scope, TVariableUse&) {
  static const char* const kShort[] = {"P", "M", "E"};
  const int kind = TopicKindOf(scope.Topic);
  if (kind >= KindProperty && kind <= KindEvent) return kShort[kind - 1];
  // Unlike #Types and #Type, which are empty for a class, this gives a class a letter. The letters
  // are not translated.
  if (kind == KindClass) return "T";
  TemplateLog(_("Invalid value for #ShortType in Template") + TemplateName + _("@ line "),
              std::to_string(LineNumber));
  return "?#Type?";
}

std::string THelpTemplate::VarHtmlDir(const TVariableScope&, TVariableUse&) {
  return PageFolderRelative();
}

}  // namespace qv
