// Stored section RTF and syntax sections as HTML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
  // A case of the alphabet tests: the project's font 5 in `fontCharset`, the
  // project itself in `projectCharset` (%CHARSET%).
  void UseCharsets(int fontCharset, int projectCharset) {
    FontTable.ResetFontTable();
    FontTable.AddFont(5, "Times New Roman", fontCharset);  // becomes font 5
    ASSERT_EQ(FontTable.Names.size(), 6u);
    FontTable.SetCharset(projectCharset);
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
      // Words that stand for a character are text.
      {"She wrote \\ldblquote done\\rdblquote\\emdash it\\rquote s\\par",
       {},
       "<div>She wrote &#8220;done&#8221;&#8212;it&#8217;s</div>"},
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
      // A paragraph end closes exactly what is open in it, innermost first;
      // the formatting carries on into the next paragraph, opened again
      // inside it.
      {"\\b a\\par b", {}, "<div><b>a</b></div><b>b </b>"},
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
       "<div Style=\"margin-left:24px\">&#8226;  Item</div>"},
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

// What a reader sees: each word of the page with the formatting a browser
// gives it ("b", "i", "u", "a" for a link, "c" and the colour), e.g.
// "bold:b both:b,i plain:".  The character elements must nest strictly (a
// browser drops a stray end tag, which would hide the fault) and all close.
std::string SeenWords(const std::string& html) {
  std::vector<std::string> open;
  std::string seen;
  std::string word;
  const auto endWord = [&] {
    if (word.empty()) return;
    std::vector<std::string> formats;
    for (const std::string& e : open)
      if (e != "div") formats.push_back(e);
    std::sort(formats.begin(), formats.end());
    seen += (seen.empty() ? "" : " ") + word + ":";
    for (std::size_t i = 0; i < formats.size(); ++i) seen += (i ? "," : "") + formats[i];
    word.clear();
  };
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      if (html[i] == ' ' || html[i] == '\n')
        endWord();
      else
        word += html[i];
      ++i;
      continue;
    }
    const std::size_t close = html.find('>', i);
    std::string tag = html.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool end = tag[0] == '/';
    if (end) tag.erase(0, 1);
    std::string name = tag.substr(0, tag.find(' '));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "font") name = end ? "c" : "c" + tag.substr(tag.find('#') + 1, 6);
    if (name != "b" && name != "i" && name != "u" && name != "a" && name[0] != 'c' && name != "div")
      continue;
    endWord();
    if (!end) {
      open.push_back(name);
      continue;
    }
    const bool colour = name == "c";  // "</Font>" names no colour
    if (open.empty() || (colour ? open.back()[0] != 'c' : open.back() != name))
      return "end tag </" + tag + "> does not close " + (open.empty() ? "anything" : open.back());
    open.pop_back();
  }
  endWord();
  if (!open.empty()) return "unclosed " + open.back();
  return seen;
}

TEST_F(RtfToHtmlTest, FormattingAsAReaderSeesIt) {
  struct Case {
    const char* Rtf;
    const char* Seen;
  };
  const Case cases[] = {
      // An inner element ends: the outer one goes on.
      {"\\b bold \\i both\\i0  bold-again\\b0  plain\\par", "bold:b both:b,i bold-again:b plain:"},
      {"\\cf2 red \\b red-bold\\b0  red-again\\cf0  plain\\par",
       "red:c333300 red-bold:b,c333300 red-again:c333300 plain:"},
      {"\\b bold \\ul both\\ulnone  again\\b0  plain\\par", "bold:b both:b,u again:b plain:"},
      {"\\b bold \\protect TB\\protect0\\v TB\\v0  again\\b0  plain\\par",
       "bold:b TB:a,b again:b plain:"},
      {"\\i a \\b b \\i0 c\\b0  d\\par", "a:i b:b,i c:b d:"},
      // Formatting carries over one and two paragraph ends.
      {"\\b First\\par Second\\b0\\par", "First:b Second:b"},
      {"\\i one\\par two\\par three\\i0  four\\par", "one:i two:i three:i four:"},
      {"\\cf2\\b a\\par\r\n\\pard b\\par", "a:b,c333300 b:b,c333300"},
      // \plain resets it; a group gives back what was in effect before it.
      {"\\b\\i\\ul x \\plain y\\par", "x:b,i,u y:"},
      {"\\b a {\\i b} c\\b0  d\\par", "a:b b:b,i c:b d:"},
      {"{\\b x\\i}y\\par", "x:b y:"},
      {"\\b a{\\b0  b\\par c}d\\par", "a:b b: c: d:b"},
      // An escaped brace inside a group that is not text ends nothing early.
      {"{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\{}}Item\\par", "Item:"},
      {"\\b{\\*\\pn{\\pntxtb\\}}}x\\b0  y\\par", "x:b y:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rtf);
    EXPECT_EQ(SeenWords(Convert(c.Rtf)), c.Seen);
  }
}

// Text bytes are characters of the font's character set, else the
// project's, raw or given by their code; the page names each by its number.
TEST_F(RtfToHtmlTest, AnyAlphabet) {
  const std::string privet = "&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;";
  const std::string greek = "&#945;&#946;&#947;";
  struct Case {
    int FontCharset;     // of the project's font 5
    int ProjectCharset;  // %CHARSET%
    const char* Rtf;
    std::string Html;
  };
  const Case cases[] = {
      {204, 0, "\\f5 \xcf\xf0\xe8\xe2\xe5\xf2\\par", "<div>" + privet + "</div>"},
      {204, 0, "\\f5 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par", "<div>" + privet + "</div>"},
      {0, 204, "\xcf\xf0\xe8\xe2\xe5\xf2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par",
       "<div>" + privet + " " + privet + "</div>"},
      {161, 0, "\\f5 \xe1\xe2\xe3 \\'e1\\'e2\\'e3\\par", "<div>" + greek + " " + greek + "</div>"},
      {0, 161, "\xe1\\'e2\xe3\\par", "<div>" + greek + "</div>"},
      // A double-byte code page: two bytes, one character.
      {128, 0, "\\f5 \\'82\\'a0\x82\xa0\\par", "<div>&#12354;&#12354;</div>"},
      // The font of a group ends with it.
      {204, 0, "{\\f5 \\'cf}\\'cf\\par", "<div>&#1055;&#207;</div>"},
      // The editor's bullet and Windows-1252's other characters of 0x80-0x9F.
      {0, 0, "\\'95 \x95 \x80\\par", "<div>&#8226; &#8226; &#8364;</div>"},
      {0, 0, "<&>\\'3c\\par", "<div>&lt;&amp;&gt;&#60;</div>"},
      // A link's text too.
      {204, 0, "\\f5\\protect \xcf\xf0\xe8\xe2\xe5\xf2\\protect0\\v TB\\v0 x\\par",
       "<div><A href=\"TB.htm\">" + privet + "</A> x</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rtf);
    ASSERT_NO_FATAL_FAILURE(UseCharsets(c.FontCharset, c.ProjectCharset));
    EXPECT_EQ(Convert(c.Rtf), c.Html);
  }
  FontTable.ResetFontTable();
  FontTable.SetCharset(0);
}

// A bullet group before the paragraph's indent words stays in its paragraph.
TEST_F(RtfToHtmlTest, BulletBeforeTheIndentWords) {
  EXPECT_EQ(Convert("a\\par\r\n\\pard{\\pntext\\f1\\'B7\\tab}\\fi-200\\li200 Item\\par"),
            "<div>a</div>\n<div Style=\"text-indent:-13px;margin-left:13px\">&#8226;  Item</div>");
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
      {"a\xe9 b ", false, "a&#233; b"},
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

// A declaration's text bytes are characters of the font's character set,
// else the project's, as in the other sections; identifiers stay ASCII.
TEST_F(RtfToHtmlTest, SyntaxInAnyAlphabet) {
  const std::string privet = "&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;";
  const std::string greek = "&#945;&#946;&#947;";
  sPageOptions linked;
  linked.Link = "TRUE";
  struct Case {
    int FontCharset;     // of the project's font 5
    int ProjectCharset;  // %CHARSET%
    const char* Text;
    std::string Html;
  };
  const Case cases[] = {
      {204, 0, "\\f5 S = '\xcf\xf0\xe8\xe2\xe5\xf2'; ", "S = '" + privet + "';"},
      {204, 0, "\\f5 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 ", privet},
      {0, 204, "\\f4\\s2 \\b const\\b0  S: TB = '\xcf\xf0\xe8\\'e2\\'e5\\'f2'; \\par ",
       "<b>const</b> S: <A href=\"TB.htm\">TB</A> = '" + privet + "'; "},
      {161, 0, "\\f5 \xe1\xe2\xe3 \\'e1\\'e2\\'e3 ", greek + " " + greek},
      {0, 161, "procedure A\xe1\\'e2\xe3(X: TB); ",
       "procedure A" + greek + "(X: <A href=\"TB.htm\">TB</A>);"},
      // A double-byte code page: two bytes, one character, the second one
      // in the ASCII range too ("A" after 0x83).
      {128, 0, "\\f5 \\'82\\'a0\x82\xa0\x83\x41 TB ",
       "&#12354;&#12354;&#12450; <A href=\"TB.htm\">TB</A>"},
      // The font of a group ends with it; the braces show nothing.
      {204, 0, "{\\f5 \\'cf}\\'cf TB ", "&#1055;&#207; <A href=\"TB.htm\">TB</A>"},
      {0, 0, "\\'95 \x95 \\'3c TB ", "&#8226; &#8226; &#60; <A href=\"TB.htm\">TB</A>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ASSERT_NO_FATAL_FAILURE(UseCharsets(c.FontCharset, c.ProjectCharset));
    EXPECT_EQ(engine.SyntaxToHtml(c.Text, linked), c.Html);
  }
  FontTable.ResetFontTable();
  FontTable.SetCharset(0);
}

}  // namespace
}  // namespace qv::testing_templates
