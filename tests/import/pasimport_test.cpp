// The Pascal importer: golden imports of small units in both comment
// positions, re-import, exclusions, the comment matrix, markers, the state
// question and the recovery from constructs the rules do not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "model/project.h"
#include "platform/dialogs.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "tests/platform/tempfolder.h"
#include "treecheck.h"
#include "treedump.h"

namespace qv {
namespace {

using testing::DumpImport;
using testing::DumpTree;
using Lines = std::vector<std::string>;

// Ends in a slash because the tests append file names to it directly.
const std::string kFixtures = std::string(QV_FIXTURES_DIR) + "/import/pascal/";

// Fixture for imports into the global forms. The unit list and the deleted topics live here and
// not in the importer, so a test can run several importers one after another and each finds what
// the earlier ones left. Import drives them, At and Log read the results back.
class PasImport : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs = &UseHeadlessDialogs();
    OptionsForm->IgnoreAllComments.Checked = false;
    OptionsForm->DefaultSection.ItemIndex = 1;  // Overview
    OptionsForm->CommentPos.ItemIndex = 0;      // comments before declarations
    // Index 0 takes the comment at the declaration, 1 the one at the implementation, and 2 joins
    // both, as CommentPositionAndFunctionComments spells out.
    OptionsForm->FunctionComments.ItemIndex = 2;
    deleted.SetSorted(true);
    // A fatal failure in SetUp keeps the test body from running, so no test writes its sources to
    // a path built on an empty folder name.
    ASSERT_FALSE(temp.Path().empty());
    tempDir = temp.Path();
  }
  // Runs while the fixture's members still exist: they are destroyed after TearDown, and work
  // still queued may refer to the forms.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }

  // The importer gets plain pointers to the fixture's lists and so must not outlive the fixture.
  // It has no worker, which means nothing can ask it to stop.
  std::unique_ptr<TPasImport> MakeImporter() {
    auto imp = std::make_unique<TPasImport>(nullptr);
    imp->UnitList = &units;
    imp->DeletedTopics = &deleted;
    return imp;
  }
  // Imports the files with one importer (one run); checks the trees after each.
  void Import(const std::vector<std::string>& paths, TPasImport* imp = nullptr) {
    // Keeps a importer made here alive until the last path is read. A caller passes its own when
    // it needs to set options first, read counters afterwards, or carry one importer over several
    // calls.
    std::unique_ptr<TPasImport> own;
    if (!imp) {
      own = MakeImporter();
      imp = own.get();
    }
    for (const std::string& p : paths) {
      // The result is dropped here, since a file with a recovery returns false and may still be
      // what a test wants. A test that cares about the result calls ImportFile itself.
      imp->ImportFile(p);
      EXPECT_TRUE(Consistent()) << p;
    }
  }
  // Writing a name a second time replaces the file, which is how the re-import tests change a unit
  // without changing its path.
  std::string Source(const std::string& name, const std::string& text) {
    const std::string path = tempDir + "/" + name;
    WriteFileBytes(path, text);
    return path;
  }
  ::testing::AssertionResult Consistent() {
    return testing::TreesConsistent(Topics(), QuorvelForm->HierarchyTree, QuorvelForm->ContentsTree,
                                    &QuorvelForm->SeeAlsoEdit.Items);
  }
  TTreeView& Topics() { return QuorvelForm->TopicsTreeView; }
  // Empties the three trees and the see-also names, for a case of its own.
  void ClearTrees() {
    Topics().Items.Clear();
    QuorvelForm->HierarchyTree.Items.Clear();
    QuorvelForm->ContentsTree.Items.Clear();
    QuorvelForm->SeeAlsoEdit.Items.Clear();
  }
  // Gives nullptr when the path has no topic, so callers check before they dereference. The group
  // level may be left out of a path: TFoo.Run and TFoo.Methods.Run lead to the same member.
  TSection* At(const std::string& path) {
    TTreeNode* n = FindTopicByPath(Topics(), path);
    return n ? n->RecordAs<TSection>() : nullptr;
  }
  Lines Log() {
    Lines lines;
    for (int i = 0; i < QuorvelForm->ErrorLog.Count(); ++i)
      lines.push_back(QuorvelForm->ErrorLog.Line(i));
    return lines;
  }
  // Matches the start of a line, so a short prefix also counts longer messages that begin with it.
  // Tests use this by counting once with the general prefix and once with the full text: if both
  // give 1, no other line of that kind was logged.
  int LogCount(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : Log()) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  // Declared first, so it is constructed before the other members and destroyed after them; SetUp
  // already uses the forms.
  GlobalsScope globals;
  // Not owned: it points at the object UseHeadlessDialogs returned, and tests use it to script
  // answers and to read the questions asked.
  HeadlessDialogs* dialogs = nullptr;
  TUnitList units;
  TStringList deleted;
  testing::TempFolder temp;  // removed with what the test wrote there
  std::string tempDir;
};

// --- Golden imports ---------------------------------------------------------

struct GoldenCase {
  const char* unit;
  // Same values as OptionsForm->CommentPos: 0 reads comments before a declaration, any other value
  // here selects the ".after" dump.
  int commentPos;
};

class PasImportGolden : public PasImport, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(PasImportGolden, MatchesDump) {
  const GoldenCase& c = GetParam();
  // Replaces the 0 that SetUp chose and must come before the import. The golden file follows the
  // same value: unit "globals" with 0 is compared with globals.before.dump, with 1 with
  // globals.after.dump.
  OptionsForm->CommentPos.ItemIndex = c.commentPos;
  Import({kFixtures + c.unit + ".pas"});
  const std::string golden =
      kFixtures + c.unit + (c.commentPos == 0 ? ".before" : ".after") + ".dump";
  EXPECT_TRUE(testing::MatchesGolden(DumpImport(*QuorvelForm, &units), golden));
}

INSTANTIATE_TEST_SUITE_P(Units, PasImportGolden,
                         ::testing::Values(GoldenCase{"globals", 0}, GoldenCase{"globals", 1},
                                           GoldenCase{"classes", 0}, GoldenCase{"classes", 1},
                                           GoldenCase{"records", 0}, GoldenCase{"records", 1},
                                           GoldenCase{"recovery", 0}, GoldenCase{"nestedtypes", 0},
                                           GoldenCase{"nestedtypes", 1}, GoldenCase{"proctypes", 0},
                                           GoldenCase{"classvars", 0}, GoldenCase{"classvars", 1},
                                           GoldenCase{"overloads", 0}, GoldenCase{"overloads", 1},
                                           GoldenCase{"enums", 0}, GoldenCase{"dialects", 0},
                                           GoldenCase{"utf8", 0}, GoldenCase{"utf8bom", 0},
                                           GoldenCase{"dialects2", 0}, GoldenCase{"procfields", 0},
                                           GoldenCase{"variants", 0}, GoldenCase{"conditionals", 0},
                                           GoldenCase{"idioms", 0}, GoldenCase{"idioms", 1},
                                           GoldenCase{"nesting", 0}, GoldenCase{"generics", 0}),
                         [](const auto& testCase) {
                           // The suffix keeps the names apart when a unit is listed with both
                           // positions, as in globalsBefore and globalsAfter. GoogleTest refuses
                           // duplicate names and characters other than letters, digits and
                           // underscores, so a unit name with a dash would not work here.
                           return std::string(testCase.param.unit) +
                                  (testCase.param.commentPos == 0 ? "Before" : "After");
                         });

// An alias in another unit (under a conditional the importer does not
// follow) never takes over the class of that name.
TEST_F(PasImport, AnAliasInAnotherUnitLeavesTheClassAlone) {
  // The order matters: the class must have its topic before the unit with the alias is read. Both
  // files go through one importer, as in a single run over a project.
  Import({kFixtures + "aliasbase.pas", kFixtures + "aliasuser.pas"});
  EXPECT_TRUE(testing::MatchesGolden(DumpImport(*QuorvelForm, &units),
                                     kFixtures + "aliasuser.before.dump"));
}

// A project of an earlier import named a generic type with its constraints:
// the type's new name finds that topic, which keeps the author's text.
TEST_F(PasImport, AGenericTopicOfTheOldNameTakesTheNewOne) {
  const std::string unit = Source("g.pas",
                                  "unit G;\ninterface\ntype\n  TObjectList<T: class> = class\n"
                                  "    procedure Clear;\n  end;\nimplementation\nend.\n");
  Import({unit});
  TTreeNode* node = FindTopicByPath(Topics(), "TObjectList<T>");
  ASSERT_NE(node, nullptr);
  TSection* rec = node->RecordAs<TSection>();
  const std::string old = "TObjectList<T: class>";
  // All three trees get the old name, because the topic is tied to a node in each and the check
  // after the import expects them to agree. The description stands for text that a newly created
  // topic would not have.
  node->SetText(old);
  rec->HierarchyNode->SetText(old);
  rec->ContentsNode->SetText(old);
  rec->Description.Text = "Written by the author.";
  const int count = Topics().Items.Count();
  Import({unit});
  // An unchanged count together with the same record pointer below shows that the topic was
  // renamed. A new topic beside the old one would raise the count, and a deleted and rebuilt one
  // would lose the description.
  EXPECT_EQ(Topics().Items.Count(), count);
  EXPECT_EQ(FindTopicByPath(Topics(), old), nullptr);
  ASSERT_EQ(At("TObjectList<T>"), rec);
  EXPECT_EQ(rec->Description.Text, "Written by the author.");
  EXPECT_EQ(rec->HierarchyNode->Text(), "TObjectList<T>");
  EXPECT_EQ(rec->ContentsNode->Text(), "TObjectList<T>");
  EXPECT_NE(At("TObjectList<T>.Clear"), nullptr);
  EXPECT_TRUE(Consistent());
}

// Each directive joins its member where the source writes it; a second run
// over the same unit leaves every declaration as the first made it.
TEST_F(PasImport, AReimportKeepsEachMembersDeclaration) {
  const std::string unit =
      Source("d.pas",
             "unit D;\ninterface\ntype\n  TFoo = class\n  public\n"
             "    procedure Run; virtual; abstract;\n"
             "    procedure Add(X: Integer); overload;\n    procedure Add(S: string); overload;\n"
             "    function Count: Integer; inline;\n"
             "    property Items[I: Integer]: Integer read Get; default;\n  end;\n"
             "implementation\nend.\n");
  const char* const paths[] = {"TFoo.Run", "TFoo.Add", "TFoo.Count", "TFoo.Items"};
  // Compares declarations without their formatting codes. The lambda owns an importer just to
  // reach StripRtf, so it can be moved but not copied.
  auto plain = [strip = MakeImporter()](const TSection* rec) {
    return strip->StripRtf(rec->DelphiSyntax.Text);
  };
  Import({unit});
  std::vector<std::string> first;
  for (const char* p : paths) {
    ASSERT_NE(At(p), nullptr) << p;
    first.push_back(plain(At(p)));
  }
  // TFoo.Add at index 1 is not spelled out here because its two overloads share one text. It is
  // still covered by the loop after the second import, where a directive attached to the wrong
  // overload or added twice would show as a difference.
  EXPECT_EQ(first[0], "procedure Run; virtual; abstract;");
  EXPECT_EQ(first[2], "function Count: Integer; inline;");
  EXPECT_EQ(first[3], "property Items[I: Integer]: Integer read Get; default;");
  Import({unit});
  for (std::size_t i = 0; i < std::size(paths); ++i)
    EXPECT_EQ(plain(At(paths[i])), first[i]) << paths[i];
}

// --- Include files --------------------------------------------------------------

TEST(PasIncludeDirective, NamesTheFileOfAnIncludeOnly) {
  // The same letter starts an include and a compiler switch, so what follows decides: a plus or
  // minus, even after a blank, is a switch, a name in percent signs is a built-in value, and a
  // longer word such as $INLINE is another directive. Those give an empty name. Quotes and outer
  // blanks are stripped, backslashes are kept.
  const std::pair<const char*, const char*> cases[] = {
      {"$I inc\\decls.inc", "inc\\decls.inc"},
      {"$include  'my file.inc' ", "my file.inc"},
      {"$INCLUDE nested", "nested"},
      {"$i+", ""},
      {"$I -", ""},
      {"$I %DATE%", ""},
      {"$IFDEF FPC", ""},
      {"$INLINE ON", ""},
      {"$I", ""},
  };
  for (const auto& [directive, name] : cases)
    EXPECT_EQ(IncludeDirectiveName(directive), name) << directive;
}

// A unit read through a link (as pascal-corpus.sh links them): its include
// files are found beside the real file, in a sub-folder, ignoring letter
// case, without an extension, and from a nested include in the unit's
// folder; one included twice is read once; a missing one is one warning.
TEST_F(PasImport, IncludeFilesAreReadInPlaceAsTheUnits) {
  // The temporary folder holds nothing but this link, so an include looked up beside the link
  // instead of beside its target would not be found and the dump would differ.
  const std::string link = tempDir + "/lib.pas";
  ASSERT_EQ(::symlink((kFixtures + "includes/lib.pas").c_str(), link.c_str()), 0);
  Import({link});
  EXPECT_TRUE(testing::MatchesGolden(DumpImport(*QuorvelForm, &units),
                                     kFixtures + "includes/lib.before.dump"));
}

// An include file written to be read twice, once for the interface part
// and once for the implementation, follows the symbols its unit defined: the
// routine bodies of its second half are not read into the class.
TEST_F(PasImport, AnIncludeFileFollowsTheDefinesOfItsUnit) {
  Source("twice.inc",
         "{$IFDEF read_interface}\n    procedure Check(A: Boolean);\n{$ENDIF read_interface}\n"
         "{$IFDEF read_implementation}\nprocedure TAssert.Check(A: Boolean);\nbegin\n"
         "  if A then Exit;\nend;\n{$ENDIF read_implementation}\n");
  // The same include appears twice with the symbols swapped between the two. At the first one
  // read_interface is defined, so the class gets Check; by the second the roles are reversed. The
  // defines therefore have to take effect in source order, not be collected for the whole unit.
  Import({Source("u.pas",
                 "unit U;\n{$define read_interface}\n{$undef read_implementation}\n"
                 "interface\ntype\n  TAssert = class\n  public\n    {$I twice.inc}\n"
                 "    procedure Fail;\n  end;\n  TAfter = class\n  end;\n"
                 "{$undef read_interface}\n{$define read_implementation}\n"
                 "implementation\n{$I twice.inc}\nend.\n")});
  EXPECT_EQ(LogCount(kMsgErrorPrefix), 0);
  // Fail stands after the include inside the class and TAfter after the class, so finding both
  // shows that reading went on at the right level once the include file ended.
  for (const char* p : {"TAssert.Methods.Check", "TAssert.Methods.Fail", "TAfter"})
    EXPECT_NE(At(p), nullptr) << p;
}

// One include file read in passes, each under its own symbol: every pass
// reads its part once; a pass that finds no part it has not read reads nothing.
TEST_F(PasImport, AnIncludeFileReadInPassesReadsEachPartOnce) {
  Source("all.inc",
         "{$ifdef TYPES}\n  TCount = Integer;\n{$endif}\n"
         "{$ifdef RECORDS}\n  TPair = record\n    A, B: TCount;\n  end;\n{$endif}\n"
         "{$ifdef FUNCTIONS}\nfunction Sum(const P: TPair): TCount;\n{$endif}\n");
  // RECORDS and FUNCTIONS are undefined at the start because a symbol the unit has said nothing
  // about keeps its first branch, and the first pass would then read all three parts. The last
  // include repeats FUNCTIONS with nothing new to read.
  Import({Source("u.pas",
                 "unit U;\ninterface\n{$undef RECORDS}{$undef FUNCTIONS}\n"
                 "type\n{$define TYPES}\n{$I all.inc}\n{$undef TYPES}\n"
                 "{$define RECORDS}\n{$I all.inc}\n{$undef RECORDS}\n"
                 "{$define FUNCTIONS}\n{$I all.inc}\n{$I all.inc}\n"
                 "implementation\nend.\n")});
  EXPECT_EQ(LogCount(kMsgErrorPrefix), 0);
  // These two counts catch a part read twice. The topics would still be there afterwards, so
  // checking the paths alone would not notice it.
  EXPECT_EQ(LogCount("Type already exists"), 0);
  EXPECT_EQ(LogCount("Global function/procedure/variable already exists"), 0);
  for (const char* p : {"TCount", "TPair.Properties.A", "Globals.Methods.Sum"})
    EXPECT_NE(At(p), nullptr) << p;
}

// --- Rule tables ----------------------------------------------------------------

TEST(PasImportRules, FirstMatchingRuleTakesTheToken) {
  struct Case {
    bool implementation;
    std::uint8_t state;
    const char* token;
    bool lineStart;
    const char* rule;
  };
  // Each row sets up a parser state and a token and names the rule expected to take it. Several
  // rows share a token, as "record" after a global variable and "record" in the idle state, to
  // show that the state decides and that the order of the rules matters.
  const Case cases[] = {
      {false, psGlobalVar, "record", false, "inline record"},
      {false, psIdle, "record", false, "declaration name"},
      {false, psIdle, ":", false, "anything else"},
      {false, psUses, "SysUtils", false, "in uses"},
      {false, psIdle, "procedure", true, "global routine"},
      {false, psDeclEquals, "procedure", false, "procedural type"},
      {false, psMemberIdle, "procedure", true, "member start"},
      {false, psMemberIdle, "virtual", false, "member directive"},
      {false, psField, "procedure", false, "class method keyword"},
      {false, psField, ":", false, "field"},
      {false, psDeclEquals, "class", false, "class header"},
      {false, psClassHeader, "(", false, "class header end"},
      {false, psClassHeader, "sealed", false, "class modifier"},
      {false, psClassHeader, ";", false, "forward class"},
      {false, psIdle, "public", true, "visibility section"},
      {false, psDeclName, "=", false, "type declaration"},
      {false, psDeclName, ";", false, "declaration without type"},
      {true, psIdle, "procedure", true, "routine header"},
      {true, psImplHeader, "(", false, "header parameters"},
      {true, psImplHeader, "Run", false, "header name"},
      {true, psImplBody, "begin", false, "routine body"},
      {true, psIdle, "x", false, ""},
      // Words match in any letter case; a token that only shares a word's
      // first byte and length, or is longer than every word, matches none.
      {false, psIdle, "PROCEDURE", true, "global routine"},
      {false, psDeclEquals, "Class", false, "class header"},
      {true, psImplBody, "VAR", false, "local variables"},
      {false, psDeclEquals, "packet", false, "other type or constant"},
      {false, psClassHeader, "SealedAndMuchLongerThanAnyWord", false, "forward class"},
      {false, psDeclEquals, "Set", false, "set"},
      {false, psSetOf, "OF", false, "set"},
  };
  TPasImport imp(nullptr);
  for (const Case& c : cases) {
    // Chooses between the interface and the implementation table; the same token can belong to
    // different rules in the two, as "procedure" at a line start does in the idle state.
    imp.InImplementation = c.implementation;
    // Class members are read one level down.
    imp.Stack.Reset();
    // The push must come before CodeType is set, since the state is written to the top level.
    // Reset at the start of each round removes the level again, so the rows do not depend on their
    // order.
    if (c.state == psMemberIdle || c.state == psField) imp.Stack.Push();
    imp.Stack.Top().CodeType = c.state;
    imp.TokenText = c.token;
    // Imitates the scanner: a word gets the identifier type, and a punctuation token has its own
    // character as its type. For ":" the type is the value of ':'.
    imp.TokenType = IsAsciiLetter(c.token[0]) ? static_cast<std::int8_t>(ttIdentifier)
                                              : static_cast<std::int8_t>(c.token[0]);
    imp.AtLineStart = c.lineStart;
    // An empty string is the answer when no rule takes the token, as for "x" in the idle state of
    // the implementation part.
    EXPECT_STREQ(imp.DispatchRuleFor(), c.rule) << int(c.state) << " " << c.token;
  }
  // A name stands for one rule: no two rows of a table share it.
  for (const std::span<const TPasImport::TRule> rules :
       {TPasImport::InterfaceRules(), TPasImport::ImplementationRules()}) {
    std::vector<std::string_view> names;
    for (const TPasImport::TRule& rule : rules) {
      // Counted before the name is added, so the expected number is 0. A duplicate would make the
      // table above ambiguous, because it identifies rules by name alone.
      EXPECT_EQ(std::count(names.begin(), names.end(), rule.Name), 0) << rule.Name;
      names.push_back(rule.Name);
    }
  }
}

// --- Re-import ----------------------------------------------------------------

const char* const kReimportUnit =
    "{ %s }\n"
    "unit Again;\n"
    "interface\n"
    "type\n"
    "  TColor2 = (cRed, cBlue);\n"
    "  TFoo = class(TObject)\n"
    "    procedure Run;\n"
    "  end;\n"
    "procedure Go;\n"
    "resourcestring\n"
    "  SText = 'x';\n"
    "implementation\n"
    "end.\n";

std::string UnitText(const char* comment) {
  std::string text = kReimportUnit;
  // Puts the comment in place of the two characters "%s" with a plain replacement, so a percent
  // sign inside the comment has no special meaning.
  text.replace(text.find("%s"), 2, comment);
  return text;
}

TEST_F(PasImport, AStopRequestEndsTheFileWithinAFewTokens) {
  // The worker is asked before the first token of a file and every 32 tokens.
  struct StopWorker : TImportWorker {
    // Mutable because the question is put through a const method that has to count how often it
    // was asked.
    mutable int asked = 0;
    int stopAt = 0;  // the question from which on the answer is yes (0: never)
    // With stopAt at 0 the test ends at the first operand and the counter stands still, so a run
    // without a limit does not affect the count.
    bool ImportTerminated() const override { return stopAt > 0 && ++asked >= stopAt; }
  } worker;
  std::string unit = "unit many;\ninterface\ntype\n";
  // A class costs five tokens here: the name, "=", "class", "end" and ";". The bounds further down
  // rest on that number.
  for (int i = 0; i < 50; ++i) unit += "  TC" + std::to_string(i) + " = class\n  end;\n";
  unit += "implementation\nend.\n";
  const std::string path = Source("many.pas", unit);
  auto classes = [&] {
    int n = 0;
    for (TTreeNode* t = Topics().Items.GetFirstNode(); t != nullptr; t = t->getNextSibling())
      n += t->Text().starts_with("TC") ? 1 : 0;
    return n;
  };
  {
    TPasImport imp(&worker);
    imp.UnitList = &units;
    imp.DeletedTopics = &deleted;
    worker.stopAt = 1;  // asked before the file begins
    imp.ImportFile(path);
    EXPECT_EQ(classes(), 0);
    worker.stopAt = 2;  // the second question, 32 tokens in (five tokens a class)
    // Needed because the first run left the counter at 1. Without the reset the very next question
    // would be number 2 and stop the file before its first token.
    worker.asked = 0;
    imp.ImportFile(path);
    // The unit line, interface and type take 5 of the 32 tokens, and the other 27 hold five whole
    // classes and part of a sixth. The range from 4 to 7 leaves room for a token read ahead or a
    // class that is not finished yet.
    EXPECT_GE(classes(), 4);
    EXPECT_LE(classes(), 7);
    // The same importer now reads the file to its end. Reaching exactly 50 shows that the two
    // stopped runs left nothing behind that blocks a later one, and that the classes already read
    // are not added again.
    worker.stopAt = 0;
    imp.ImportFile(path);
    EXPECT_EQ(classes(), 50);
  }
  EXPECT_TRUE(Consistent());
}

TEST_F(PasImport, ReimportUpdatesTopicsAndTheUnitRecord) {
  const std::string path = Source("again.pas", UnitText("First comment"));
  Import({path});
  const Lines first = DumpTree(Topics());
  ASSERT_EQ(units.Count(), 1);
  TSection* unit = units.FindUnit("Again");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Overview.Text, "First comment\r");

  QuorvelForm->ErrorLog.Clear();
  WriteFileBytes(path, UnitText("Second comment"));
  // Kept in a variable because ReplacedSections is read from it after the import. The counter
  // belongs to the importer, so a new one starts a new count.
  auto again = MakeImporter();
  Import({path}, again.get());  // a new run
  EXPECT_EQ(DumpTree(Topics()), first);
  // The earlier text the changed comment replaces is named in the log, once
  // the file is read.
  EXPECT_EQ(again->ReplacedSections, 1);
  EXPECT_EQ(Log(), (Lines{"Importing from file: again.pas", "Set already exists: TColor2 @ Line 5",
                          "Component or type already exists: TFoo @ Line 6",
                          "Global function/procedure/variable already exists: Again.Go @ Line 9",
                          "Global Resource already exists: SText @ Line 11",
                          "Import: the source comment replaced the text of Again (Overview)"}));
  ASSERT_EQ(units.Count(), 1);
  // The same pointer as before: the record was updated, not replaced, so references held elsewhere
  // stay valid.
  EXPECT_EQ(units.FindUnit("Again"), unit);
  EXPECT_EQ(unit->Overview.Text, "Second comment\r");

  // A member's own words: a source comment that differs replaces them with
  // a line; no comment, or the same words, leaves them without one.
  At("TFoo.Methods.Run")->Overview.Text = "The author's words.\n\\par\r\n";
  At("Globals.Methods.Go")->Overview.Text = "Goes.\n\\par\r\n";
  std::string text = UnitText("Second comment");
  // A length of 0 makes this an insertion in front of the found text. The two added comments cover
  // both outcomes: "Runs." differs from what the topic holds, "Goes." says the same.
  text.replace(text.find("    procedure Run;"), 0, "  public\n    // Runs.\n");
  text.replace(text.find("procedure Go;"), 0, "// Goes.\n");
  WriteFileBytes(path, text);
  QuorvelForm->ErrorLog.Clear();
  // GetNext walks the whole tree, not just the top level, and passes group nodes that may have no
  // record of their own.
  for (TTreeNode* n = Topics().Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (TSection* rec = n->RecordAs<TSection>()) rec->Mark = 0;  // as after an import command
  auto third = MakeImporter();
  Import({path}, third.get());
  // One and not two: the stored "Goes." carries a paragraph code and other line ends, yet counts
  // as the same words as the source comment. The unit comment is unchanged from the run before and
  // adds nothing either.
  EXPECT_EQ(third->ReplacedSections, 1);
  EXPECT_EQ(LogCount("Import: the source comment replaced"), 1);
  EXPECT_EQ(LogCount("Import: the source comment replaced the text of TFoo.Methods.Run (Overview)"),
            1);
  EXPECT_EQ(At("TFoo.Methods.Run")->Overview.Text, "Runs.\r");
}

// Every topic's texts, for comparing two imports.
Lines TopicTexts(TTreeView& topics) {
  Lines out;
  // Visits the topics in tree order, so two results are equal only if names, order and all three
  // texts agree. The texts keep their formatting codes, which lets a change in formatting alone
  // show up.
  for (TTreeNode* n = topics.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    if (const TSection* rec = n->RecordAs<TSection>())
      out.push_back(n->Text() + "|" + rec->Overview.Text.str() + "|" + rec->Description.Text.str() +
                    "|" + rec->DelphiSyntax.Text.str());
  return out;
}

// Re-importing an unchanged unit changes no text, names no replacement and
// asks nothing: overloads with comments before and after their declarations
// and implementations, and a comment after a class's "end;".
TEST_F(PasImport, ReimportOfAnUnchangedUnitChangesNothing) {
  const char* const sources[] = {
      "unit P;\ninterface\ntype\n  TPen = class(TObject)\n  public\n"
      "    // Draws a line.\n    procedure Draw(X: Integer); overload;\n"
      "    // Draws a point.\n    procedure Draw(X, Y: Integer); overload;\n"
      "    procedure Fill;\n  end;\nimplementation\n"
      "// Line drawing.\nprocedure TPen.Draw(X: Integer);\nbegin\nend;\n"
      "// Point drawing.\nprocedure TPen.Draw(X, Y: Integer);\nbegin\nend;\n"
      "procedure TPen.Fill;\nbegin\nend;\nend.\n",
      "unit G;\ninterface\ntype\n  TBox<T> = class(TObject)\n  public\n"
      "    procedure Put(const A: T); overload;\n"
      "    procedure Put(const A, B: T); overload;\n"
      "  end; // will be renamed (bug #1234)\n"
      "  TOther = class(TObject)\n  end;\nimplementation\n"
      "procedure TBox<T>.Put(const A: T);\nbegin\nend;\n"
      "procedure TBox<T>.Put(const A, B: T);\nbegin\nend;\nend.\n",
  };
  for (const int pos : {0, 1}) {
    for (const char* unit : sources) {
      SCOPED_TRACE(std::to_string(pos) + "\n" + unit);
      OptionsForm->CommentPos.ItemIndex = pos;
      ClearTrees();
      // The unit records are not part of the trees, so ClearTrees leaves them alone. They have to
      // go separately, or a case would begin with the records of the one before it.
      units.Clear();
      const std::string path = Source("u.pas", unit);
      Import({path});
      const Lines first = TopicTexts(Topics());
      // Several runs, each compared with the first import and not with the previous run, so a text
      // that gains a little every time is caught as well as one that changes once and then
      // settles.
      for (int run = 0; run < 3; ++run) {
        for (TTreeNode* n = Topics().Items.GetFirstNode(); n != nullptr; n = n->GetNext())
          if (TSection* rec = n->RecordAs<TSection>()) rec->Mark = 0;  // as after an import
        QuorvelForm->ErrorLog.Clear();
        dialogs->ClearAsked();
        auto again = MakeImporter();
        // With this set, replacing a text would put a question first. The empty list of questions
        // below is then a second, independent sign that nothing was to be replaced.
        again->AskBeforeReplacingText = true;
        Import({path}, again.get());
        EXPECT_EQ(TopicTexts(Topics()), first) << "run " << run;
        EXPECT_EQ(again->ReplacedSections, 0) << "run " << run;
        EXPECT_EQ(LogCount("Import: the source comment replaced"), 0)
            << "run " << run << "\n"
            << ::testing::PrintToString(Log()) << ::testing::PrintToString(first);
        EXPECT_TRUE(dialogs->Asked().empty()) << "run " << run;
      }
    }
  }
}

TEST_F(PasImport, ResourceStringTakesOverTheUnderscoreFormOfAHeader) {
  // The C++ form of a resource string: "_SText" under Globals.
  auto seed = MakeImporter();
  // Builds the topic by hand through an importer that reads no file. The node pointers stay in use
  // after the import, so the checks are made on the very topic that was planted.
  TTreeNode* g = seed->AddTypeTopic("Globals", false);
  TTreeNode* m = seed->AddMemberTopic("_SText", g, KindProperty);
  m->RecordAs<TSection>()->CppSyntax.Text = "extern _SText;";
  Import({Source("again.pas", UnitText("c"))});
  EXPECT_EQ(m->Text(), "SText");
  EXPECT_EQ(m->RecordAs<TSection>()->HierarchyNode->Text(), "SText");
  // The name inside the declaration changes along with the topic's name; the rest of the C++ text
  // is kept.
  EXPECT_EQ(m->RecordAs<TSection>()->CppSyntax.Text, "extern SText;");
  EXPECT_EQ(m->RecordAs<TSection>()->Overview.Text, "String Resource");
}

// --- Exclusions ---------------------------------------------------------------

const char* const kExclusionUnit =
    "unit Ex;\n"
    "interface\n"
    "type\n"
    "  TEnum = (eA, eB);\n"
    "  TKeep = class(TObject)\n"
    "    procedure Keep;\n"
    "    procedure Drop;\n"
    "  end;\n"
    "  TDropped = class(TObject)\n"
    "    procedure Inside;\n"
    "  end;\n"
    "  TRec = record\n"
    "    F: Integer;\n"
    "    G: Integer;\n"
    "  end;\n"
    "var\n"
    "  V: Integer;\n"
    "  W: Integer;\n"
    "resourcestring\n"
    "  S1 = 'one';\n"
    "  S2 = 'two';\n"
    "procedure R;\n"
    "implementation\n"
    "end.\n";

struct ExclusionCase {
  // A topic path as the deleted list holds it, without the group level: "TRec.F", not
  // "TRec.Properties.F".
  const char* deleted;
  std::vector<const char*> absent;
  std::vector<const char*> present;
};

TEST_F(PasImport, DeletedTopicsAreNotImported) {
  // Each row checks both sides: the deleted topic stays away and its neighbours still arrive.
  // Deleting TDropped must not let its method Inside end up elsewhere, and deleting Globals must
  // not harm the types read in the same unit.
  const ExclusionCase cases[] = {
      {"TDropped", {"TDropped"}, {"TKeep.Keep", "TKeep.Drop", "Globals.R"}},
      {"TKeep.Drop", {"TKeep.Drop"}, {"TKeep.Keep", "TDropped.Inside"}},
      {"TEnum", {"TEnum"}, {"TKeep"}},
      {"TRec.F", {"TRec.F"}, {"TRec.G"}},
      {"Globals.V", {"Globals.V"}, {"Globals.W", "Globals.R"}},
      {"Globals.S1", {"Globals.S1"}, {"Globals.S2", "Globals.R"}},
      {"Globals", {"Globals"}, {"TKeep", "TRec.G"}},
  };
  const std::string path = Source("ex.pas", kExclusionUnit);
  for (const ExclusionCase& c : cases) {
    SCOPED_TRACE(c.deleted);
    ClearTrees();
    // Cleared together with the trees, otherwise the exclusions of earlier rows would add up and
    // hide topics that a later row expects.
    deleted.Clear();
    deleted.Add(c.deleted);
    Import({path});
    for (const char* p : c.absent) EXPECT_EQ(FindTopicByPath(Topics(), p), nullptr) << p;
    for (const char* p : c.present) EXPECT_NE(FindTopicByPath(Topics(), p), nullptr) << p;
  }
}

TEST_F(PasImport, NamesOfASkippedDeclarationDoNotReachTheNextOne) {
  // One importer has to read both files. The first import skips the variables but has already seen
  // the names X and Y; with a fresh importer for b.pas nothing could carry over and the test would
  // prove nothing.
  auto imp = MakeImporter();
  imp->OptImportHierarchyOnly = true;
  Import({Source("a.pas", "unit A;\ninterface\nvar\n  X, Y: Integer;\nimplementation\nend.\n")},
         imp.get());
  imp->OptImportHierarchyOnly = false;
  Import({Source("b.pas", "unit B;\ninterface\nprocedure P;\nimplementation\nend.\n")}, imp.get());
  EXPECT_EQ(DumpTree(Topics()), (Lines{"Globals", "  Methods", "    P"}));
}

// --- Comments -------------------------------------------------------------------

const char* const kMatrixUnit =
    "unit M;\n"
    "interface\n"
    "type\n"
    "  TM = class(TObject)\n"
    "  public\n"
    "    // decl before\n"
    "    procedure Run;\n"
    "    // decl after\n"
    "  end;\n"
    "implementation\n"
    "// impl before\n"
    "procedure TM.Run;\n"
    "// impl after\n"
    "begin\n"
    "end;\n"
    "end.\n";

TEST_F(PasImport, CommentPositionAndFunctionComments) {
  struct Case {
    int commentPos, functionComments;
    const char* overview;
  };
  // The unit has a separate comment at each of the four places, so the text tells which one was
  // taken. With the joined setting the declaration's comment comes first, then a line end and a
  // blank, then the implementation's comment.
  const Case cases[] = {
      {0, 0, "decl before\r"}, {0, 1, "impl before\r"}, {0, 2, "decl before\r impl before"},
      {1, 0, "decl after\r"},  {1, 1, "impl after\r"},  {1, 2, "decl after\r impl after"},
  };
  const std::string path = Source("m.pas", kMatrixUnit);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.commentPos) + "/" + std::to_string(c.functionComments));
    ClearTrees();
    OptionsForm->CommentPos.ItemIndex = c.commentPos;
    OptionsForm->FunctionComments.ItemIndex = c.functionComments;
    Import({path});
    TSection* run = At("TM.Run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Overview.Text, c.overview);
  }
}

TEST_F(PasImport, EnumerationValueComments) {
  OptionsForm->DefaultSection.ItemIndex = 0;  // Ignored comment
  const std::string path = Source("e.pas",
                                  "unit E;\ninterface\ntype\n  TE = (a, // first\n    b // "
                                  "second\n  );\nimplementation\nend.\n");
  // Both positions must give the same table: a comment on the line of a value belongs to that
  // value, even when the comma comes before it, as in "a, // first".
  for (int pos : {0, 1}) {
    SCOPED_TRACE(pos);
    OptionsForm->CommentPos.ItemIndex = pos;
    ClearTrees();
    Import({path});
    TSection* te = At("TE");
    ASSERT_NE(te, nullptr);
    EXPECT_EQ(te->Description.Text,
              "\\fi-1400\\li1400\\tx1400 \\b Value\\tab\\tab Meaning\\b0\\par a:\\tab first \\par "
              "b:\\tab second "
              "\\par \r");
    // The values also become keywords of the topic, in source order.
    EXPECT_EQ(te->Keywords->CommaText(), "a,b");
  }
}

// A project saved right after an import reads back to what it was: the
// second save writes the same bytes (an enumeration's value table ends in a
// line end of its own inside the description).
TEST_F(PasImport, AnImportSavedLoadedAndSavedAgainIsUnchanged) {
  TProject imported(*QuorvelForm);
  auto imp = MakeImporter();
  // Replaces the fixture's list that MakeImporter set. The unit records must be in the project
  // itself, since the project is what gets saved.
  imp->UnitList = &imported.Units;
  OptionsForm->DefaultSection.ItemIndex = 0;
  Import({kFixtures + "enums.pas", kFixtures + "classes.pas", kFixtures + "utf8.pas"}, imp.get());
  // Uses a new file object for each save, so the second cannot reuse anything the first left in
  // memory. Both saves leave out the hierarchy tree and take the settings from the project.
  auto save = [this](TProject& project, const std::string& name) {
    THelpTopicFile f;
    AttachProject(f, project);
    f.HierarchyTree = nullptr;
    f.Settings = project.Settings;
    const std::string path = tempDir + "/" + name;
    EXPECT_TRUE(f.SaveTopics(path)) << f.SaveError;
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes));
    return bytes;
  };
  const std::string first = save(imported, "first.tpc");

  TProject loaded;
  {
    THelpTopicFile f;
    AttachProject(f, loaded);
    f.ProjectFolder = tempDir + "/";
    ASSERT_TRUE(f.LoadSourceFromFile(tempDir + "/first.tpc"));
    int highest = 0;
    EXPECT_EQ(f.LoadTopics(&loaded.ProgressBar, &highest, true), 0);
    // The settings arrive in the file object, and save reads them from the project. Without this
    // copy the second file would be written with default settings and could differ for that reason
    // alone.
    loaded.Settings = f.Settings;
  }
  const std::string second = save(loaded, "second.tpc");
  // Makes sure the fixture still produces the value table with its own line end. If it did not,
  // the round trip could succeed without touching the case it is meant for.
  EXPECT_NE(first.find("c:\\tab \\par \n\\par"), std::string::npos);
  // Reading one past a CR is valid even at the very end, because a std::string yields a zero byte
  // there. A CR as last byte thus fails the check like any other bare one.
  for (std::size_t at = first.find('\r'); at != std::string::npos; at = first.find('\r', at + 1))
    ASSERT_EQ(first[at + 1], '\n') << "a bare CR at byte " << at;
  // The form with four iterators stops at the end of the shorter text, so files of different
  // length are handled. The message gives the offset and at most 80 bytes from there, not both
  // files in full.
  const auto differ = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
  EXPECT_TRUE(first == second) << "first difference at byte " << (differ.first - first.begin())
                               << ": "
                               << testing::DumpField(
                                      std::string(differ.first, first.end()).substr(0, 80));
}

TEST_F(PasImport, ImportMarkers) {
  struct Case {
    const char* name;
    const char* body;
    Lines globals;
  };
  // The markers are counted. In "nesting" the first end marker lowers the depth from 2 to 1, so P2
  // is still left out, and P3 comes in at 0. In "surplus end marker" the depth does not fall below
  // 0. The last row shows that the spelling with underscores and the one with a dollar sign work
  // together.
  const Case cases[] = {
      {"stretch", "{$QV_NOIMPORT}\nprocedure P1;\n{$QV_IMPORT}\nprocedure P2;\n", {"P2"}},
      {"nesting",
       "{$QV_NOIMPORT}\n{$QV_NOIMPORT}\nprocedure P1;\n{$QV_IMPORT}\nprocedure "
       "P2;\n{$QV_IMPORT}\nprocedure P3;\n",
       {"P3"}},
      {"surplus end marker",
       "{$QV_IMPORT}\nprocedure P1;\n{$QV_IMPORT}\nprocedure P2;\n",
       {"P1", "P2"}},
      {"letter case",
       "// __qv_NoImport__\nprocedure P1;\n(* $qv_import *)\nprocedure P2;\n",
       {"P2"}},
  };
  // The markers are written as comments, so the option to ignore comments must not switch them
  // off. Both settings expect the same topics.
  for (bool ignoreAll : {false, true}) {
    OptionsForm->IgnoreAllComments.Checked = ignoreAll;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ignoreAll ? " (ignore all comments)" : ""));
      ClearTrees();
      Import({Source("k.pas",
                     std::string("unit K;\ninterface\n") + c.body + "implementation\nend.\n")});
      // Stays empty if the import made no methods group, and the comparison then fails without a
      // null pointer being used.
      Lines names;
      if (TTreeNode* methods = FindTopicByPath(Topics(), "Globals.Methods"))
        for (TTreeNode* n = methods->getFirstChild(); n; n = n->getNextSibling())
          names.push_back(n->Text());
      EXPECT_EQ(names, c.globals);
    }
  }
}

// --- Member states on re-import -----------------------------------------------

TEST_F(PasImport, ChangedStateAsksWithScriptedAnswers) {
  const char* v1 =
      "unit S;\ninterface\ntype\n  TS = class(TObject)\n  published\n"
      "    property P: Integer read FP write FP;\n    property Q: Integer read FQ write FQ;\n"
      "  end;\nimplementation\nend.\n";
  const std::string path = Source("s.pas", v1);
  Import({path});
  ASSERT_TRUE(At("TS.P")->Published);

  std::string v2 = v1;
  v2.replace(v2.find("published"), 9, "public");
  WriteFileBytes(path, v2);
  dialogs->ClearAsked();
  // Must be queued before the import that asks. The answer covers the rest of the run: P and Q
  // both change their state, but one question is expected, and Q follows the answer without one.
  dialogs->PushAnswer(mrYesToAll);
  Import({path});
  ASSERT_EQ(dialogs->Asked().size(), 1u);
  EXPECT_EQ(dialogs->Asked()[0].Text.rfind(
                "Published state different to existing one for\nTS.P\non line 6", 0),
            0u)
      << dialogs->Asked()[0].Text;
  EXPECT_FALSE(At("TS.P")->Published);
  EXPECT_FALSE(At("TS.Q")->Published);
}

// --- Recovery -----------------------------------------------------------------

TEST_F(PasImport, AStrayEndIsSkippedAndTheUnitGoesOn) {
  // recovery.pas: a class helper, an object type and a record with an
  // anonymous record field are read; only the stray "end;" is a parse error.
  auto imp = MakeImporter();
  // Called directly because the result matters: false reports that the file had an error, although
  // its remaining declarations were imported.
  EXPECT_FALSE(imp->ImportFile(kFixtures + "recovery.pas"));
  EXPECT_TRUE(Consistent());
  // The recovery is an ERROR line (a script fails on it) and the file counts it.
  EXPECT_EQ(LogCount("ERROR: Parser Stack"), 1);
  // Names the exact place as well; with the count above it shows that the stray "end;" caused one
  // recovery and no second one further down.
  EXPECT_EQ(LogCount("ERROR: Parser Stack underflow at line: 30 of file recovery.pas"), 1);
  EXPECT_EQ(imp->RecoveryCount, 1);
  EXPECT_EQ(imp->FileErrors, 1);
  for (const char* p : {"TBefore.Run", "TBefore.Help", "TOld.Method", "TOuter.Z", "TBroken.Broken",
                        "TAfter.Done", "Globals.GlobalAfter"})
    EXPECT_NE(FindTopicByPath(Topics(), p), nullptr) << p;
}

// A unit that ends inside a record field's parentheses leaves nothing of
// that field to the next file of the run: its record is a record.
TEST_F(PasImport, AFieldLeftOpenAtTheEndOfAFileEndsWithIt) {
  // Both files go through one importer, the broken one first. a.pas stops after a parameter, with
  // the parenthesis, the record and the class section still open, so b.pas is the one that would
  // suffer from leftovers. Its Func field is also a procedural type, the construct that was cut
  // off.
  Import(
      {Source("a.pas", "unit A;\ninterface\ntype\n  TCut = record\n    F: procedure(X: Integer\n"),
       Source("b.pas",
              "unit B;\ninterface\ntype\n  THandle = packed record\n    Func: procedure; cdecl;\n"
              "    Size: Integer;\n  end;\n  TAfter = class\n  end;\nimplementation\nend.\n")});
  EXPECT_EQ(LogCount("Import: a declaration without a name"), 0);
  EXPECT_EQ(LogCount(kMsgErrorPrefix), 0);
  for (const char* p : {"THandle.Properties.Func", "THandle.Properties.Size", "TAfter"})
    EXPECT_NE(At(p), nullptr) << p;
}

TEST_F(PasImport, ARecordFieldOfASectionLeftOutIsReadPast) {
  // Private fields are not imported: the anonymous record of one is still
  // a record, not a stray "end".
  OptionsForm->ImportPrivateVars.Checked = false;
  // The variant part has no "end" of its own, so the one after it closes the record. If the
  // skipped field did not open a level, that "end" would close TFlags, and Run would no longer be
  // read as its method.
  Import({Source("f.pas",
                 "unit F;\ninterface\ntype\n  TFlags = class\n  private\n"
                 "    FBits: bitpacked record\n      case Byte of\n        0: (A: Cardinal);\n"
                 "      end;\n  public\n    procedure Run;\n  end;\n"
                 "  TAfter = class\n  end;\nimplementation\nend.\n")});
  EXPECT_EQ(LogCount(kMsgErrorPrefix), 0);
  EXPECT_NE(At("TFlags.Run"), nullptr);
  EXPECT_NE(At("TAfter"), nullptr);
}

TEST_F(PasImport, AHelperOfATypeWithoutTopicIsSkippedWithOneLine) {
  Import({Source("h.pas",
                 "unit H;\ninterface\ntype\n  TStrHelper = type helper for string\n"
                 "    function Upper: string;\n  end;\n"
                 "  TFooHelper = class helper(TBaseHelper) for TMissing\n  public\n"
                 "    procedure Run;\n  end;\n"
                 "procedure After;\nimplementation\nend.\n")});
  // The complete tree is compared: neither the helpers nor their methods Upper and Run leave a
  // topic, and the routine after them still lands under Globals.
  EXPECT_EQ(DumpTree(Topics()), (Lines{"Globals", "  Methods", "    After"}));
  EXPECT_EQ(Log(),
            (Lines{"Importing from file: h.pas",
                   "Skipped type helper TStrHelper for string at line: 4 of file h.pas",
                   "Skipped class helper TFooHelper for TMissing at line: 7 of file h.pas"}));
}

TEST_F(PasImport, AGlobalWithoutANameIsSkippedWithOneLine) {
  // C text left in a unit (in a conditional block) runs into the next
  // declaration: its punctuation is no topic, the real routine keeps its own.
  Import({Source("c.pas",
                 "unit C;\ninterface\n{$ifdef __BLOCKS__}\n"
                 "extern T CreateWithHandler(void (^block) (T timer)) AVAILABLE(10_7, 5_0);\n"
                 "{$endif}\n"
                 "function NextDate(timer: T): Double; external name '_NextDate';\n"
                 "implementation\nend.\n")});
  for (const std::string& line : DumpTree(Topics())) {
    // The dump indents by depth, so the blanks are removed to reach the name. A topic named by a
    // bracket or a comma from the C text would fail the check below.
    const std::string name = line.substr(line.find_first_not_of(' '));
    EXPECT_TRUE(IsAsciiLetter(name[0]) || name[0] == '_') << name;
  }
  EXPECT_NE(FindTopicByPath(Topics(), "Globals.NextDate"), nullptr);
  EXPECT_EQ(LogCount("Import: a declaration without a name skipped at line 6 of file c.pas"), 1);
}

TEST_F(PasImport, AMethodHeadingAtTheUnitLevelStartsTheImplementationPart) {
  // The implementation keyword stands in an include file that is missing:
  // the method's local variable must not become a global.
  Import({Source("i.pas",
                 "unit I;\ninterface\ntype\n  TFoo = class abstract(TObject)\n"
                 "    procedure Bar;\n  end;\n  generic TBox<T>=class sealed\n"
                 "  strict private\n    procedure Hidden;\n  public\n    procedure Put;\n  end;\n"
                 "{$i impl.inc}\nprocedure TFoo.Bar;\nvar\n  X: Integer;\nbegin\nend;\nend.\n")});
  // X is missing because it is local to TFoo.Bar, and Hidden because it is strict private. The
  // words "generic", "abstract" and "sealed" leave no trace in the names.
  EXPECT_EQ(DumpTree(Topics()),
            (Lines{"TFoo", "  Methods", "    Bar", "TBox<T>", "  Methods", "    Put"}));
  EXPECT_EQ(Log(),
            (Lines{"Importing from file: i.pas",
                   "Import WARNING: Include file not found: impl.inc at line 13 of file i.pas",
                   "Implementation part assumed at line: 14 of file i.pas"}));
}

TEST_F(PasImport, DeepNestingOverflowsOnceAndTheFileCompletes) {
  std::string text = "unit Deep;\ninterface\ntype\n";
  // Each line opens a bracket that is not closed, 32 in all, which is more than the parser stack
  // takes.
  for (int i = 0; i < 32; ++i) text += "[A" + std::to_string(i) + "\n";
  text += "procedure Later;\nimplementation\nend.\n";
  Import({Source("deep.pas", text)});
  // One message for the file, although the brackets go on after the stack is full; a line for each
  // failed push would flood the log.
  EXPECT_EQ(LogCount(std::string(kMsgErrorPrefix) + kMsgParserStackFull), 1);
}

// --- Real code ------------------------------------------------------------------

// The packages folder of the newest Free Pascal source tree that holds
// fcl-base (the fpc-source package puts them under /usr/share/fpcsrc), or "".
std::string FreePascalPackages() {
  const std::string top = "/usr/share/fpcsrc/";
  std::string best;
  // strverscmp compares runs of digits as numbers, so a folder 3.10 ranks above 3.9, which a plain
  // string comparison would get wrong. Folders without fcl-base are passed over even if they are
  // newer.
  for (const FoundFile& f : FindFiles(top, "*"))
    if (f.IsFolder && DirectoryExists(top + f.Name + "/packages/fcl-base/src") &&
        (best.empty() || strverscmp(best.c_str(), f.Name.c_str()) < 0))
      best = f.Name;
  // Ends in a slash because callers append relative paths to it; an empty result stays empty and
  // tells them that nothing is installed.
  return best.empty() ? best : top + best + "/packages/";
}

TEST(PasImportRealCode, FreePascalUnitsImportCleanly) {
  // Every unit of fcl-base and two large units of fcl-json and fcl-xml in
  // every run; QV_FCL_FULL=1 takes every unit of six packages.  scripts/deps.sh
  // installs the sources, so CI (CI=true) fails without them.
  const std::string root = FreePascalPackages();
  if (root.empty()) {
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true")
      FAIL() << "Free Pascal sources not installed (package fpc-source)";
    GTEST_SKIP() << "Free Pascal sources not installed (package fpc-source)";
  }
  std::vector<std::string> files = {"fcl-json/src/fpjson.pp", "fcl-xml/src/dom.pp"};
  std::vector<const char*> folders = {"fcl-base/src"};
  if (std::getenv("QV_FCL_FULL"))
    folders = {"fcl-base/src",   "fcl-xml/src",   "fcl-json/src",
               "fcl-passrc/src", "fcl-image/src", "fcl-db/src/base"};
  for (const char* folder : folders)
    for (const char* mask : {"*.pp", "*.pas"})
      for (const FoundFile& f : FindFiles(root + folder, mask))
        files.push_back(std::string(folder) + "/" + f.Name);
  std::sort(files.begin(), files.end());
  // Removes the two units named at the start when the full run lists their folders as well.
  // std::unique drops neighbours only, so the sort has to come first.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  GlobalsScope scope;
  OptionsForm->IgnoreAllComments.Checked = false;
  testing::TempFolder temp;
  const std::string dir = temp.Path();
  TUnitList units;
  // A single importer reads all the files, so state left over from one unit would show up as
  // damage in a later one.
  TPasImport imp(nullptr);
  imp.UnitList = &units;
  int expected = 0;
  for (const std::string& f : files) {
    std::string bytes;
    if (!ReadFileBytes(root + f, bytes)) continue;
    // The copy gets the extension .pas whatever the original had, and it is deleted right after
    // its import, so the folder holds one unit at a time.
    const std::string path = dir + "/" + ChangeFileExt(ExtractFileName(f), ".pas");
    WriteFileBytes(path, bytes);
    imp.ImportFile(path);
    DeleteFile(path);
    // Every unit gets its unit record (a program has none).
    const std::string lower = LowerCase(bytes);
    // Looks for the word at the start of a line, in lower case because Pascal ignores case. A file
    // counts once, however often the word occurs in it, to match one record for each unit.
    if (lower.rfind("unit ", 0) == 0 || lower.find("\nunit ") != std::string::npos) ++expected;
    EXPECT_TRUE(testing::TreesConsistent(QuorvelForm->TopicsTreeView, QuorvelForm->HierarchyTree,
                                         QuorvelForm->ContentsTree,
                                         &QuorvelForm->SeeAlsoEdit.Items))
        << f;
  }
  EXPECT_EQ(units.Count(), expected);
  // Guards against an importer that reads the files without complaint but takes nothing from them;
  // the tree checks would pass on empty trees.
  EXPECT_GT(QuorvelForm->TopicsTreeView.Items.Count(), 100);
  MainThreadQueue::Instance().Drain();
}

TEST(PasImportRealCode, CorpusFolderImportsWithFewRecoveries) {
  // A local run over a folder of one-file folders (pascal-corpus.sh's
  // layout): QV_PASCAL_CORPUS=DIR.  Checks the trees after every file and
  // prints the figures.
  const char* root = std::getenv("QV_PASCAL_CORPUS");
  if (!root) GTEST_SKIP() << "set QV_PASCAL_CORPUS to a folder made by pascal-corpus.sh";
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  GlobalsScope scope;
  OptionsForm->IgnoreAllComments.Checked = false;
  TUnitList units;
  TPasImport imp(nullptr);
  imp.UnitList = &units;
  int files = 0;
  for (const FoundFile& folder : FindFiles(root, "*")) {
    // Files lying directly in the top folder are not part of the layout and are passed over.
    if (!folder.IsFolder) continue;
    for (const FoundFile& f : FindFiles(std::string(root) + "/" + folder.Name, "*.pas")) {
      const std::string path = std::string(root) + "/" + folder.Name + "/" + f.Name;
      imp.ImportFile(path);
      ++files;
      // Stops at the first damaged tree, where the test above goes on. Later files build on the
      // same trees, so the first path reported is the one to look at.
      ASSERT_TRUE(testing::TreesConsistent(QuorvelForm->TopicsTreeView, QuorvelForm->HierarchyTree,
                                           QuorvelForm->ContentsTree,
                                           &QuorvelForm->SeeAlsoEdit.Items))
          << path;
    }
  }
  int recoveries = 0;
  // The log has collected the lines of all files, so one pass at the end is enough. Both kinds of
  // recovery count: an "end" too many and a nesting too deep.
  for (int i = 0; i < QuorvelForm->ErrorLog.Count(); ++i) {
    const std::string& line = QuorvelForm->ErrorLog.Line(i);
    recoveries += line.starts_with(std::string(kMsgErrorPrefix) + kMsgParserStackUnderflow) ||
                  line.starts_with(std::string(kMsgErrorPrefix) + kMsgParserStackFull);
  }
  std::printf("files=%d recovery_lines=%d topics=%d\n", files, recoveries,
              QuorvelForm->TopicsTreeView.Items.Count());
  // The limit applies to the whole folder and does not grow with the number of files, so a larger
  // corpus makes the test stricter.
  EXPECT_LE(recoveries, 50);
  MainThreadQueue::Instance().Drain();
}

}  // namespace
}  // namespace qv
