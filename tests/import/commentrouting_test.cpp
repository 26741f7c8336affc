// Comment routing: the comment-line filter, section tokens, list items, tag
// prefixes, the store of the collected comment, and example files.
#include <gtest/gtest.h>

#include <string>

#include "commentimporter.h"
#include "import/parsestates.h"
#include "model/helptopic.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::TCommentImport;

// A string rather than a char, so the tables below can join it with literals by +.
const std::string kMarker(1, kParamMarker);

// GoogleTest builds a new fixture object for each test, and its members exist before SetUp runs.
// The globals member is therefore in place when SetUp calls UseHeadlessDialogs and when a test
// body reaches OptionsForm, and option changes are made on that scope's objects.
class CommentRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
  }
  // TearDown runs before the fixture's members are destroyed, so the queue is drained while
  // globals still exists. Moving the drain to a later point would lose that order.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }
  GlobalsScope globals;
};

// IsDocComment takes the line by reference and may rewrite it, so each row checks both the verdict
// and the text left behind. A refused line comes back unchanged, while an accepted "!! text "
// loses its required token and outer blanks and becomes "text". The ignore token counts at the
// start of the line: "# note" is refused, "note #" is kept.
TEST_F(CommentRouting, IsDocComment) {
  struct Case {
    const char* line;
    const char* requiredToken;  // "Token required" when not empty
    const char* ignoreToken;    // ignore token when not empty
    bool doc;
    const char* after;
  };
  const Case cases[] = {
      {"TODO fix this", "", "", false, "TODO fix this"},
      {"todo: fix this", "", "", true, "todo: fix this"},
      {"-", "", "", false, "-"},
      {"- a word", "", "", true, "- a word"},
      {"*text", "", "", true, "*text"},
      {"----------", "", "", false, "----------"},
      {"=+ title", "", "", false, "=+ title"},
      {"* * *", "", "", false, "* * *"},
      {"", "", "", false, ""},
      {"  \t ", "", "", false, "  \t "},
      {"!! text ", "!!", "", true, "text"},
      {"text", "!!", "", false, "text"},
      {"# note", "", "#", false, "# note"},
      {"note #", "", "#", true, "note #"},
  };
  for (const Case& c : cases) {
    // The test looks at the first character, so an empty string in the table turns the option off.
    // Both options are written for every row, before the importer is built, so no row inherits the
    // setting of the one before it.
    OptionsForm->SpecialCommentTokens.Checked = *c.requiredToken != 0;
    OptionsForm->SpecialCommentToken.Text = c.requiredToken;
    OptionsForm->SpecialIgnoreTokens.Checked = *c.ignoreToken != 0;
    OptionsForm->SpecialIgnoreToken.Text = c.ignoreToken;
    TCommentImport imp;
    std::string line = c.line;
    EXPECT_EQ(imp.IsDocComment(line), c.doc) << '"' << c.line << '"';
    EXPECT_EQ(line, c.after) << '"' << c.line << '"';
  }
}

// A token matches as a whole word in any letter case: "DESC" followed by a tab is taken, but
// "Descending order" is left alone, and "Description" is not caught by the shorter "Desc" listed
// before it.
TEST_F(CommentRouting, SectionTokens) {
  TListBox& tokens = OptionsForm->TokenListBox;
  tokens.Items.Clear();
  tokens.AddItem("Desc", csDescription);
  // With the keep flag, "Description : more" turns into a bold heading followed by the text, and
  // the blank before the colon is dropped. The See and Skip entries carry the flag too, yet their
  // rows expect no heading.
  tokens.AddItem("Description", csDescription | kKeepTokenTextFlag);
  tokens.AddItem("See", csSeeAlso | kKeepTokenTextFlag);
  tokens.AddItem("Skip", csIgnored | kKeepTokenTextFlag);
  // This entry and the next differ in letter case alone. The line "note that" must end in
  // csOverview, so the entry added first wins and the order of these calls matters.
  tokens.AddItem("Note", csOverview);
  tokens.AddItem("NOTE", csSyntax);
  struct Case {
    const char* line;
    int section;  // 99: unchanged
    const char* after;
  };
  const Case cases[] = {
      {"desc: text", csDescription, "text"},
      {"DESC\ttext", csDescription, "text"},
      {"Desc", csDescription, ""},
      {"Descending order", 99, "Descending order"},
      {"Description : more", csDescription, "\r\\s12\\b Description:\\b0\r\fmore"},
      {"See: TFoo; TBar", csSeeAlso, "TFoo; TBar"},
      {"Skip this", csIgnored, ""},
      {"note that", csOverview, "that"},
  };
  for (const Case& c : cases) {
    TCommentImport imp;
    std::string line = c.line;
    // The preset value shows whether MatchSectionToken wrote to the section at all, which a start
    // value of 0 could hide.
    std::uint8_t section = 99;
    imp.MatchSectionToken(line, section);
    EXPECT_EQ(section, c.section) << c.line;
    EXPECT_EQ(line, c.after) << c.line;
  }
}

// A plain comment inside a parameter list is rewritten as marker, name, colon and text, and moved
// to the syntax section. The name comes from the last two tokens: after "Count" "," it is Token2,
// after "int" "Count" it is Token1. A member declaration needs an open parenthesis (ParenLevel 1),
// whereas the method head and the Pascal parameter list match at level 0.
TEST_F(CommentRouting, CommentsInParameterListsDescribeTheParameter) {
  // With no section tokens listed, a change to the line can come from the parameter rule alone.
  OptionsForm->TokenListBox.Items.Clear();
  struct Case {
    bool cLanguage;
    std::uint8_t code;
    int parenLevel;
    const char* token2;
    const char* token1;
    std::string after;  // empty: no change
  };
  const Case cases[] = {
      {true, cppstate::MemberDecl, 1, "Count", ",", kMarker + " Count: the count"},
      {true, cppstate::GlobalDecl, 1, "int", "Count", kMarker + " Count: the count"},
      {true, cppstate::MethodImplHead, 0, "int", "Count", kMarker + " Count: the count"},
      {true, cppstate::MemberDecl, 0, "Count", ",", ""},
      {true, passtate::ParamList, 1, "Count", ":", ""},
      {false, passtate::ParamList, 0, "Count", ":", kMarker + " Count: the count"},
      // The C++ codes mean something else to the Pascal importer.
      {false, cppstate::MemberDecl, 1, "Count", ",", ""},
      {false, cppstate::MethodImplHead, 1, "Count", ",", ""},
  };
  for (const Case& c : cases) {
    TCommentImport imp(c.cLanguage);
    imp.Stack.Push();
    imp.Stack.Top().CodeType = c.code;
    imp.Stack.Top().ParenLevel = c.parenLevel;
    imp.Token2 = c.token2;
    imp.Token1 = c.token1;
    std::string line = "the count";
    // Starting from csDescription makes both outcomes visible: a rewritten comment moves to
    // csSyntax, any other keeps this value.
    std::uint8_t section = csDescription;
    imp.MatchSectionToken(line, section);
    const bool changes = !c.after.empty();
    EXPECT_EQ(line, changes ? c.after : "the count") << int(c.code) << " " << c.cLanguage;
    EXPECT_EQ(section, changes ? csSyntax : csDescription) << int(c.code) << " " << c.cLanguage;
  }
}

TEST_F(CommentRouting, ListItems) {
  TCommentImport imp;
  std::string list;
  // The text is split at ";", each item is trimmed, and each is stored as a line of its own ending
  // in CR LF.
  imp.AddListItems(" TA ; TB;TC ", list);
  EXPECT_EQ(list, "TA\r\nTB\r\nTC\r\n");
  // Both items are already in the list, so nothing is added and the existing order stays.
  imp.AddListItems("TB;TA", list);
  EXPECT_EQ(list, "TA\r\nTB\r\nTC\r\n");
  // An empty item ends the list; an item is compared with whole lines.
  struct Case {
    const char* line;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"A;;B", "", "A\r\n"},
      {"A; ;B", "", "A\r\n"},
      {";A", "", ""},
      {"a; ", "", "a\r\n"},
      {"Foo", "TFoo\r\n", "TFoo\r\nFoo\r\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    imp.AddListItems(c.line, text);
    EXPECT_EQ(text, c.after) << c.line;
  }
}

// The text starts after the separator if there is one, otherwise after the first blank. "@a b|c"
// gives "c", so the separator wins even over an earlier blank. A bare "@desc" gives an empty
// string, which TCommentImport::ProcessCommentLine then drops. The prefix counts only at the start
// of the line.
TEST_F(CommentRouting, TagLinePrefix) {
  TCommentImport imp;
  imp.TagLinePrefix = "@";
  imp.TagLineSeparator = "|";
  const std::pair<const char*, const char*> cases[] = {
      {"@desc|The text", "The text"},
      {"@desc The text", "The text"},
      {"@desc", ""},
      {"plain @x", "plain @x"},
      {"@a b|c", "c"},
  };
  for (const auto& [line, after] : cases) EXPECT_EQ(imp.StripTagLinePrefix(line), after) << line;
}

// A marker directly followed by a parameter name of the record, in any letter case, becomes "\par
// ". Any other marker is simply removed, as with the unknown "Other" or the blank before "Value".
// An existing "\par " is not merged with the new one, so the last row ends up with two in a row.
TEST_F(CommentRouting, ParameterMarkersBecomeParagraphs) {
  TSection record(KindMethod);
  record.ParamNames->Add("Value");
  const std::pair<std::string, std::string> cases[] = {
      {kMarker + "value: the value", "\\par value: the value"},
      {kMarker + "Other: x", "Other: x"},
      {kMarker + " Value: x", " Value: x"},
      {"a" + kMarker + "Value\\par " + kMarker + "Value", "a\\par Value\\par \\par Value"},
  };
  for (const auto& [text, expected] : cases) {
    TCommentImport imp;
    imp.PendingCppSyntax.Text = text;
    imp.PendingDelphiSyntax.Text = text;
    imp.MarkParamParagraphs(record);
    EXPECT_EQ(imp.PendingCppSyntax.Text, expected);
    EXPECT_EQ(imp.PendingDelphiSyntax.Text, expected);
    // A buffer without markers is left as it is: an empty one gets no storage.
    EXPECT_FALSE(imp.PendingCsSyntax.Text.HoldsStorage());
  }
}

// One importer stores comments into the same topic several times, and DeclarationComment decides
// how. The first store replaces the topic's text and sets it to 1. The next store, made with
// InImplementation set, appends and resets it to 0. Later stores replace again, which loses
// nothing because the buffers have by then taken over the topic's texts.
TEST_F(CommentRouting, DeclarationThenImplementationComments) {
  TCommentImport imp;
  TSection record(KindMethod);
  record.ParamNames->Add("Value");
  record.Overview.Text = "From an earlier import";

  // The declaration's comment replaces what the topic had.
  imp.PendingOverview.Text = "Decl";
  imp.PendingCppSyntax.Text = kMarker + "Value: the value";
  imp.PendingSeeAlso = "TB\r\n";
  imp.CommentsToTopic(record);
  EXPECT_EQ(record.Overview.Text, "Decl\r");
  EXPECT_EQ(record.CppSyntax.Text, "\\par Value: the value\r");
  EXPECT_EQ(record.SeeAlso->Text(), "TB\r\n");
  EXPECT_EQ(record.DeclarationComment, 1);

  // The first implementation comment is appended.
  imp.ClearComments();
  // This flag, together with the DeclarationComment of 1 left by the first store, selects
  // appending. ClearComments has emptied the buffers before, so "Decl" is not stored a second
  // time.
  imp.InImplementation = true;
  imp.PendingOverview.Text = "Impl one";
  imp.PendingCppSyntax.Text = "More";
  imp.PendingSeeAlso = "TA\r\nTB\r\n";
  imp.CommentsToTopic(record);
  // The appended text follows the old "\r" after a blank and gets no "\r" of its own. Appended
  // syntax is closed with "\par" instead.
  EXPECT_EQ(record.Overview.Text, "Decl\r Impl one");
  EXPECT_EQ(record.CppSyntax.Text, "\\par Value: the value\r More\\par");
  // TB is in both the topic and the buffer but is listed once.
  EXPECT_EQ(record.SeeAlso->Text(), "TA\r\nTB\r\n");
  EXPECT_EQ(record.DeclarationComment, 0);
  // The buffers now mirror the topic's texts ...
  EXPECT_EQ(imp.PendingOverview.Text, record.Overview.Text);

  // ... so the second one, stored in replace mode, keeps everything.
  imp.PendingOverview.CommentToRtf("Impl two");
  // CommentToRtf has added to a buffer that already held "Decl\r Impl one", so replacing the
  // topic's text with it keeps the earlier comments and closes them with "\r".
  imp.CommentsToTopic(record);
  EXPECT_EQ(record.Overview.Text, "Decl\r Impl one Impl two\r");
  // Storing the same buffers again adds no line break.
  imp.CommentsToTopic(record);
  EXPECT_EQ(record.Overview.Text, "Decl\r Impl one Impl two\r");
  EXPECT_EQ(record.DeclarationComment, 0);
}

// A pending value of 0 means that the comment set nothing, so the topic keeps its own. The context
// is held one higher than it is stored, which leaves room for that 0: pending 1 stores 0 and
// pending 2 stores 1.
TEST_F(CommentRouting, LinksTopicIdAndContext) {
  struct Case {
    int pendingContext;
    int pendingTopicId;
    std::uint8_t context;
    std::int32_t topicId;
  };
  const Case cases[] = {{0, 0, 1, 7}, {1, 0, 0, 7}, {2, 9, 1, 9}};
  for (const Case& c : cases) {
    TCommentImport imp;
    TSection record(KindClass);
    record.Context = 1;
    record.TopicId = 7;
    record.LinkTo = "Old";
    imp.PendingContext = c.pendingContext;
    imp.PendingTopicId = c.pendingTopicId;
    imp.PendingLinkExample = "TFoo.Bar";
    imp.CommentsToTopic(record);
    EXPECT_EQ(record.Context, c.context);
    EXPECT_EQ(record.TopicId, c.topicId);
    // No new link was pending, so the topic's old one must survive the store.
    EXPECT_EQ(record.LinkTo, "Old");
    EXPECT_EQ(record.LinkExample, "TFoo.Bar");
  }
}

// Choice 0 stops comments found in a C++ function body or method definition head, but not those of
// a member declaration. Choices 1 and 2 let body comments through. The same numeric codes have no
// such effect in the Pascal importer, so its rows are stored even with choice 0.
TEST_F(CommentRouting, FunctionCommentsFromDeclarationSkipBodies) {
  struct Case {
    bool cLanguage;
    int choice;
    std::uint8_t code;
    bool stored;
  };
  const Case cases[] = {
      {true, 0, cppstate::GlobalFuncBody, false}, {true, 0, cppstate::MethodImplBody, false},
      {true, 0, cppstate::MethodImplHead, false}, {true, 0, cppstate::MemberDecl, true},
      {true, 1, cppstate::MethodImplBody, true},  {true, 2, cppstate::GlobalFuncBody, true},
      {false, 0, cppstate::GlobalFuncBody, true}, {false, 0, cppstate::MethodImplBody, true},
  };
  for (const Case& c : cases) {
    OptionsForm->FunctionComments.ItemIndex = c.choice;
    TCommentImport imp(c.cLanguage);
    TSection record(KindMethod);
    imp.Stack.Push();
    imp.Stack.Top().CodeType = c.code;
    imp.PendingOverview.Text.assign(1, 'x');
    imp.CommentsToTopic(record);
    // Comparing the match with the expected flag lets one check serve both outcomes: a stored
    // comment reads "x\r", a skipped one leaves the overview without it.
    EXPECT_EQ(record.Overview.Text == "x\r", c.stored)
        << int(c.code) << " choice " << c.choice << " C " << c.cLanguage;
  }
}

class ExampleFiles : public CommentRouting {
 protected:
  static std::string Fixture(const char* name) {
    return std::string(QV_FIXTURES_DIR) + "/import/examples/" + name;
  }

  // TFoo with the method Bar, TBaz with the method Qux.
  void MakeTopics(TImport& imp) {
    TTreeNode* foo = imp.AddTypeTopic("TFoo", false);
    bar = imp.AddMemberTopic("Bar", foo, KindMethod);
    TTreeNode* baz = imp.AddTypeTopic("TBaz", false);
    qux = imp.AddMemberTopic("Qux", baz, KindMethod);
    fooRecord = NodeSection(foo);
    // ASSERT_TRUE compiles only in a function that returns void, so the nodes are handed to the
    // tests through members.
    ASSERT_TRUE(bar && qux && fooRecord);
  }

  TTreeNode* bar = nullptr;
  TTreeNode* qux = nullptr;
  TSection* fooRecord = nullptr;
};

TEST_F(ExampleFiles, PascalExampleWithTwoTargets) {
  TCommentImport imp(false);
  MakeTopics(imp);
  // The flag must be set after MakeTopics has supplied the targets and before ImportFile, which
  // then fills existing topics with examples.
  imp.ExamplesMode = true;
  EXPECT_FALSE(imp.ImportFile(Fixture("twotargets.pas")));

  const std::string example = NodeSection(bar)->DelphiExample.Text;
  // Calling rfind with position 0 tests for a prefix. The description comes first, and "\par\f4\s2
  // " separates it from the code.
  EXPECT_EQ(example.rfind("Shows how \\b Bar\\b0  works.\\par\\f4\\s2 ", 0), 0u) << example;
  EXPECT_NE(example.find("\\b procedure\\b0"), std::string::npos) << example;
  // The backslash of the code is escaped once.
  EXPECT_NE(example.find("'a\\\\n'"), std::string::npos) << example;
  // One backslash in the source becomes two when escaped once. Four would mean that the code had
  // gone through the escaping twice.
  EXPECT_EQ(example.find("'a\\\\\\\\n'"), std::string::npos) << example;
  // The second target, written with "::", links to the first.
  EXPECT_EQ(NodeSection(qux)->LinkExample, "TFoo.Bar");
  // The example text is held by the first target alone. The second has just the link, so its own
  // text stays empty.
  EXPECT_EQ(NodeSection(qux)->DelphiExample.Text, "");
}

TEST_F(ExampleFiles, HeaderExampleWithMissingTarget) {
  TCommentImport imp(true);
  MakeTopics(imp);
  imp.ExamplesMode = true;
  imp.ImportFile(Fixture("code.h"));

  // The line after the block comment is not a comment; "{" is no comment
  // opener in a header.
  const std::string example = NodeSection(bar)->CppExample.Text;
  EXPECT_EQ(example.rfind("Description line. endexample: is not a directive here\\par\\f4\\s2 ", 0),
            0u)
      << example;
  // Braces and backslashes have a meaning in RTF, so those of the code are escaped: "{" becomes
  // "\{" and the "\n" in the string gets a second backslash.
  EXPECT_NE(example.find("\\{ List<B> x = \"\\\\n\"; \\}"), std::string::npos) << example;

  const TMessageLog& log = QuorvelForm->ErrorLog;
  EXPECT_EQ(log.Line(log.Count() - 1), "Can't find example topic: TMissing");
  // The message is the last line of the log, yet the log's ItemIndex must not be on it.
  EXPECT_NE(log.ItemIndex(), log.Count() - 1);
}

// Both files have to go through the same importer, because the open example is carried in it from
// one ImportFile call to the next. The target here is a type topic, not a member.
TEST_F(ExampleFiles, UnfinishedExampleCarriesIntoTheNextFile) {
  TCommentImport imp(true);
  MakeTopics(imp);
  imp.ExamplesMode = true;
  imp.ImportFile(Fixture("unfinished.h"));
  // Nothing reaches the topic while its example is still open, not even the part already read.
  EXPECT_EQ(fooRecord->CppExample.Text, "");
  imp.ImportFile(Fixture("finish.h"));
  const std::string example = fooRecord->CppExample.Text;
  EXPECT_EQ(example.rfind("First part.\\par\\f4\\s2 ", 0), 0u) << example;
  EXPECT_NE(example.find("\\b int\\b0"), std::string::npos) << example;
}

}  // namespace
}  // namespace qv
