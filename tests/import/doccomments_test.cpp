// Documentation comments: XML tags, "@" tags, and the links and HTML inside
// comment text.
#include <gtest/gtest.h>

#include <string>

#include "commentimporter.h"
#include "import/doccomments.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::Link;
using testing::TCommentImport;

// A link as a recorded (trimmed) piece ends it.
std::string TrimmedLink(std::string_view visible, std::string_view target) {
  // Expected traces use this form where the link is the last thing in its piece, since a piece is
  // recorded without the blanks around it.
  return Trim(Link(visible, target));
}

// Gives each test fresh globals, headless dialogs and the test's own thread as the GUI thread,
// which is what the importers need to run without a window.
class DocComments : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
  }
  // Runs whatever is still queued while the globals exist. TearDown comes before the fixture's
  // members are destroyed, so this is the last point where that holds.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }

  // An importer in one documentation style.
  enum Style { Plain, Xml, Java, Pas };
  // Assigns all three flags outright, so no style leaks into another: Pas turns on DocTags and
  // PasDocMode together, Java only DocTags, Plain none. The namespace explains the "Unit." in
  // front of expected Java link targets, and the file name is the "a.h" of the logged errors.
  static void SetStyle(TImport& imp, Style style) {
    imp.XmlDocMode = style == Xml;
    imp.DocTags = style == Java || style == Pas;
    imp.PasDocMode = style == Pas;
    imp.Namespace = "Unit";
    imp.FileName = "/src/a.h";
  }

  GlobalsScope globals;
};

// Each piece of a trace is a section number, a colon and the recorded text, with "|" between
// pieces. The rows show the routing: summary goes to 1, remarks to 2, param and returns to 3,
// example to 4, and text that is ignored shows up under 0.
TEST_F(DocComments, XmlTagsRouteTextAndPutRtfInFront) {
  struct Case {
    const char* source;
    std::string trace;
    // References are gathered apart from the trace, one after another, each ended by CR LF. "A::B"
    // is stored with a dot, as "A.B".
    const char* seeAlso;
  };
  const Case cases[] = {
      // Text after the closing tag is ignored, also on later lines.
      {"/// <summary>First line\n/// second line</summary>\n/// after\nint x;\n",
       "1:First line|1:second line|0:after", ""},
      {"/// <param name=\"Value\">the new value</param>\n", "3:\\par Value:\\tab the new value",
       ""},
      {"/// <summary>Calls <see cref=\"TFoo::Bar\"/> first.</summary>\n",
       "1:Calls|1:" + Link("TFoo.Bar", "TFoo.Bar") + "first.", ""},
      {"/// <seealso cref=\"TBar\"/>\n/// <seealso cref=\"A::B\"/>\n", "", "TBar\r\nA.B\r\n"},
      {"/// <returns>the count</returns>\n", "3:\\par\\b Returns:\\b0\\tab the count", ""},
      {"/// <remarks>A <b>bold</b> word</remarks>\n", "2:A|2:\\b bold|2:\\b0 word", ""},
      {"/// <example><code>int a;\n/// int b;</code></example>\n", "4:int a;\\line|4:int b;\\line",
       ""},
      {"/// <topicid>42</topicid><context>true</context><linkto>TFoo</linkto>\n",
       "11:42|12:true|9:TFoo", ""},
      // A reference that is a help macro stays text.
      {"/// <remarks><see cref=\"!Run(x)\"/> x</remarks>\n", "2:!Run(x) x", ""},
  };
  for (const Case& c : cases) {
    // A new importer for each row, so pending references and an open section of one row cannot
    // reach the next.
    TCommentImport imp;
    SetStyle(imp, Xml);
    imp.Feed(c.source);
    EXPECT_EQ(imp.Trace(), c.trace) << c.source;
    EXPECT_EQ(imp.PendingSeeAlso, c.seeAlso) << c.source;
    // Must be off at the end of every row, also after the example row, whose code lines each end
    // in \line.
    EXPECT_FALSE(imp.KeepLineBreaks) << c.source;
  }
}

TEST_F(DocComments, JavaDocTags) {
  // Makes section 1 the place for text without a tag, which is why the summary is expected as
  // "1:Summary text.".
  OptionsForm->DefaultSection.ItemIndex = 1;
  TCommentImport imp;
  SetStyle(imp, Java);
  // "@author" is dropped; a two-line "@return" gets one heading.
  imp.Feed(
      "/** Summary text.\n * @author me\n * @return the\n *   value\n */\nint f();\n"
      "/** Back in the overview, {@link TFoo#Bar(int) label} here.\n * @see TBar#Baz\n */\n");
  // The second line of "@return" is a piece of its own in section 3 without a heading. The next
  // comment starts again in section 1, so the section chosen by a tag ends with its comment.
  EXPECT_EQ(
      imp.Trace(),
      "1:Summary text.|0:me|3:\\par\\b Returns:\\b0\\tab the|3:value|1:Back in the overview, " +
          Link("label", "Unit.TFoo.Bar") + " here.");
  // The "#" becomes a dot here too, but unlike the target of the inline link above, this reference
  // gets no "Unit." in front.
  EXPECT_EQ(imp.PendingSeeAlso, "TBar.Baz\r\n");
}

TEST_F(DocComments, PasDocTags) {
  OptionsForm->DefaultSection.ItemIndex = 1;
  {
    // The first comment of a declaration is its overview, the next one
    // its description.
    TCommentImport imp(false);
    SetStyle(imp, Pas);
    imp.ClearComments();
    imp.Feed("{ First. }\n{ Second. }\n");
    EXPECT_EQ(imp.Trace(), "1:First.|2:Second.");
  }
  {
    TCommentImport imp(false);
    SetStyle(imp, Pas);
    imp.ClearComments();
    imp.Feed("{ @abstract Short.\n  @link(TFoo::Bar the bar) }\n");
    // Both lines belong to section 1, because "@abstract" stays in force until the comment ends.
    // The "::" of the target becomes a dot.
    EXPECT_EQ(imp.Trace(), "1:Short.|1:" + TrimmedLink("the bar", "TFoo.Bar"));
  }
  {
    // "@exclude" keeps a declaration out: the whole one at the top
    // level, the next member inside a class.
    TCommentImport imp(false);
    SetStyle(imp, Pas);
    imp.Feed("{ @exclude }\n");
    EXPECT_TRUE(imp.SkipDecl);
    EXPECT_FALSE(imp.SkipMember);
    // Lowered by hand so that the second half can tell whether the next "@exclude" raises it
    // again.
    imp.SkipDecl = false;
    imp.Stack.Push();
    // One level up with this code type is the inside of a class for the importer, so the same tag
    // now marks the member and leaves SkipDecl alone.
    imp.Stack.Top().CodeType = 5;
    imp.Feed("{ Not this one. @exclude }\n");
    EXPECT_FALSE(imp.SkipDecl);
    EXPECT_TRUE(imp.SkipMember);
  }
}

// Calls the conversion directly, without the comment reader in front. Java braces therefore stand
// in the input already escaped as "\{" and "\}".
TEST_F(DocComments, HtmlAndInlineLinks) {
  struct Case {
    Style style;
    const char* text;
    std::string expected;
  };
  // Web and mail addresses become a macro call that opens them, while topic names are used as the
  // target unchanged.
  const std::string execX = "!ExecFile(\"http://x\")";
  // In the Java rows a target without a unit gets the namespace, so "TFoo#Bar" gives
  // "Unit.TFoo.Bar" while "Other.TFoo#Bar" keeps its own. The parameter list is dropped, and the
  // blanks inside it do not start the label: "(int a, int b) two words" shows "two words". A tag
  // without its closing brace comes back untouched.
  const Case cases[] = {
      {Plain, "<A HREF=\"http://x\">t</A>", Link("t", execX)},
      {Plain, "go <a href=\"https://x.org/a\">site</a>!",
       "go " + Link("site", "!ExecFile(\"https://x.org/a\")") + "!"},
      {Plain, "mail <A HREF=\"mailto:a@b.c\">me</A>",
       "mail " + Link("me", "!ExecFile(\"mailto:a@b.c\")")},
      {Plain, "<A HREF=\"TFoo.Bar\">bar</A>", Link("bar", "TFoo.Bar")},
      {Plain, "<A>TFoo</A>", Link("TFoo", "TFoo")},
      // A stray end tag before the anchor is text.
      {Plain, "x </A> y <A>T</A> z", "x </A> y " + Link("T", "T") + " z"},
      // References that would run a help macro stay plain text.
      {Plain, "<A HREF=\"http://x\")!Run(\"evil\">t</A>", "t"},
      {Plain, "<A HREF=\"www.x.org)\">t</A>", "t"},
      {Plain, "<A HREF=\"!ExecFile(calc)\">t</A>", "t"},
      {Plain, "<A>!Macro(1)</A>", "!Macro(1)"},
      {Plain, "<P>a<BR>b <B>c</B> <strong>d</strong> <u>e</u> <I>f</I>.",
       "\\par a\\line b \\b c\\b0  \\b d\\b0  \\ul e\\ul0  \\i f\\i0 . "},
      {Java, "See \\{@link TFoo#Bar(int) label\\} now.",
       "See " + Link("label", "Unit.TFoo.Bar") + " now."},
      {Java, "\\{@link Other.TFoo#Bar\\}", Link("Bar", "Other.TFoo.Bar")},
      {Java, "\\{@link TFoo#Bar(int a, int b) two words\\}", Link("two words", "Unit.TFoo.Bar")},
      {Java, "\\{@link TFoo\\}", Link("TFoo", "Unit.TFoo")},
      {Java, "open \\{@link TFoo#Bar", "open \\{@link TFoo#Bar"},
      {Pas, "See @link(TFoo.Bar the bar) here", "See " + Link("the bar", "TFoo.Bar") + " here"},
      {Pas, "@link(TFoo::Bar)", Link("TFoo.Bar", "TFoo.Bar")},
      {Pas, "a@@b @name x @code(y)", "a@b  x (y)"},
      {Pas, "@html(<b>x</b>)", "\\b x\\b0  "},
  };
  for (const Case& c : cases) {
    TCommentImport imp;
    SetStyle(imp, c.style);
    EXPECT_EQ(imp.ConvertHtmlLinks(c.text), c.expected) << c.text;
  }
}

TEST_F(DocComments, BrokenAnchorsAreLoggedAndReduced) {
  TCommentImport imp;
  SetStyle(imp, Plain);
  // With no end tag the start tag is removed and the text after it stays, so nothing the author
  // wrote is lost.
  EXPECT_EQ(imp.ConvertHtmlLinks("a <A>b"), "a b");
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(QuorvelForm->ErrorLog.Count() - 1),
            "No End </A> in file a.h");
  // The first ">" belongs to the end tag, so the start tag is never closed. What follows "HREF="
  // is kept as text, and the log line quotes it.
  EXPECT_EQ(imp.ConvertHtmlLinks("<A HREF=\"x\" t</A>"), "\"x\" t");
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(QuorvelForm->ErrorLog.Count() - 1),
            "No End '>' in file a.h: \"x\" t");
}

// The second argument chooses the form of an address: true wraps it in the macro that opens it,
// false returns it bare. A topic name comes back as it is.
TEST(CommentLinkTarget, OnlyTopicsAndAddresses) {
  EXPECT_EQ(CommentLinkTarget("TFoo.Bar", true), "TFoo.Bar");
  EXPECT_EQ(CommentLinkTarget("www.x.org", true), "!ExecFile(\"www.x.org\")");
  EXPECT_EQ(CommentLinkTarget("http://x", false), "http://x");
  EXPECT_EQ(CommentLinkTarget("", true), std::nullopt);
  EXPECT_EQ(CommentLinkTarget("!Alink(x,1)", false), std::nullopt);
  // A quote would end the macro's string argument early and let the rest of the address be read as
  // macro text, so there is no target at all.
  EXPECT_EQ(CommentLinkTarget("http://a\"b", true), std::nullopt);
}

}  // namespace
}  // namespace qv
