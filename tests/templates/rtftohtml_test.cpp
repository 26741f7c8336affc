// Stored section RTF and syntax sections as HTML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "flavourproject.h"
#include "model/topicsearch.h"
#include "templates/htmltemplate.h"

namespace qv::testing_templates {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RtfToHtmlTest : public ::testing::Test {
 protected:
  RtfToHtmlTest() {
    engine.LogList = &log;
    engine.TopicsTree = &p.topics;
    engine.HierarchyTree = &p.hierarchy;
    engine.ContentsTree = &p.contents;
    engine.TemplateName = "Main";
    engine.MemberSeparator = ".";
    engine.TopicIndex = std::make_unique<TTopicSearchList>(&p.topics);
    engine.LinkOptions.ClassLinkDef = "#Class.htm";
    engine.LinkOptions.PmeLinkDef = "#Class_#PME.htm";
  }
  std::string Convert(const std::string& rtf, const sPageOptions& options = {}) {
    TRtfProps section;
    section.Text = rtf;
    return engine.ConvertRtf(section, options);
  }

  FlavourProject p;
  TMessageLog log;
  THelpHtmlTemplate engine{nullptr};
};

TEST_F(RtfToHtmlTest, Cases) {
  sPageOptions indented;
  indented.IndentCount = 720;
  sPageOptions noPre;
  noPre.NoPre = true;
  struct Case {
    const char* Rtf;
    sPageOptions Options;
    std::string Html;
  };
  const std::vector<Case> cases = {
      {"text\\par", {}, "<div>text</div>"},
      {"\\b on\\b0  \\ul u\\ulnone  \\qc c", {}, "<b>on</b> <U>u</U> <P align=center>c "},
      {"Caf\\'e9", {}, "Caf&#233; "},
      {"<a> & \"q\" \xa9 \xae", {}, "&lt;a&gt; &amp; &quot;q&quot; &#169; &reg; "},
      {"a\\f3 code\\f0 b", {}, "a<PRE class=\"code\">code</PRE>b "},
      {"a\\f3 code\\f0 b", noPre, "acodeb "},
      {"a\\f4 code", {}, "a<PRE class=\"code\">code </PRE>"},
      {"\\pard\\fi-360\\li360 Item\\par",
       {},
       "<div Style=\"text-indent:-24px;margin-left:24px\">Item</div>"},
      {"\\pard\\fi-360\\li360 Item\\par", indented,
       "<div Style=\"text-indent:24px;margin-left:72px\">Item</div>"},
      {"\\cf2 x", {}, "<Font Color=#333300>x </Font>"},
      {"\\cf45 x", {}, "<Font Color=#000000>x </Font>"},
      {"\\tx720\\tx1440 a\\tab b\\tab c\\par",
       {},
       "<Table cellspacing='0'><tr><td VALIGN='TOP' width='48px'>a</td><td VALIGN='TOP' "
       "width='48px'>b</td><td VALIGN='TOP'>c</td></tr></Table>"},
      {"a\\tab b", {}, "a  b "},
      {"\\pard\\li360\\tx1440 a\\tab b\\par",
       {},
       "<Table cellspacing='0'><tr><td VALIGN='TOP' width='24'>&nbsp;</td><td VALIGN='TOP' "
       "width='96px'>a</td><td VALIGN='TOP'>b</td></tr></Table>"},
      {"C:\\\\Program Files", {}, "C:\\Program Files "},
      {"\\{ get; \\}\\~\\_\\-x", {}, "{ get; }&nbsp;-x "},
      {"a\\par b\\par", {}, "<div>a</div><div>b</div>"},
      {"\\protect Doc\\protect0\\v !ExecFile(\"read.txt\")\\v0 x",
       {},
       "<A  href=\"read.txt\">Doc</A> x "},
      {"\\protect TB\\protect0\\v TB\\v0 x", {}, "<A href=\"TB.htm\">TB</A> x "},
      // The form the program stores: colour and underline around the text,
      // the hidden target, then the text after the link.
      {"\\pard\\sa80\\f0 Use \\cf11\\ul\\protect TB\\cf0\\ulnone\\protect0\\v TB\\v0  for round "
       "shapes.\\par",
       {},
       "<div>Use <Font Color=#008000><A href=\"TB.htm\">TB</A></Font> for round shapes.</div>"},
      // The form links made from comments take: one blank after the target.
      {"Use \\ul\\protect TB\\ul0\\protect0\\v TB\\v0 for",
       {},
       "Use <A href=\"TB.htm\">TB</A> for "},
      {"\\protect gone\\protect0 x", {}, "ERROR: Unknown Link <b>gone</b> x "},
      {"\\protect nothing", {}, "nothing "},
      // A paragraph end closes exactly what is open in it, innermost first,
      // and bold, italic and underline end there; a colour carries on into
      // the next paragraph, opened again inside it.
      {"\\b a\\par b", {}, "<div><b>a</b></div>b "},
      {"\\i\\ul a\\par", {}, "<div><I><U>a</U></I></div>"},
      {"\\cf2 a\\par b\\par",
       {},
       "<div><Font Color=#333300>a</Font></div><div><Font Color=#333300>b</Font></div>"},
      // Toggles that overlap are written nested.
      {"\\b a\\i b\\b0 c\\i0 d", {}, "<b>a<I>b</I></b><I>c</I>d "},
      {"\\b\\cf2 a\\cf3 b\\cf0 c",
       {},
       "<Font Color=#333300><b>a</b></Font><Font Color=#003300><b>b</b></Font><b>c </b>"},
      // An element opens only before text: none around nothing.
      {"a\\b\\b0  b\\ul\\par", {}, "<div>a b</div>"},
      // Block markup closes what is open first.
      {"\\b a\\qc b", {}, "<b>a</b><P align=center><b>b </b>"},
      // Two tab-stop paragraphs, the second with its own "\\pard": two tables.
      {"\\tx720 a\\tab b\\par\r\n\\pard\\tx720 c\\tab d\\par",
       {},
       "<Table cellspacing='0'><tr><td VALIGN='TOP' width='48px'>a</td><td VALIGN='TOP'>b</td>"
       "</tr></Table>\n<Table cellspacing='0'><tr><td VALIGN='TOP' width='48px'>c</td><td "
       "VALIGN='TOP'>d</td></tr></Table>"},
      // A bullet in the Symbol or Wingdings font is the character it shows.
      {"\\f1\\'b7\\f0\\tab Item\\par", {}, "<div>&#8226;  Item</div>"},
      // A bullet paragraph shows its bullet once: the numbering's own
      // definition is not text.
      {"\\pard\\li360{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}Item\\par",
       {},
       "<div Style=\"margin-left:24px\">&#149;  Item</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rtf);
    EXPECT_EQ(Convert(c.Rtf, c.Options), c.Html);
  }

  sPageOptions xml;
  xml.Xml = "para";
  EXPECT_EQ(Convert("a\\qc b", xml), "a<P align=center>b \n");
  EXPECT_EQ(Convert("\\protect TB\\protect0\\v TB\\v0 x", xml), "<A href=\"TB.htm\">TB</A> x \n");
}

// Code typed in a section editor's monospaced font (a font the project's
// table learned from the editor) is published as code: its own lines, its
// indentation and its tab columns kept.
TEST_F(RtfToHtmlTest, CodeInAnEditorsFixedPitchFont) {
  FontTable.ResetFontTable();
  FontTable.AddFont(0, "DejaVu Sans Mono", 0);
  FontTable.AddFont(1, "DejaVu Sans", 0);
  ASSERT_EQ(FontTable.Names.size(), 7u);
  EXPECT_TRUE(IsFixedPitchFont(5));
  EXPECT_FALSE(IsFixedPitchFont(6));
  EXPECT_FALSE(IsFixedPitchFont(0));
  EXPECT_FALSE(IsFixedPitchFont(99));
  EXPECT_EQ(Convert("\\pard\\f5 if (x)\\par\r\n    y();\\par \\tab z;\\par\r\na\\tab b\\par\r\n"),
            "<PRE class=\"code\">if (x)\n    y();\n\tz;\na\tb\n </PRE>");
  EXPECT_EQ(Convert("\\pard\\f6 if (x)\\par\r\n"), "<div>if (x)</div>\n ");
  FontTable.ResetFontTable();
}

TEST_F(RtfToHtmlTest, Helpers) {
  EXPECT_EQ(engine.TranslateRtfControl("\\line"), "<BR>");
  EXPECT_EQ(engine.TranslateRtfControl("\\B"), "");
  EXPECT_EQ(engine.TranslateRtfControl(" \r\n"), " \r\n");
  EXPECT_EQ(engine.TranslateRtfControl("<P>\n<P>"), "<P>\n");
  EXPECT_EQ(engine.TranslateRtfControl(""), "");

  std::string word = "fi-360";
  EXPECT_EQ(THelpHtmlTemplate::ParseRtfNumber(word, 2), -360);
  EXPECT_EQ(word, "fi");
  word = "cfx";
  EXPECT_EQ(THelpHtmlTemplate::ParseRtfNumber(word, 2), 0);

  TRtfInput in{"\\b0 x\\'e9\\{bmc a.bmp\\}y\\fs20\\par\r\n"};
  EXPECT_EQ(THelpHtmlTemplate::ReadRtfControl(in), "b0");
  EXPECT_EQ(THelpHtmlTemplate::ConvertTextRun(in), "x");
  EXPECT_EQ(THelpHtmlTemplate::ReadRtfControl(in), "'e9");
  EXPECT_EQ(THelpHtmlTemplate::ReadRtfControl(in).substr(0, 3), "{bm");
  EXPECT_EQ(THelpHtmlTemplate::ConvertTextRun(in), "y");
  EXPECT_EQ(THelpHtmlTemplate::ReadRtfControl(in), "fs20");
  EXPECT_EQ(THelpHtmlTemplate::ReadRtfControl(in), "par");
  EXPECT_EQ(in.Rest(), "\n");

  EXPECT_EQ(THelpHtmlTemplate::FindRtfControl("a\\tab\\par", "par", 0), 5u);
  EXPECT_EQ(THelpHtmlTemplate::FindRtfControl("a\\tab", "par", 0), std::string::npos);
  // A word is found whole: "\\pard" is not "\\par", nor "\\tab" "\\ta".
  EXPECT_EQ(THelpHtmlTemplate::FindRtfControl("a\\pard\\par", "par", 0), 6u);
  EXPECT_EQ(THelpHtmlTemplate::FindRtfControl("a\\tab\\v0 x\\v0", "v0", 0), 5u);
  EXPECT_EQ(THelpHtmlTemplate::FindRtfControl("a\\tab", "ta", 0), std::string::npos);
}

// A long section converts in one pass (no rescans from the front).
TEST_F(RtfToHtmlTest, LargePictureIsConsumed) {
  const std::string hex(4 << 20, 'a');
  const std::string html = Convert("x{\\pict\\pngblip " + hex + "}y\\par");
  EXPECT_EQ(html, "<div>xy</div>");
}

// tests/fixtures/rtf2html/NAME.rtf, and stored texts written by the section
// editor (tests/fixtures/rtf/NAME.fixed.rtf), against NAME.htm.  Run with
// QV_UPDATE_GOLDEN=1 to rewrite the expected files on purpose.
TEST_F(RtfToHtmlTest, GoldenFiles) {
  const fs::path dir = fs::path(QV_FIXTURES_DIR) / "rtf2html";
  const fs::path editor = fs::path(QV_FIXTURES_DIR) / "rtf";
  std::vector<std::pair<fs::path, fs::path>> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".rtf")
      files.emplace_back(entry.path(), fs::path(entry.path()).replace_extension(".htm"));
  for (const char* name :
       {"formatting", "indents", "tabs", "link-writer", "escapes", "richedit", "pict-kinds"})
    files.emplace_back(editor / (std::string(name) + ".fixed.rtf"),
                       dir / ("editor-" + std::string(name) + ".htm"));
  ASSERT_GE(files.size(), 14u);
  const bool update = std::getenv("QV_UPDATE_GOLDEN") != nullptr;
  for (const auto& [input, expected] : files) {
    SCOPED_TRACE(input.string());
    const std::string got = Convert(ReadAll(input));
    if (update) {
      std::ofstream(expected, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, ReadAll(expected));
  }
}

// ---------------------------------------------------------------------------
// Syntax sections

TEST_F(RtfToHtmlTest, SyntaxToHtml) {
  sPageOptions linked;
  linked.Link = "TRUE";
  struct Case {
    const char* Text;
    bool Link;
    std::string Html;
  };
  const std::vector<Case> cases = {
      {"\\b procedure\\b0  Paint(A: TB); ", false, "<b>procedure</b> Paint(A: TB);"},
      {"\\b procedure\\b0  Paint(A: TB); ", true,
       "<b>procedure</b> Paint(A: <A href=\"TB.htm\">TB</A>);"},
      // Overloads stored one after the other: one declaration a line.
      {"a\\line b\\par c ", false, "a<BR>b<br>c"},
      {"\\b void\\b0  F(\\b int\\b0  a) \\f0\\s0 \\par\\f0 \\f4\\s2 \\b void\\b0  F() \\par ",
       false, "<b>void</b> F(<b>int</b> a) <br><b>void</b> F() "},
      {"Foo Bar", false, "Foo "},
      {"vector<int> v; ", false, "vector&lt;int&gt; v;"},
      {"x = 0; ", false, "x = 0;"},
      {"\\f4\\s2 TShape = Class(TComponent);\\par ", false, "TShape = Class(TComponent);"},
      {"Foo (A) ", false, "Foo (A)"},
      {"a && b ", false, "a &amp;&amp; b"},
      {"int X \\{ get; set; \\} ", false, "int X { get; set; }"},
      {"C:\\\\x ", false, "C:\\x"},
      {"Caf\\'e9 ", false, "Caf&#233;"},
      {"a\xe9 b ", false, "a\xe9 b"},
      {"a;\\par\r\nb ", false, "a;\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(engine.SyntaxToHtml(c.Text, c.Link ? linked : sPageOptions{}), c.Html);
  }

  // The page's own class stays plain.
  engine.CurrentTopic = NodeSection(p.TB);
  engine.CurrentClassName = "TB";
  EXPECT_EQ(engine.SyntaxToHtml("TB = class(TC) ", linked),
            "TB = class(<A href=\"TC.htm\">TC</A>)");
  // And a member's own name on its page.
  engine.CurrentTopic = NodeSection(p.TCPaint);
  engine.CurrentMember = p.TCPaint;
  EXPECT_EQ(engine.SyntaxToHtml("Paint TB ", linked), "Paint <A href=\"TB.htm\">TB</A>");
}

}  // namespace
}  // namespace qv::testing_templates
