/*
 * Checks how RTF becomes tokens, then text and paragraph events, and finally plain text, pictures
 * and symbol characters. Most reader tests pass a short RTF string through Events, which runs a
 * new RtfReader over it and returns the calls made to a Recorder as one line, so an expected
 * result is a single string. Tests that need the font table, colour table or log also take the
 * reader itself, which lives only until the next call of Events. The tokenizer and the cursor are
 * tested separately, since they treat line ends and delimiters differently.
 */
#include "model/rtfreader.h"

#include <gtest/gtest.h>

#include <string>

#include "model/rtfcontrols.h"
#include "model/rtfpicture.h"
#include "model/rtfsymbols.h"

namespace qv {
namespace {

// Every listener call as one compact line: T(format)text, P(format), G(kind)raw.
class Recorder : public RtfListener {
 public:
  std::string out;
  void Text(std::string_view utf8, const RtfCharFormat& f) override {
    std::string fl;
    // Font 0 is a real font, so only a negative number counts as none; for size and colours zero
    // means not set.
    if (f.font >= 0) fl += "f" + std::to_string(f.font);
    if (f.fontSize) fl += " s" + std::to_string(f.fontSize);
    if (f.colour) fl += " c" + std::to_string(f.colour);
    if (f.background) fl += " bg" + std::to_string(f.background);
    if (f.bold) fl += " b";
    if (f.italic) fl += " i";
    if (f.underline == RtfUnderline::Single) fl += " ul";
    if (f.underline == RtfUnderline::Double) fl += " uldb";
    if (f.protect) fl += " prot";
    if (f.hidden) fl += " v";
    // Without a font the first flag brings its own blank along, which would give "T( b)" instead
    // of "T(b)".
    if (!fl.empty() && fl[0] == ' ') fl.erase(0, 1);
    out += "T(" + fl + ")" + std::string(utf8) + "|";
  }
  void ParagraphEnd(const RtfParaFormat& p) override {
    std::string fl;
    // Indexed by the value of the enum, so the order here must follow RtfAlign's declaration; the
    // first alignment prints nothing.
    const char* align[] = {"", "qc", "qr", "qj"};
    fl += align[static_cast<int>(p.align)];
    // Zero values are left out, so an explicit "\li0" and an indent that was never set look the
    // same in the result.
    auto num = [&](const char* w, int v) {
      if (v) fl += std::string(fl.empty() ? "" : " ") + w + std::to_string(v);
    };
    num("li", p.leftIndent);
    num("fi", p.firstIndent);
    num("ri", p.rightIndent);
    num("sb", p.spaceBefore);
    num("sa", p.spaceAfter);
    for (int t : p.tabs) num("tx", t);
    if (p.style >= 0) fl += std::string(fl.empty() ? "" : " ") + "s" + std::to_string(p.style);
    out += "P(" + fl + ")|";
  }
  void Group(RtfGroupKind k, std::string_view raw, const RtfCharFormat&) override {
    // Also indexed by the enum value: a new group kind needs a name at the same position.
    const char* names[] = {"pict", "object", "shppict", "pntext", "pn"};
    out += "G(" + std::string(names[static_cast<int>(k)]) + ")" + std::string(raw) + "|";
  }
};

// Returns the events of one input. The pointer given through keep belongs to the static reader
// here, and the next call destroys that reader, with or without a keep argument; tests that look
// at tables or the log must do so before then.
std::string Events(std::string_view rtf, RtfReader** keep = nullptr) {
  static Recorder rec;
  rec.out.clear();
  static std::unique_ptr<RtfReader> reader;
  reader = std::make_unique<RtfReader>(rec);
  reader->Read(rtf);
  if (keep) *keep = reader.get();
  return rec.out;
}

TEST(RtfControls, TableIsSortedAndFindsWords) {
  size_t n = 0;
  const RtfControl* table = RtfControlTable(n);
  // Strictly ascending order rules out duplicate words as well.
  for (size_t i = 1; i < n; ++i) EXPECT_LT(table[i - 1].word, table[i].word) << table[i].word;
  ASSERT_NE(FindRtfControl("par"), nullptr);
  EXPECT_EQ(FindRtfControl("par")->action, RtfAction::Paragraph);
  EXPECT_EQ(FindRtfControl("b")->kind, RtfKind::Toggle);
  EXPECT_EQ(FindRtfControl("rquote")->character, U'\u2019');
  // The beginning of a known word such as "par" must not count as a match.
  EXPECT_EQ(FindRtfControl("pa"), nullptr);
  EXPECT_EQ(FindRtfControl("zzz"), nullptr);
  EXPECT_EQ(FindRtfControlSymbol('~')->character, U'\u00A0');
  EXPECT_EQ(FindRtfControlSymbol('#'), nullptr);
}

// Writes each token as a short mark: W for a word with its number, S for a symbol, T for text and
// H for the value of a hex byte. The End token is the only way out of the loop.
std::string Tokens(std::string_view in) {
  RtfTokenizer tok(in);
  std::string out;
  for (;;) {
    RtfToken t = tok.Next();
    switch (t.type) {
      case RtfTokenType::End:
        return out;
      case RtfTokenType::GroupOpen:
        out += "{ ";
        break;
      case RtfTokenType::GroupClose:
        out += "} ";
        break;
      case RtfTokenType::ControlWord:
        out += "W:" + std::string(t.text) + (t.hasParam ? "=" + std::to_string(t.param) : "") + " ";
        break;
      case RtfTokenType::ControlSymbol:
        out += "S:" + std::string(t.text) + " ";
        break;
      case RtfTokenType::Text:
        out += "T:[" + std::string(t.text) + "] ";
        break;
      case RtfTokenType::HexByte:
        out += "H:" + std::to_string(t.byte) + " ";
        break;
      // Binary data leaves no mark, and the loop goes on with the next token.
      case RtfTokenType::Binary:
        break;
    }
  }
}

// Line ends give no token but do split text, so "a\r\nb" is two texts. After "\'" a single hex
// digit is enough, giving 4 for "\'4", while with no digit the quote is left as a plain symbol.
TEST(RtfTokenizer, SplitsInput) {
  struct Case {
    const char* in;
    const char* tokens;
  } cases[] = {
      {"{\\b1 x}", "{ W:b=1 T:[x] } "},
      {"\\li-720\\fi0 a b", "W:li=-720 W:fi=0 T:[a b] "},
      {"\\b  two", "W:b T:[ two] "},                // one blank is the delimiter
      {"\\f-x", "W:f T:[-x] "},                     // "-" without digits is text
      {"\\li99999999999999", "W:li=2147483647 "},   // clamped
      {"\\'e9\\'4\\'zz", "H:233 H:4 S:' T:[zz] "},  // short and bad hex
      {"a\r\nb\\\\\\{\\}", "T:[a] T:[b] S:\\ S:{ S:} "},
      {"\\*\\x\\", "S:* W:x "},  // a lone backslash at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.in), c.tokens) << c.in;
}

// The cursor reads what the tokenizer reads, but hands out every byte:
// line ends are text of their own, a word keeps its blank.
TEST(RtfCursor, HandsOutEveryByteInTokens) {
  struct Case {
    const char* in;
    const char* pieces;  // the bytes of each token, "|" after each
  } cases[] = {
      {"\\par\r\n\\pard x", "\\par|\r\n|\\pard |x|"},
      {"{\\b \\'e9}\\\\b c", "{|\\b |\\'e9|}|\\\\|b c|"},
      {"\\f-x\\li-5\\fs20\n\n", "\\f|-x|\\li-5|\\fs20|\n\n|"},
      {"a\\", "a|\\|"},  // a lone backslash at the end
  };
  for (const Case& c : cases) {
    TRtfInput input{c.in};
    std::string got;
    while (!input.AtEnd()) {
      const std::size_t at = input.Pos;
      const RtfToken t = NextRtfToken(input);
      // The token's end is measured from its own start, so it must equal the distance the cursor
      // moved.
      EXPECT_EQ(t.end, input.Pos - at) << c.in;
      got += input.Text.substr(at, input.Pos - at) + "|";
    }
    EXPECT_EQ(got, c.pieces) << c.in;
  }
  TRtfInput input{"\\b0 xy"};
  NextRtfToken(input);
  // The word and its blank have been consumed, so the pushed text lands before "xy" and the word
  // does not come back.
  input.PushFront("ab");
  EXPECT_EQ(input.Rest(), "abxy");
}

// Character formatting splits the text into runs, and paragraph formatting is reported at the
// paragraph's end. It carries over to the next paragraph until "\pard": "Next" still has sa80,
// while "y" has nothing left of the settings of "x".
TEST(RtfReader, ReadsTextAndFormatting) {
  struct Case {
    const char* in;
    const char* events;
  } cases[] = {
      // the loader's envelope: header groups, default font, size, space after
      {"{\\rtf\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Symbol;}}\r\n"
       "{\\colortbl;\\blue0\\green51\\red153;}\r\n\\pard\\fs20\\sa80 Hi \\b "
       "bold\\b0\\par\r\nNext\\par}",
       "T(f0 s20)Hi |T(f0 s20 b)bold|P(sa80)|T(f0 s20)Next|P(sa80)|"},
      // no empty last paragraph; text after the last \par is one
      {"A\\par", "T()A|P()|"},
      {"A\\par B", "T()A|P()|T()B|P()|"},
      {"\\par", "P()|"},
      // paragraph words
      {"\\pard\\s11\\qc\\li720\\fi-360\\ri100\\sb10\\sa80\\tx720\\tx1440 x\\par\\pard y\\par",
       "T()x|P(qc li720 fi-360 ri100 sb10 sa80 tx720 tx1440 s11)|T()y|P()|"},
      // character words, underline forms, hidden and protected text: a link
      {"\\cf13\\ul\\protect Text\\cf0\\ulnone\\protect0\\v Target\\v0  x\\uldb d\\ul0 e",
       "T(c13 ul prot)Text|T(v)Target|T() x|T(uldb)d|T()e|P()|"},
      {"{\\b\\i\\highlight3 a}{\\cb4 b}\\plain c", "T(bg3 b i)a|T(bg4)b|T()c|P()|"},
      // symbols and escapes
      {"\\rquote\\lquote\\ldblquote\\rdblquote\\endash\\emdash\\bullet\\~\\-\\_\\\\\\{\\}"
       "\\tab\\line",
       "T()\u2019|T()\u2018|T()\u201c|T()\u201d|T()\u2013|T()\u2014|T()\u2022|T()\u00a0|T()\u00ad|"
       "T()\u2011|T()\\{}|T()\t|T()\u2028|P()|"},
      // \u with \uc: the fallback characters are skipped
      {"\\u8364?a\\uc2\\u8364\\'80\\'80b{\\uc0\\u233 c}\\u-3913 ??",
       "T()\u20ac|T()a|T()\u20ac|T()b|T()\u00e9|T()c|T()\uf0b7|P()|"},
      // destinations skipped
      {"{\\*\\generator x;}{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}}{\\*\\unknown{y}}z",
       "T()z|P()|"},
      // inserted fragments
      {"{\\rtf }", ""},
      {"{\\rtf  }", "T() |P()|"},
      {"{\\rtf \\v G\\v0}", "T(v)G|P()|"},
  };
  // In the fragments at the end of the table the first blank after "\rtf" only ends the word.
  // "{\rtf }" therefore has no content and gives no paragraph, whereas a second blank is text and
  // gives one.
  for (const Case& c : cases) EXPECT_EQ(Events(c.in), c.events) << c.in;
}

TEST(RtfReader, DecodesBytesThroughTheFontsCodePage) {
  // Raw bytes and \'hh: font 0 in 1252, font 1 in 1250 (the system's own
  // spelling \charset), font 2 Symbol by name, font 3 any symbol character set.
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fswiss\\charset238 Arial CE;}"
      "{\\f2\\fswiss Symbol;}{\\f3\\fnil\\fcharset2 Marlett;}}"
      "\\f0 Caf\xe9 \\'e9\\f1 \\'b9\\f2 \\'b7a\\f3 \\'41}";
  RtfReader* r = nullptr;
  // The same kind of byte is read by the font in force: E9 is é in 1252 and B9 is ą in 1250. In
  // the Symbol font B7 is a bullet and the plain letter "a" becomes alpha; for the other symbol
  // font 41 is moved to U+F041.
  EXPECT_EQ(Events(rtf, &r),
            "T(f0)Caf\u00e9 \u00e9|T(f1)\u0105|T(f2)\u2022\u03b1|T(f3)\uf041|P()|");
  ASSERT_EQ(r->Fonts().size(), 4u);
  EXPECT_EQ(r->Fonts()[1].name, "Arial CE");
  EXPECT_EQ(r->Fonts()[1].charset, 238);
  EXPECT_EQ(r->CodePageOfFont(1), 1250);
}

TEST(RtfReader, ReadsColourTablesInAnyForm) {
  RtfReader* r = nullptr;
  // The leading ";" makes an empty entry 0, which counts towards the size of three but has no
  // colour. The components are matched by name, not by position.
  Events("{\\colortbl;\\blue255\\green0\\red0;\\red1\\green2\\blue3;}", &r);
  ASSERT_EQ(r->Colours().size(), 3u);
  EXPECT_EQ(r->Colour(0), nullptr);  // the default entry
  EXPECT_EQ(r->Colour(1)->blue, 255);
  EXPECT_EQ(r->Colour(2)->green, 2);
  // An index beyond the table gives null as well.
  EXPECT_EQ(r->Colour(7), nullptr);
  // The colourer's table has no empty first entry: 0 is black, 3 is green.
  Events(
      "{\\rtf{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue0;"
      "\\red0\\green128\\blue0;}{\\fonttbl{\\f3\\fmodern Courier New;}}\\cf3 #x\\cf0}",
      &r);
  ASSERT_EQ(r->Colours().size(), 4u);
  ASSERT_NE(r->Colour(0), nullptr);
  EXPECT_EQ(r->Colour(3)->green, 128);
}

TEST(RtfReader, KeepsPictureObjectAndBulletGroupsAsTheyStand) {
  std::string pict = "{\\pict\\wmetafile8\\picw10\\pich20 0102\r\nff}";
  std::string object = "{\\object\\objemb{\\*\\objdata 01}{\\result{\\pict\\pngblip 89}}}";
  std::string shp = "{\\*\\shppict{\\pict{\\*\\picprop{\\sp}}\\pngblip 89}}";
  // The three bytes after "\bin3 " are "}", "{" and "\". Read as RTF they would end the group too
  // early; only the brace added after them closes it.
  std::string bin = std::string("{\\pict\\pngblip\\bin3 }{\\") + "}";
  std::string bullet =
      "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}";
  EXPECT_EQ(Events("a" + pict + "b\\par"), "T()a|G(pict)" + pict + "|T()b|P()|");
  // The picture inside the object's result gets no event of its own, and a group without any text
  // is still enough to make a paragraph.
  EXPECT_EQ(Events(object), "G(object)" + object + "|P()|");
  // The "\nonshppict" copy of the picture is skipped, so the same picture is not reported twice.
  EXPECT_EQ(Events(shp + "{\\nonshppict{\\pict\\wmetafile8 00}}"), "G(shppict)" + shp + "|P()|");
  EXPECT_EQ(Events(bin + "x"), "G(pict)" + bin + "|T()x|P()|");  // \bin data is not RTF
  // Paragraph words that follow the bullet groups still apply to the paragraph. The Recorder
  // prints the left indent first, whatever their order in the input.
  EXPECT_EQ(
      Events(bullet + "\\fi-200\\li200 Item\\par"),
      "G(pntext){\\pntext\\f1\\'b7\\tab}|G(pn){\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}|"
      "T()Item|P(li200 fi-200)|");
}

TEST(RtfReader, SurvivesMalformedInput) {
  RtfReader* r = nullptr;
  // Surplus closing braces are logged and passed over, and the group left open at the end still
  // delivers its text.
  EXPECT_EQ(Events("a}}b{c", &r), "T()a|T()b|T()c|P()|");
  EXPECT_FALSE(r->Log().empty());
  // A picture group that is never closed is handed out up to the end of the input.
  EXPECT_EQ(Events("x{\\pict 0102"), "T()x|G(pict){\\pict 0102|P()|");
  // A reader that called itself once for each open group could run out of stack here; the text
  // below all the braces must still arrive, with an entry in the log.
  std::string deep(200000, '{');
  deep += "deep";
  EXPECT_EQ(Events(deep, &r), "T()deep|P()|");
  EXPECT_FALSE(r->Log().empty());
  // Out-of-range numbers: -1 wraps to U+FFFF, and a number beyond Unicode gives U+FFFD. The huge
  // skip count acts as ten, so "0123456789" is dropped after "A" and "x" stays. A negative "\bin"
  // length takes no data, which leaves "y" in the same run.
  EXPECT_EQ(Events("\\u-1?\\u99999999?\\uc999999\\u65 0123456789x\\bin-5 y"),
            "T()\uffff|T()\ufffd|T()A|T()xy|P()|");
}

TEST(RtfReader, PlainText) {
  // Both "\line" and "\par" become a line feed, and the hidden "T" is dropped. Of the two blanks
  // after "\v0" the first ends the word and the second is text, hence "L x".
  EXPECT_EQ(RtfToPlainText(
                "{\\rtf1 One \\b two\\b0\\line three\\par \\protect L\\protect0\\v T\\v0  x\\par}"),
            "One two\nthree\nL x\n");
}

TEST(RtfPicture, ParsesTheFirstPictureGroup) {
  RtfPicture p = ParseRtfPicture(
      "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 0a0B\r\nff}");
  EXPECT_EQ(p.format, RtfPictureFormat::Wmf);
  // Hex digits may be in either case, and the line end between them is ignored.
  EXPECT_EQ(p.data, std::string("\x0a\x0b\xff", 3));
  int w = 0, h = 0;
  RtfPictureSize(p, w, h);
  // The goal sizes are already in twips and are used as they are, in place of picw and pich.
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 720);
  // The picture is found inside an object's result. The "ab" in the nested "\blipuid" group looks
  // like hex but must not become picture data.
  p = ParseRtfPicture(
      "{\\object{\\*\\objdata 0102}{\\result{\\pict{\\*\\blipuid "
      "ab}\\pngblip\\picw4\\pich2\\picscalex50 8950}}}");
  EXPECT_EQ(p.format, RtfPictureFormat::Png);
  EXPECT_EQ(p.data, "\x89P");
  RtfPictureSize(p, w, h);
  EXPECT_EQ(w, 30);  // 4 pixels at 15 twips, half of it
  // The height has no scale of its own: 2 pixels at 15 twips.
  EXPECT_EQ(h, 30);
  EXPECT_EQ(ParseRtfPicture("{\\pntext x}").format, RtfPictureFormat::None);
}

TEST(RtfSymbols, MapBytesBothWays) {
  for (SymbolFontKind k :
       {SymbolFontKind::Symbol, SymbolFontKind::Wingdings, SymbolFontKind::Other}) {
    for (int b = 0x20; b < 0x100; ++b) {
      char32_t u = SymbolByteToUnicode(k, static_cast<unsigned char>(b));
      // Coming back to the same byte for the whole range also means that no two bytes of one font
      // share a character.
      EXPECT_EQ(UnicodeToSymbolByte(k, u), b) << static_cast<int>(k) << " " << b;
    }
  }
  EXPECT_EQ(SymbolByteToUnicode(SymbolFontKind::Symbol, 0xB7), U'\u2022');
  EXPECT_EQ(SymbolByteToUnicode(SymbolFontKind::Wingdings, 'l'), U'\u25CF');
  // The font name is matched without regard to case. Character set 2 makes a font with an ordinary
  // name a symbol font too, but of the Other kind.
  EXPECT_EQ(SymbolFontOf("symbol", 0), SymbolFontKind::Symbol);
  EXPECT_EQ(SymbolFontOf("Arial", 2), SymbolFontKind::Other);
  EXPECT_EQ(SymbolFontOf("Arial", 0), SymbolFontKind::None);
}

}  // namespace
}  // namespace qv
