// The project file's line rules and text conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/tpcformat.h"
#include "model/tpclines.h"

namespace qv {
namespace {

// A file read a piece at a time gives the lines and the line count that its
// bytes held whole give, line ends split across pieces included.
TEST(ProjectFileFormat, FileAndBufferLinesAgree) {
  std::string big;
  while (big.size() < (1u << 20) - 1) big += "\\par line of some length\n";
  big.resize((1u << 20) - 1);
  big += "\r\nafter the piece\rlone CR\r\n";
  big += std::string(1u << 20, 'y') + "\r";
  std::vector<std::string> inputs = {
      "", "one", "a\nb\r\nc\rd", "\n\n\r\r\n", "end\r", "x\r\n", std::string("nul\0in\n", 7), big};
  // Line ends on and around the edges of 16-byte stretches, and a long run
  // of them (the count goes through many stretches).
  for (size_t at = 13; at <= 35; ++at)
    for (const char* end : {"\r\n", "\r", "\n", "\r\r\n"})
      inputs.push_back(std::string(at, 'a') + end + std::string(at % 7, 'b'));
  std::string mixed;
  for (unsigned seed = 7; mixed.size() < 20000;) {
    seed = seed * 1103515245u + 12345u;
    mixed += "a\r\nb\n\r"[(seed >> 16) % 6];
  }
  inputs.push_back(mixed);
  for (const std::string& text : inputs) {
    SCOPED_TRACE(text.size());
    std::vector<std::string> held;
    TTpcBufferLines buffer(text);
    for (std::string_view line; buffer.Next(line);) held.emplace_back(line);
    EXPECT_EQ(TTpcBufferLines::Count(text), static_cast<int>(held.size()));

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    size_t lf = 0, cr = 0;
    TTpcFileLines::CountLineEnds(text.substr(0, text.size() / 2), lf, cr);
    TTpcFileLines::CountLineEnds(text.substr(text.size() / 2), lf, cr);
    EXPECT_EQ(TTpcFileLines::Count(file), TTpcFileLines::LineCount(lf, cr));
    std::vector<std::string> read;
    TTpcFileLines pieces(file);
    for (std::string_view line; pieces.Next(line);) read.emplace_back(line);
    std::fclose(file);
    EXPECT_EQ(read, held);
  }
}

TEST(ProjectFileFormat, TokensMatchAsPrefixesInTableOrder) {
  struct Case {
    const char* line;
    TTpcToken token;
  } cases[] = {
      {"%PROPERTY%%READONLY%", TTpcToken::Property},
      {"%TITLE%My class", TTpcToken::Title},
      {"%HELP_FILES%", TTpcToken::HelpFiles},
      {"%HELP_FILE_TYPE%", TTpcToken::HelpFileType},
      {"%VCL_VERSIONS%", TTpcToken::VclVersions},
      {"%VCL_VERSION_MASK%", TTpcToken::VclVersionMask},
      {"%EXAMPLE%", TTpcToken::Example},
      {"%DELPHI_EXAMPLE%", TTpcToken::DelphiExample},
      {"%UNIT%", TTpcToken::Unit},
      {"%UNSORTED%", TTpcToken::Unsorted},
      {"%title%", TTpcToken::None},  // tokens are case-sensitive
      {"%TITLE", TTpcToken::None},
      {" %TITLE%", TTpcToken::None},
      {"\\%TITLE%", TTpcToken::None},
      {"%", TTpcToken::None},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchTpcToken(c.line), c.token) << c.line;
  // Every token's own text matches itself.
  for (int i = 1; i < static_cast<int>(TTpcToken::Count_); ++i)
    EXPECT_EQ(MatchTpcToken(TpcTokenText(static_cast<TTpcToken>(i))), static_cast<TTpcToken>(i));
}

TEST(ProjectFileFormat, EscapeEveryLineThatWouldReadAsToken) {
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      {"%TITLE%", "\\%%TITLE%"},
      {"\\%kept", "\\%\\%kept"},
      {"a\n%b\nc%\n\\%d", "a\n\\%%b\nc%\n\\%\\%d"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendTpcValue(out, c.value);
    EXPECT_EQ(out, c.written) << c.value;
  }
}

TEST(ProjectFileFormat, SectionNormalisation) {
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"\\pard\\f0 Hello world\\par", "Hello world\\par\r\n"},
      // The leading paragraph words go in any order, each with the blank that
      // ends it: normalising a normalised text changes nothing.
      {"\\sa80\\pard Hello world", "Hello world\\par\r\n"},
      {"\\pard\\sa80 Some text\\par", "Some text\\par\r\n"},
      {"\\pard \\sa80  Two blanks\\par", " Two blanks\\par\r\n"},  // the second is text
      {"\\pardeftab720 x\\par", "\\pardeftab720 x\\par\r\n"},      // another word
      {"\\sa800 x\\par", "\\sa800 x\\par\r\n"},                    // another number
      {"\\pard\\f0 Hello\\par", "Hello"},                          // 6 characters: no line end
      {"Some text\\par\\par", "Some text\\par\r\n"},
      {"Some text\\par }", "Some text\\par }\\par\r\n"},  // "}" is text
      {"\\par", ""},
      {"A \\f0 \\f0 \\f0 b", "A \\f0 b\\par\r\n"},
      {"A \\f0\\f0\\f0 b", "A \\f0 b\\par\r\n"},
      {"\\f0\\f0 yy", "yy"},  // at the very start
      {"x\\f0\\f0", "x"},     // and at the very end
      {"\\f0 \\pard\\pard\\sa80\\f0 \\f0 x", "x"},
      {"Path C:\\\\", "Path C:\\\\\\par\r\n"},  // an escaped backslash stays
      {"Brace \\{", "Brace \\{\\par\r\n"},      // so does an escaped brace
      {"Brace \\}\\par", "Brace \\}\\par\r\n"},
      {"Caf\\'e9\\par", "Caf\\'e9\\par\r\n"},  // "'" inside a control word is text
      {"Line one\\par\r\nLine two\\par\r\n", "Line one\\par\r\nLine two\\par\r\n"},
      {"Line one\\par\nLine two\\par", "Line one\\par\nLine two\\par\r\n"},
      // A line end after a leading paragraph word goes with it.
      {"\\pard\r\nSome text\\par", "Some text\\par\r\n"},
      {"\\sa80\nSome text\\par", "Some text\\par\r\n"},
      {"\\pard\r\\sa80\r\n\\f0 Some text\\par", "Some text\\par\r\n"},
      {"\\pard\r\n Some text\\par", " Some text\\par\r\n"},  // the blank on the next line is text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseSectionRtf(c.text), c.stored) << c.text;
    EXPECT_EQ(NormaliseSectionRtf(c.stored), c.stored) << c.text;
  }
}

// A control word that stands for a character is text: the trim of trailing
// control words never takes it, whatever follows it.
TEST(ProjectFileFormat, CharacterWordsAtTheEndAreKept) {
  for (const char* word : {"\\rquote", "\\lquote", "\\rdblquote", "\\ldblquote", "\\endash",
                           "\\emdash", "\\bullet", "\\tab", "\\line", "\\emspace", "\\enspace",
                           "\\uc0\\u8364", "\\u8364", "\\u-3913", "\\~", "\\'e9"}) {
    for (const char* tail : {"", " ", "\\par", "\\par\r\n", "\\par\\par ", "\\b0\\par"}) {
      const std::string text = std::string("She wrote done") + word + tail;
      const std::string stored = NormaliseSectionRtf(text);
      EXPECT_TRUE(stored.starts_with(std::string("She wrote done") + word))
          << text << " -> " << stored;
      EXPECT_TRUE(stored.ends_with("\\par\r\n")) << text;
      EXPECT_EQ(NormaliseSectionRtf(stored), stored) << text;
    }
  }
  EXPECT_EQ(NormaliseSectionRtf("She wrote \\ldblquote done\\rdblquote\\par"),
            "She wrote \\ldblquote done\\rdblquote\\par\r\n");
  EXPECT_EQ(NormaliseSectionRtf("\\rquote"), "\\rquote\\par\r\n");  // a section of one character
  EXPECT_EQ(NormaliseSectionRtf("\\pard\\tab\\par"), "\\tab");      // 6 characters or fewer
  // Words that stand for no character still go.
  EXPECT_EQ(NormaliseSectionRtf("All done\\b0\\par\\page\\row "), "All done\\par\r\n");
}

TEST(ProjectFileFormat, SyntaxLinesAreTightened) {
  struct Case {
    const char* line;
    const char* kept;
  } cases[] = {
      {"procedure Foo ( A : Integer ) ;", "\\f0 procedure Foo(A: Integer);"},
      {"end ;", "\\f0 end;"},
      {"int __fastcall Foo ( int * p , TBar :: Baz ) ;",
       "\\f0 int __fastcall Foo(int *p, TBar::Baz);"},
      {"TFoo = class ( TBar )", "\\f0 TFoo=class(TBar)"},
      {"virtual ~ TFoo ( ) ;", "\\f0 virtual ~TFoo();"},
      {"", "\\f0"},
      {"x ::", "\\f0 x::"},                             // the blank the rules add at the end
      {"a ::b", "\\f0 a ::b"},                          // "::" without a blank after it
      {"\\b  read\\b0  x  ", "\\f0 \\b  read\\b0  x"},  // blanks but no rule: trimmed only
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    TightenSyntaxLine(line);
    EXPECT_EQ(line, c.kept) << c.line;
  }
  std::string protect = "a\\protect b\\protect0 c";
  StripProtect(protect);
  EXPECT_EQ(protect, "a b c");
  EXPECT_EQ(StripFirstPar("\\par x\\par"), " x\\par");
}

TEST(ProjectFileFormat, LegacyMarkersAndLinkTargets) {
  struct Case {
    const char* line;
    const char* rtf;
  } cases[] = {
      {"See %REF%TFoo%REF% now", "See \\cf11\\ul\\protect TFoo\\cf0\\ulnone\\protect0  now"},
      {"%EXT% file,topic %EXT%", "\\cf11\\ul\\protect topic\\cf0\\ulnone\\protect0 "},
      {"%EXT%a,b,c,d%EXT%", "\\cf11\\ul\\protect c,d\\cf0\\ulnone\\protect0 "},
      {"%BMPL%pic.bmp%BMPL%", "\\{bml pic.bmp\\} "},
      {"%BMPC% x %BMPC% and %BMPR%y%BMPR%", "\\{bmc x\\}  and \\{bmr y\\} "},
      {"open %REF%only", "open only"},  // no closing marker
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertLegacyMarkers(c.line), c.rtf) << c.line;

  EXPECT_EQ(InsertLinkTargets("Use \\protect\\cf11 Bar\\cf0\\protect0 here", "\\protect Bar\\",
                              "\\v T.Bar\\v0 "),
            "Use \\protect Bar\\cf0\\protect0\\v T.Bar\\v0  here");
  EXPECT_EQ(
      InsertLinkTargets("\\protect A\\protect0 \\protect A\\protect0 ", "\\protect A\\", "<t>"),
      "\\protect A\\protect0<t> \\protect A\\protect0<t> ");
  EXPECT_EQ(InsertLinkTargets("no link", "\\protect A\\", "<t>"), "no link");
}

TEST(ProjectFileFormat, ImportedPathsAreAbsoluteInMemoryAndRelativeInTheFile) {
  struct Case {
    const char* folder;
    const char* stored;
    const char* absolute;
  } cases[] = {
      {"/p/lib/", "src\\Foo.pas", "/p/lib/src/Foo.pas"},
      {"/p/lib/", "..\\shared\\.\\Bar.pas", "/p/shared/Bar.pas"},
      {"/p/", "..\\..\\..\\x.pas", "/x.pas"},
      {"/p/", "/abs/y.pas", "/abs/y.pas"},
      {"/p/", "C:\\Lib\\z.pas", "C:\\Lib\\z.pas"},
      {"C:\\Lib\\", "src\\a.pas", "C:\\Lib\\src\\a.pas"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AbsoluteProjectPath(c.folder, c.stored), c.absolute) << c.stored;

  EXPECT_EQ(RelativeProjectPath("/p/lib/", "/p/lib/src/Foo.pas"), "src\\Foo.pas");
  EXPECT_EQ(RelativeProjectPath("/p/lib/", "/p/shared/Bar.pas"), "..\\shared\\Bar.pas");
  EXPECT_EQ(RelativeProjectPath("/q/", "/p/a.pas"), "..\\p\\a.pas");
  EXPECT_EQ(RelativeProjectPath("/p/", "C:\\Lib\\z.pas"), "C:\\Lib\\z.pas");
  EXPECT_EQ(RelativeProjectPath("C:\\Lib\\", "c:\\Lib\\x\\z.pas"), "x\\z.pas");
  EXPECT_EQ(RelativeProjectPath("/p/", "res/glyph.bmp"), "res\\glyph.bmp");
}

TEST(ProjectFileFormat, WholeLineNumbers) {
  int v = -5;
  EXPECT_TRUE(ParseTpcInt(" 42", v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(ParseTpcInt("-7", v));
  EXPECT_EQ(v, -7);
  EXPECT_TRUE(ParseTpcInt("99999999999", v));
  EXPECT_EQ(v, 2147483647);
  for (const char* bad : {"", "x", "12a", "1 2", "+", "3 "})
    EXPECT_FALSE(ParseTpcInt(bad, v)) << bad;
}

}  // namespace
}  // namespace qv
