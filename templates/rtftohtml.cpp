// Stored section RTF to HTML: the HTML flavour's ConvertRtf and its helpers.
//
// The stored RTF is the compact form the section editors store (no header,
// fonts of the shared table, colours of the fixed palette).  The conversion is
// one forward pass with a read cursor; output positions that a later word
// inserts into (a paragraph's div, the table head) are remembered as 1-based
// offsets, 0 meaning none.
#include <algorithm>
#include <array>
#include <cstring>

#include "model/misc.h"
#include "model/rtfprops.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "templates/htmltemplate.h"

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

bool StartsWithDigit(std::string_view word, std::size_t at) {
  return word.size() > at && IsAsciiDigit(word[at]);
}

// Whether a "\tab" comes before the next "\par" of the remaining input (a
// "\tab" with no "\par" after it does not count).  Searches no further than
// that "\par", so a long section is not rescanned per paragraph.
bool TabBeforePar(const TRtfInput& input) {
  const std::string_view rest = input.Rest();
  const std::size_t par = rest.find("\\par");
  if (par == std::string_view::npos) return false;
  return rest.substr(0, par).find("\\tab") != std::string_view::npos;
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

void TRtfInput::PushFront(std::string_view text) {
  const std::size_t n = std::min(text.size(), Pos);
  Pos -= n;
  Text.replace(Pos, n, text.substr(text.size() - n));
}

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
  const std::size_t left = t.size() - at;
  if (left > 3 && t[at + 1] == '\'') {
    input.Pos += 4;
    return t.substr(at + 1, 3);
  }
  if (t.compare(at + 1, 3, "{bm") == 0) {
    const std::size_t close = t.find('}', at);
    const std::size_t end = close == std::string::npos ? t.size() : close;
    input.Pos = close == std::string::npos ? t.size() : close + 1;
    // From the brace up to the backslash of the closing "\}".
    return t.substr(at + 1, end > at + 2 ? end - at - 2 : 0);
  }
  if (left > 1 && !IsAsciiLetter(t[at + 1])) {
    input.Pos += 2;
    return std::string(1, t[at + 1]);
  }
  std::size_t i = at + 1;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '\\') break;
    if (c == '\n' || c == '\r' || c == ' ' || c == '{' || c == '}') {
      input.Pos = i + 1;
      return t.substr(at + 1, i - at - 1);
    }
    ++i;
  }
  input.Pos = i;
  return t.substr(at + 1, i - at - 1);
}

std::string THelpHtmlTemplate::ConvertTextRun(TRtfInput& input) {
  const std::string& t = input.Text;
  std::string run;
  std::size_t i = input.Pos;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\\' || c == '{' || c == '}') break;
    switch (static_cast<unsigned char>(c)) {
      case '&':
        run += "&amp;";
        break;
      case '<':
        run += "&lt;";
        break;
      case '>':
        run += "&gt;";
        break;
      case '"':
        run += "&quot;";
        break;
      case 169:
        run += "&#169;";
        break;
      case 174:
        run += "&reg;";
        break;
      default:
        run += c;
    }
  }
  input.Pos = i;
  return run;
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
  for (std::size_t at = text.find('\\', start); at != std::string_view::npos;
       at = text.find('\\', at + 1))
    if (text.substr(at + 1, word.size()) == word) return at;
  return std::string_view::npos;
}

std::string THelpHtmlTemplate::ConvertRtfLink(TRtfInput& input) {
  static constexpr std::string_view kProtectOff = "\\protect0";
  const std::size_t off = input.Rest().find(kProtectOff);
  if (off == std::string_view::npos) return {};
  std::string text(input.Rest().substr(0, off));
  input.Pos += off + kProtectOff.size();
  std::string carry;
  StripRtfControls(text, carry, 0);
  if (!carry.empty()) input.PushFront(carry);

  const std::string_view rest = input.Rest();
  const std::size_t open = FindRtfControl(rest, "v ", 0);
  const std::size_t close = open == std::string_view::npos ? open : rest.find("\\v0", open + 3);
  if (close == std::string_view::npos) return _("ERROR: Unknown Link ") + "<b>" + text + "</b>";

  const std::string target = CleanTokenValue(std::string(rest.substr(open + 3, close - open - 3)));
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

std::string THelpHtmlTemplate::ConvertRtf(const TRtfProps& section, const sPageOptions& options) {
  TRtfInput input{section.Text + " "};
  TParFormat par;
  std::string out;
  out.reserve(input.Text.size() + input.Text.size() / 2);
  int tabIndex = 0;
  int lastCell = 0;
  int divPos = 1;
  bool tablePending = false;
  bool tabSeen = false;
  bool inPre = false;
  const int extra = options.IndentCount;
  const bool usePre = !options.NoPre;
  const auto here = [&] { return static_cast<int>(out.size()) + 1; };
  const auto plainIndented = [&] {
    return par.HasIndent() && !par.CodeFont() && par.TabStops.empty();
  };
  const auto styledDiv = [&] { return "<div" + ParagraphStyle(par, extra) + ">"; };
  const auto closePre = [&] {
    out += "</PRE>";
    inPre = false;
    if (par.HasIndent()) out += styledDiv();
  };
  // The head of a one-row table, with an indent cell for an indented
  // paragraph; its first text cell ends at `position`.
  const auto tableHead = [&](int position) {
    std::string head = "<Table cellspacing='0'><tr><td VALIGN='TOP'";
    if (par.LeftIndent != 0) {
      if (par.FirstIndent < 0) {
        const int width = (par.LeftIndent + par.FirstIndent) * 2 / 30;
        if (width != 0) {
          head += " width='" + std::to_string(width) + "'>&nbsp;</td><td VALIGN='TOP'";
          lastCell += par.LeftIndent + par.FirstIndent;
        }
      } else {
        head +=
            " width='" + std::to_string(par.LeftIndent * 2 / 30) + "'>&nbsp;</td><td VALIGN='TOP'";
      }
    }
    return head + CellWidthAttr(lastCell, position) + ">";
  };

  while (!input.AtEnd()) {
    const char first = input.Text[input.Pos];
    if (first == '{' || first == '}') {
      ++input.Pos;
      continue;
    }
    if (first != '\\') {
      const std::string run = ConvertTextRun(input);
      if (run != "\n" && par.Start != 0) {
        if (plainIndented()) {
          out.insert(par.Start - 1, styledDiv());
          divPos = 0;
        }
        par.Start = 0;
      }
      if (tablePending && !run.empty() && tabIndex == 0) {
        tabSeen = TabBeforePar(input);
        if (tabSeen && !par.TabStops.empty()) {
          divPos = 0;
          out += "<Table cellspacing='0'><tr><td VALIGN='TOP'" +
                 CellWidthAttr(lastCell, par.TabStop(0)) + ">";
        }
        tabIndex = 1;
        tablePending = false;
      }
      out += run;
      continue;
    }

    std::string word = ReadRtfControl(input);
    if (word.empty()) continue;
    if (word[0] == '\'') {
      if (IsAsciiHexDigit(word[1]) && IsAsciiHexDigit(word[2]))
        out += "&#" + std::to_string(HexDigitValue(word[1]) * 16 + HexDigitValue(word[2])) + ";";
      continue;
    }
    if (word.starts_with("{bm")) {
      out += ConvertBitmapRef(word, !options.Xml.empty());
      continue;
    }
    if (word.size() == 1 && !IsAsciiLetter(word[0])) {
      out += RtfControlSymbol(word[0]);
      continue;
    }
    out += TranslateRtfControl(word);

    if (word == "par") {
      if (divPos != 0 && !inPre) out.insert(divPos - 1, "<div>");
      if (divPos != 0 || plainIndented()) {
        out += "</U></B></I>";
        if (!inPre) out += "</div>";
      }
      // Code keeps its lines even where the stored text has no line end
      // after the paragraph mark.
      if (inPre && !input.AtEnd() && input.Text[input.Pos] != '\n' &&
          input.Rest().find_first_not_of(" \r\n") != std::string_view::npos)
        out += "\n";
      tabIndex = 0;
      lastCell = 0;
      if (!par.TabStops.empty()) {
        if (tabSeen) out += "</td></tr></Table>";
        tablePending = true;
      }
      divPos = par.Start = here();
      tabSeen = false;
    } else if (word == "bullet") {
      out += "<b>.&nbsp;&nbsp;&nbsp;</b> ";
    } else if (word == "pn") {
      // The numbering's definition; the bullet shows through its \pntext.
      SkipGroup(input);
    } else if (word == "pard") {
      par.Start = 0;
      if (par.CodeFont() && usePre) closePre();
      tabIndex = 0;
      lastCell = 0;
      par.Reset();
      tabSeen = false;
    } else if (word[0] == 'f' && StartsWithDigit(word, 1)) {
      const bool wasCode = par.CodeFont();
      par.Font = ParseRtfNumber(word, 1);
      if (wasCode && usePre) closePre();
      if (par.CodeFont() && usePre) {
        out += "<PRE class=\"code\"";
        inPre = true;
        if (par.HasIndent()) out += ParagraphStyle(par, extra);
        out += ">";
      }
    } else if (word.starts_with("fi") && word.size() > 2 &&
               (IsAsciiDigit(word[2]) || word[2] == '-')) {
      par.FirstIndent = ParseRtfNumber(word, 2);
      if (par.Start == 0) par.Start = here();
    } else if (word.starts_with("li") && StartsWithDigit(word, 2)) {
      par.LeftIndent = ParseRtfNumber(word, 2);
      if (par.Start == 0) par.Start = here();
    } else if (word.starts_with("cf") && StartsWithDigit(word, 2)) {
      const int colour = ParseRtfNumber(word, 2);
      out += "<Font Color=#" + HexColour(TKsColourTable::GetColour(colour)) + ">";
    } else if (word == "tab") {
      if (!par.TabStops.empty()) {
        out += "</td><td VALIGN='TOP'" + CellWidthAttr(lastCell, par.TabStop(tabIndex)) + ">";
        ++tabIndex;
      } else {
        // In code a tab keeps its columns; elsewhere it stands as two blanks.
        out += inPre ? "\t" : "  ";
      }
      tabSeen = true;
    } else if (word.starts_with("tx") && StartsWithDigit(word, 2)) {
      tabSeen = TabBeforePar(input);
      const int position = ParseRtfNumber(word, 2);
      if (tabSeen) {
        divPos = 0;
        if (par.TabStops.empty()) {
          out += tableHead(position);
          ++tabIndex;
        }
      }
      par.TabStops.push_back(position);
    } else if (word == "object" || word == "pict") {
      out += ConvertEmbeddedPicture(input, word == "object", !options.Xml.empty());
    } else if (word == "nonshppict") {
      SkipGroup(input);  // the fallback copy of the picture just written
    } else if (word == "protect") {
      if (options.Xml.empty()) out += "</U>";
      out += ConvertRtfLink(input);
    }
  }
  if (par.CodeFont() && usePre) out += "</PRE>";

  if (!options.Xml.empty()) {
    out += "\n";
    const std::string element = "</" + options.Xml + "><" + options.Xml + ">";
    std::string xml;
    xml.reserve(out.size());
    for (std::size_t i = 0; i < out.size();) {
      if (out[i] == '<' && i + 2 < out.size() && (out[i + 1] == 'p' || out[i + 1] == 'P') &&
          out[i + 2] == '>') {
        xml += element;
        i += 3;
      } else {
        xml += out[i++];
      }
    }
    out = std::move(xml);
  }
  return out;
}

}  // namespace qv
