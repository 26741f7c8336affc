// The import base: parse stack, syntax text, parameter names, RTF stripping,
// and importing one file.
#include "import/import.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "model/syntaxcolour.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "testimporter.h"
#include "treecheck.h"

namespace qv {
namespace {

using testing::TTestImport;

// A colourer whose keywords are the given words.
class WordColour : public SyntaxColor {
 public:
  // Takes the list by value and moves it, so the colourer owns its words and the caller's list may
  // go.
  explicit WordColour(std::vector<std::string> words) : words_(std::move(words)) {}
  // Compares exactly, case included, so "Class" is no keyword when "class" was given.
  bool IsKeyword(std::string_view word) const override {
    for (const std::string& w : words_)
      if (w == word) return true;
    return false;
  }

 private:
  std::vector<std::string> words_;
};

class ImportBase : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
  }
  // Progress updates are queued for the GUI thread: apply them before the
  // globals go.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }
  GlobalsScope globals;
};

// Level 0 is the empty stack and still has a usable Top(). With 29 pushes above it there are 30
// entries in all.
TEST_F(ImportBase, ParseStackBounds) {
  TParseStack stack;
  // Written at level 0, where no push would clear it, to show that Reset also cleans the bottom
  // entry.
  stack.Top().Name = "stale";
  stack.Reset();
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.Top().Name, "");
  for (int i = 1; i <= 29; ++i) ASSERT_NO_THROW(stack.Push()) << "push " << i;
  EXPECT_EQ(stack.Level, 29);
  // Caught by hand and not with EXPECT_THROW, because the flag and the message of the exception
  // are checked as well.
  try {
    stack.Push();
    FAIL() << "the 30th push must raise";
  } catch (const EParserStack& e) {
    EXPECT_TRUE(e.Overflow);
    EXPECT_STREQ(e.what(), "Parser Stack overflow");
  }
  // The failed push must leave the level alone; otherwise the pops that follow would start from an
  // entry that does not exist.
  EXPECT_EQ(stack.Level, 29);
  while (!stack.IsEmpty()) stack.Pop();
  try {
    stack.Pop();
    FAIL() << "popping level 0 must raise";
  } catch (const EParserStack& e) {
    // Both ends of the stack raise the same type, so the flag is what tells a handler which one
    // was hit.
    EXPECT_FALSE(e.Overflow);
    EXPECT_STREQ(e.what(), "Parser Stack underflow");
  }

  // A new level starts fresh; a popped one keeps its values.
  stack.Push();
  stack.Top().Visibility = 4;
  stack.Top().MemberKind = 3;
  stack.Push();
  // The new level has the default of 1 and not the 3 of the level below it.
  EXPECT_EQ(stack.Top().MemberKind, 1);
  // Asks about the level below the top: at level 2 that is entry 1, whose visibility 4 counts as
  // hidden and 2 as visible.
  EXPECT_FALSE(stack.ParentVisible());
  stack.Entries[1].Visibility = 2;
  EXPECT_TRUE(stack.ParentVisible());
  stack.Pop();
  EXPECT_EQ(stack.Top().MemberKind, 3);
  // The top is now level 1, so its parent is level 0, which counts as visible.
  EXPECT_TRUE(stack.ParentVisible());
}

// The marks of many records, some forgotten on the way (a removal must keep
// every other record's marks reachable), against a plain map.
TEST_F(ImportBase, StoreMarksFollowAReferenceMap) {
  // Owned through pointers so that every record keeps one address for the whole test; the marks
  // and the map both use that address as the key.
  std::vector<std::unique_ptr<TSection>> records;
  for (int i = 0; i < 3000; ++i) records.push_back(std::make_unique<TSection>(KindMethod));
  TStoreMarks marks;
  std::map<const TSection*, unsigned> expected;
  const TStoreMark kinds[] = {smOverview, smDescription, smSeeAlso, smKeywords};
  // A fixed start value makes each run take the same steps, so a failing step number can be
  // reproduced. The unsigned arithmetic wraps, which is well defined.
  unsigned seed = 7;
  for (int step = 0; step < 40000; ++step) {
    seed = seed * 1103515245u + 12345u;
    // Takes the choices from the upper bits, since the low bits of such a generator repeat after a
    // short period.
    const TSection* r = records[(seed >> 8) % records.size()].get();
    const TStoreMark k = kinds[(seed >> 20) % 4];
    // About one step in five forgets a record, so removals happen all through the run, between
    // stores of other records.
    if ((seed >> 24) % 5 == 0) {
      marks.Forget(r);
      expected.erase(r);
      ASSERT_FALSE(marks.Stored(r, k));
      continue;
    }
    // The map's operator[] adds an unseen record with 0, so its first mark counts as new. After
    // smOverview, smDescription is still a first store for that record, but a second smOverview is
    // not.
    const bool first = (expected[r] & k) == 0;
    expected[r] |= k;
    ASSERT_EQ(marks.FirstStore(r, k), first) << step;
  }
  // Goes over all records and kinds at the end, also those no step touched, to find marks that a
  // removal of another record made unreachable.
  for (const auto& rec : records)
    for (TStoreMark k : kinds) {
      const auto it = expected.find(rec.get());
      ASSERT_EQ(marks.Stored(rec.get(), k), it != expected.end() && (it->second & k) != 0);
    }
  marks.Clear();
  // After Clear the same record can be marked as if for the first time.
  EXPECT_FALSE(marks.Stored(records[0].get(), smOverview));
  EXPECT_TRUE(marks.FirstStore(records[0].get(), smOverview));
}

// The parameter-name list keeps the order and the duplicate rule of a sorted
// string list, also when it is emptied and filled again.
TEST_F(ImportBase, ParamNameListSortsLikeASortedStringList) {
  // The fills mix names that differ only in case, a name too long for in-place storage, a byte
  // outside ASCII, an empty list and names in falling order, where each new one belongs at the
  // front.
  const std::vector<std::vector<std::string>> fills = {
      {"b", "a", "C", "c", "B", "_x", "a1", "A", "z"},
      {"Value", "index", "Count", "aVeryLongParameterNameOutsideShortStrings", "\xe4", "Index"},
      {},
      {"one"},
      {"y", "x", "w", "v", "u", "t", "s", "r", "q", "p", "o", "n", "m"},
  };
  // One list serves all fills, so anything left from a longer fill would show up in a shorter one.
  TParamNameList list;
  for (const auto& names : fills) {
    list.Clear();
    // The expected order is not written out: a sorted string list gets the same names in the same
    // sequence and decides which duplicates stay.
    TStringList reference;
    reference.SetSorted(true);
    for (const std::string& n : names) {
      list.Add(n);
      reference.Add(n);
    }
    // An assertion that stops the test, because the loop below indexes both lists with this count.
    ASSERT_EQ(list.Count(), reference.Count());
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], reference[i]) << i;
    EXPECT_EQ(list.CommaText(), reference.CommaText());
  }
}

// Feeds tokens one by one, as a parser would, and compares the RTF built up in Syntax. Blanks
// depend on the neighbouring tokens: "(" and "TBar" join, while ":" is followed by a space.
TEST_F(ImportBase, AppendSyntaxToken) {
  const struct {
    std::vector<std::string> tokens;
    std::vector<std::string> keywords;
    // Decides which side of the blank a "*" stands on: true gives "int *p", false gives "int* p".
    bool ptrButts;
    std::string expected;
  } cases[] = {
      {{"TFoo", "=", "class", "(", "TBar", ")"}, {"class"}, true, "TFoo=\\b class\\b0 (TBar) "},
      {{"procedure", "Foo", "(", "A", ":", "Integer", ")", ";"},
       {"procedure"},
       true,
       "\\b procedure\\b0  Foo(A: Integer); "},
      {{"int", "*", "p", ";"}, {}, true, "int *p; "},
      {{"int", "*", "p", ";"}, {}, false, "int* p; "},
      {{"A", "::", "B", "~", "C", "&", "r", "[", "3", "]"}, {}, true, "A::B ~C &r[3]"},
      {{"s", "=", "'a{\\}\tb'", "{", "}"}, {}, true, "s='a\\{\\\\\\} b' \\{ \\} "},
      {{"_x", "class"}, {"class"}, true, "_x \\b class\\b0  "},
  };
  for (const auto& c : cases) {
    TTestImport imp;
    // Only the words of this row are keywords and get \b and \b0 around them; the importer owns
    // the colourer.
    imp.SyntaxColour = std::make_unique<WordColour>(c.keywords);
    imp.PtrButtsVars = c.ptrButts;
    for (const std::string& t : c.tokens) imp.AppendSyntaxToken(t);
    EXPECT_EQ(imp.Syntax, c.expected) << c.expected;
  }
}

// Splits a declaration of several variables into one syntax text per name. From "int a, *b; " come
// "int a;" and "int *b;", and the shared "int " stays behind in Syntax.
TEST_F(ImportBase, DeclaratorSyntax) {
  const struct {
    std::string syntax;
    bool ptrButts;
    std::vector<std::string> names;
    std::vector<std::string> results;  // one per name, then what stays in Syntax
  } cases[] = {
      {"int a, *b; ", true, {"a", "b"}, {"int a;", "int *b;", "int "}},
      {"int a, *b; ", false, {"a", "b"}, {"int a;", "int*b;", "int "}},
      // Names are found as whole words, never inside another word or a control word.
      {"int i, j; ", true, {"i", "j"}, {"int i;", "int j;", "int "}},
      {"\\b bool\\b0  b, c; ",
       true,
       {"b", "c"},
       {"\\b bool\\b0  b;", "\\b bool\\b0  c;", "\\b bool\\b0  "}},
      {"int x, y; ", true, {"z"}, {"int x, y; ", "int x, y; "}},
      {"int x", true, {"x"}, {"int x", "int x"}},
  };
  // A name that does not occur gives back the whole text and leaves Syntax as it was. So does a
  // text without the closing semicolon.
  for (const auto& c : cases) {
    TTestImport imp;
    imp.PtrButtsVars = c.ptrButts;
    imp.Syntax = c.syntax;
    std::vector<std::string> got;
    for (const std::string& n : c.names) got.push_back(imp.DeclaratorSyntax(n));
    // What is left in Syntax after the last name goes behind the results, so one comparison covers
    // both.
    got.push_back(imp.Syntax);
    EXPECT_EQ(got, c.results) << c.syntax;
  }
}

// Parameter names come out sorted, not in the order declared: "b" is read before "a", yet the list
// says "a,b". A lone "void" is no parameter.
TEST_F(ImportBase, CollectParamNamesAndStripRtf) {
  TTestImport imp;
  for (const char* t : {"(", "int", "b", ",", "char", "*", "a", "[", "]", ")"})
    imp.CollectParamName(t);
  EXPECT_EQ(imp.ParamNames.CommaText(), "a,b");
  // A second importer, because the collecting goes on from token to token and the first one
  // already holds names.
  TTestImport v;
  for (const char* t : {"(", "void", ")"}) v.CollectParamName(t);
  EXPECT_EQ(v.ParamNames.Count(), 0);

  const struct {
    const char* rtf;
    const char* plain;
  } strips[] = {
      {"\\b procedure\\b0  Foo(A: Integer); ", "procedure Foo(A: Integer);"},
      {"\\f4\\s2 x\\{y\\}\\f0\\s0 ", "x{y}"},
      {"a\\\\b c", "ac"},
      {"   ", " "},
  };
  for (const auto& s : strips) EXPECT_EQ(imp.StripRtf(s.rtf), s.plain) << s.rtf;

  // A text split where its first part ends outside a control word strips
  // part by part to the same plain text (overloaded syntaxes grow that way).
  for (std::string_view text :
       {std::string_view("\\b procedure\\b0  Foo;\\par\\f0 \\b x\\b0 y\r"),
        std::string_view("a\\\\b c\\{\\ z\\"), std::string_view("\\par\\f0 \\cf2 q ")}) {
    // Tries every cut, including 0 and the full length, where one of the two parts is empty.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string plain;
      // False means that the first part ends inside a control word. Such a cut cannot be continued
      // part by part, so it is skipped.
      if (!TImport::AppendPlainRtf(text.substr(0, cut), plain)) continue;
      TImport::AppendPlainRtf(text.substr(cut), plain);
      // The appended text keeps its trailing blanks, which the next part may need, whereas
      // StripRtf trims them. The trimmed length makes the two comparable.
      EXPECT_EQ(plain.substr(0, TImport::TrimmedPlainLength(plain)), imp.StripRtf(text))
          << text << " | " << cut;
    }
  }
}

// Checks that state left over from one file does not reach the next, and which values are taken
// from the path.
TEST_F(ImportBase, ImportFilePerFileState) {
  testing::TempFolder dir;
  std::string path = dir.Write("Main.h", "// one\nstruct A {\n};\n");
  OptionsForm->DefaultSection.ItemIndex = -1;
  TTestImport imp;
  // These four stand for what an earlier file could have left set.
  imp.KeepLineBreaks = true;
  imp.NoImportDepth = 2;
  imp.SkipDecl = true;
  imp.Namespace = "Old";
  // The result is a failure flag, so false is the good outcome.
  EXPECT_FALSE(imp.ImportFile(path));
  EXPECT_EQ(imp.UnitName, "Main");
  // The old namespace gives way to the file name without its extension, the same text as the unit
  // name.
  EXPECT_EQ(imp.Namespace, "Main");
  EXPECT_EQ(imp.FileName, path);
  EXPECT_EQ(imp.CurrentSection, 0);
  EXPECT_TRUE(imp.CLanguage);
  EXPECT_FALSE(imp.KeepLineBreaks);
  EXPECT_EQ(imp.NoImportDepth, 0);
  EXPECT_FALSE(imp.SkipDecl);
  EXPECT_EQ(imp.Comments, (std::vector<std::string>{"one"}));
  ASSERT_GE(QuorvelForm->ErrorLog.Count(), 1);
  EXPECT_EQ(QuorvelForm->ErrorLog.Line(0), "Importing from file: Main.h");
  // The progress bar is changed through the queue, so its state can be judged only after the queue
  // has run.
  MainThreadQueue::Instance().Drain();
  EXPECT_FALSE(BusyForm->FileProgressBar.Visible());

  // A missing file does nothing and is no failure of the importer.
  int lines = QuorvelForm->ErrorLog.Count();
  // A missing file also returns false, and it adds no log line of its own here.
  EXPECT_FALSE(imp.ImportFile(dir / "missing.h"));
  EXPECT_EQ(QuorvelForm->ErrorLog.Count(), lines);
}

// A big source shows its reading on the progress bar, and its log lines reach
// the message log while it is parsed, not only when it is done.
TEST_F(ImportBase, ABigFileAdvancesTheProgressAndTheLogWhileItIsRead) {
  // Logs every 100000th "x" and notes how long the visible log is at that moment. If lines were
  // held back to the end, the noted counts would not grow.
  class LoggingImport : public TTestImport {
   public:
    void ProcessToken() override {
      // Asks for the progress at line starts only, not for each token.
      if (AtLineStart) ShowProgress();
      // The counter moves only for "x" tokens, because the right side of && is skipped for all
      // others.
      if (TokenText == "x" && ++tokens_ % 100000 == 0) {
        ImportLog("Token ", std::to_string(tokens_));
        shown.push_back(QuorvelForm->ErrorLog.Count());
      }
      TTestImport::ProcessToken();
    }
    std::vector<int> shown;  // log lines already shown at each line logged

   private:
    int tokens_ = 0;
  };
  testing::TempFolder dir;
  std::string source;
  while (source.size() < 9u << 20) source += "x;\n";
  // Nine megabytes of three-byte lines make 3145728 "x" tokens and so 31 logged lines, well above
  // the ten asked for below.
  const std::string path = dir.Write("Big.h", source);

  LoggingImport imp;
  std::string bytes;
  // Reads the file on its own first, since parsing also moves the bar and would cover up what the
  // reading did.
  ASSERT_TRUE(imp.ReadSource(path, bytes));
  EXPECT_EQ(bytes.size(), source.size());
  MainThreadQueue::Instance().Drain();
  // The bar counts in thousandths of the file, so a finished read stands at 1000 of 1000.
  EXPECT_EQ(BusyForm->FileProgressBar.Max(), 1000) << "the read was not shown";
  EXPECT_EQ(BusyForm->FileProgressBar.Position(), 1000);

  EXPECT_FALSE(imp.ImportFile(path));
  ASSERT_GE(imp.shown.size(), 10u);
  EXPECT_GT(imp.shown.back(), imp.shown.front()) << "no line reached the log before the end";
  // The extra line is the "Importing from file" line that comes before the first token.
  EXPECT_EQ(QuorvelForm->ErrorLog.Count(), static_cast<int>(imp.shown.size()) + 1);
}

// A file nested too deeply fails with one log line and keeps its topics; the
// next file imports.
TEST_F(ImportBase, StackOverflowEndsOnlyThatFile) {
  // The same importer takes both files, so the second one also shows that the full stack of the
  // first was cleared.
  TTestImport imp;
  const std::string fixtures = QV_FIXTURES_DIR "/import/";
  EXPECT_TRUE(imp.ImportFile(fixtures + "deep.h"));
  EXPECT_FALSE(imp.ImportFile(fixtures + "good.h"));

  std::vector<std::string> log(QuorvelForm->ErrorLog.Items().begin(),
                               QuorvelForm->ErrorLog.Items().end());
  EXPECT_EQ(log, (std::vector<std::string>{"Importing from file: deep.h",
                                           "Parser Stack full at line: 31 of file deep.h",
                                           "Importing from file: good.h"}));
  // "Outer" comes from the file that failed: topics made before the overflow stay in the tree.
  EXPECT_EQ(testing::DumpTree(QuorvelForm->TopicsTreeView),
            (std::vector<std::string>{"Outer", "Good"}));
  EXPECT_TRUE(testing::TreesConsistent(QuorvelForm->TopicsTreeView, QuorvelForm->HierarchyTree,
                                       QuorvelForm->ContentsTree, &QuorvelForm->SeeAlsoEdit.Items));
}

// Every fixture tokenizes in every comment mode and leaves nothing held back.
TEST_F(ImportBase, FixturesTokenizeInEveryMode) {
  for (const char* name : {"unit.pas", "doc.h", "edge.pas", "deep.h"}) {
    // Mode 0 is plain, 1 turns on tags, 2 adds the Pascal style to them and 3 is XML.
    for (int mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      // Counts tokens and does not call the base, so no parse levels are pushed. That is why
      // deep.h passes here although it overflows the stack in the test above.
      struct Counter : TTestImport {
        void ProcessToken() override { ++tokens; }
        int tokens = 0;
      } imp;
      imp.DocTags = mode == 1 || mode == 2;
      imp.PasDocMode = mode == 2;
      imp.XmlDocMode = mode == 3;
      EXPECT_FALSE(imp.ImportFile(std::string(QV_FIXTURES_DIR "/import/") + name));
      EXPECT_GT(imp.tokens, 0);
      // Text still pending, or an open parenthesis of a tag, would mean that the end of the file
      // did not close what a comment had started.
      EXPECT_TRUE(imp.PendingText.empty());
      EXPECT_EQ(imp.DocParenDepth, 0);
    }
  }
}

TEST_F(ImportBase, OptionsAreCopiedAtConstruction) {
  OptionsForm->PasDoc.Checked = true;
  OptionsForm->ImportPrivateVars.Checked = true;
  OptionsForm->PtrButtsVars.Checked = false;
  TImportWorker worker;
  worker.ImportSDKHierarchyOnly = true;
  worker.IgnorePropFuncs = true;
  TTestImport imp(&worker);
  // Changed after the importer was made. It must keep the true it copied, so that a run does not
  // change its rules halfway.
  OptionsForm->ImportPrivateVars.Checked = false;
  EXPECT_TRUE(imp.DocTags);
  // The one PasDoc option turns on both DocTags and PasDocMode.
  EXPECT_TRUE(imp.PasDocMode);
  EXPECT_FALSE(imp.XmlDocMode);
  EXPECT_TRUE(imp.OptPrivateVars);
  EXPECT_FALSE(imp.PtrButtsVars);
  EXPECT_TRUE(imp.OptImportSDKHierarchyOnly);
  EXPECT_TRUE(imp.OptIgnorePropFuncs);
  EXPECT_TRUE(imp.OptNoPMEContents);  // forced by a hierarchy-only import
  EXPECT_EQ(imp.GlobalsName, "Globals");
  // Without other instructions the importer works on the main form's own tree.
  EXPECT_EQ(imp.TopicsTreeView, &QuorvelForm->TopicsTreeView);
}

}  // namespace
}  // namespace qv
