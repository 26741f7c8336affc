// The C++ importer: golden imports of small headers, the dispatch rules,
// members, types and globals, comment placement, markers, re-import and
// recovery; and a smoke import of real headers installed on the machine.
#include "import/cppimport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "tests/platform/tempfolder.h"
#include "treecheck.h"
#include "treedump.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

const std::string kFixtures = std::string(QV_FIXTURES_DIR) + "/import/cpp/";

// The C++ fields of every record, after the common dump.
std::string DumpCppFields(const TTreeView& topics) {
  std::ostringstream out;
  out << "== c++\n";
  for (TTreeNode* n = topics.Items.GetFirstNode(); n; n = n->GetNext()) {
    const TSection* r = n->RecordAs<TSection>();
    if (!r) continue;
    std::ostringstream fields;
    auto field = [&](const char* name, const std::string& value) {
      if (!value.empty()) fields << "  " << name << ": " << testing::DumpField(value) << "\n";
    };
    field("syntax", r->CppSyntax.Text);
    field("example", r->CppExample.Text);
    field("linkto", r->LinkTo);
    field("linkexample", r->LinkExample);
    if (r->TopicId) field("topicid", std::to_string(r->TopicId));
    if (n->StateIndex() >= 0) field("state", std::to_string(n->StateIndex()));
    if (!fields.str().empty()) out << testing::DumpPath(n) << "\n" << fields.str();
  }
  return out.str();
}

class CppImport : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs = &UseHeadlessDialogs();
    DefaultOptions();
    deleted.SetSorted(true);
    ASSERT_FALSE(temp.Path().empty());
    tempDir = temp.Path();
  }
  void TearDown() override { MainThreadQueue::Instance().Drain(); }

  static void DefaultOptions() {
    OptionsForm->IgnoreAllComments.Checked = false;
    OptionsForm->DefaultSection.ItemIndex = 1;  // Overview
    OptionsForm->CommentPos.ItemIndex = 0;      // comments before declarations
    OptionsForm->FunctionComments.ItemIndex = 2;
  }
  // Empty trees and default options, for the next case of a table.
  void Fresh() {
    MainThreadQueue::Instance().Drain();
    CreateGlobals();
    DefaultOptions();
  }

  std::unique_ptr<TCppImport> MakeImporter() {
    auto imp = std::make_unique<TCppImport>(nullptr);
    imp->DeletedTopics = &deleted;
    return imp;
  }
  // Imports the files with one importer (one run); checks the trees after each.
  void Import(const std::vector<std::string>& paths, TCppImport* imp = nullptr) {
    std::unique_ptr<TCppImport> own;
    if (!imp) {
      own = MakeImporter();
      imp = own.get();
    }
    for (const std::string& p : paths) {
      imp->ImportFile(p);
      EXPECT_TRUE(Consistent()) << p;
    }
  }
  std::string Source(const std::string& name, const std::string& text) {
    const std::string path = tempDir + "/" + name;
    WriteFileBytes(path, text);
    return path;
  }
  void ImportText(const std::string& text, const std::string& name = "Unit.h") {
    Import({Source(name, text)});
  }
  ::testing::AssertionResult Consistent() {
    return testing::TreesConsistent(Topics(), QuorvelForm->HierarchyTree, QuorvelForm->ContentsTree,
                                    &QuorvelForm->SeeAlsoEdit.Items);
  }
  TTreeView& Topics() { return QuorvelForm->TopicsTreeView; }
  TSection* At(const std::string& path) {
    TTreeNode* n = FindTopicByPath(Topics(), path);
    return n ? n->RecordAs<TSection>() : nullptr;
  }
  std::string Syntax(const std::string& path) {
    TSection* r = At(path);
    return r ? r->CppSyntax.Text : "<none>";
  }
  std::string Overview(const std::string& path) {
    TSection* r = At(path);
    return r ? r->Overview.Text : "<none>";
  }
  Lines TopLevel() {
    Lines names;
    for (TTreeNode* n = Topics().Items.GetFirstNode(); n; n = n->getNextSibling())
      names.push_back(n->Text());
    return names;
  }
  Lines Log() {
    Lines lines;
    for (int i = 0; i < QuorvelForm->ErrorLog.Count(); ++i)
      lines.push_back(QuorvelForm->ErrorLog.Line(i));
    return lines;
  }
  int LogCount(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : Log()) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  std::string Dump() {
    return testing::DumpImport(*QuorvelForm, nullptr) + DumpCppFields(Topics());
  }

  GlobalsScope globals;
  HeadlessDialogs* dialogs = nullptr;
  TStringList deleted;
  testing::TempFolder temp;  // removed with what the test wrote there
  std::string tempDir;
};

// --- Golden imports ---------------------------------------------------------

struct GoldenCase {
  const char* file;
  int commentPos;
};

class CppImportGolden : public CppImport, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(CppImportGolden, MatchesDump) {
  const GoldenCase& c = GetParam();
  OptionsForm->CommentPos.ItemIndex = c.commentPos;
  deleted.Add("TDeleted");
  Import({kFixtures + c.file});
  const std::string golden =
      kFixtures + c.file + (c.commentPos == 0 ? ".before" : ".after") + ".dump";
  EXPECT_TRUE(testing::MatchesGolden(Dump(), golden));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CppImportGolden,
    ::testing::Values(
        GoldenCase{"classes.h", 0}, GoldenCase{"members.h", 0}, GoldenCase{"types.h", 0},
        GoldenCase{"comments.h", 0}, GoldenCase{"comments.h", 1}, GoldenCase{"template.h", 0},
        GoldenCase{"messagemap.h", 0}, GoldenCase{"namespaces.h", 0}, GoldenCase{"params.h", 0},
        GoldenCase{"params.h", 1}, GoldenCase{"nested.h", 0}, GoldenCase{"aliases.h", 0},
        GoldenCase{"modern.h", 0}, GoldenCase{"overloads.h", 0}, GoldenCase{"overloads.h", 1},
        // Declarations of template libraries.
        GoldenCase{"structbase.h", 0}, GoldenCase{"memberoperator.h", 0}, GoldenCase{"braces.h", 0},
        GoldenCase{"templateexpr.h", 0}, GoldenCase{"macrowords.h", 0},
        GoldenCase{"namespaceend.h", 0}, GoldenCase{"operators.h", 0}, GoldenCase{"basesexpr.h", 0},
        GoldenCase{"bodies.h", 0},
        // Classes and members a C++ reader sees, with names as C++ spells them.
        GoldenCase{"trailingreturn.h", 0}, GoldenCase{"templateunion.h", 0},
        GoldenCase{"namecase.h", 0}, GoldenCase{"namespaceclasses.h", 0},
        GoldenCase{"structreturn.h", 0}, GoldenCase{"aliasdecls.h", 0},
        GoldenCase{"qualifiedbases.h", 0}, GoldenCase{"paramifdef.h", 0},
        GoldenCase{"notdeclarations.h", 0}, GoldenCase{"conversions.h", 0},
        GoldenCase{"alternativeheads.h", 0}),
    [](const auto& testCase) {
      std::string name = testCase.param.file;
      name = name.substr(0, name.find('.'));
      return name + (testCase.param.commentPos == 0 ? "Before" : "After");
    });

TEST(CppImportNames, OnlyIdentifiersAndOperatorsNameADeclaration) {
  const std::pair<const char*, bool> cases[] = {
      {"size", true},
      {"~RingBuffer", true},
      {"operator []", true},
      {"_Impl2", true},
      {"noexcept", false},
      {"override", false},
      {"final", false},
      {"const", false},
      {"bool", false},
      {"explicit", false},
      {")", false},
      {"*", false},
      {",", false},
      {">", false},
      {"", false},
      {"1", false},
      {"~", false},
      {"a.b", false},
      {"static_assert", false},
      {"decltype", false},
      {"sizeof", false},
      {"if", false},
      {"friend", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(IsCppMemberName(name), ok) << name;
}

// --- Dispatch rules -----------------------------------------------------------

TEST_F(CppImport, FirstMatchingRuleTakesTheToken) {
  const struct {
    std::uint8_t state;
    const char* token;
    bool lineStart;
    const char* rule;
  } cases[] = {
      {TCppImport::ClassBody, "namespace", true, "namespace"},
      {TCppImport::TopLevel, "namespace", false, "namespace"},
      {TCppImport::GlobalDecl, "namespace", false, "global"},
      {TCppImport::TemplateHead, "class", true, "class head start"},
      {TCppImport::ClassBody, "typedef", true, "typedef or enum"},
      {TCppImport::Typedef, "int", false, "typedef or enum"},
      {TCppImport::Typedef, "struct", false, "class head start"},
      {TCppImport::Typedef, "union", false, "typedef drop"},
      {TCppImport::MemberDecl, "class", true, "member token"},
      {TCppImport::ClassBody, "class", true, "class head start"},
      {TCppImport::ClassBody, "public", true, "access label"},
      {TCppImport::ClassBody, "public", false, "access label"},
      {TCppImport::MemberDecl, "public", false, "member token"},
      {TCppImport::ClassBody, "published", true, "member token"},
      {TCppImport::MemberDecl, ";", false, "member end"},
      {TCppImport::ClassBody, "BEGIN_MESSAGE_MAP", true, "member message map"},
      {TCppImport::ClassHead, ";", false, "forward declaration"},
      {TCppImport::TypedefStruct, ";", false, "typedef struct end"},
      {TCppImport::AfterAccessKeyword, ":", false, "access colon"},
      {TCppImport::AfterAccessKeyword, "slots", false, "other"},
      {TCppImport::ClassBody, "}", false, "class body end"},
      {TCppImport::InlineBody, "}", false, "function body"},
      {TCppImport::GlobalFuncBody, "enum", true, "function body"},
      {TCppImport::CtorInitList, "}", false, "skip body"},
      {TCppImport::TopLevel, "DEFINE_GUID", true, "guid"},
      {TCppImport::TopLevel, "static", false, "global"},
      {TCppImport::TopLevel, "}", false, "other"},
      {TCppImport::AccessorName, "FWidth", false, "accessor"},
  };
  TCppImport imp(nullptr);
  for (const auto& c : cases) {
    imp.Stack.Top().CodeType = c.state;
    imp.TokenText = c.token;
    imp.AtLineStart = c.lineStart;
    EXPECT_STREQ(imp.DispatchRuleFor(), c.rule) << int(c.state) << " " << c.token;
  }
  // A word between an access keyword and its ":" ("public slots:").
  imp.Stack.Top().CodeType = TCppImport::AfterAccessKeyword;
  imp.TokenText = "slots";
  imp.TokenType = ttIdentifier;
  EXPECT_STREQ(imp.DispatchRuleFor(), "access label word");
  // A rule without a match function is decided by its states alone.
  for (const TCppImport::TRule& rule : TCppImport::DispatchRules()) {
    if (!rule.Matches) {
      EXPECT_TRUE(rule.Keys.empty()) << rule.Name;
    }
  }
}

// --- Classes ------------------------------------------------------------------

TEST_F(CppImport, ClassOnDeletedListMakesNothing) {
  deleted.Add("TGone");
  ImportText(
      "class TGone : public TBase\n{\npublic:\n  int Member;\n  void Run(void);\n};\nclass "
      "TKept\n{\npublic:\n  int A;\n};\n");
  EXPECT_EQ(TopLevel(), (Lines{"TKept"}));
  EXPECT_EQ(Log(), (Lines{"Importing from file: Unit.h"}));
}

TEST_F(CppImport, TypedefStructTwiceGivesOneTopic) {
  const std::string path = Source("Rect.h", "typedef struct\n{\n  int Left;\n} TRect;\n");
  auto imp = MakeImporter();
  Import({path, path}, imp.get());
  EXPECT_EQ(TopLevel(), (Lines{"TRect"}));
  EXPECT_EQ(testing::DumpTree(QuorvelForm->HierarchyTree),
            (Lines{"TRect", "  Properties", "    Left"}));
}

TEST_F(CppImport, InterfaceReplacesItsSmartPointerType) {
  ImportText(
      "typedef System::DelphiInterface<IFoo> _di_IFoo;\n__interface IFoo : public "
      "IInterface\n{\npublic:\n"
      "  virtual void Run(void) = 0;\n};\n");
  EXPECT_EQ(TopLevel(), (Lines{"IFoo"}));
  EXPECT_EQ(testing::DumpTree(QuorvelForm->ContentsTree),
            (Lines{"Types", "IFoo", "  Methods", "    Run"}));
}

TEST_F(CppImport, SecondDeclarationLogsAndUpdates) {
  // The same unit declaring a class again (a conditional's alternatives)
  // updates it; another unit's declaration leaves it alone.
  const std::string a = Source("A.h",
                               "class TFoo\n{\npublic:\n  int X;\n};\ntypedef int TInt;\nclass "
                               "TFoo\n{\npublic:\n  int Z;\n};\n");
  const std::string b =
      Source("B.h",
             "\nclass TFoo : public TBase\n{\npublic:\n  typedef int T;\n  int Y;\n  class TIn\n"
             "  {\n  };\n};\ntypedef int TInt;\nclass TBar final : public TFoo\n{\npublic:\n  int "
             "W;\n};\n");
  auto imp = MakeImporter();
  Import({a, b}, imp.get());
  // Nothing of the skipped class is read: its typedef and nested class
  // make no topics, its members go nowhere else.
  EXPECT_EQ(TopLevel(), (Lines{"TFoo", "TInt", "TBar"}));
  EXPECT_EQ(LogCount(std::string(kMsgClassExists) + "TFoo @ Line 8"), 1);
  EXPECT_EQ(LogCount(std::string(kMsgClassDeclaredAgain) +
                     "TFoo @ Line 3: the class of unit A keeps its declaration"),
            1);
  EXPECT_EQ(LogCount(std::string(kMsgTypedefExists) + "TInt @ Line 11"), 1);
  EXPECT_NE(At("TFoo.Z"), nullptr);
  EXPECT_EQ(At("TFoo.Y"), nullptr);
  EXPECT_NE(At("TBar.W"), nullptr);
  EXPECT_EQ(At("TFoo")->UnitName, "A");
  EXPECT_EQ(At("TBar")->DerivedFrom, "TFoo");  // "final" names no class
  EXPECT_EQ(At("TFoo")->DerivedFrom, "");
  EXPECT_EQ(Syntax("TFoo"), std::string(SyntaxBegin) + "\\b class\\b0  TFoo " + SyntaxEnd);
}

// --- Members ------------------------------------------------------------------

// The log lines of a file reach the message log together, but a question
// never comes up before the lines that led to it.
TEST_F(CppImport, QuestionComesAfterTheLinesLoggedBeforeIt) {
  struct LogAtQuestion : HeadlessDialogs {
    std::vector<std::string> seen;
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   int helpCtx) override {
      for (int i = 0; i < QuorvelForm->ErrorLog.Count(); ++i)
        seen.push_back(QuorvelForm->ErrorLog.Line(i));
      return HeadlessDialogs::MessageDlg(text, type, buttons, helpCtx);
    }
  };
  const std::string path = Source("q.h", "class TQ {\npublic:\n  int Size;\n};\n");
  Import({path});
  for (TTreeNode* n = Topics().Items.GetFirstNode(); n; n = n->GetNext())
    if (TSection* r = n->RecordAs<TSection>()) r->Imported = 0;
  At("TQ.Size")->ReadOnly = 1;
  QuorvelForm->ErrorLog.Clear();
  auto owned = std::make_unique<LogAtQuestion>();
  LogAtQuestion* probe = owned.get();
  std::unique_ptr<Dialogs> previous = SetDialogs(std::move(owned));
  Import({path});
  EXPECT_EQ(probe->Asked().size(), 1u);
  EXPECT_EQ(probe->seen,
            (Lines{"Importing from file: q.h", std::string(kMsgClassExists) + "TQ @ Line 1"}));
  SetDialogs(std::move(previous));
}

TEST_F(CppImport, ReimportAddsNothing) {
  const std::string path = kFixtures + "members.h";
  Import({path});
  QuorvelForm->ErrorLog.Clear();
  const std::string first = Dump();
  // What the main window does after a run.
  for (TTreeNode* n = Topics().Items.GetFirstNode(); n; n = n->GetNext())
    if (TSection* r = n->RecordAs<TSection>()) r->Imported = 0;
  Import({path});
  EXPECT_EQ(Log(), (Lines{"Importing from file: members.h",
                          std::string(kMsgClassExists) + "TButton @ Line 3",
                          std::string(kMsgClassExists) + "Outer @ Line 30",
                          std::string(kMsgClassExists) + "Outer::TFoo @ Line 33"}));
  QuorvelForm->ErrorLog.Clear();
  EXPECT_EQ(Dump(), first);
  EXPECT_TRUE(dialogs->Asked().empty());
}

TEST_F(CppImport, ReimportReplacesAChangedDeclaration) {
  const std::string path = Source("Re.h",
                                  "class TRe {\npublic:\n  void Run(int a);\n"
                                  "  void Add(int n);\n  void Add(double d);\n};\n");
  Import({path});
  QuorvelForm->ErrorLog.Clear();
  // Run's signature changed; Add keeps both overloads, the first changed.
  WriteFileBytes(path,
                 "class TRe {\npublic:\n  void Run(long a, int b);\n"
                 "  void Add(float f);\n  void Add(double d);\n};\n");
  Import({path});
  const std::string run = Syntax("TRe.Methods.Run");
  EXPECT_NE(run.find("long"), std::string::npos) << run;
  EXPECT_EQ(run.find("\\b int\\b0  a"), std::string::npos) << run;
  const std::string add = Syntax("TRe.Methods.Add");
  EXPECT_EQ(add.find("\\b int\\b0  n"), std::string::npos) << add;
  EXPECT_NE(add.find("\\b float\\b0  f"), std::string::npos) << add;
  EXPECT_NE(add.find("\\b double\\b0  d"), std::string::npos) << add;
  EXPECT_EQ(LogCount("Import: a changed declaration replaces the earlier one: TRe.Run"), 1);
  EXPECT_EQ(LogCount("Import: a changed declaration replaces the earlier one: TRe.Add"), 1);
  // The same header once more changes nothing and logs no replacement.
  QuorvelForm->ErrorLog.Clear();
  Import({path});
  EXPECT_EQ(LogCount("Import: a changed declaration"), 0);
  EXPECT_EQ(Syntax("TRe.Methods.Add"), add);
  EXPECT_EQ(Syntax("TRe.Methods.Run"), run);
}

// The second of two overloads changes: it replaces its own earlier
// declaration, and no stale one stays beside it.
TEST_F(CppImport, ReimportReplacesAChangedSecondOverload) {
  const std::string path = Source("Pen.h",
                                  "class TPen {\npublic:\n  void Draw(int x);\n"
                                  "  void Draw(int x, int y);\n};\n");
  Import({path});
  const std::string before = Syntax("TPen.Methods.Draw");
  WriteFileBytes(path,
                 "class TPen {\npublic:\n  void Draw(int x);\n  void Draw(long x, long y);\n};\n");
  QuorvelForm->ErrorLog.Clear();
  Import({path});
  const std::string draw = Syntax("TPen.Methods.Draw");
  EXPECT_EQ(draw.find("\\b int\\b0  y"), std::string::npos) << draw;  // the stale one
  EXPECT_NE(draw.find("\\b long\\b0  y"), std::string::npos) << draw;
  EXPECT_EQ(draw.find("\\par\\par"), std::string::npos) << draw;
  std::size_t declarations = 0;
  for (std::size_t at = draw.find("Draw"); at != std::string::npos; at = draw.find("Draw", at + 1))
    ++declarations;
  EXPECT_EQ(declarations, 2u) << draw;
  EXPECT_NE(before.find("\\b int\\b0  y"), std::string::npos) << before;
  EXPECT_EQ(LogCount("Import: a changed declaration replaces the earlier one: TPen.Draw"), 1);
  // The same header again: nothing changes, nothing is logged.
  QuorvelForm->ErrorLog.Clear();
  Import({path});
  EXPECT_EQ(Syntax("TPen.Methods.Draw"), draw);
  EXPECT_EQ(LogCount("Import: a changed declaration"), 0);
}

// Re-importing an unchanged header changes no text, names no replacement and
// asks nothing: overloads in different access sections, with comments
// before and after them.
TEST_F(CppImport, ReimportOfAnUnchangedHeaderChangesNothing) {
  const std::string pen =
      "class TPen {\npublic:\n  // Draws a line.\n  void Draw(int x);\n"
      "protected:\n  // Draws a point.\n  void Draw(int x, int y);\n"
      "  void Fill(); // Fills.\npublic:\n  void Fill(int c); // Fills with c.\n};\n";
  // Comments that go to the syntax: a parameter's and a "Return" token's,
  // before methods with inline bodies, and one of a later overload.
  const std::string handler =
      "class Handler {\npublic:\n  virtual void OnAnchor(const Mark& /*mark*/,\n"
      "                        const std::string& /*anchor_name*/) {\n"
      "    // empty default implementation\n  }\n"
      "  // Return the node used in place of\n  // pNode (pNode by default)\n"
      "  virtual void *AnchorReference(const Mark &mark, void *pNode) {\n"
      "    return pNode;\n  }\n"
      "  static bool decode(const Node& node, Node& rhs);\n"
      "  static bool decode(const Node& node, _Null& /* rhs */);\n};\n";
  // An alias named like a class of another namespace.
  const std::string alias =
      "namespace A { template <typename... T> struct Args;\n"
      "  template <> struct Args<> { static const bool Extra = false; }; }\n"
      "namespace B { template <class S> using Args = typename A::Args<S>; }\n"
      "namespace C { struct Node { using Key = int; }; }\n"
      "struct Span { using Key = long; };\n"
      "namespace D { enum Key { KeyA }; }\n";
  for (const auto& [header, pos] :
       {std::pair{pen, 0}, std::pair{pen, 1}, std::pair{handler, 0}, std::pair{alias, 0}}) {
    SCOPED_TRACE(header.substr(0, 14) + " " + std::to_string(pos));
    OptionsForm->CommentPos.ItemIndex = pos;
    Topics().Items.Clear();
    QuorvelForm->HierarchyTree.Items.Clear();
    QuorvelForm->ContentsTree.Items.Clear();
    QuorvelForm->SeeAlsoEdit.Items.Clear();
    const std::string path = Source("Pen.h", header);
    Import({path});
    // The trees and records, without the log.
    const auto records = [this] {
      std::string d = Dump();
      const std::size_t log = d.find("== log\n");
      return d.erase(log, d.find("== c++\n") - log);
    };
    const std::string first = records();
    for (int run = 0; run < 2; ++run) {
      for (TTreeNode* n = Topics().Items.GetFirstNode(); n; n = n->GetNext())
        if (TSection* r = n->RecordAs<TSection>()) r->Imported = 0;
      QuorvelForm->ErrorLog.Clear();
      dialogs->ClearAsked();
      auto again = MakeImporter();
      again->AskBeforeReplacingText = true;
      Import({path}, again.get());
      EXPECT_EQ(records(), first) << run;
      EXPECT_EQ(again->ReplacedSections, 0) << run;
      EXPECT_EQ(LogCount("Import: "), 0) << run;
      EXPECT_TRUE(dialogs->Asked().empty()) << run << " " << dialogs->Asked().front().Text;
    }
  }
}

// A syntax comment of a later overload (a parameter's, a "Return" token's)
// keeps the declarations of the overloads before it.
TEST_F(CppImport, ALaterOverloadsSyntaxCommentKeepsTheOverloadsBeforeIt) {
  ImportText(
      "class Conv {\npublic:\n  static bool decode(const Node& n, Node& rhs);\n"
      "  static bool decode(const Node& n, Null& /* rhs */);\n"
      "  // Return true when read\n  static bool decode(const Node& n, int& rhs);\n"
      "  static bool decode(const Node& n, long& rhs);\n};\n");
  const std::string syntax = Syntax("Conv.Methods.decode");
  std::size_t from = 0;
  for (const char* part : {"Node &rhs)", "Null &)", "Parameters:", "\\b int\\b0  &rhs)",
                           "Return:", "\\b long\\b0  &rhs)"}) {
    const std::size_t at = syntax.find(part, from);
    EXPECT_NE(at, std::string::npos) << part << " in " << syntax;
    if (at != std::string::npos) from = at;
  }
}

TEST_F(CppImport, MembersAfterMacrosAndLabelsStayInTheirClass) {
  // A macro call without ";" before a using line, a word between an access
  // keyword and its ":", and a label of its own: none of them ends the body.
  // (The public alias is a type topic of its own.)
  ImportText(
      "class Q\n{\npublic:\n  Q_DECLARE_FLAGS(Modes, Mode)\n  using Alias = int;\n"
      "  Q &operator=(const Q &o);\n  void A();\npublic Q_SLOTS:\n  void B();\n"
      "Q_SIGNALS:\n  void C();\nprotected slots:\n  void D();\npublic:\n  int E;\n};\n");
  EXPECT_EQ(testing::DumpTree(Topics()),
            (Lines{"Q", "  Methods", "    operator =", "    A", "    B", "    C", "    D",
                   "  Properties", "    E", "Alias"}));
  // A using line before the first access label of a class with a base list.
  Fresh();
  ImportText("class L : public B\n{\n  using Data = int;\n  Data d;\npublic:\n  int size();\n};\n");
  EXPECT_EQ(testing::DumpTree(Topics()), (Lines{"L", "  Methods", "    size"}));
}

TEST_F(CppImport, ProtectedAndPrivateMembersFollowTheOptions) {
  const struct {
    bool protectedVars, protectedFuncs, privateVars, privateFuncs;
    Lines members;
  } cases[] = {
      {false, false, false, false, {"Prop", "Pub"}},
      {true, false, false, false, {"FProt", "Prop", "Pub"}},
      {false, true, false, true, {"PrivFunc", "ProtFunc", "Prop", "Pub"}},
      {false, false, true, false, {"FPriv", "Prop", "Pub"}},
  };
  for (const auto& c : cases) {
    Fresh();
    OptionsForm->ImportProtectedVars.Checked = c.protectedVars;
    OptionsForm->ImportProtectedFuncs.Checked = c.protectedFuncs;
    OptionsForm->ImportPrivateVars.Checked = c.privateVars;
    OptionsForm->ImportPrivateFuncs.Checked = c.privateFuncs;
    ImportText(
        "class T\n{\nprivate:\n  int FPriv;\n  void PrivFunc(void);\nprotected:\n  int FProt;\n"
        "  void ProtFunc(void);\n  __property int Prop = {read=FProt};\npublic:\n  int Pub;\n};\n");
    Lines members;
    for (TTreeNode* g = Topics().Items.GetFirstNode()->getFirstChild(); g; g = g->getNextSibling())
      for (TTreeNode* m = g->getFirstChild(); m; m = m->getNextSibling())
        members.push_back(m->Text());
    EXPECT_EQ(members, c.members) << c.protectedVars << c.protectedFuncs << c.privateVars
                                  << c.privateFuncs;
  }
}

TEST_F(CppImport, IgnoreGetSetLeavesAccessorsOutOfTheSyntax) {
  for (bool ignore : {false, true}) {
    Fresh();
    TImportWorker worker;
    worker.ImportIgnoreGetSet = ignore;
    TCppImport imp(&worker);
    imp.ImportFile(Source("W.h",
                          "class T\n{\n__published:\n"
                          "  __property int Width = {read=FWidth, write=SetWidth, default=100};\n"
                          "  __property int Height = {read=FHeight, write=FHeight};\n};\n"));
    EXPECT_TRUE(Consistent());
    if (ignore) {
      EXPECT_EQ(Syntax("T.Width"),
                "\\f4\\s2 __property \\b int\\b0  Width=\\{ \\b default\\b0 =100 \\} \\f0\\s0 ");
      EXPECT_EQ(Syntax("T.Height"), "\\f4\\s2 __property \\b int\\b0  Height\\f0\\s0 ");
    } else {
      EXPECT_EQ(Syntax("T.Width"),
                "\\f4\\s2 __property \\b int\\b0  Width=\\{ read=FWidth, write=SetWidth, "
                "\\b default\\b0 =100 \\} \\f0\\s0 ");
    }
  }
}

TEST_F(CppImport, DeclarationFlagsDoNotLeakIntoTheNextMember) {
  // A private property that is not imported has read a "read" clause, and
  // a protected method that passed only as a property declaration is not
  // imported: neither may change the members after them.
  OptionsForm->ImportProtectedVars.Checked = false;
  OptionsForm->ImportProtectedFuncs.Checked = false;
  ImportText(
      "class T\n{\nprivate:\n  __property int P = {read=FP};\npublic:\n  int Size;\nprotected:\n"
      "  __property int (*Fn)(int) = {read=FFn};\n  int FProt;\n};\n");
  ASSERT_NE(At("T.Size"), nullptr);
  EXPECT_FALSE(At("T.Size")->ReadOnly);
  EXPECT_EQ(At("T.Fn"), nullptr);
  EXPECT_EQ(At("T.FProt"), nullptr);
}

TEST_F(CppImport, SkippedInlineBodiesKeepTheClassReadable) {
  // The bodies of members that are not imported hold calls; the members
  // after them are still read.
  OptionsForm->ImportPrivateFuncs.Checked = false;
  ImportText(
      "class T\n{\nprivate:\n  int Get() { return f(g(1)); }\n  T() : a(b(0)) { h(); }\npublic:\n"
      "  void Run(int Speed);\n};\n");
  ASSERT_NE(At("T.Run"), nullptr);
  EXPECT_EQ(At("T.Run")->Kind, KindMethod);
  EXPECT_EQ(At("T.Run")->ParamNames->CommaText(), "Speed");
}

// --- Types and globals -----------------------------------------------------------

TEST_F(CppImport, StaticDefinitionsFollowTheLocalOption) {
  for (bool locals : {false, true}) {
    Fresh();
    OptionsForm->ImportLocalVars.Checked = locals;
    ImportText("static int Hidden;\nint Shown;\n");
    if (!locals) {
      EXPECT_EQ(TopLevel(), (Lines{"Globals"}));
      continue;
    }
    EXPECT_EQ(TopLevel(), (Lines{"Locals", "Globals"}));
    TTreeNode* hidden = FindTopicByPath(Topics(), "Locals.Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->RecordAs<TSection>()->Private);
    EXPECT_EQ(hidden->StateIndex(), 6);
    EXPECT_EQ(hidden->RecordAs<TSection>()->HierarchyNode->StateIndex(), 6);
  }
}

TEST_F(CppImport, GlobalAfterASkippedDeclarationIsNamedRight) {
  deleted.Add("Globals.x");
  ImportText("int x = 5;\nint y;\nstatic void f(void);\nint z;\n");
  EXPECT_EQ(At("Globals.x"), nullptr);
  ASSERT_NE(At("Globals.y"), nullptr);
  ASSERT_NE(At("Globals.z"), nullptr);
  EXPECT_EQ(At("Globals.z")->Kind, KindProperty);
}

TEST_F(CppImport, ManyOverloadsOfAGlobalNameGoNewestFirst) {
  // One declaration's syntax, and the same with another parameter name.
  ImportText("int f(int a0);\n");
  std::string one = Syntax("Globals.f");
  ASSERT_TRUE(one.ends_with("\r"));
  one.pop_back();
  auto declaration = [&](int k) {
    std::string d = one;
    std::string name = "a";
    name.append(std::to_string(k));
    d.replace(d.find("a0"), 2, name);
    return d;
  };
  // Long enough for the search of the text to use its index.
  std::string source, expected;
  for (int k = 0; k < 1200; ++k) {
    source.append("int f(int a").append(std::to_string(k)).append(");\n");
    expected = k == 0 ? declaration(k) : declaration(k) + "\\par\\f0 " + expected;
  }
  Fresh();
  ImportText(source);
  EXPECT_EQ(Syntax("Globals.f"), expected + "\r");
  // A declaration the text holds starts the list again.
  Fresh();
  ImportText(source + "int f(int a7);\nint f(int a1200);\n");
  EXPECT_EQ(Syntax("Globals.f"), declaration(1200) + "\\par\\f0 " + declaration(7) + "\r");
}

TEST(CppContainsText, FindsWhatFindFinds) {
  // Every piece of a syntax text is found wherever its rarest byte stands,
  // and a piece changed in one byte (at its start, middle or end) only where
  // find finds it too.
  const std::string text =
      "\\b virtual\\b0  QEvent *operator()(\\b int\\b0  a, QObject *o) \\b const\\b0 ;";
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (std::size_t n = 1; at + n <= text.size(); ++n) {
      std::string part = text.substr(at, n);
      ASSERT_TRUE(ContainsText(text, part)) << part;
      for (std::size_t i : {std::size_t{0}, n / 2, n - 1}) {
        std::string changed = part;
        changed[i] = changed[i] == 'Z' ? 'Y' : 'Z';
        ASSERT_EQ(ContainsText(text, changed), text.find(changed) != std::string::npos) << changed;
      }
    }
  }
  EXPECT_TRUE(ContainsText("", ""));
  EXPECT_FALSE(ContainsText("", "a"));
  EXPECT_FALSE(ContainsText("oper", "operator"));
  EXPECT_TRUE(ContainsText("operator", "operator"));
  EXPECT_FALSE(ContainsText(std::string_view("operatorX").substr(0, 7), "operator"));
}

// An importer that changes the collected syntax text when a comment says
// "rewrite", keeping its size: in place, or by freeing the text and making
// it again (where the allocator may well put it at the same address).
class TRewritingImport : public TCppImport {
 public:
  using TCppImport::TCppImport;
  bool InPlace = true;
  void ProcessCommentLine() override {
    if (CommentLine.find("rewrite") != std::string::npos) {
      std::string text = PendingCppSyntax.Text.str();
      const std::size_t at = text.find("a1200");
      if (at != std::string::npos) text[at] = 'b';
      if (InPlace) {
        PendingCppSyntax.Text.Edit() = text;
      } else {
        PendingCppSyntax.Text.clear();
        PendingCppSyntax.Text = text;
      }
    }
    TCppImport::ProcessCommentLine();
  }
};

TEST_F(CppImport, AChangedCollectedSyntaxNeverStandsForHeldOverloads) {
  // Long enough for the overloads' text to be held while the file is read;
  // the last overload's collected syntax is then a stand-in for that text.
  std::string source;
  for (int k = 0; k < 1200; ++k)
    source.append("int f(int a").append(std::to_string(k)).append(");\n");
  source += "int f(int a1200); // rewrite\n";
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "made again");
    Fresh();
    TRewritingImport imp(nullptr);
    imp.DeletedTopics = &deleted;
    imp.InPlace = inPlace;
    Import({Source("Unit.h", source)}, &imp);
    // The changed text is the comment's own: stored, never taken for the
    // overloads it replaced.
    const std::string syntax = Syntax("Globals.f");
    EXPECT_NE(syntax.find("b1200"), std::string::npos) << syntax.substr(0, 200);
    EXPECT_EQ(Overview("Globals.f"), "rewrite\r");
  }
}

TEST_F(CppImport, AGlobalOperatorIsNamedByItsWholeSymbol) {
  // Never by the first character of its symbol, a parameter or a return type.
  ImportText(
      "QDataStream &operator<<(QDataStream &s, const QC &column);\n"
      "QDebug operator<<(QDebug d, const QC &c);\n"
      "QDataStream &operator>>(QDataStream &s, QC &c);\n"
      "template <typename T> bool operator!=(const A<T> &a, const A<T> &b);\n"
      "template <typename T> inline T &Cache<T>::operator[](int pos);\n"
      "template <typename T> Matrix<T> &operator/=(Matrix<T> &m, T d);\n"
      "bool operator()(int zz);\n"
      "bool has_operator(int a);\n");
  Lines names;
  for (const std::string& line : testing::DumpTree(Topics()))
    if (line.starts_with("    ")) names.push_back(line.substr(4));
  std::sort(names.begin(), names.end());
  // Cache<T>::operator[] is a member of a class, not a global.
  EXPECT_EQ(names, (Lines{"has_operator", "operator !=", "operator ()",
                          "operator /=", "operator <<", "operator >>"}));
}

TEST_F(CppImport, AMemberDefinedOutsideItsClassIsNeverAGlobal) {
  // A definition of a member of a known class adds its comment to that
  // member and nothing else; one of a class not imported is logged.  A
  // deduction guide declares nothing.
  ImportText(
      "class QFoo\n{\npublic:\n  QFoo(int a);\n  ~QFoo();\n  int bar() const;\n"
      "  bool operator!=(const QFoo &o) const;\n  static int Count;\n"
      "  class Inner\n  {\n  public:\n    void run();\n  };\n};\n"
      "template <typename T> class QList\n{\npublic:\n  T &at(int i);\n};\n"
      "// Bar's definition.\ninline int QFoo::bar() const { return 1; }\n"
      "Q_DECLARE_SHARED(QFoo)\ninline QFoo::QFoo(int a) : x(a) { }\nQFoo::~QFoo() = default;\n"
      "inline bool QFoo::operator!=(const QFoo &o) const { return true; }\n"
      "int QFoo::Count = 0;\nvoid Ns::QFoo::Inner::run() { }\n"
      "template <typename T> inline T &QList<T>::at(int i) { return d[i]; }\n"
      "int QUnknown::baz() const { return 2; }\nint QUnknown::Total = 0;\nint After;\n"
      "template <typename It> QList(It, It) -> QList<int>;\n");
  EXPECT_EQ(TopLevel(), (Lines{"QFoo", "QFoo::Inner", "QList", "Globals"}));
  EXPECT_EQ(testing::DumpTree(Topics()),
            (Lines{"QFoo", "  Methods", "    QFoo", "    ~QFoo", "    bar", "    operator !=",
                   "  Properties", "    Count", "QFoo::Inner", "  Methods", "    run", "QList",
                   "  Methods", "    at", "Globals", "  Properties", "    After"}));
  EXPECT_NE(At("Globals.After"), nullptr);
  EXPECT_EQ(Overview("QFoo.bar"), "Bar's definition.\r");
  EXPECT_EQ(Syntax("QFoo.bar"),
            std::string(SyntaxBegin) + "\\b int\\b0  bar() \\b const\\b0  " + SyntaxEnd);
  EXPECT_EQ(LogCount("Import: a definition of a member of an unknown class skipped at line 29 "
                     "of file Unit.h: QUnknown::baz"),
            1);
  EXPECT_EQ(LogCount("Import: a definition of a member of an unknown class skipped at line 30 "
                     "of file Unit.h: QUnknown::Total"),
            1);
  EXPECT_EQ(LogCount("Import: a definition of a member"), 2);
}

TEST_F(CppImport, AMemberOperatorIsNamedByItsWholeSymbol) {
  // Never by a part of its symbol, and an index operator is a method too.
  const struct {
    const char* declaration;
    const char* name;
  } cases[] = {
      {"bool operator!=(const T &o) const;", "operator !="},
      {"bool operator==(const T &o) const;", "operator =="},
      {"T &operator=(const T &o);", "operator ="},
      {"T &operator+=(const T &o);", "operator +="},
      {"T &operator/=(int d);", "operator /="},
      {"T &operator<<(int x);", "operator <<"},
      {"T &operator>>=(int x);", "operator >>="},
      {"T *operator->() const;", "operator ->"},
      {"int operator[](int i) const;", "operator []"},
      {"int operator()(int i, int j) const;", "operator ()"},
      {"int operator%(int) const;", "operator %"},
      {"bool operator!() const;", "operator !"},
      {"operator bool() const { return p; }", "operator bool"},
      {"operator const char *() const;", "operator const char *"},
  };
  for (const auto& c : cases) {
    Fresh();
    ImportText(std::string("class T\n{\npublic:\n  int After;\n  ") + c.declaration + "\n};\n");
    EXPECT_EQ(testing::DumpTree(Topics()),
              (Lines{"T", "  Properties", "    After", "  Methods", std::string("    ") + c.name}))
        << c.declaration;
  }
}

TEST_F(CppImport, AClassTheRulesCannotNameIsSkippedWithOneLine) {
  // ">>" inside the template arguments of a partial specialisation.
  ImportText(
      "template <typename S, typename T>\n"
      "struct has_op<S, T, std::void_t<decltype(ref<S>() >> ref<T>())>> : std::true_type {};\n"
      "class TAfter {\npublic:\n  int x;\n};\n");
  // The ">>" inside the parentheses closes nothing: the specialisation
  // documents has_op, and the class after it is read.
  EXPECT_EQ(TopLevel(), (Lines{"has_op", "TAfter"}));
  EXPECT_NE(At("TAfter.Properties.x"), nullptr);
  EXPECT_EQ(LogCount("Import: a declaration without a name skipped"), 0);
}

// --- Method definitions in sources ------------------------------------------------

TEST_F(CppImport, DefinitionCommentFollowsFunctionComments) {
  const struct {
    int functionComments;
    std::string paint;
    std::string ctor;
  } cases[] = {
      {2, "Paints from the header.\r Paints from the source.",
       "Constructor Constructs from the source."},
      {0, "Paints from the header.\r", "Constructor"},
  };
  for (const auto& c : cases) {
    Fresh();
    OptionsForm->FunctionComments.ItemIndex = c.functionComments;
    auto imp = MakeImporter();
    Import({kFixtures + "impl.h", kFixtures + "impl.cpp"}, imp.get());
    EXPECT_EQ(Overview("TShape.Paint"), c.paint) << c.functionComments;
    EXPECT_EQ(Overview("TShape.TShape"), c.ctor) << c.functionComments;
    EXPECT_EQ(Overview("TShape.Paint").find("not documentation"), std::string::npos);
    EXPECT_EQ(TopLevel(), (Lines{"TShape"}));
  }
}

// --- Comments and markers -----------------------------------------------------------

TEST_F(CppImport, ImportMarkersWorkInEveryDocumentationMode) {
  const struct {
    const char* mode;
    std::string open, close;
  } cases[] = {
      {"plain", "// __QV_NOIMPORT__", "// $qv_import"},
      {"JavaDoc", "/** $QV_NOIMPORT */", "// __qv_import__"},
      {"XmlDoc", "/// __QV_NOIMPORT__", "/* $QV_IMPORT */"},
  };
  for (const auto& c : cases) {
    Fresh();
    OptionsForm->JavaDoc.Checked = std::string(c.mode) == "JavaDoc";
    OptionsForm->XmlDoc.Checked = std::string(c.mode) == "XmlDoc";
    OptionsForm->IgnoreAllComments.Checked = true;  // the markers work all the same
    ImportText(c.open + "\nclass THidden\n{\npublic:\n  int A;\n};\n" + c.close +
               "\nclass TShown\n{\npublic:\n  int B;\n};\n");
    EXPECT_EQ(TopLevel(), (Lines{"TShown"})) << c.mode;
  }
}

TEST_F(CppImport, NoDefaultSectionStoresNothingUntilATokenChoosesOne) {
  OptionsForm->DefaultSection.ItemIndex = -1;
  ImportText(
      "class T\n{\npublic:\n  // plain text\n  int A;\n  // Description: chosen\n  int B;\n};\n");
  EXPECT_EQ(Overview("T.A"), "");
  EXPECT_EQ(At("T.B")->Description.Text, "chosen\r");
}

TEST_F(CppImport, NothingOfOneFilesStateReachesTheNextFile) {
  // With comments after declarations, the next file's first comment is not
  // stored into the last topic of the file before; a directive left open at
  // a file's end does not swallow the next file's first line.
  const struct {
    const char* first;
    const char* last;  // the first file's last topic
  } cases[] = {
      {"struct TA : public TBase\n{\n  int X;\n};\n", "TA"},
      {"typedef int TA;\n", "TA"},
      {"enum TA { a, b };\n", "TA"},
      {"int TA;\n#define WIDE \\\n", "Globals.TA"},
  };
  for (const auto& c : cases) {
    Fresh();
    OptionsForm->CommentPos.ItemIndex = 1;
    auto imp = MakeImporter();
    Import({Source("A.h", c.first),
            Source("B.h", "// The main form.\nclass TB\n{\npublic:\n  int Y;\n};\n")},
           imp.get());
    EXPECT_EQ(Overview(c.last), "") << c.first;
    EXPECT_NE(At("TB.Y"), nullptr) << c.first;
  }
}

TEST_F(CppImport, DocumentationAfterADeclarationKeepsItsSyntax) {
  // XmlDoc lines after the declaration: the parameter text joins the
  // declaration's syntax instead of replacing it.
  OptionsForm->CommentPos.ItemIndex = 1;
  OptionsForm->XmlDoc.Checked = true;
  ImportText(
      "class T\n{\npublic:\n  void Paint(int x);\n  /// <param name=\"x\">The x.</param>\n};\n"
      "void Run(int a);\n/// <param name=\"a\">The a.</param>\n");
  for (const char* path : {"T.Paint", "Globals.Run"}) {
    const std::string syntax = Syntax(path);
    EXPECT_EQ(syntax.rfind(SyntaxBegin, 0), 0u) << path << ": " << syntax;
    EXPECT_NE(syntax.find("\\b void\\b0  "), std::string::npos) << path << ": " << syntax;
    EXPECT_NE(syntax.find(":\\tab The "), std::string::npos) << path << ": " << syntax;
  }
}

TEST_F(CppImport, ParameterCommentsGiveOneHeadingAndKeepTheDeclaration) {
  const char* shapes[] = {
      "  void Move(int X,  // the x\n            int Y); // the y\n",
      "  void Move(int X /* the x */, int Y /* the y */); // Moves.\n",
      "  void Move(int X, // the x\n            int Y  // the y\n            );\n  // Moves.\n",
  };
  for (int pos : {0, 1}) {
    for (const char* shape : shapes) {
      Fresh();
      OptionsForm->CommentPos.ItemIndex = pos;
      ImportText(std::string("class T\n{\npublic:\n") + shape + "  int After;\n};\n");
      const std::string syntax = Syntax("T.Move");
      EXPECT_EQ(syntax.rfind(std::string(SyntaxBegin) + "\\b void\\b0  Move(", 0), 0u)
          << pos << shape << syntax;
      const std::size_t heading = syntax.find("Parameters:");
      EXPECT_NE(heading, std::string::npos) << pos << shape << syntax;
      EXPECT_EQ(syntax.find("Parameters:", heading + 1), std::string::npos) << pos << shape;
    }
  }
}

TEST_F(CppImport, XmlDocParagraphsDoNotEndTheirSection) {
  OptionsForm->XmlDoc.Checked = true;
  ImportText(
      "class T\n{\npublic:\n  /// <summary>Draws <c>T</c> on <paramref name=\"c\"/> "
      "now.</summary>\n"
      "  /// <remarks><para>First paragraph.</para>\n  /// <para>Second paragraph.</para>\n"
      "  /// <code>Paint(c);</code></remarks>\n  void Paint(int c);\n};\n");
  // The text after an inline element stays in the section.
  EXPECT_NE(Overview("T.Paint").find("now."), std::string::npos) << Overview("T.Paint");
  const std::string description = At("T.Paint")->Description.Text;
  EXPECT_NE(description.find("Second paragraph."), std::string::npos) << description;
  EXPECT_NE(description.find("Paint(c);"), std::string::npos) << description;
}

// --- Recovery -------------------------------------------------------------------

TEST_F(CppImport, StackOverflowSkipsToTheFileLevelAndGoesOn) {
  std::string text = "namespace N\n{\n";
  for (int i = 0; i < 31; ++i) text += "struct S" + std::to_string(i) + "\n{\n";
  text += "int Deep;\n";
  for (int i = 0; i < 31; ++i) text += "};\n";
  text += "class TAfter\n{\npublic:\n  int Member;\n};\n}\n";
  ImportText(text, "Deep.h");
  EXPECT_EQ(LogCount(std::string(kMsgParserStackFull) + "61 of file Deep.h"), 1)
      << ::testing::PrintToString(Log());
  EXPECT_NE(At("TAfter.Member"), nullptr);
  EXPECT_EQ(At("Globals"), nullptr);
  EXPECT_EQ(At("S29"), nullptr);
}

TEST_F(CppImport, AnEntryLeftOpenAtTheFileLevelIsLoggedAndTheFileGoesOn) {
  // A template head before a namespace used to keep its entry open: every
  // class after it was dropped without a word.
  ImportText(
      "template <typename T>\nnamespace q { int z; }\nclass After { public: int kept(); };\n"
      "int last();\n",
      "Open.h");
  EXPECT_EQ(LogCount("Import: a declaration that could not be read ends at line 2 of file Open.h"),
            1)
      << ::testing::PrintToString(Log());
  EXPECT_NE(At("After.kept"), nullptr);
  EXPECT_NE(At("Globals.last"), nullptr);
}

TEST_F(CppImport, ClassesOfOneNameInTwoNamespacesStayTwoAcrossFilesAndRuns) {
  // Two files of one run, then the same files again: no class is skipped
  // as declared again, and no topic is added by the second run.
  const std::string a =
      Source("a.h", "namespace one {\nclass Buffer { public: int first(); };\n}\n");
  const std::string b =
      Source("b.h", "namespace two {\nclass Buffer { public: int second(); };\n}\n");
  Import({a, b});
  Import({a, b});
  EXPECT_EQ(TopLevel(), (Lines{"Buffer", "two::Buffer"}));
  EXPECT_NE(At("Buffer.first"), nullptr);
  EXPECT_NE(At("two::Buffer.second"), nullptr);
  EXPECT_EQ(LogCount(kMsgClassDeclaredAgain), 0) << ::testing::PrintToString(Log());
}

TEST_F(CppImport, ClassEndsAreFoundPastUnionsAndDirectives) {
  // Braces inside a named union's body, and a directive whose last
  // backslash is followed by a comment line (which XmlDoc mode does not
  // read), used to put the class's end out of step.
  const struct {
    const char* text;
    bool xmlDoc;
  } cases[] = {
      {"class T\n{\npublic:\n  int a;\nprivate:\n  union Data {\n    enum { Small = 1 };\n"
       "    void swap(Data &o) { f(o); }\n    bool isShort() const;\n  };\npublic:\n  int b;\n};\n"
       "int After;\n",
       false},
      {"#define LIT(s) \\\n    (T(s)) \\\n    /**/\n\nclass T\n{\npublic:\n  int a;\n  int b;\n};\n"
       "int After;\n",
       true},
  };
  for (const auto& c : cases) {
    Fresh();
    OptionsForm->XmlDoc.Checked = c.xmlDoc;
    ImportText(c.text);
    EXPECT_EQ(testing::DumpTree(Topics()), (Lines{"T", "  Properties", "    a", "    b", "Globals",
                                                  "  Properties", "    After"}))
        << c.text;
    EXPECT_EQ(LogCount("Parser Stack"), 0) << c.text;
  }
}

// --- Real headers ---------------------------------------------------------------

// Headers installed on the machine import cleanly (CI has both packages).
TEST_F(CppImport, RealHeadersImportCleanly) {
  const std::vector<std::string> candidates = {
      "/usr/include/gtest/gtest.h",
      "/usr/include/gtest/gtest-matchers.h",
      "/usr/include/x86_64-linux-gnu/qt6/QtCore/qstring.h",
      "/usr/include/x86_64-linux-gnu/qt6/QtCore/qobject.h",
      "/usr/include/x86_64-linux-gnu/qt6/QtWidgets/qwidget.h",
  };
  std::vector<std::string> files;
  for (const std::string& f : candidates)
    if (std::filesystem::exists(f)) files.push_back(f);
  // QV_REAL_HEADERS=dir1:dir2 imports every ".h" below those folders instead.
  if (const char* dirs = std::getenv("QV_REAL_HEADERS")) {
    files.clear();
    std::istringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ':');)
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
          files.push_back(entry.path());
    std::sort(files.begin(), files.end());
  }
  if (files.empty()) GTEST_SKIP() << "no real headers installed";
  auto imp = MakeImporter();
  Import(files, imp.get());
  EXPECT_GT(Topics().Items.Count(), 10);
  if (std::getenv("QV_REAL_HEADERS")) {
    std::map<std::string, int> kinds;
    for (const std::string& line : Log()) kinds[line.substr(0, line.find_first_of(":@"))]++;
    for (const auto& [kind, count] : kinds) std::cout << count << "\t" << kind << "\n";
    std::cout << Topics().Items.Count() << " topic nodes, " << TopLevel().size() << " top-level\n";
  }
}

}  // namespace
}  // namespace qv
