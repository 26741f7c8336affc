// The tokenizer: token streams, the read buffer's boundary, comment traces.
#include "import/srcparser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// kNone leaves every documentation flag of the parser off; the other three pick a documentation
// style, and the Recorder constructor turns the choice into flags.
enum Mode { kNone, kJavaDoc, kPasDoc, kXmlDoc };

// Records every call as one line of text.
class Recorder : public TSrcParser {
 public:
  // The flags are set before Parse runs, because they decide how comments are split up. kPasDoc
  // turns on DocTags as well as PasDocMode, so it builds on the tag mode that kJavaDoc uses alone.
  Recorder(bool cLanguage, Mode mode) {
    CLanguage = cLanguage;
    DocTags = mode == kJavaDoc || mode == kPasDoc;
    PasDocMode = mode == kPasDoc;
    XmlDocMode = mode == kXmlDoc;
  }
  void ProcessToken() override {
    tokens.push_back(std::to_string(TokenType) + " " + TokenText + " " + std::to_string(LineNo) +
                     (AtLineStart ? " ^" : ""));
    // TokenPos is a zero-based character offset, kept apart from the token line so that the tables
    // need no offsets.
    positions.push_back(TokenPos);
    // Tokens and comment events share this one list, so a test can also check their order relative
    // to each other.
    trace.push_back("T:" + TokenText);
  }
  void ProcessCommentLine() override { trace.push_back("C:" + CommentLine); }
  void ProcessDocTag() override {
    // The attribute is read inside the callback, while the tag is current. A tag with cref="A::B"
    // is traced as "D:see[A::B]"; an absent or empty cref leaves out the brackets.
    std::string cref = GetAttribute("cref");
    trace.push_back("D:" + TagName + (cref.empty() ? "" : "[" + cref + "]"));
  }
  void BeginDocComment() override { trace.push_back("B"); }

  std::vector<std::string> tokens;
  // Runs parallel to tokens: entry i is the offset of token i.
  std::vector<std::int32_t> positions;
  std::vector<std::string> trace;
};

struct Scanned {
  std::vector<std::string> tokens;
  std::vector<std::int32_t> positions;
  std::vector<std::string> trace;
  bool clean = false;  // nothing held back after the parse
};

// Parses through a stream, hence through the read buffer, and copies the results out because the
// recorder ends with this call.
Scanned Scan(const std::string& source, bool cLanguage = false, Mode mode = kNone) {
  Recorder r(cLanguage, mode);
  std::istringstream in(source);
  r.Parse(in);
  // The values must stand in the order of Scanned's fields. The last one is true when no pending
  // text, open tag or open documentation parenthesis is left.
  return {r.tokens, r.positions, r.trace,
          r.PendingText.empty() && r.TagName.empty() && r.DocParenDepth == 0};
}

using Lines = std::vector<std::string>;

// "type text line" and " ^" when the token is the first of its line.
struct TokenCase {
  const char* source;
  bool c;
  Lines expected;
};

TEST(SrcParserTokens, Table) {
  // A single-character token has its character code as type, so ";" is 59, and a high byte is
  // negative: 0xE9 gives 233 - 256 = -23. The digraphs "(." and ".)" report 91 and 93, the codes
  // of the square brackets. A number takes a following period, so "0..9" yields "0." and "."
  // rather than a range, and in "(.1.)" the closing digraph is lost to "1.". An exponent without a
  // period, as in 1e5, keeps type 3.
  const TokenCase cases[] = {
      {"X:=1;", false, {"1 X 1 ^", "9 := 1", "3 1 1", "59 ; 1"}},
      {"a.b.c a . b", false, {"1 a.b.c 1 ^", "1 a 1", "46 . 1", "1 b 1"}},
      {"'it''s' \"q\"", false, {"2 'it's' 1 ^", "2 \"q\" 1"}},
      {"1.5e+10; 1e5 0x1F $FF",
       false,
       {"4 1.5e+10 1 ^", "59 ; 1", "3 1e5 1", "3 0x1F 1", "36 $ 1", "1 FF 1"}},
      {"0..9", false, {"4 0. 1 ^", "46 . 1", "3 9 1"}},
      {"f(...)", true, {"1 f 1 ^", "40 ( 1", "12 ... 1", "41 ) 1"}},
      {"f(.5)", true, {"1 f 1 ^", "40 ( 1", "46 . 1", "3 5 1", "41 ) 1"}},
      {"...", false, {"8 .. 1 ^", "46 . 1"}},
      {"(* a *) b", false, {"1 b 1 ^"}},
      {"(* a *)", true, {"40 ( 1 ^", "42 * 1", "1 a 1", "42 * 1", "41 ) 1"}},
      {"(.x .) (.1.)", false, {"91 (. 1 ^", "1 x 1", "93 .) 1", "91 (. 1", "4 1. 1", "41 ) 1"}},
      {"a<=b>=c<>d::e==f",
       true,
       {"1 a 1 ^", "5 <= 1", "1 b 1", "6 >= 1", "1 c 1", "7 <> 1", "1 d 1", "10 :: 1", "1 e 1",
        "11 == 1", "1 f 1"}},
      {"p->q != r", true, {"1 p 1 ^", "45 - 1", "62 > 1", "1 q 1", "33 ! 1", "61 = 1", "1 r 1"}},
      {"\xE9\x80", false, {"-23 \xE9 1 ^", "-128 \x80 1"}},
      {"'\\'' x \"a\\\"b\" y", true, {"2 '\\'' 1 ^", "1 x 1", "2 \"a\\\"b\" 1", "1 y 1"}},
      {"'a\\' b", false, {"2 'a\\' 1 ^", "1 b 1"}},
      {"'abc\nx", false, {"2 'abc 1 ^", "1 x 2 ^"}},
      {"a\r\n b c\n\n{ x\ny }d", false, {"1 a 1 ^", "1 b 2 ^", "1 c 2", "1 d 5 ^"}},
      {"{ c }", true, {"123 { 1 ^", "1 c 1", "125 } 1"}},
      {"a/b//c\nd", false, {"1 a 1 ^", "47 / 1", "1 b 1", "1 d 2 ^"}},
      {"x // end", false, {"1 x 1 ^"}},
      {"x 12", false, {"1 x 1 ^", "3 12 1"}},
      {"x :", false, {"1 x 1 ^", "58 : 1"}},
      {"/* f(*p) */ x (* y */ *) z", false, {"1 x 1 ^", "1 z 1"}},
  };
  for (const TokenCase& tc : cases) {
    SCOPED_TRACE(tc.source);
    EXPECT_EQ(Scan(tc.source, tc.c).tokens, tc.expected);
  }
}

TEST(SrcParserTokens, TokenIsAndPositions) {
  Scanned r = Scan("  Begin x\n(y)");
  // Two spaces put "Begin" at 2 and "x" at 8; the newline takes offset 9, so "(" is at 10. Offsets
  // run on across lines.
  ASSERT_EQ(r.positions, (std::vector<std::int32_t>{2, 8, 10, 11, 12}));

  struct Probe : Recorder {
    Probe() : Recorder(false, kNone) {}
    // Replaces the recording, so only the answers of TokenIs are collected. The lowercase word
    // matches "BEGIN", but neither the quoted string nor the longer identifier.
    void ProcessToken() override { hits.push_back(TokenIs("begin")); }
    std::vector<bool> hits;
  } p;
  std::istringstream in("BEGIN 'begin' beginx");
  p.Parse(in);
  EXPECT_EQ(p.hits, (std::vector<bool>{true, false, false}));
}

// Every split of a construct by the end of the read buffer gives the same
// tokens as the construct alone, at the right offsets.
TEST(SrcParserTokens, BufferBoundary) {
  const struct {
    const char* text;
    bool c;
  } constructs[] = {
      {"x:=12345.678e-9;", false}, {"(* c *)y", false}, {"f(...)", true},
      {"'it''s'", false},          {"a::b", true},
  };
  for (const auto& construct : constructs) {
    const std::string text = construct.text;
    // The unpadded run is the reference for each split below.
    Scanned alone = Scan(text, construct.c);
    // Starts at 1 and stops before the full length, so at least one character falls on each side
    // of the boundary.
    for (std::size_t split = 1; split < text.size(); ++split) {
      SCOPED_TRACE(text + " split at " + std::to_string(split));
      // With this many spaces in front, exactly split characters still fit into the first buffer.
      // For "a::b" and split 2, the buffer ends after "a:" and the next one starts with ":b". The
      // subtraction is unsigned, so kBufferSize must not be smaller than the longest construct.
      const std::size_t pad = TSrcParser::kBufferSize - split;
      Scanned r = Scan(std::string(pad, ' ') + text, construct.c);
      // A fatal check, since the loop below indexes both results by the same i.
      ASSERT_EQ(r.tokens.size(), alone.tokens.size());
      for (std::size_t i = 0; i < r.tokens.size(); ++i) {
        // The lines can be equal as they stand, because the padding holds no newline and no token:
        // line number and line-start mark do not change, only the offset does.
        EXPECT_EQ(r.tokens[i], alone.tokens[i]);
        EXPECT_EQ(r.positions[i], alone.positions[i] + static_cast<std::int32_t>(pad));
      }
    }
  }
}

TEST(SrcParserTokens, StopParsingEndsAfterTheToken) {
  struct Stopper : Recorder {
    Stopper() : Recorder(false, kNone) {}
    void ProcessToken() override {
      // The base call comes first so that the token that stops the parse is recorded too.
      Recorder::ProcessToken();
      StopParsing = TokenText == "b";
    }
  } s;
  std::istringstream in("a b { never } c");
  s.Parse(in);
  // The comment after "b" leaves no "C:" entry, so stopping at a token also holds back the
  // comments behind it.
  EXPECT_EQ(s.trace, (Lines{"T:a", "T:b"}));
}

// Text parsed in memory gives the tokens a stream gives; its tokens view the
// text itself, but for a string whose doubled quote the tokenizer undid.
TEST(SrcParserTokens, TextInMemoryIsViewedInPlace) {
  struct Viewer : Recorder {
    explicit Viewer(bool c) : Recorder(c, kNone) {}
    void ProcessToken() override {
      Recorder::ProcessToken();
      // Asked during the callback, while the token is current. In the first case the third answer
      // is false: 'it''s' becomes 'it's', which is not a continuous piece of the source.
      inText.push_back(TokenInText());
    }
    std::vector<bool> inText;
  };
  const struct {
    const char* source;
    bool c;
    std::vector<bool> inText;
  } cases[] = {
      {"x := 'it''s' + 'a';", false, {true, true, false, true, true, true}},
      {"&begin := 12", false, {true, true, true}},
      {"s = \"a\"\"b\" 'c", true, {true, true, false, true}},
      {"f(...) 1.5e+3", true, {true, true, true, true, true}},
      {"& x &", false, {true, true, true}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.source);
    const Scanned streamed = Scan(tc.source, tc.c);
    Viewer v(tc.c);
    // A named string keeps the characters alive for the whole parse, as the parser views them
    // instead of copying.
    const std::string text = tc.source;
    v.Parse(std::string_view(text));
    EXPECT_EQ(v.tokens, streamed.tokens);
    EXPECT_EQ(v.positions, streamed.positions);
    EXPECT_EQ(v.inText, tc.inText);
    EXPECT_TRUE(v.TokenText.empty());  // no view outlives the parse
  }
}

// A view of the text is kept past the parse by copying it when the parse
// ends: the text is still there then, also when a token's step throws.
TEST(SrcParserTokens, EndOfTextComesWhileTheTextIsThere) {
  struct Keeper : Recorder {
    Keeper() : Recorder(false, kNone) {}
    void ProcessToken() override {
      Recorder::ProcessToken();
      // Thrown after the token was recorded, so "stop" appears in the trace and "d" does not.
      if (TokenText == "stop") throw std::runtime_error("stop");
    }
    // Builds an owning string from the view. Storing the view itself would leave it dangling once
    // the caller's text is gone.
    void EndOfText() override { kept.emplace_back(TokenText); }
    Lines kept;
  } k;
  {
    // The inner block destroys the text before the final checks, so kept must hold copies by then.
    // The second block uses the same parser again, and both lists go on growing.
    const std::string text = "a b";
    k.Parse(std::string_view(text));
  }
  {
    const std::string text = "c stop d";
    EXPECT_THROW(k.Parse(std::string_view(text)), std::runtime_error);
  }
  EXPECT_EQ(k.kept, (Lines{"b", "stop"}));
  EXPECT_EQ(k.trace, (Lines{"T:a", "T:b", "T:c", "T:stop"}));
}

// The word table classifies each token once: ASCII letter case ignored,
// never an "&"-escaped identifier, a string or a longer or shorter word.
TEST(SrcParserTokens, WordClasses) {
  const TTokenWords words("begin end = >= ( record implementationxy");
  // The seven words get the classes 1 to 7 in the order written; the size is one more, as 0 stands
  // for a word not in the table.
  ASSERT_EQ(words.Size(), 8u);
  struct Classifier : Recorder {
    Classifier() : Recorder(false, kNone) {}
    void ProcessToken() override {
      classes.push_back(TokenText.Word());
      // The first condition also protects the run without a table, where words is null and must
      // not be followed. Escaped tokens are left out because Find gets only the text and cannot
      // tell that it was escaped.
      if (TokenText.Word() != TTokenText::kUnclassified && !TokenEscaped) {
        EXPECT_EQ(words->Find(TokenText), TokenText.Word()) << TokenText;
      }
    }
    const TTokenWords* words = nullptr;
    std::vector<int> classes;
  } k;
  // Both pointers must name the same table: words serves the cross-check above, TokenWords the
  // tokenizer. The table has to outlive the parse.
  k.words = &words;
  k.TokenWords = &words;
  const std::string text =
      "BEGIN &begin 'begin' Beginx End >= = > ( (* c *) RECORD implementationXY implementationX "
      "@ND";
  k.Parse(std::string_view(text));
  // The comment in the source adds no entry, which leaves fourteen classes. "implementationXY"
  // gets 7, while "implementationX", one letter shorter, gets 0.
  EXPECT_EQ(k.classes, (std::vector<int>{1, 0, 0, 0, 2, 4, 3, 0, 5, 6, 7, 0, 0, 0}));
  // "@" is no capital of "`": only letters are folded.
  EXPECT_EQ(TTokenWords("x`nd").Find("X@ND"), 0);
  // The bytes 0xC9 and 0xE9 differ by 0x20 like an ASCII capital and its small letter, yet they
  // are not folded. The next check shows that the identical byte does match.
  EXPECT_EQ(TTokenWords("t\xE9t").Find("T\xC9T"), 0);
  EXPECT_EQ(TTokenWords("t\xE9t").Find("T\xE9T"), 1);

  // Without a table, or set by hand, a token is unclassified.
  Classifier none;
  none.Parse(std::string_view(text));
  EXPECT_EQ(none.classes.front(), TTokenText::kUnclassified);
  TTokenText byHand(std::string_view("begin"), 1);
  // Assigning new text must drop the old class, or "end" would still carry the 1 given for
  // "begin".
  byHand = std::string_view("end");
  EXPECT_EQ(byHand.Word(), TTokenText::kUnclassified);
}

// In the expected lines "B" is the start of a documentation comment, "D:" a tag, "C:" a line of
// comment text and "T:" a token.
struct TraceCase {
  const char* name;
  Mode mode;
  bool c;
  const char* source;
  Lines expected;
};

TEST(SrcParserComments, Traces) {
  // An empty "D:" opens untagged text. In tag mode plain comments give "B" but no text, except for
  // an import marker; XML mode gives no "B". After @param(x t) the remaining text starts over with
  // "B" and "D:", whereas after @link or @html it continues with "D:" alone. A self-closing XML
  // tag is reported twice, as opening and closing, with its attribute readable both times.
  const TraceCase cases[] = {
      {"plain brace comment, two lines",
       kNone,
       false,
       "{ line one\n  line two }x",
       {"C:line one", "C:line two", "T:x"}},
      {"escaping", kNone, false, "// a {b} \\c\nx", {"C:a \\{b\\} \\\\c", "T:x"}},
      {"line starts 1 - {", kNone, false, "{-a\n1b\n{c}", {"C:a", "C:b", "C:c"}},
      {"javadoc: plain comment", kJavaDoc, false, "{ plain }x", {"B", "T:x"}},
      {"javadoc: documentation brace", kJavaDoc, false, "{: doc }", {"B", "D:", "C:doc"}},
      {"javadoc: two comments, the first ending in @return",
       kJavaDoc,
       true,
       "/** First.\n * @return the value */\n/** Second */",
       {"B", "D:", "C:First.", "D:return", "C:the value", "B", "D:", "C:Second"}},
      {"javadoc: empty /**/ is no documentation", kJavaDoc, true, "/**/ x", {"B", "T:x"}},
      {"javadoc: // skipped, marker kept",
       kJavaDoc,
       true,
       "// no\n//  $qv_noimport \nx",
       {"B", "B", "D:", "C:$qv_noimport", "T:x"}},
      {"javadoc: /* */ skipped, marker kept",
       kJavaDoc,
       true,
       "/* skip\n * __QV_IMPORT__\n */x",
       {"B", "D:", "C:__QV_IMPORT__", "T:x"}},
      {"pasdoc: one-line tag with rest",
       kPasDoc,
       false,
       "{ @param(x t) rest }",
       {"B", "D:param", "C:x t", "B", "D:", "C:rest"}},
      {"pasdoc: rest goes before the next line",
       kPasDoc,
       false,
       "{ @param(x t) rest\n more }",
       {"B", "D:param", "C:x t", "B", "D:", "C:rest more"}},
      {"pasdoc: multi-line link",
       kPasDoc,
       false,
       "{ @link(Foo\n bar) tail }",
       {"B", "D:link", "C:Foo", "D:", "C:bar", "D:", "C:tail"}},
      {"pasdoc: nested parentheses",
       kPasDoc,
       false,
       "// @html(a (b) c) d",
       {"B", "D:html", "C:a (b) c", "D:", "C:d"}},
      {"pasdoc: nothing leaks into the next comment",
       kPasDoc,
       false,
       "{ @param(x\n}{ y }",
       {"B", "D:param", "C:x", "C:", "B", "D:", "C:y"}},
      {"xmldoc: summary",
       kXmlDoc,
       true,
       "/// <summary>Text</summary>\nx",
       {"D:summary", "C:Text", "D:/summary", "T:x"}},
      {"xmldoc: self-closing see",
       kXmlDoc,
       true,
       "/// <see cref=\"A::B\"/> more",
       {"D:see[A::B]", "D:/see[A::B]", "C:more"}},
      {"xmldoc: attribute with a slash",
       kXmlDoc,
       true,
       "/// <a cref=\"x/y\">t</a>",
       {"D:a[x/y]", "C:t", "D:/a"}},
      {"xmldoc: self-closing without attributes",
       kXmlDoc,
       true,
       "/// a<para/>b",
       {"C:a", "D:para", "D:/para", "C:b"}},
      {"xmldoc: a < that starts no tag is text",
       kXmlDoc,
       true,
       "/// <summary>A < B && B > C, <= 2</summary>",
       {"D:summary", "C:A < B && B > C, <= 2", "D:/summary"}},
      {"xmldoc: entities are their characters",
       kXmlDoc,
       true,
       "/// <c>&lt;T&gt; &amp; &quot;q&quot; &nbsp;</c>",
       {"D:c", "C:<T> & \"q\" &nbsp;", "D:/c"}},
      {"xmldoc: plain // skipped", kXmlDoc, true, "// plain\nx", {"T:x"}},
      {"xmldoc: marker in //",
       kXmlDoc,
       true,
       "// __QV_NOIMPORT__\nx",
       {"C:__QV_NOIMPORT__", "T:x"}},
      {"xmldoc: a tag cut by the line's end is text",
       kXmlDoc,
       true,
       "/// a <see\n/// cref=\"X\"/>b",
       {"C:a ", "C:<see", "C:cref=\"X\"/>b"}},
      {"xmldoc: unterminated fragment at the end", kXmlDoc, true, "/// <see\nx", {"C:<see", "T:x"}},
      {"xmldoc: block comments are not delivered", kXmlDoc, true, "/* a\n b */x", {"T:x"}},
      {"all modes: brace marker", kXmlDoc, false, "{$QV_NOIMPORT}", {"C:$QV_NOIMPORT"}},
      {"all modes: brace marker, tag mode",
       kJavaDoc,
       false,
       "{$QV_NOIMPORT}",
       {"B", "D:", "C:$QV_NOIMPORT"}},
  };
  for (const TraceCase& tc : cases) {
    // Labels a failure by name, as many of the sources span lines.
    SCOPED_TRACE(tc.name);
    Scanned r = Scan(tc.source, tc.c, tc.mode);
    EXPECT_EQ(r.trace, tc.expected);
    // Checked for every case, including the one whose @param parenthesis is never closed: the end
    // of the comment must reset the depth, or the next comment would be read as part of the
    // argument.
    EXPECT_TRUE(r.clean);
  }
}

TEST(SrcParserComments, LineNumbersAndLineStartAfterComments) {
  // A skipped multi-line block comment still counts its lines.
  Scanned r = Scan("/* a\n b\n */ x\ny", true, kJavaDoc);
  EXPECT_EQ(r.tokens, (Lines{"1 x 3 ^", "1 y 4 ^"}));
  Scanned xml = Scan("// skipped\n  z", true, kXmlDoc);
  EXPECT_EQ(xml.tokens, (Lines{"1 z 2 ^"}));
}

TEST(SrcParserComments, KeepLineBreaks) {
  struct Keeper : Recorder {
    // Set in the constructor, so it is in force before the parse starts.
    Keeper() : Recorder(true, kXmlDoc) { KeepLineBreaks = true; }
  } k;
  std::istringstream in("/// <b>x</b>\n");
  k.Parse(in);
  // The line break is written as RTF "\line " and attached to the text before the closing tag,
  // although in the source the line ends after that tag.
  EXPECT_EQ(k.trace, (Lines{"D:b", "C:x\\line ", "D:/b"}));
}

TEST(SrcParserComments, ImportMarkers) {
  // The result is 1 for a no-import marker, -1 for an import marker and 0 for anything else.
  // Letter case, surrounding spaces and a leading "*" do not matter, but the marker must be the
  // whole remaining text: a longer word or other text in front gives 0.
  EXPECT_EQ(ImportMarkerKind("  $qv_NoImport "), 1);
  EXPECT_EQ(ImportMarkerKind("* __QV_NOIMPORT__"), 1);
  EXPECT_EQ(ImportMarkerKind("$QV_IMPORT"), -1);
  EXPECT_EQ(ImportMarkerKind("__qv_import__"), -1);
  EXPECT_EQ(ImportMarkerKind("$QV_IMPORTS"), 0);
  EXPECT_EQ(ImportMarkerKind("x $QV_IMPORT"), 0);
}

// --- Source encoding -------------------------------------------------------

TEST(SourceText, Utf8IsReadWhenMarkedOrValidWithHighBytes) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
    bool utf8;
    std::vector<std::int32_t> lossPositions;
    std::int32_t firstLossLine;
  };
  const Case cases[] = {
      {"ASCII only stays", "a := 1;", "a := 1;", false, {}, 0},
      {"Windows-1252 stays", "Jos\xE9 M\xFCller", "Jos\xE9 M\xFCller", false, {}, 0},
      {"valid UTF-8 becomes 1252", "Jos\xC3\xA9 \xE2\x82\xAC", "Jos\xE9 \x80", true, {}, 0},
      {"a character 1252 lacks becomes ?", "a\n\nb \xE4\xB8\xAD!", "a\n\nb ?!", true, {5}, 3},
      {"outside the basic plane", "\xF0\x9F\x98\x80\xCE\xA9", "??", true, {0, 1}, 1},
      {"an overlong form is no UTF-8", "\xC0\xAF \xC3\xA9", "\xC0\xAF \xC3\xA9", false, {}, 0},
      {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", "\xED\xA0\x80", false, {}, 0},
      {"a cut sequence is no UTF-8", "ab\xC3", "ab\xC3", false, {}, 0},
      {"the byte-order mark goes", "\xEF\xBB\xBFunit \xC3\xBC;", "unit \xFC;", true, {}, 0},
      {"with the mark a stray byte is kept", "\xEF\xBB\xBF\xE9\xC3\xA9", "\xE9\xE9", true, {}, 0},
  };
  for (const Case& c : cases) {
    // The conversion rewrites its argument, so it works on a copy of the constant case.
    std::string text = c.in;
    const TSourceEncoding e = ConvertSourceText(text);
    EXPECT_EQ(text, c.out) << c.what;
    EXPECT_EQ(e.Utf8, c.utf8) << c.what;
    std::vector<std::int32_t> positions;
    for (const TSourceLoss& l : e.Losses) positions.push_back(l.Pos);
    EXPECT_EQ(positions, c.lossPositions) << c.what;
    EXPECT_EQ(e.FirstLossLine, c.firstLossLine) << c.what;
  }
}

// Comment text carries a lost character as RTF "\uN?" (a UTF-16 pair outside
// the basic plane); tokens keep the "?".
TEST(SourceText, CommentsCarryLostCharactersAsUnicodeEscapes) {
  std::string text = "{ \xE4\xB8\xAD\\\xF0\x9F\x98\x80 }\n// \xCE\xA9\nname := '\xE4\xB8\xAD';";
  Recorder r(false, kNone);
  // Conversion must come before the parse: it replaces the text in place, and the loss positions
  // refer to that new text. They tell the parser which "?" stands for which character.
  r.SourceLosses = ConvertSourceText(text).Losses;
  r.Parse(std::string_view(text));
  // RTF takes signed 16-bit numbers, so U+1F600 becomes the pair 0xD83D and 0xDE00, written as
  // 55357 - 65536 = -10179 and 56832 - 65536 = -8704. The backslash between the two characters is
  // doubled by the usual escaping.
  EXPECT_EQ(r.trace, (Lines{"C:\\u20013?\\\\\\u-10179?\\u-8704?", "C:\\u937?", "T:name",
                            "T::=", "T:'?'", "T:;"}));
}

}  // namespace
}  // namespace qv
