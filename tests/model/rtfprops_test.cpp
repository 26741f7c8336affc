#include "model/rtfprops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
const fs::path kDir = fs::path(QV_FIXTURES_DIR) / "rtfstore";

std::string Read(const fs::path& p) {
  std::string s;
  EXPECT_TRUE(ReadFileBytes(p.string(), s)) << p;
  return s;
}

std::vector<std::string> Cases(const char* folder, const char* suffix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kDir / folder)) {
    std::string f = e.path().filename().string();
    std::string sfx = suffix;
    if (f.size() > sfx.size() && f.compare(f.size() - sfx.size(), sfx.size(), sfx) == 0)
      names.push_back(f.substr(0, f.size() - sfx.size()));
  }
  return names;
}

TEST(RtfStoreFixtures, EditorRtfBecomesStoredBody) {
  auto cases = Cases("store", ".editor.rtf");
  ASSERT_GE(cases.size(), 7u);
  for (const auto& name : cases) {
    TKsFontTable fonts;
    TKsColourTable colours;
    std::string in = Read(kDir / "store" / (name + ".editor.rtf"));
    std::string want = Read(kDir / "store" / (name + ".stored.rtf"));
    EXPECT_EQ(ConvertEditorRtf(in, colours, fonts), want) << "case " << name;
  }
}

TEST(RtfStoreFixtures, StoredBodyBecomesEditorDocument) {
  auto cases = Cases("load", ".stored.rtf");
  ASSERT_GE(cases.size(), 2u);
  TKsFontTable fonts;
  for (const auto& name : cases) {
    TRtfProps section;
    section.Text = Read(kDir / "load" / (name + ".stored.rtf"));
    std::string doc = Read(kDir / "load" / (name + ".document.rtf"));
    // LoadEditorRtf uses the shared table; build the same document from a fresh one.
    std::string viaSection = section.LoadEditorRtf();
    EXPECT_EQ(BuildEditorDocument(section.Text, fonts.Line), doc) << "case " << name;
    if (FontTable.Line == fonts.Line) {
      EXPECT_EQ(viaSection, doc) << "case " << name;
    }
  }
}

TEST(RtfStore, ColourTableLineIsByteExact) {
  EXPECT_EQ(ColourTableLine(), Read(kDir / "colortable.rtf"));
  EXPECT_EQ(TKsColourTable::GetColour(13), MakeColour(0, 0, 255));
  EXPECT_EQ(TKsColourTable::GetColour(40), 0u);
  EXPECT_EQ(TKsColourTable::GetColour(-1), 0u);
}

TEST(RtfStore, NewFontsJoinTheSharedTableWithTheirCharset) {
  TKsFontTable fonts;
  TKsColourTable colours;
  ConvertEditorRtf(Read(kDir / "store" / "fonts.editor.rtf"), colours, fonts);
  EXPECT_EQ(fonts.GetFontList(),
            "Arial\r\nSymbol\r\nHelv\r\nCourier\r\nCourier New\r\nTahoma\r\nVerdana\r\n"
            "Georgia\r\nTimes New Roman\r\nWingdings,2\r\nConsolas\r\nLucida Console\r\n"
            "Garamond\r\nImpact\r\nCalibri\r\n");
  EXPECT_EQ(fonts.Count, 15);
  EXPECT_NE(fonts.Line.find("{\\f9\\fswiss\\charset2 Wingdings;}{\\f10\\fswiss Consolas;}"),
            std::string::npos);
  EXPECT_EQ(fonts.Line.substr(0, 38), "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswis");
  EXPECT_EQ(fonts.Line.substr(fonts.Line.size() - 21), "{\\f99\\fswiss junk;}}\n");
}

TEST(RtfStore, ProjectCharsetSurvivesEditorsAndStaleNumbersMapToFontZero) {
  TKsFontTable fonts;
  fonts.AddFont(1, "Symbol", 2);  // as a "%FONTS%" line "Symbol,2"
  fonts.AddFont(5, "Tahoma", 0);
  TKsColourTable colours;
  // An editor that knows font 1 as Courier and Symbol as font 0, without charset.
  std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0\\fnil Symbol;}{\\f1\\fnil COURIER;}}\r\n"
      "\\pard\\f0 a\\f1 b\\f5 c\\f7 d\\par\r\n}";
  // (the leading "\\pard" goes; 5 was no editor font this time, 7 is beyond the names)
  EXPECT_EQ(ConvertEditorRtf(rtf, colours, fonts), "\\f1 a\\f3 b\\f0 c\\f0 d\\par");
  EXPECT_EQ(fonts.GetFontList(),
            "Arial\r\nSymbol,2\r\nHelv\r\nCourier\r\nCourier New\r\nTahoma\r\n");
  EXPECT_NE(fonts.Line.find("{\\f1\\fswiss\\charset2 Symbol;}"), std::string::npos);
  fonts.ResetFontTable();
  EXPECT_EQ(fonts.GetFontList(), "Arial\r\nSymbol\r\nHelv\r\nCourier\r\nCourier New\r\n");
}

TEST(RtfStore, EditorFontNumbersPastTheNamesStillMap) {
  // An editor names Symbol twice (as loaded, and with the character set a
  // font command gives it): its numbers run past the five names.
  TKsFontTable fonts;
  TKsColourTable colours;
  std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Symbol;}"
      "{\\f2\\fnil\\fcharset2 Symbol;}{\\f3\\fnil\\fcharset0 Helv;}{\\f4\\fnil\\fcharset0 Courier;}"
      "{\\f5\\fnil\\fcharset0 Courier New;}{\\f6\\fnil\\fcharset238 Arial;}}\r\n"
      "\\pard\\f5 a\\f6 b\\f2 c\\par\r\n}";
  EXPECT_EQ(ConvertEditorRtf(rtf, colours, fonts), "\\f4 a\\f0 b\\f1 c\\par");
  EXPECT_EQ(fonts.Count, 5);
}

TEST(RtfStore, MalformedEditorRtfNeverReadsPastItsData) {
  struct Case {
    const char* rtf;
    const char* stored;
  } cases[] = {
      {"", ""},
      {"{", "{"},
      {"{\\rtf1 plain}", "{\\rtf1 plain}"},  // no header group ever closes: kept whole
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\r\n{\\colortbl ;\\red0", "\r\n{\\colortbl ;\\red0"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial", "{\\rtf1{\\fonttbl{\\f0 Arial"},
      {"{\\rtf1{\\fonttbl{\\f0{\\*\\panose 02}Arial;}}x\\f0 y}", "x\\f0 y"},
      {"{\\rtf1{\\fonttbl}a\\\\fs20 b\\\\cf3 \\\\f9}",
       "a\\\\fs20 b\\\\cf3 \\\\f9"},  // escaped: text
      {"{\\rtf1{\\fonttbl}\\pardeftab x}", "\\pardeftab x"},
      {"{\\rtf1{\\fonttbl}\\uc0\\u233?\\viewkind1 x}", "\\uc0\\u233?\\viewkind1 x"},
      // Words end where the tokenizer ends them: "-" without digits is
      // text, and a blank after text is no word's delimiter.
      {"{\\rtf1{\\fonttbl}a\\fs-x}", "a-x"},
      {"{\\rtf1{\\fonttbl}\\b-\\fs20 x\\cf1-y}", "\\b-x\\cf0-y"},
      {"{\\rtf1{\\fonttbl}\\b-}", "\\b-"},  // text, so the body stays
  };
  for (const auto& c : cases) {
    TKsFontTable fonts;
    TKsColourTable colours;
    EXPECT_EQ(ConvertEditorRtf(c.rtf, colours, fonts), c.stored) << "input " << c.rtf;
  }
}

// The editor's tables are read as RTF: words may end with a blank, entries
// may stand apart, nested groups are no part of a name, and a name keeps its
// escaped bytes as written.
TEST(RtfStore, EditorTablesAreReadAsRtf) {
  TKsFontTable fonts;
  TKsColourTable colours;
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;} {\\f1\\fnil Tahoma{\\*\\falt Verdana};}\r\n"
      "{\\f2\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
      "{\\colortbl ;\\red0 \\green0 \\blue255;\\red0\\green128\\blue0 ;\\red0\\blue0;}\r\n"
      "\\f1\\cf1 a\\f2\\cf2 b\\f0\\cf3 c}";
  EXPECT_EQ(ConvertEditorRtf(rtf, colours, fonts), "\\f5\\cf13 a\\f6\\cf11 b\\f0\\cf0 c");
  EXPECT_EQ(fonts.GetFontList(),
            "Arial\r\nSymbol\r\nHelv\r\nCourier\r\nCourier New\r\nTahoma\r\n"
            "\\'cb\\'ce\\'cc\\'e5,134\r\n");
  EXPECT_EQ(colours.Count, 4);
}

// Formatting words after the last paragraph mark belong to no text and go;
// whatever is text there (however short) is the last paragraph's and stays.
TEST(RtfStore, TextAfterTheLastParagraphMarkStays) {
  struct Case {
    const char* body;
    const char* stored;
  } cases[] = {
      {"one\\par ok", "one\\par ok"},
      {"one\\par a", "one\\par a"},
      {"one\\par abc", "one\\par abc"},
      {"one\\par abcd", "one\\par abcd"},
      {"one\\par\\'e9", "one\\par\\'e9"},
      {"one\\par\\tab", "one\\par\\tab"},
      {"one\\par\\{", "one\\par\\{"},
      {"x{\\b one\\par}", "x{\\b one\\par}"},  // the group's brace stays
      {"one\\par\\pard\\cf1\\f0", "one\\par"},
      {"one\\par\r\n\\pard\\sa80\\f0\r\n", "one\\par"},
      {"one\\par ", "one\\par "},
      {"one\\par\\cf0 ", "one\\par\\cf0 "},
      {"one\\par", "one\\par"},
  };
  for (const auto& c : cases) {
    TKsFontTable fonts;
    TKsColourTable colours;
    const std::string rtf = std::string("{\\rtf1{\\fonttbl}") + c.body + "}";
    EXPECT_EQ(ConvertEditorRtf(rtf, colours, fonts), c.stored) << "body " << c.body;
  }
}

TEST(RtfStore, ColourMapCapsAtFortyAndKeepsItsPlaces) {
  std::string table = "{\\rtf1{\\fonttbl}{\\colortbl ;";
  for (int i = 0; i < 45; ++i) table += "\\red255\\green0\\blue0;";
  table += "}\\cf39 x\\cf40 y}";
  TKsFontTable fonts;
  TKsColourTable colours;
  EXPECT_EQ(ConvertEditorRtf(table, colours, fonts), "\\cf16 x\\cf0 y");
  EXPECT_EQ(colours.Count, 40);

  // An entry of another form keeps its place (maps to 0); the next one keeps its number.
  std::string odd = "{\\rtf1{\\fonttbl}{\\colortbl ;;\\red0\\green0\\blue255;}\\cf1 a\\cf2 b}";
  EXPECT_EQ(ConvertEditorRtf(odd, colours, fonts), "\\cf0 a\\cf13 b");

  // Without a colour table the previous map stays.
  EXPECT_EQ(ConvertEditorRtf("{\\rtf1{\\fonttbl}\\cf2 c}", colours, fonts), "\\cf13 c");
}

TEST(RtfProps, StoreKeepsEditorStateAndStream) {
  FontTable.ResetFontTable();
  TRtfProps s;
  EXPECT_TRUE(s.Stream().empty());
  std::string rtf = Read(kDir / "store" / "colours.editor.rtf");
  s.StoreEditorRtf(rtf, 3, 10, 4);
  EXPECT_EQ(s.Text, Read(kDir / "store" / "colours.stored.rtf"));
  EXPECT_EQ(s.Stream(), rtf);
  EXPECT_EQ(s.TopLine(), 3);
  EXPECT_EQ(s.SelStart(), 10);
  EXPECT_EQ(s.SelLength(), 4);
  EXPECT_EQ(s.Colours().Count, 12);
  EXPECT_EQ(s.Colours().Map[1], 13);
  EXPECT_EQ(s.Colours().Map[2], 0);

  s.Text = "\\f0 \\f0 \\f0\\f0x";
  s.LoadEditorRtf();
  EXPECT_EQ(s.Text, "x");  // the stored text itself loses the leading words
}

TEST(RtfProps, CommentToRtfAndPlainText) {
  struct Case {
    const char* before;
    const char* comment;
    const char* after;
  } cases[] = {
      {"", "one\r\ntwo", "one\\par\r\n\\pard\\sa80 \ntwo"},
      {"abc", "def", "abc def"},
      {"abc ", "def", "abc def"},
      {"abc\r", "def", "abc\rdef"},
      {"abc", "", "abc"},
      {"", "a\tb\fc", "a b\\s11\\li200 c"},
  };
  for (const auto& c : cases) {
    TRtfProps s;
    s.Text = c.before;
    s.CommentToRtf(c.comment);
    EXPECT_EQ(s.Text, c.after) << "comment " << c.comment;
  }
}

TEST(RtfProps, AppendAssignAndStripLinkProtection) {
  TRtfProps a, b;
  a.Text = "one";
  b.Text = "two";
  a.AppendRtfProps(b);
  EXPECT_EQ(a.Text, "one two");
  a.AppendRtfProps(a);
  EXPECT_EQ(a.Text, "one two one two");
  b.AssignText(a);
  EXPECT_EQ(b.Text, "one two one two");

  TRtfProps link;
  link.Text = "\\cf11\\ul\\protect TFoo\\cf0\\ulnone\\protect0 ";
  EXPECT_EQ(link.StripLinkProtection(), "\\cf11 TFoo\\cf0");
  EXPECT_EQ(link.Text, "\\cf11 TFoo\\cf0 ");
  link.Text = " \\disabled\\ul0\\protect0\\disabled0 x\r\n";
  EXPECT_EQ(link.StripLinkProtection(), "x");
}

TEST(RtfProps, LoadFromFileStopsAtNul) {
  fs::path p = fs::temp_directory_path() / "qv_rtfprops_load.rtf";
  ASSERT_TRUE(WriteFileBytes(p.string(), std::string("{\\rtf1 x}\0junk", 14)));
  TRtfProps s;
  ASSERT_TRUE(s.LoadFromFile(p.string()));
  EXPECT_EQ(s.Text, "{\\rtf1 x}");
  EXPECT_EQ(s.Stream().size(), 14u);
  fs::remove(p);
  EXPECT_FALSE(s.LoadFromFile(p.string()));
  EXPECT_EQ(s.Text, "{\\rtf1 x}");
  EXPECT_TRUE(s.Stream().empty());
}

}  // namespace
}  // namespace qv
