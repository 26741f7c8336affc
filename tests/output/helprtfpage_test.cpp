// The head of a topic page and the syntax paragraphs of the topic file.
#include "output/helpfile.h"
#include "tests/output/rtfwriter.h"

namespace qv::testing {
namespace {

// A WinHelp footnote carries one property of a topic, told by its mark: # context, $ title, +
// browse sequence, K keywords, A link keywords. The mark stands twice, as the raised reference in
// the text and as the first character of the note.
std::string Note(char mark, const std::string& text) {
  return std::string("{\\cs15\\f0\\fs20\\up6 ") + mark + "{\\footnote\\pard\\plain\\widctlpar " +
         mark + " " + text + "}}\n";
}

class PageHeadTest : public RtfWriterTest {
 protected:
  PageHeadTest() { rtf_->PageCount = 5; }
};

TEST_F(PageHeadTest, BareClassPage) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  rtf_->OwnSection = trees_.Rec(foo);
  rtf_->ClassBrowseNumber = 3;
  rtf_->WriteClassPage("TFoo", "TFoo", "", trees_.Rec(foo));
  // The whole output is compared, so the order of the footnotes counts too. The browse number is
  // padded to six digits, 3 giving 000003.
  EXPECT_EQ(Take(), Note('#', "TFoo") + Note('$', "TFoo") + Note('+', "CompBrNum:000003") +
                        Note('K', "TFoo") + Note('A', "TFoo_Object;TFoo") +
                        "\\pard\\widctlpar\\keepn\\fs40\n{\\sb50\\s6\\b\\fs26\\f0\\sa65 "
                        "TFoo\\par\\s0\\f0\\fs16  }\\par\\pard\n");
  // The page takes the current count as its topic number and then raises it: 5 is stored and 6 is
  // left for the next page. The browse number moves on in the same way.
  EXPECT_EQ(trees_.Rec(foo)->TopicNumber, 5);
  EXPECT_EQ(rtf_->PageCount, 6);
  EXPECT_EQ(rtf_->ClassBrowseNumber, 4);
}

TEST_F(PageHeadTest, ClassTabStopsAndJumps) {
  TTreeNode* foo = trees_.AddClass("TFoo", {}, "TBase");
  trees_.Rec(foo)->GlyphFile = "C:\\Glyphs\\Foo.bmp";
  rtf_->HasProperties = 2;
  rtf_->HasEvents = 1;
  rtf_->HasExample = 1;
  rtf_->VclVersion = 4;
  rtf_->TopicKeywords = ";Thing";
  rtf_->WriteClassPage("TFoo", "TFoo", "TBar;TBaz", trees_.Rec(foo));
  const std::string out = Take();
  EXPECT_NE(out.find(Note('K', "TFoo;Thing")), std::string::npos);
  EXPECT_NE(out.find("{\\sb50\\{bmlt C:\\\\Glyphs\\\\Foo.bmp\\} \\cf13\\s6\\b"), std::string::npos);
  // Five tab stops serve five entries: Hierarchy, Properties, Events, Example and See also.
  // HasMethods is left unset, so Methods gets neither a jump nor a stop. The 2 in HasProperties
  // still gives one jump.
  EXPECT_NE(out.find("\\s0\\f0\\fs16 \\tx1400\\tx2700\\tx4000\\tx5500\\tx6800 "
                     "{\\ul\\b0 Hierarchy {\\v __ppdrvTBase\\v0}\\tab}" +
                     Jump("Properties", "TFoo_Properties>pme") + "\\tab\n" +
                     Jump("Events", "TFoo_Events>pme") + "\\tab\n" +
                     Jump("Example", "TFoo__Example>Example") + "\\tab\n" +
                     ALink("See also", "TBar;TBaz") + "}\\par\\pard\n"),
            std::string::npos)
      << out;
  // Writing the Hierarchy link also queues the class it names, so that WriteHierarchyPages can
  // write the page behind it later.
  ASSERT_EQ(rtf_->HierarchyPages.Count(), 1);
  EXPECT_EQ(rtf_->HierarchyPages[0], "TBase");
}

// A member's context joins class and member with an underscore, its title with a dot. A member
// page takes no part in the browse sequence: it has no + note and ClassBrowseNumber stays 3.
TEST_F(PageHeadTest, MemberPage) {
  TTreeNode* open = trees_.AddMember(trees_.AddClass("TFoo"), KindMethod, "Open");
  rtf_->ClassBrowseNumber = 3;
  rtf_->WriteClassPage("TFoo", "Open", "", trees_.Rec(open));
  EXPECT_EQ(Take(), Note('#', "TFoo_Open") + Note('$', "TFoo.Open") + Note('K', "TFoo,Open;Open") +
                        Note('A', "TFoo_Open;Open") +
                        "\\pard\\widctlpar\\keepn\\fs40\n{\\sb50\\s6\\b\\fs26\\f0\\sa65 "
                        "TFoo.Open\\par\\s0\\f0\\fs16 \\tx1500 " +
                        Jump("TFoo", "TFoo") + "\\tab\n}\\par\\pard\n");
  EXPECT_EQ(rtf_->ClassBrowseNumber, 3);
}

// A topic with Context set gets two contexts, the plain one and the one marked __POPUP__, but no
// heading and no jumps. It still uses up a page number.
TEST_F(PageHeadTest, ContextHelpTopicWritesOnlyItsFootnotes) {
  TTreeNode* open = trees_.AddMember(trees_.AddClass("TFoo"), KindMethod, "Open");
  trees_.Rec(open)->Context = 1;
  rtf_->OwnSection = trees_.Rec(open);
  rtf_->WriteClassPage("TFoo", "Open", "x", trees_.Rec(open));
  EXPECT_EQ(Take(), Note('$', ".") + Note('#', "TFoo_Open") + Note('#', "__POPUP__TFoo_Open"));
  EXPECT_EQ(trees_.Rec(open)->TopicNumber, 5);
  EXPECT_EQ(rtf_->PageCount, 6);
}

// For the class named by GlobalsName the context keeps the class name, while title and heading
// show just the routine.
TEST_F(PageHeadTest, GlobalRoutineIsTitledByItsName) {
  TTreeNode* run = trees_.AddMember(trees_.AddClass(rtf_->GlobalsName), KindMethod, "Run");
  rtf_->WriteClassPage(rtf_->GlobalsName, "Run", "", trees_.Rec(run));
  const std::string out = Take();
  EXPECT_NE(out.find(Note('#', rtf_->GlobalsName + "_Run") + Note('$', "Run")), std::string::npos);
  EXPECT_NE(out.find("\\sa65 Run\\par"), std::string::npos);
}

TEST_F(PageHeadTest, LinkedExampleTarget) {
  TTreeNode* open = trees_.AddMember(trees_.AddClass("TFoo"), KindMethod, "Open");
  // The dot gives way to the scope separator, and each colon is then encoded as _COL_: TBar.Close
  // becomes TBar::Close and then TBar_COL__COL_Close.
  trees_.Rec(open)->LinkExample = "TBar.Close";
  rtf_->HasExample = 1;
  rtf_->ScopeSeparator = "::";
  rtf_->WriteClassPage("TFoo", "Open", "", trees_.Rec(open));
  const std::string out = Take();
  EXPECT_NE(out.find("\\tx1500\\tx3000 "), std::string::npos);
  // The C++ scope separator is no context character: encoded as in the
  // example page's footnote.
  EXPECT_NE(out.find(Jump("Example", "TBar_COL__COL_Close__Example>Example")), std::string::npos)
      << out;

  trees_.Rec(open)->LinkExample = "Shared";
  rtf_->WriteClassPage("TFoo", "Open", "", trees_.Rec(open));
  EXPECT_NE(Take().find(Jump("Example", "Shared__Example>Example")), std::string::npos);
}

TEST_F(PageHeadTest, InvalidKindIsLoggedAndWrittenAsMember) {
  // This section belongs to no tree. Its kind prints as 0 in the message, and the page is still
  // written under a member's context.
  TSection odd(KindNone);
  rtf_->WriteClassPage("TFoo", "X", "", &odd);
  EXPECT_TRUE(Logged("INTERNAL ERROR: Invalid type=0"));
  EXPECT_NE(Take().find(Note('#', "TFoo_X")), std::string::npos);
}

TEST_F(PageHeadTest, ExampleHead) {
  rtf_->ScopeSeparator = "::";
  rtf_->VclVersion = 3;
  rtf_->WriteExampleHead("TFoo", "Open", KindMethod);
  EXPECT_EQ(Take(), Note('#', "TFoo_COL__COL_Open__Example") + Note('$', "TFoo::Open-Example") +
                        Note('K', "TFoo::Open;Example;Open") +
                        "\\pard\\widctlpar\\keepn\n{\\s8\\sb60\\b\\fs26\\f0\\sa60 \\cf13 "
                        "TFoo::Open example\\par}\\pard\\s0\\f0\\fs10\n");
  // For a class the third keyword, which repeats the member name, is left out.
  rtf_->WriteExampleHead("TFoo", "TFoo", KindClass);
  EXPECT_NE(Take().find(Note('K', "TFoo;Example")), std::string::npos);
}

// --- Syntax paragraphs.

class SyntaxTest : public RtfWriterTest {
 protected:
  // The paragraph written for a Delphi syntax text.
  std::string Paragraph(const std::string& syntax, bool links = true,
                        std::uint8_t kind = KindMethod) {
    // The second argument of OutputSyntaxParagraph picks the language text: 0 is Delphi here, and
    // CombinedModeHeadings uses 1 for C++ and 6 for C#.
    TSection record(kind);
    record.DelphiSyntax.Text = syntax;
    rtf_->OutputSyntaxParagraph(&record, 0, links);
    return Take();
  }
  // The closing \par is not part of this frame: the writer adds one when the text does not already
  // end with it, so the expected texts spell it out.
  static std::string Written(const std::string& out) {
    return "\\f3{\\s0\\fs20\\sa80 \\s2" + out + "\n}";
  }
};

TEST_F(SyntaxTest, TextWithoutNamesIsWrittenUnchanged) {
  const std::string text = "procedure Foo(A: Integer; const B: string = 'x') \\{ [y] \\}";
  EXPECT_EQ(Paragraph(text), Written(text + "\\par"));
  EXPECT_EQ(Paragraph("A;\\par"), Written("A;\\par"));
  EXPECT_EQ(Paragraph(""), "");
}

TEST_F(SyntaxTest, ReadAndWriteSpecifiersLeftOut) {
  rtf_->IgnorePropGetSet = true;
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // From the word read on, text is dropped through the next comma or closing brace and the blank
  // after it: "f(read x, y)" leaves "f(y)". With neither ahead the rest of the text goes,
  // semicolon included.
  const Case cases[] = {
      {"up to a comma", "f(read x, y)", "f(y)\\par"},
      {"up to a brace", "A \\{read F\\} B", "A \\{B\\par"},
      {"neither: the rest goes", "property Foo: Integer read GetFoo write SetFoo;",
       "property Foo: Integer \\par"},
      {"an empty brace pair cut", "int A = \\{ \\} x read y, z", "int A z\\par"},
  };
  for (const Case& c : cases) EXPECT_EQ(Paragraph(c.text), Written(c.expected)) << c.name;
  rtf_->IgnorePropGetSet = false;
  EXPECT_EQ(Paragraph("p read q;"), Written("p read q;\\par"));
}

TEST_F(SyntaxTest, ProjectTopicsLinkedOnlyInTheSyntaxFont) {
  trees_.AddClass("TFoo");
  trees_.Rec(trees_.AddClass("THidden"))->NoHelp = 1;
  IndexTopics();
  LoadReference("0,0,TComponent\r\n");
  rtf_->ClassName = "TSelf";
  // Outside font 4 a project class stays plain text, while a class of the loaded reference is
  // linked in either font. In font 4 THidden still stays plain, because NoHelp is set.
  EXPECT_EQ(Paragraph("TFoo TComponent"),
            Written("TFoo " + ALink("TComponent", "TComponent") + "\\par"));
  EXPECT_EQ(Paragraph("\\f4 TFoo THidden TNotifyEvent\\f0 TFoo"),
            Written("\\f4 " + Jump("TFoo", "TFoo") + " THidden " +
                    ALink("TNotifyEvent", "TNotifyEvent") + "\\f0 TFoo\\par"));
  // Without links only the reference classes are linked.
  EXPECT_EQ(Paragraph("\\f4 TFoo TComponent TNotifyEvent", false),
            Written("\\f4 TFoo " + ALink("TComponent", "TComponent") + " TNotifyEvent\\par"));
  // A class does not link to itself, so with TFoo as the current class its name is plain even in
  // font 4.
  rtf_->ClassName = "TFoo";
  EXPECT_EQ(Paragraph("\\f4 TFoo"), Written("\\f4 TFoo\\par"));
}

TEST_F(SyntaxTest, EventTypeWrittenBeforeTheEvent) {
  TTreeNode* type = trees_.AddClass("TFooEvent");
  trees_.Rec(type)->DelphiSyntax.Text = "\\f4 TFooEvent = procedure(Sender: TFoo) of object;";
  trees_.AddClass("TFoo");
  IndexTopics();
  rtf_->AddEventTypes = true;
  const std::string out = Paragraph("\\f4 property OnFoo: TFooEvent;", true, KindEvent);
  // The type's declaration comes first, in a paragraph of its own and without links to project
  // topics: TFoo stays plain there, although it is an indexed class in font 4.
  EXPECT_EQ(out, Written("\\f4 TFooEvent = procedure(Sender: TFoo) of object;\\par") +
                     Written("\\f4 property OnFoo: " + Jump("TFooEvent", "TFooEvent") + ";\\par"));
  rtf_->AddEventTypes = false;
  EXPECT_EQ(Paragraph("\\f4 property OnFoo: TFooEvent;", true, KindEvent),
            Written("\\f4 property OnFoo: " + Jump("TFooEvent", "TFooEvent") + ";\\par"));
}

TEST_F(SyntaxTest, CombinedModeHeadings) {
  rtf_->LanguageMode = kModeCombined;
  TSection record(KindMethod);
  record.CppSyntax.Text = "void F();";
  record.CsSyntax.Text = "void F();";
  rtf_->OutputSyntaxParagraph(&record, 1, true);
  // rfind with position 0 can match just at the start, so this checks that the heading opens the
  // output.
  EXPECT_EQ(Take().rfind("\\fs20\\sa80\\b\\s5 C++ Syntax\\b0\\par\n\\f3", 0), 0u);
  rtf_->OutputSyntaxParagraph(&record, 6, true);
  EXPECT_EQ(Take().rfind("\\fs20\\sa80\\b\\s5 C# Syntax\\b0\\par\n\\f3", 0), 0u);
  // DelphiSyntax is empty in this record, so the heading is left out together with the paragraph.
  rtf_->OutputSyntaxParagraph(&record, 0, true);
  EXPECT_EQ(Take(), "");
}

}  // namespace
}  // namespace qv::testing
