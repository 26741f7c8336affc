// Comment routing: the collected comment (one buffer per comment section),
// its store into a topic record, the comment-line filter, section tokens,
// list items, tag-line prefixes and the import of example files.
#include <functional>

#include "import/doccomments.h"
#include "import/import.h"
#include "import/parsestates.h"
#include "model/helptopic.h"
#include "model/messages.h"
#include "model/syntaxcolour.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/busyform.h"
#include "services/options.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

constexpr char kCR = '\r';

// Blanks as "%s" skips them (IsCBlank) at the start: unlike Trim, other
// control bytes stay.
std::string TrimLeftWhite(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsCBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

// The first `n` characters of the line are `directive` (letter case ignored).
bool IsDirective(std::string_view line, std::string_view directive) {
  return line.size() >= directive.size() && SameText(line.substr(0, directive.size()), directive);
}

// What a section text says: without line ends, and without the blanks and
// paragraph marks at its end (what a save and a load change).
std::string SectionCore(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char c : t)
    if (c != '\r' && c != '\n') out += c;
  for (;;) {
    while (!out.empty() && IsTrimmedByte(out.back())) out.pop_back();
    if (!out.ends_with("\\par")) break;
    out.resize(out.size() - 4);
  }
  return out;
}

// Two section texts say the same.
bool SameSectionText(std::string_view a, std::string_view b) {
  return SectionCore(a) == SectionCore(b);
}

// The texts an importer gives a section of its own accord: no one's words.
bool IsImporterText(std::string_view text) {
  const std::string core = SectionCore(text);
  for (std::string_view own : {std::string_view(kMsgStringResource),
                               std::string_view("Constructor"), std::string_view("Destructor")})
    if (core == SectionCore(own)) return true;
  return false;
}

// The names a log line gives the sections an author writes.
const char* AuthorSectionName(TStoreMark mark) {
  switch (mark) {
    case smOverview:
      return "Overview";
    case smDescription:
      return "Description";
    case smCppExample:
      return "C++ Example";
    case smCsExample:
      return "C# Example";
    case smDelphiExample:
      return "Delphi Example";
    default:
      return nullptr;  // syntax: the source's own
  }
}

// The list text holds `item` (a line with its CR LF) as one of its lines.
bool HasListLine(const std::string& list, const std::string& item) {
  return list.starts_with(item) || list.find("\n" + item) != std::string::npos;
}

int FunctionCommentsChoice() {
  const TOptionsForm* o = ImportOptions();
  return o ? o->FunctionComments.ItemIndex : 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// The collected comment

void TImport::ClearComments() {
  // (Called for most declarations: a text that holds nothing is passed by.)
  if (CommentTextsHoldStorage()) {
    for (TRtfProps* p :
         {&PendingOverview, &PendingDescription, &PendingCppExample, &PendingCsExample,
          &PendingDelphiExample, &PendingCppSyntax, &PendingCsSyntax, &PendingDelphiSyntax})
      if (p->Text.HoldsStorage()) p->Text.clear();
  }
  PendingSeeAlso.clear();
  PendingKeywords.clear();
  PendingLinkTo.clear();
  PendingLinkExample.clear();
  ResetCommentTarget();
}

// No topic id or context collected, and the comment goes to the default
// section again.
void TImport::ResetCommentTarget() {
  PendingTopicId = 0;
  PendingContext = 0;
  const TOptionsForm* o = ImportOptions();
  const int section = o ? o->DefaultSection.ItemIndex : -1;
  CurrentSection = static_cast<std::uint8_t>(section >= 0 ? section : 0);
  SectionFromTag = false;
}

void TImport::MarkParamParagraphs(const TSection& record) {
  for (TRtfProps* buffer : {&PendingCppSyntax, &PendingDelphiSyntax, &PendingCsSyntax}) {
    // Most buffers hold no marker (or nothing at all): they are not made
    // editable, which would give an empty one storage.
    if (buffer->Text.find(kParamMarker) == std::string::npos) continue;
    std::string& text = buffer->Text.Edit();
    std::size_t p;
    while ((p = text.find(kParamMarker)) != std::string::npos) {
      text.erase(p, 1);
      const std::size_t end = text.find_first_of(": \\", p);
      const std::string name =
          text.substr(p, end == std::string::npos ? std::string::npos : end - p);
      if (!name.empty() && record.ParamNames && record.ParamNames->IndexOf(name) >= 0)
        text.insert(p, "\\par ");
    }
  }
}

std::string TImport::TopicNameOf(const TSection& record) const {
  const TTreeNode* node = CurrentTopic.get();
  if (node == nullptr || node->RecordAs<TSection>() != &record) {
    node = TopicsTreeView != nullptr ? TopicsTreeView->Selected() : nullptr;
    if (node != nullptr && node->RecordAs<TSection>() != &record) node = nullptr;
  }
  if (node == nullptr) return record.UnitName;  // a unit's own record
  std::string name = node->Text();
  for (const TTreeNode* p = node->Parent(); p != nullptr; p = p->Parent())
    name = p->Text() + "." + name;
  return name;
}

void TImport::CommentsToTopic(TSection& record) {
  // "From declaration": what stands in a function's or method's body is not
  // its documentation.
  if (IsCLanguage() && FunctionCommentsChoice() == 0) {
    const std::uint8_t code = Stack.Top().CodeType;
    if (code == cppstate::GlobalFuncBody || code == cppstate::MethodImplHead ||
        code == cppstate::MethodImplBody)
      return;
  }
  BeforeCommentStore(record);
  TStoreMarks& marks = Marks();

  struct TextPair {
    TRtfProps& buffer;
    TRtfProps& section;
    TStoreMark mark;
  };
  const TextPair overview{PendingOverview, record.Overview, smOverview};
  const TextPair description{PendingDescription, record.Description, smDescription};
  const TextPair examples[] = {{PendingCppExample, record.CppExample, smCppExample},
                               {PendingCsExample, record.CsExample, smCsExample},
                               {PendingDelphiExample, record.DelphiExample, smDelphiExample}};
  const TextPair syntaxes[] = {{PendingCppSyntax, record.CppSyntax, smCppSyntax},
                               {PendingCsSyntax, record.CsSyntax, smCsSyntax},
                               {PendingDelphiSyntax, record.DelphiSyntax, smDelphiSyntax}};

  // The buffer, closed by one CR (a buffer stored twice gets no second
  // one), becomes the section's text.
  auto replaceText = [&](const TextPair& t) {
    if (t.buffer.Text.empty() || t.buffer.Text.back() != kCR) t.buffer.Text += kCR;
    // Text this run has not stored is an earlier run's or the author's: it
    // is never replaced without a trace.
    if (const char* section = AuthorSectionName(t.mark);
        section != nullptr && !t.section.Text.empty() && !marks.Stored(&record, t.mark) &&
        !IsImporterText(t.section.Text) && !SameSectionText(t.section.Text, t.buffer.Text)) {
      // Judged once the file is read: what the other declarations of the
      // file (overloads, the implementation) store for the section may well
      // give the earlier text again.
      heldTexts_.push_back({&record, &t.section, section, t.section.Text.str(), TopicNameOf(record),
                            FileName, LineNo});
    }
    t.section.Text = t.buffer.Text;
    marks.FirstStore(&record, t.mark);
  };
  auto replaceList = [&](const std::string& pending, TStringList& list, TStoreMark mark) {
    list.SetText(pending);
    marks.FirstStore(&record, mark);
  };
  auto storeLinks = [&] {
    if (!PendingLinkTo.empty()) record.LinkTo = PendingLinkTo;
    if (!PendingLinkExample.empty()) record.LinkExample = PendingLinkExample;
    if (PendingTopicId != 0) record.TopicId = PendingTopicId;
    if (PendingContext != 0) record.Context = PendingContext != 1;
  };

  if (InImplementation && record.DeclarationComment) {
    // The implementation's comment joins the declaration's.  The first
    // store of this run into a section replaces what an earlier run left.
    auto appendText = [&](const TextPair& t) {
      if (!t.buffer.Text.empty()) {
        if (!marks.Stored(&record, t.mark))
          replaceText(t);
        else
          t.section.AppendRtfProps(t.buffer);
      }
      t.buffer.AssignText(t.section);
    };
    auto appendList = [&](const std::string& pending, TStringList& list, TStoreMark mark) {
      if (pending.empty()) return;
      if (!marks.Stored(&record, mark)) {
        replaceList(pending, list, mark);
        return;
      }
      const std::string old = list.Text();
      list.SetDuplicates(TDuplicates::dupIgnore);
      list.SetSorted(true);
      list.SetText(old + pending);
    };
    appendText(overview);
    if (record.SeeAlso) appendList(PendingSeeAlso, *record.SeeAlso, smSeeAlso);
    if (record.Keywords) appendList(PendingKeywords, *record.Keywords, smKeywords);
    storeLinks();
    appendText(description);
    for (const TextPair& t : examples) appendText(t);
    for (const TextPair& t : syntaxes) {
      if (!t.buffer.Text.empty()) {
        MarkParamParagraphs(record);
        if (!marks.Stored(&record, t.mark)) {
          replaceText(t);
        } else {
          t.buffer.Text += "\\par";
          t.section.AppendRtfProps(t.buffer);
        }
      }
      t.buffer.AssignText(t.section);
    }
    record.DeclarationComment = 0;
    return;
  }

  for (const TextPair* t : {&overview, &description})
    if (!t->buffer.Text.empty()) replaceText(*t);
  if (!PendingSeeAlso.empty() && record.SeeAlso)
    replaceList(PendingSeeAlso, *record.SeeAlso, smSeeAlso);
  if (!PendingKeywords.empty() && record.Keywords)
    replaceList(PendingKeywords, *record.Keywords, smKeywords);
  storeLinks();
  for (const TextPair& t : examples)
    if (!t.buffer.Text.empty()) replaceText(t);
  for (const TextPair& t : syntaxes) {
    if (t.buffer.Text.empty()) continue;
    MarkParamParagraphs(record);
    replaceText(t);
  }
  if (!InImplementation) record.DeclarationComment = 1;
}

void TImport::SettleHeldTexts() {
  std::vector<THeldText> held = std::move(heldTexts_);
  heldTexts_.clear();
  const int fileEnd = LineNo;
  const std::string fileName = FileName;
  for (THeldText& h : held) {
    // (A record freed since is no longer held: DeleteTopicNode drops it.)
    if (SameSectionText(h.section->Text, h.earlier)) {
      h.section->Text = std::move(h.earlier);  // byte for byte as it was
      continue;
    }
    LineNo = h.line;  // the question names where the comment stands
    FileName = h.file;
    const bool replace = MayReplaceText(h.topic, h.name);
    LineNo = fileEnd;
    FileName = fileName;
    if (!replace) {
      h.section->Text = std::move(h.earlier);
      ++KeptSections;
      ImportLog(_("Import: the earlier text was kept, not the source comment, for "),
                h.topic + " (" + h.name + ")");
      continue;
    }
    ++ReplacedSections;
    ImportLog(_("Import: the source comment replaced the text of "), h.topic + " (" + h.name + ")");
  }
}

void TImport::ForgetHeldTexts(const TSection* record) {
  std::erase_if(heldTexts_, [record](const THeldText& h) { return h.record == record; });
}

// ---------------------------------------------------------------------------
// Comment lines

bool TImport::IsDocComment(std::string& line) {
  if (line.starts_with("TODO")) return false;
  if (line == "-") return false;
  const TOptionsForm* o = ImportOptions();
  if (o && o->SpecialIgnoreTokens.Checked && !o->SpecialIgnoreToken.Text.empty() &&
      line.starts_with(o->SpecialIgnoreToken.Text))
    return false;
  if (o && o->SpecialCommentTokens.Checked && !o->SpecialCommentToken.Text.empty()) {
    if (!line.starts_with(o->SpecialCommentToken.Text)) return false;
    line = Trim(std::string_view(line).substr(o->SpecialCommentToken.Text.size()));
  }
  // Decoration: two or more of "*", "+", "-", "=" in a row, or nothing but
  // blanks and such characters.
  int run = 0;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      run = 0;
    } else if (c == '*' || c == '+' || c == '-' || c == '=') {
      if (++run >= 2) return false;
    } else {
      return true;
    }
  }
  return false;
}

void TImport::MatchSectionToken(std::string& line, std::uint8_t& section) {
  if (const TOptionsForm* o = ImportOptions()) {
    const TListBox& tokens = o->TokenListBox;
    for (int i = 0; i < tokens.Items.Count(); ++i) {
      const std::string& token = tokens.Items.Strings(i);
      if (token.empty() || line.size() < token.size()) continue;
      if (!AnsiSameText(std::string_view(line).substr(0, token.size()), token)) continue;
      if (line.size() > token.size() && !IsCBlank(line[token.size()]) && line[token.size()] != ':')
        continue;

      line = TrimLeftWhite(std::string_view(line).substr(token.size()));
      if (!line.empty() && line[0] == ':') line = TrimLeftWhite(std::string_view(line).substr(1));
      const int value = tokens.ItemValue(i);
      const int code = TokenSectionCode(value);
      // A code the settings should never hold drops the text.
      section = static_cast<std::uint8_t>(code < kCommentSectionCount ? code : csIgnored);
      if (TokenKeepsText(value) && section <= csDelphiExample)
        line.insert(0, "\r\\s12\\b " + EscapeCommentText(token) + ":\\b0\r\f");
      if (section == csIgnored) line.clear();
      return;
    }
  }

  // No token: a comment inside a parameter list describes that parameter.
  const sParseStackEntry& top = Stack.Top();
  std::string name;
  if (!IsCLanguage()) {
    if (top.CodeType != passtate::ParamList) return;
    name = Token2;
  } else {
    const bool inParams =
        top.CodeType == cppstate::MethodImplHead ||
        ((top.CodeType == cppstate::GlobalDecl || top.CodeType == cppstate::MemberDecl) &&
         top.ParenLevel != 0);
    if (!inParams) return;
    name = WindowToken(1) == "," ? WindowToken(2) : WindowToken(1);
  }
  section = csSyntax;
  line.insert(0, std::string(1, kParamMarker) + " " + name + ": ");
}

void TImport::AddListItems(std::string line, std::string& list) {
  // The line is comment text, escaped for RTF; list items are plain text.
  // An empty item ends the list.
  for (line = TrimLeftWhite(line); !line.empty() && line[0] != ';'; line = TrimLeftWhite(line)) {
    const std::size_t semicolon = line.find(';');
    const std::string item =
        Trim(UnescapeCommentText(std::string_view(line).substr(0, semicolon))) + "\r\n";
    if (!HasListLine(list, item)) list += item;
    line.erase(0, semicolon == std::string::npos ? std::string::npos : semicolon + 1);
  }
}

std::string TImport::StripTagLinePrefix(const std::string& line) const {
  if (TagLinePrefix.empty() || !line.starts_with(TagLinePrefix)) return line;
  if (!TagLineSeparator.empty()) {
    const std::size_t separator = line.find(TagLineSeparator);
    if (separator != std::string::npos) return line.substr(separator + TagLineSeparator.size());
  }
  const std::size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// ---------------------------------------------------------------------------
// Example files

void TImport::ImportExamples(TStringList& lines) {
  int mode = 0;     // 0 outside an example, 1 its description, 2 its code
  char closer = 0;  // '}', '/' ("*/") or ')' ("*)") while a comment is open
  bool inComment = false;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = Trim(lines.Strings(i));
    if (line.starts_with("//")) {
      line.erase(0, 2);
      inComment = true;
      closer = 0;
    } else if (!line.empty() && line[0] == '{' && !IsCLanguage()) {
      line.erase(0, 1);
      inComment = true;
      closer = '}';
    } else if (line.starts_with("/*") || line.starts_with("(*")) {
      closer = line[0] == '/' ? '/' : ')';
      line.erase(0, 2);
      inComment = true;
    }

    if (inComment) {
      if (closer == '}') {
        const std::size_t p = line.find('}');
        if (p != std::string::npos) {
          line.erase(p, 1);
          closer = 0;
        }
      } else if (closer != 0) {
        const std::size_t p = line.find(std::string{'*', closer});
        if (p != std::string::npos) {
          line.erase(p, 2);
          closer = 0;
        }
      }
      line = Trim(line);
      bool nextLine = line.empty();
      if (!nextLine && IsDirective(line, "codeexample:")) {
        mode = 2;
        std::string targets = TrimLeftWhite(std::string_view(line).substr(12));
        if (!targets.empty()) MemberName = std::move(targets);
        nextLine = true;
      } else if (!nextLine && IsDirective(line, "example:")) {
        mode = 1;
        std::string targets = TrimLeftWhite(std::string_view(line).substr(8));
        if (!targets.empty()) MemberName = std::move(targets);
        line.clear();
      } else if (!nextLine && IsDirective(line, "endexample:")) {
        mode = 0;
        StoreExample();
      }
      // A comment stays open only while a block comment does.
      if (closer == 0) inComment = false;
      if (nextLine) continue;
    }

    if (mode == 1) {
      if (!line.empty()) {
        if (!ExampleHeader.empty() && !ExampleHeader.ends_with("\\par ") &&
            !ExampleHeader.ends_with("\\line "))
          ExampleHeader += ' ';
        // The description is text: escaped for RTF, then its links converted.
        ExampleHeader += ConvertHtmlLinks(EscapeCommentText(line));
      }
    } else if (mode == 2) {
      // Code exactly as written; the colourer escapes it.
      Syntax += lines.Strings(i);
      Syntax += "\r\n";
    }
    BusyProgressPosition(i);
  }
}

void TImport::StoreExample() {
  if (!Syntax.empty()) {
    if (SyntaxColour) {
      Syntax = SyntaxColour->Colorize(Syntax, false);
    } else {
      SyntaxColor plain;
      Syntax = plain.Colorize(Syntax, false);
    }
  }
  std::string targets = ScopeToDots(MemberName);
  std::string first;
  while (!targets.empty()) {
    const std::size_t semicolon = targets.find(';');
    const std::string target = Trim(std::string_view(targets).substr(0, semicolon));
    targets.erase(0, semicolon == std::string::npos ? std::string::npos : semicolon + 1);
    if (target.empty()) continue;
    TTreeNode* node = TopicsTreeView ? FindTopicByPath(*TopicsTreeView, target) : nullptr;
    TSection* record = node ? NodeSection(node) : nullptr;
    if (!record) {
      if (ErrorLog) {
        const std::string message = _("Can't find example topic: ") + target;
        TMessageLog* log = ErrorLog;
        FlushLog();  // after the lines logged before it
        MainThreadQueue::Instance().Post([log, message] { log->Append(message); });
      }
      continue;
    }
    if (first.empty()) {
      first = target;
      if (!ExampleHeader.empty() && !Syntax.empty()) ExampleHeader += "\\par";
      if (!Syntax.empty()) Syntax = SyntaxBegin + Syntax;
      AppendCommentToTopic(*record);
    } else {
      record->LinkExample = first;
    }
  }
  ExampleHeader.clear();
  Syntax.clear();
  MemberName.clear();
}

}  // namespace qv
