// Stored section RTF to HTML: the HTML flavour's ConvertRtf and its helpers.
//
// The stored RTF is the compact form the section editors store (no header,
// fonts of the shared table, colours of the fixed palette).  The conversion is
// one forward pass over the tokens of the RTF tokenizer (model/rtfreader.h),
// read through a cursor that can also hand the raw text to the link and
// picture readers; output positions that a later word inserts into (a
// paragraph's div, the table head) are remembered as 1-based offsets, 0
// meaning none.
//
// Character formatting (bold, italic, underline, colour, font) is the state
// RTF defines: a group keeps it and gives it back at its end, a paragraph end
// keeps it, "\plain" resets it.  It is written lazily: the elements are
// opened just before the text they format and closed innermost first before
// block markup and at a paragraph end, so every element closes inside the
// element it opened in; when an inner element ends, the outer ones stay open,
// and what is still in effect after a paragraph end opens again at the next
// paragraph's first text.
//
// Text bytes (raw or "\'xx") are characters of the code page of the font in
// effect (its character set, else the project's); everything beyond ASCII is
// written as a numeric character reference, which any page encoding shows.
#include <algorithm>
#include <array>
#include <cstring>

#include "model/misc.h"
#include "model/rtfcontrols.h"
#include "model/rtfprops.h"
#include "model/rtfreader.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "templates/htmltemplate.h"
#include "templates/pagetext.h"

namespace qv {

namespace {

struct TControlRow {
  std::string_view Word;
  std::string_view Html;
};

// Searched in order; a word matches only when equal, letter case included.
// The first two and the last three rows match runs gathered between syntax
// tokens rather than control words.
constexpr std::array<TControlRow, 17> kControlTable = {{
    {"\r\n", "\n<P>"},
    {"\r", ""},
    {"qc", "<P align=center>"},
    {"qr", "<P align=right>"},
    {"line", "<BR>"},
    {"b0", "</b>"},
    {"b", "<b>"},
    {"ulnone", "</U>"},
    {"ul0", "</U>"},
    {"ul", "<U>"},
    {"i0", "</I>"},
    {"i", "<I>"},
    {"{", ""},
    {"}", ""},
    {"<P>\n\n<P>", "<P>\n"},
    {"<P>\n<P>", "<P>\n"},
    {"</BLOCKQUOTE><P>", "</BLOCKQUOTE>"},
}};

bool IsRtfWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the control word `t` is `word` without a parameter, or with
// parameter `param` when one is given.
bool IsWord(const RtfToken& t, std::string_view word, int param = -1) {
  if (t.type != RtfTokenType::ControlWord || t.text != word) return false;
  return param < 0 ? !t.hasParam : t.hasParam && t.param == param;
}

// The first token of `text` for which `match` holds, or an End token at the
// end of the text.
template <typename Match>
RtfToken FindToken(std::string_view text, Match match) {
  RtfTokenizer tokenizer(text);
  for (RtfToken t = tokenizer.Next(); t.type != RtfTokenType::End; t = tokenizer.Next())
    if (match(t)) return t;
  RtfToken end;
  end.begin = end.end = text.size();
  return end;
}

// Whether a "\tab" comes before the end of the paragraph at the cursor: its
// "\par", or a "\pard" that starts new paragraph formatting (and with it new
// tab stops).  Reads no further than that word, so a long section is not
// rescanned per paragraph.
bool TabBeforePar(const TRtfInput& input) {
  bool tab = false;
  const RtfToken end = FindToken(input.Rest(), [&](const RtfToken& t) {
    if (IsWord(t, "tab")) tab = true;
    return IsWord(t, "par") || IsWord(t, "pard");
  });
  return IsWord(end, "par") && tab;
}

// The next token at the cursor; the cursor moves past it.  Line ends are
// text here (they keep the page's lines), and a control word also takes the
// one line end or brace that ends it in the stored form, as it takes a blank.
RtfToken NextToken(TRtfInput& input) {
  RtfToken t = NextRtfToken(input);
  const std::string_view text = input.Text;
  if (t.type == RtfTokenType::ControlWord && text[input.Pos - 1] != ' ' &&
      input.Pos < text.size() &&
      std::string_view("\r\n{}").find(text[input.Pos]) != std::string_view::npos) {
    ++t.end;
    ++input.Pos;
  }
  return t;
}

// Moves the cursor past the rest of the group whose control word was just
// read (the closing brace included), escaped braces not counted.  The brace
// that ended the word counts: "\pict{" opened a group, "\pict}" closed it.
void SkipGroup(TRtfInput& input) {
  const char ended = input.Pos > 0 ? input.Text[input.Pos - 1] : ' ';
  int depth = ended == '{' ? 2 : ended == '}' ? 0 : 1;
  const std::string& t = input.Text;
  std::size_t i = input.Pos;
  while (i < t.size() && depth > 0) {
    const char c = t[i++];
    if (c == '\\') {
      if (i < t.size()) ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    }
  }
  input.Pos = i;
}

}  // namespace

bool IsFixedPitchFont(int number) {
  if (number == 3 || number == 4) return true;
  if (number < 0 || number >= static_cast<int>(FontTable.Names.size())) return false;
  static constexpr std::string_view kMarks[] = {"mono",       "courier",  "consol",        "fixed",
                                                "typewriter", "terminal", "lucida console"};
  const std::string name = AnsiLowerCase(FontTable.Names[static_cast<std::size_t>(number)]);
  for (const std::string_view mark : kMarks)
    if (name.find(mark) != std::string::npos) return true;
  return false;
}

std::string_view RtfControlSymbol(char c) {
  switch (c) {
    case '{':
      return "{";
    case '}':
      return "}";
    case '\\':
      return "\\";
    case '~':
      return "&nbsp;";
    case '_':
      return "-";
    default:
      return {};
  }
}

namespace {

std::string HexColour(TColour colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (const unsigned byte : {colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu}) {
    s += kHex[byte >> 4];
    s += kHex[byte & 15];
  }
  return s;
}

}  // namespace

std::string THelpHtmlTemplate::TranslateRtfControl(const std::string& control) {
  std::string_view word = control;
  if (!word.empty() && word[0] == '\\') word.remove_prefix(1);
  if (std::all_of(word.begin(), word.end(), IsRtfWhite)) return std::string(word);
  for (const TControlRow& row : kControlTable)
    if (row.Word == word) return std::string(row.Html);
  return {};
}

std::string THelpHtmlTemplate::ReadRtfControl(TRtfInput& input) {
  const std::string& t = input.Text;
  const std::size_t at = input.Pos;  // the backslash
  if (t.compare(at + 1, 3, "{bm") == 0) {
    const std::size_t close = t.find('}', at);
    const std::size_t end = close == std::string::npos ? t.size() : close;
    input.Pos = close == std::string::npos ? t.size() : close + 1;
    // From the brace up to the backslash of the closing "\}".
    return t.substr(at + 1, end > at + 2 ? end - at - 2 : 0);
  }
  const RtfToken token = NextToken(input);
  switch (token.type) {
    case RtfTokenType::ControlWord:
      return std::string(token.text) + (token.hasParam ? std::to_string(token.param) : "");
    case RtfTokenType::HexByte:
      return t.substr(at + 1, 3);
    case RtfTokenType::ControlSymbol:
      return std::string(token.text);
    default:
      return {};
  }
}

std::string THelpHtmlTemplate::ConvertTextRun(TRtfInput& input) {
  const std::string_view rest = input.Rest();
  const std::size_t end = std::min(rest.find_first_of("\\{}"), rest.size());
  input.Pos += end;
  return EscapeHtmlText(rest.substr(0, end));
}

std::string THelpHtmlTemplate::ParagraphStyle(const TParFormat& format, int extra) {
  std::string s = " Style=\"";
  if (format.FirstIndent != 0)
    s += "text-indent:" + std::to_string((format.FirstIndent + extra) * 2 / 30) + "px;";
  if (format.LeftIndent != 0)
    s += "margin-left:" + std::to_string((format.LeftIndent + extra) * 2 / 30) + "px";
  return s + "\"";
}

int THelpHtmlTemplate::ParseRtfNumber(std::string& word, std::size_t start) {
  if (start >= word.size()) return 0;
  std::size_t end = start;
  while (end < word.size() && !IsRtfWhite(word[end]) && word[end] != '\\') ++end;
  std::string digits;
  bool negative = false;
  for (std::size_t i = start; i < end; ++i) {
    if (word[i] == '-')
      negative = true;
    else
      digits += word[i];
  }
  word.erase(start, end - start);
  const int value = StrToIntDef(digits, 0);
  return negative ? -value : value;
}

std::size_t THelpHtmlTemplate::FindRtfControl(std::string_view text, std::string_view word,
                                              std::size_t start) {
  if (start >= text.size()) return std::string_view::npos;
  const RtfToken found = FindToken(text.substr(start), [&](const RtfToken& t) {
    if (t.type != RtfTokenType::ControlWord || !word.starts_with(t.text)) return false;
    const std::string_view param = word.substr(t.text.size());
    return t.hasParam ? param == std::to_string(t.param) : param.empty();
  });
  return found.type == RtfTokenType::End ? std::string_view::npos : start + found.begin;
}

std::string THelpHtmlTemplate::ConvertRtfLink(TRtfInput& input) {
  const std::string_view whole = input.Rest();
  const RtfToken protectOff =
      FindToken(whole, [](const RtfToken& t) { return IsWord(t, "protect", 0); });
  if (protectOff.type == RtfTokenType::End) return {};
  std::string text(whole.substr(0, protectOff.begin));
  // The blank that ends "\protect0" stays with the text after it.
  input.Pos += protectOff.end - (whole[protectOff.end - 1] == ' ' ? 1 : 0);
  std::string carry;
  StripRtfControls(text, carry, 0);
  if (!carry.empty()) input.PushFront(carry);

  const std::string_view rest = input.Rest();
  const RtfToken hidden = FindToken(rest, [](const RtfToken& t) { return IsWord(t, "v"); });
  const RtfToken shown =
      hidden.type == RtfTokenType::End
          ? hidden
          : FindToken(rest.substr(hidden.end), [](const RtfToken& t) { return IsWord(t, "v", 0); });
  if (shown.type == RtfTokenType::End) return _("ERROR: Unknown Link ") + "<b>" + text + "</b>";
  const std::size_t open = hidden.begin;
  const std::size_t close = hidden.end + shown.begin;

  const std::string target =
      CleanTokenValue(std::string(rest.substr(hidden.end, close - hidden.end)));
  // Drop the hidden part: the text before it moves up to the rest after it
  // (after the blank that ends "\v0"), with a blank between when the rest
  // starts with neither a blank nor closing punctuation.  Control words
  // moved up ("\cf0\ulnone" of the stored form) get a delimiter of their
  // own, so that they cannot take the blank that follows the link.
  std::string& t = input.Text;
  const std::size_t keep = open;
  const bool delimit = keep > 0 && t[input.Pos + keep - 1] != ' ';
  std::size_t restAt = input.Pos + close + 3;
  if (restAt < t.size() && t[restAt] == ' ') ++restAt;
  static constexpr std::string_view kClosing = " .,;:!?)]";
  const bool blank = restAt < t.size() && kClosing.find(t[restAt]) == std::string_view::npos;
  const std::size_t newPos = restAt - keep - (delimit ? 1 : 0) - (blank ? 1 : 0);
  std::memmove(&t[newPos], &t[input.Pos], keep);
  std::size_t at = newPos + keep;
  if (delimit) t[at++] = ' ';
  if (blank) t[at] = ' ';
  input.Pos = newPos;

  if (target.find("!ExecFile") != std::string::npos || target.starts_with("__POPUP__"))
    return WriteJumpLink(text, target);
  return MakeLink(target, text, sPageOptions{});
}

namespace {

// One conversion of a stored section: the cursor, the paragraph record, the
// character formatting wanted and written, and the output.  One handler per
// kind of control word, looked up in kWordHandlers.
class TRtfToHtml {
 public:
  TRtfToHtml(THelpHtmlTemplate& engine, const TRtfProps& section, const sPageOptions& options)
      : engine_(engine), input_{section.Text + " "}, options_(options) {
    out_.reserve(input_.Text.size() + input_.Text.size() / 2);
  }
  std::string Run();

  using Handler = void (TRtfToHtml::*)(const RtfToken&);

  // Character formatting: each element opens in this order, the colour's
  // font element outermost.
  enum class TTag : unsigned char { Colour, Bold, Italic, Underline };
  struct TCharFormat {
    int Colour = -1;  // palette index; -1 for the text's own colour
    bool Bold = false, Italic = false, Underline = false;
    int Font = 0;  // number in the shared font table: the text's character set
  };

  void Bold(const RtfToken& t) { want_.Bold = !t.hasParam || t.param != 0; }
  void Italic(const RtfToken& t) { want_.Italic = !t.hasParam || t.param != 0; }
  void Underline(const RtfToken& t) { want_.Underline = !t.hasParam || t.param != 0; }
  void UnderlineNone(const RtfToken&) { want_.Underline = false; }
  void Colour(const RtfToken& t);
  void Plain(const RtfToken&) { want_ = TCharFormat{}; }
  void Centre(const RtfToken&) { Block("<P align=center>"); }
  void Right(const RtfToken&) { Block("<P align=right>"); }
  void LineBreak(const RtfToken&) { out_ += "<BR>"; }
  void Bullet(const RtfToken&);
  void Par(const RtfToken&);
  void Pard(const RtfToken&);
  void FontWord(const RtfToken& t);
  void FirstIndent(const RtfToken& t);
  void LeftIndent(const RtfToken& t);
  void Tab(const RtfToken&);
  void TabStop(const RtfToken& t);
  void Picture(const RtfToken& t);
  // A group that is not text: a picture's alternative, or a numbering's
  // definition (the bullet shows through the paragraph's \pntext).
  void SkipRestOfGroup(const RtfToken&) {
    SkipGroup(input_);
    groupRead_ = true;
  }
  void Link(const RtfToken&);

 private:
  void Token(const RtfToken& t);
  void TextRun(std::string_view text);
  // Text bytes in the font in effect (see TPageCharacters::Write).
  void WriteBytes(std::string_view bytes, bool byCode) {
    chars_.Write(out_, bytes, want_.Font, byCode);
  }
  void FlushBytes();
  void GroupOpen() { groups_.push_back(want_); }
  void GroupClose();
  void Word(const RtfToken& t);
  void StartTablePending();
  int Here() const { return static_cast<int>(out_.size()) + 1; }
  bool PlainIndented() const {
    return par_.HasIndent() && !par_.CodeFont() && par_.TabStops.empty();
  }
  std::string StyledDiv() const {
    return "<div" + THelpHtmlTemplate::ParagraphStyle(par_, options_.IndentCount) + ">";
  }
  std::string TableHead(int position);
  void ClosePre();
  // Block markup: the open character elements close before it.
  void Block(std::string_view html) {
    CloseTags();
    out_ += html;
  }
  bool Wanted(TTag tag) const;
  void OpenTags();
  // Closes the open elements after the first `keep`, innermost first.
  void CloseTags(std::size_t keep = 0);
  std::string XmlParagraphs() const;

  THelpHtmlTemplate& engine_;
  TRtfInput input_;
  const sPageOptions& options_;
  TParFormat par_;
  std::string out_;
  int tabIndex_ = 0;
  int lastCell_ = 0;
  int divPos_ = 1;
  int parStart_ = 1;  // 1-based output position where the current paragraph began
  bool tablePending_ = false;
  bool tabSeen_ = false;
  bool inPre_ = false;
  int preStart_ = 0;  // 1-based output position of the last code block's "<PRE"
  TCharFormat want_;
  std::vector<TCharFormat> groups_;  // the state of each enclosing group
  bool groupRead_ = false;           // the last word's handler read its group to the end
  std::string bytes_;                // "\'xx" bytes not yet written: one character may take two
  TPageCharacters chars_;
  std::vector<TTag> open_;
  int openColour_ = -1;
};

struct TWordHandler {
  std::string_view Word;
  TRtfToHtml::Handler Handle;
};

// Sorted by word for the binary search.
constexpr std::array<TWordHandler, 22> kWordHandlers = {{
    {"b", &TRtfToHtml::Bold},
    {"bullet", &TRtfToHtml::Bullet},
    {"cf", &TRtfToHtml::Colour},
    {"f", &TRtfToHtml::FontWord},
    {"fi", &TRtfToHtml::FirstIndent},
    {"i", &TRtfToHtml::Italic},
    {"li", &TRtfToHtml::LeftIndent},
    {"line", &TRtfToHtml::LineBreak},
    {"nonshppict", &TRtfToHtml::SkipRestOfGroup},
    {"object", &TRtfToHtml::Picture},
    {"par", &TRtfToHtml::Par},
    {"pard", &TRtfToHtml::Pard},
    {"pict", &TRtfToHtml::Picture},
    {"plain", &TRtfToHtml::Plain},
    {"pn", &TRtfToHtml::SkipRestOfGroup},
    {"protect", &TRtfToHtml::Link},
    {"qc", &TRtfToHtml::Centre},
    {"qr", &TRtfToHtml::Right},
    {"tab", &TRtfToHtml::Tab},
    {"tx", &TRtfToHtml::TabStop},
    {"ul", &TRtfToHtml::Underline},
    {"ulnone", &TRtfToHtml::UnderlineNone},
}};

bool TRtfToHtml::Wanted(TTag tag) const {
  switch (tag) {
    case TTag::Colour:
      return want_.Colour >= 0 && want_.Colour == openColour_;
    case TTag::Bold:
      return want_.Bold;
    case TTag::Italic:
      return want_.Italic;
    case TTag::Underline:
      return want_.Underline;
  }
  return false;
}

void TRtfToHtml::CloseTags(std::size_t keep) {
  static constexpr std::string_view kClose[] = {"</Font>", "</b>", "</I>", "</U>"};
  while (open_.size() > keep) {
    out_ += kClose[static_cast<int>(open_.back())];
    if (open_.back() == TTag::Colour) openColour_ = -1;
    open_.pop_back();
  }
}

void TRtfToHtml::OpenTags() {
  // The open elements up to the first one no longer wanted stay open; the
  // ones inside it close, and those still wanted open again below.
  std::size_t keep = 0;
  while (keep < open_.size() && Wanted(open_[keep])) ++keep;
  CloseTags(keep);
  const auto isOpen = [&](TTag tag) {
    return std::find(open_.begin(), open_.end(), tag) != open_.end();
  };
  if (want_.Colour >= 0 && !isOpen(TTag::Colour)) {
    out_ += "<Font Color=#" + HexColour(TKsColourTable::GetColour(want_.Colour)) + ">";
    open_.push_back(TTag::Colour);
    openColour_ = want_.Colour;
  }
  static constexpr std::pair<TTag, std::string_view> kOpen[] = {
      {TTag::Bold, "<b>"}, {TTag::Italic, "<I>"}, {TTag::Underline, "<U>"}};
  for (const auto& [tag, html] : kOpen) {
    if (Wanted(tag) && !isOpen(tag)) {
      out_ += html;
      open_.push_back(tag);
    }
  }
}

void TRtfToHtml::Colour(const RtfToken& t) {
  if (!t.hasParam) return;
  // Colour 0 is the text's own colour.
  want_.Colour = t.param > 0 ? t.param : -1;
}

void TRtfToHtml::Bullet(const RtfToken&) {
  OpenTags();
  out_ += "<b>.&nbsp;&nbsp;&nbsp;</b> ";
}

void TRtfToHtml::GroupClose() {
  if (groups_.empty()) return;  // an unbalanced brace changes nothing
  want_ = groups_.back();
  groups_.pop_back();
}

void TRtfToHtml::Par(const RtfToken&) {
  // The elements close; the formatting stays in effect for the next paragraph.
  CloseTags();
  // An empty paragraph shows nothing: it gets no (empty) div.
  const bool empty =
      divPos_ != 0 && out_.find_first_not_of(" \r\n", divPos_ - 1) == std::string::npos;
  if (divPos_ != 0 && !inPre_ && !empty)
    out_.insert(static_cast<std::size_t>(divPos_ - 1), "<div>");
  if ((divPos_ != 0 || PlainIndented()) && !inPre_ && !empty) out_ += "</div>";
  // Code keeps its lines even where the stored text has no line end after
  // the paragraph mark.
  if (inPre_ && !input_.AtEnd() && input_.Text[input_.Pos] != '\n' &&
      input_.Rest().find_first_not_of(" \r\n") != std::string_view::npos)
    out_ += "\n";
  tabIndex_ = 0;
  lastCell_ = 0;
  if (!par_.TabStops.empty()) {
    if (tabSeen_) out_ += "</td></tr></Table>";
    tablePending_ = true;
  }
  divPos_ = par_.Start = parStart_ = Here();
  tabSeen_ = false;
}

void TRtfToHtml::ClosePre() {
  Block("</PRE>");
  inPre_ = false;
  // A paragraph that began inside the code opens its div after it.
  if (divPos_ > preStart_) divPos_ = Here();
  if (par_.HasIndent()) out_ += StyledDiv();
  parStart_ = Here();
}

void TRtfToHtml::Pard(const RtfToken&) {
  par_.Start = 0;
  if (par_.CodeFont() && !options_.NoPre) ClosePre();
  tabIndex_ = 0;
  lastCell_ = 0;
  par_.Reset();
  tabSeen_ = false;
}

void TRtfToHtml::FontWord(const RtfToken& t) {
  if (!t.hasParam || t.param < 0) return;
  const bool wasCode = par_.CodeFont();
  par_.Font = want_.Font = t.param;
  if (options_.NoPre) return;
  if (wasCode) ClosePre();
  if (par_.CodeFont()) {
    CloseTags();
    preStart_ = Here();
    out_ += "<PRE class=\"code\"";
    inPre_ = true;
    if (par_.HasIndent()) out_ += THelpHtmlTemplate::ParagraphStyle(par_, options_.IndentCount);
    out_ += ">";
  }
}

void TRtfToHtml::FirstIndent(const RtfToken& t) {
  if (!t.hasParam) return;
  par_.FirstIndent = t.param;
  // Paragraph formatting is the whole paragraph's, given before its text or
  // after a bullet group: the div goes where the paragraph began.
  if (par_.Start == 0) par_.Start = parStart_ != 0 ? parStart_ : Here();
}

void TRtfToHtml::LeftIndent(const RtfToken& t) {
  if (!t.hasParam || t.param < 0) return;
  par_.LeftIndent = t.param;
  if (par_.Start == 0) par_.Start = parStart_ != 0 ? parStart_ : Here();
}

// The head of a one-row table, with an indent cell for an indented
// paragraph; its first text cell ends at `position`.
std::string TRtfToHtml::TableHead(int position) {
  std::string head = "<Table cellspacing='0'><tr><td VALIGN='TOP'";
  if (par_.LeftIndent != 0) {
    if (par_.FirstIndent < 0) {
      const int width = (par_.LeftIndent + par_.FirstIndent) * 2 / 30;
      if (width != 0) {
        head += " width='" + std::to_string(width) + "'>&nbsp;</td><td VALIGN='TOP'";
        lastCell_ += par_.LeftIndent + par_.FirstIndent;
      }
    } else {
      head +=
          " width='" + std::to_string(par_.LeftIndent * 2 / 30) + "'>&nbsp;</td><td VALIGN='TOP'";
    }
  }
  return head + THelpHtmlTemplate::CellWidthAttr(lastCell_, position) + ">";
}

void TRtfToHtml::Tab(const RtfToken&) {
  if (!par_.TabStops.empty()) {
    Block("</td><td VALIGN='TOP'" +
          THelpHtmlTemplate::CellWidthAttr(lastCell_, par_.TabStop(tabIndex_)) + ">");
    ++tabIndex_;
  } else {
    // In code a tab keeps its columns; elsewhere it stands as two blanks.
    out_ += inPre_ ? "\t" : "  ";
  }
  tabSeen_ = true;
}

void TRtfToHtml::TabStop(const RtfToken& t) {
  if (!t.hasParam || t.param < 0) return;
  tabSeen_ = TabBeforePar(input_);
  if (tabSeen_) {
    divPos_ = 0;
    if (par_.TabStops.empty()) {
      Block(TableHead(t.param));
      ++tabIndex_;
    }
  }
  par_.TabStops.push_back(t.param);
}

void TRtfToHtml::Picture(const RtfToken& t) {
  OpenTags();
  out_ += engine_.ConvertEmbeddedPicture(input_, t.text == "object", !options_.Xml.empty());
  groupRead_ = true;
}

void TRtfToHtml::Link(const RtfToken& t) {
  if (t.hasParam) return;
  // The link's own element shows it as a link: no underline around it.
  want_.Underline = false;
  OpenTags();
  // The link's text (markup and ASCII as the link writer made them) shows
  // its other characters as the text around it does.
  const std::string html = engine_.ConvertRtfLink(input_);
  const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  bool inTag = false;
  for (std::size_t i = 0; i < html.size();) {
    if (!inTag && high(html[i])) {
      std::size_t end = i;
      while (end < html.size() && high(html[end])) ++end;
      WriteBytes(std::string_view(html).substr(i, end - i), false);
      i = end;
      continue;
    }
    if (html[i] == '<') inTag = true;
    if (html[i] == '>') inTag = false;
    out_ += html[i++];
  }
}

// A paragraph with tab stops becomes a table when a tab comes before its end.
void TRtfToHtml::StartTablePending() {
  tabSeen_ = TabBeforePar(input_);
  if (tabSeen_ && !par_.TabStops.empty()) {
    divPos_ = 0;
    Block("<Table cellspacing='0'><tr><td VALIGN='TOP'" +
          THelpHtmlTemplate::CellWidthAttr(lastCell_, par_.TabStop(0)) + ">");
  }
  tabIndex_ = 1;
  tablePending_ = false;
}

void TRtfToHtml::TextRun(std::string_view text) {
  const bool lineEnds = text.find_first_not_of("\r\n") == std::string_view::npos;
  if (text != "\n" && par_.Start != 0) {
    if (PlainIndented()) {
      out_.insert(static_cast<std::size_t>(par_.Start - 1), StyledDiv());
      divPos_ = 0;
      parStart_ = 0;  // the paragraph has its div
    }
    par_.Start = 0;
  }
  if (tablePending_ && !text.empty() && tabIndex_ == 0) StartTablePending();
  if (lineEnds) {
    // The stored line end after a paragraph mark stays outside the next
    // paragraph's div.
    const bool atStart = parStart_ == Here();
    out_ += text;
    if (atStart) parStart_ = Here();
    return;
  }
  OpenTags();
  WriteBytes(text, false);
}

// Writes the "\'xx" bytes read so far (a double-byte code page gives one
// character for two of them).
void TRtfToHtml::FlushBytes() {
  if (bytes_.empty()) return;
  OpenTags();
  const std::string bytes = std::move(bytes_);
  bytes_.clear();
  WriteBytes(bytes, true);
}

void TRtfToHtml::Word(const RtfToken& t) {
  const auto row =
      std::lower_bound(kWordHandlers.begin(), kWordHandlers.end(), t.text,
                       [](const TWordHandler& h, std::string_view word) { return h.Word < word; });
  if (row != kWordHandlers.end() && row->Word == t.text) {
    (this->*(row->Handle))(t);
    return;
  }
  // A word that stands for a character (\rquote, \emdash, ...) is text.
  const RtfControl* control = FindRtfControl(t.text);
  if (control != nullptr && control->action == RtfAction::Character && !t.hasParam) {
    OpenTags();
    out_ += "&#" + std::to_string(static_cast<std::uint32_t>(control->character)) + ";";
  }
}

void TRtfToHtml::Token(const RtfToken& t) {
  if (t.type == RtfTokenType::HexByte) {
    bytes_ += static_cast<char>(t.byte);
    return;
  }
  FlushBytes();
  switch (t.type) {
    case RtfTokenType::Text:
      TextRun(t.text);
      break;
    case RtfTokenType::ControlSymbol: {
      const std::string_view html = RtfControlSymbol(t.text.empty() ? '\0' : t.text[0]);
      if (!html.empty()) {
        OpenTags();
        out_ += html;
      }
      break;
    }
    case RtfTokenType::ControlWord: {
      // A brace that ended the word (NextToken took it) opens or closes a
      // group after the word; a word whose handler read its group to the
      // end closes that group.
      const char ended = input_.Text[input_.Pos - 1];
      groupRead_ = false;
      Word(t);
      if (groupRead_)
        GroupClose();
      else if (ended == '{')
        GroupOpen();
      else if (ended == '}')
        GroupClose();
      break;
    }
    case RtfTokenType::GroupOpen:
      GroupOpen();
      break;
    case RtfTokenType::GroupClose:
      GroupClose();
      break;
    default:
      break;
  }
}

std::string TRtfToHtml::XmlParagraphs() const {
  const std::string element = "</" + options_.Xml + "><" + options_.Xml + ">";
  std::string xml;
  xml.reserve(out_.size());
  for (std::size_t i = 0; i < out_.size();) {
    if (out_[i] == '<' && i + 2 < out_.size() && (out_[i + 1] == 'p' || out_[i + 1] == 'P') &&
        out_[i + 2] == '>') {
      xml += element;
      i += 3;
    } else {
      xml += out_[i++];
    }
  }
  return xml;
}

std::string TRtfToHtml::Run() {
  while (!input_.AtEnd()) {
    if (input_.Rest().starts_with("\\{bm")) {
      FlushBytes();
      OpenTags();
      out_ += engine_.ConvertBitmapRef(THelpHtmlTemplate::ReadRtfControl(input_),
                                       !options_.Xml.empty());
      continue;
    }
    Token(NextToken(input_));
  }
  FlushBytes();
  CloseTags();
  if (par_.CodeFont() && !options_.NoPre) out_ += "</PRE>";
  if (options_.Xml.empty()) return std::move(out_);
  out_ += "\n";
  return XmlParagraphs();
}

}  // namespace

std::string THelpHtmlTemplate::ConvertRtf(const TRtfProps& section, const sPageOptions& options) {
  return TRtfToHtml(*this, section, options).Run();
}

}  // namespace qv
