// The contents file: golden files for books and members, and the header
// links, the language filter, the ordering fault, inherited members and the
// failures.
#include "output/contents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/vclhierarchy.h"
#include "model/messages.h"
#include "model/misc.h"
#include "platform/thread.h"
#include "services/quorvelform.h"
#include "tests/output/outputtrees.h"

namespace qv {
namespace {

using testing::OutputTrees;
using testing::Slurp;
using testing::TempFolder;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Moves past both characters of the line end. Text after the last CR LF would leave start short
  // of the size and fail the check below; an empty text passes and gives no lines.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return out;
}

using Strings = std::vector<std::string>;

class ContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    record.Title = "Comps Help";
  }

  // A contents book for class `name` with an entry per member, each of the
  // given kind.
  TTreeNode* ClassBook(const std::string& name, const Strings& members,
                       std::uint8_t kind = KindProperty, TTreeNode* parent = nullptr) {
    // The class and its members go into the topic tree, the book and its entries into the contents
    // tree. The book is returned; a test gets the class topic from it through Twin().
    TTreeNode* cls = trees.AddClass(name);
    TTreeNode* book = trees.AddEntry(parent, cls);
    for (const std::string& m : members) trees.AddEntry(book, trees.AddMember(cls, kind, m));
    return book;
  }

  // Fills in the record and runs the writer; the result is the number of errors. Title, filters
  // and help files are left as the test set them, so they carry over from one call to the next.
  int Create(std::uint8_t mode, int version = 7, const std::string& name = "Compsd7") {
    record.ContentsTree = &trees.contents;
    record.Log = &log;
    record.VclVersion = version;
    // Kept so that File() reads what the latest call wrote.
    base = tmp / name;
    return CreateContentsFile(record, base, mode);
  }
  std::string File() const { return Slurp(base + ".cnt"); }
  // The entry lines: everything after the "1 <title>" line.
  Strings Entries() const {
    Strings lines = Lines(File());
    // Entries begin at level 2, so the first line that starts with "1 " can only be the title. A
    // file without one gives no entries.
    auto title = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.rfind("1 ", 0) == 0; });
    return title == lines.end() ? Strings{} : Strings(title + 1, lines.end());
  }
  // The ":LINK" lines.
  Strings Links() const {
    Strings out;
    // The six characters of ":LINK " are cut off, which leaves the file name.
    for (const std::string& l : Lines(File()))
      if (l.rfind(":LINK ", 0) == 0) out.push_back(l.substr(6));
    return out;
  }
  Strings LogLines() const { return Strings(log.Items().begin(), log.Items().end()); }

  OutputTrees trees;
  TMessageLog log;
  TContents record;
  TempFolder tmp;
  std::string base;
};

TEST_F(ContentsTest, GoldenBooks) {
  TTreeNode* components = trees.AddEntry(nullptr, "Components");
  trees.AddEntry(components, trees.AddTopic("TFoo"));
  trees.AddEntry(components, trees.AddTopic("TBar"));
  EXPECT_EQ(Create(0, 7), 0);
  testing::ExpectGolden(File(), "books.cnt");
  EXPECT_EQ(LogLines(), (Strings{"Generating Contents File ...", "... created Contents file"}));
}

TEST_F(ContentsTest, GoldenClassWithMembers) {
  TTreeNode* book = ClassBook("TFoo", {"Caption", "Create", "TFoo", "~TFoo"});
  TTreeNode* cls = book->Twin();
  TTreeNode* onClick = trees.AddMember(cls, KindEvent, "OnClick");
  // The heading is tied to the group node of the topic tree, and the member's entry goes below the
  // heading.
  trees.AddEntry(trees.AddEntry(book, "Events", onClick->Parent()), onClick);
  ClassBook("TBar", {"Tag"});
  record.Title.clear();
  EXPECT_EQ(Create(0, 6, "Compsd6"), 0);
  testing::ExpectGolden(File(), "members.cnt");
  // An empty title is made from the base name of the file, and the result is written back into the
  // record.
  EXPECT_EQ(record.Title, "Compsd6 Help");
}

TEST_F(ContentsTest, HeaderLinks) {
  trees.AddEntry(nullptr, trees.AddTopic("TFoo"));
  TStringList helpFiles;
  // The blank entry is skipped and "Other.chm" keeps its extension. In "sub.dir\\Extra" the dot
  // belongs to the folder, so ".hlp" is still added.
  helpFiles.AddStrings(Strings{"Other", "", "Other.chm", "sub.dir\\Extra"});
  // With a single version the mode no longer matters: Delphi and C++ files are both listed, from
  // the given version down to 3, so version 2 gives none. Without it, only the Delphi and C++
  // modes give a link, and only with a version.
  const struct {
    const char* name;
    std::uint8_t mode;
    int version;
    bool single;
    const TStringList* files;
    Strings links;
  } cases[] = {
      {"Delphi 6", 0, 6, false, nullptr, {"DEL6VCL.HLP"}},
      {"Delphi 7", 0, 7, false, nullptr, {"D7VCL.HLP"}},
      {"C++ 6", 1, 6, false, nullptr, {"BCB6VCL.HLP"}},
      {"combined", 4, 7, false, nullptr, {}},
      {"C#", 6, 7, false, nullptr, {}},
      {"Delphi, no version", 0, 0, false, nullptr, {}},
      {"C++, no version", 1, 0, false, nullptr, {}},
      {"single version 5",
       4,
       5,
       true,
       nullptr,
       {"DEL5VCL.HLP", "BCB5VCL.HLP", "DEL4VCL.HLP", "BCB4VCL.HLP", "DEL3VCL.HLP", "BCB3VCL.HLP"}},
      {"single version 8",
       0,
       8,
       true,
       nullptr,
       {"D8VCL.HLP", "BCB8VCL.HLP", "D7VCL.HLP", "BCB7VCL.HLP", "DEL6VCL.HLP", "BCB6VCL.HLP",
        "DEL5VCL.HLP", "BCB5VCL.HLP", "DEL4VCL.HLP", "BCB4VCL.HLP", "DEL3VCL.HLP", "BCB3VCL.HLP"}},
      {"single version 2", 0, 2, true, nullptr, {}},
      {"extra help files",
       4,
       7,
       false,
       &helpFiles,
       {"Other.hlp", "Other.chm", "sub.dir\\Extra.hlp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields are set for each row, so no row inherits the choice of the row before.
    record.SingleVclVersion = c.single;
    record.HelpFiles = c.files;
    EXPECT_EQ(Create(c.mode, c.version), 0);
    EXPECT_EQ(Links(), c.links);
  }
}

TEST_F(ContentsTest, EqualsSignsAreEscaped) {
  ClassBook("a=b", {"x"});
  EXPECT_EQ(Create(4), 0);
  // The first plain "=" separates the title from the context, so one inside a title gets a
  // backslash. In a context it becomes "_EQ_", also within the context of member x.
  EXPECT_EQ(Entries(), (Strings{"2 a\\=b", "3 a\\=b=a_EQ_b", "3 x=a_EQ_b_x"}));
}

TEST_F(ContentsTest, LanguageFiltersMembers) {
  TTreeNode* book = ClassBook("TFoo", {"Caption", "Create", "TFoo", "~TFoo"}, KindMethod);
  // Goes from the contents entry to its topic and from there to the record that the writer reads.
  const auto member = [&](int i) { return OutputTrees::Rec(book->Item(i)->Twin()); };
  // Caption has C++ syntax and the constructor a link, and that is what keeps these two for C++.
  // Create and ~TFoo have neither and drop out there.
  member(0)->CppSyntax.Text = "__property int Caption;";
  member(2)->LinkTo = "TBar";
  const struct {
    const char* name;
    std::uint8_t mode;
    Strings members;
  } cases[] = {
      {"Delphi leaves out constructor and destructor", 0, {"Caption", "Create"}},
      {"C++ keeps C++ syntax and links", 1, {"Caption", "TFoo"}},
      {"combined keeps all", 4, {"Caption", "Create", "TFoo", "~TFoo"}},
      {"C# lists no member", 6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A class whose members give no entry is no book.
    Strings expected{"2 TFoo=TFoo"};
    // A book takes two lines: the bare heading, and one level deeper an entry for the page of the
    // class itself.
    if (!c.members.empty()) expected = {"2 TFoo", "3 TFoo=TFoo"};
    for (const std::string& m : c.members)
      expected.push_back("3 " + m + "=" + EncodeContextString("TFoo_" + m));
    EXPECT_EQ(Create(c.mode), 0);
    EXPECT_EQ(Entries(), expected);
  }
}

TEST_F(ContentsTest, ChildlessTopicAfterABookCostsAnError) {
  ClassBook("TFoo", {"Caption"});
  trees.AddEntry(nullptr, trees.AddTopic("TBar"));
  trees.AddEntry(nullptr, trees.AddTopic("TBaz"));
  // Both topics follow the book at top level, so each costs one error. The entries and the file
  // are written all the same.
  EXPECT_EQ(Create(4), 2);
  EXPECT_EQ(Entries(), (Strings{"2 TFoo", "3 TFoo=TFoo", "3 Caption=TFoo_Caption", "2 TBar=TBar",
                                "2 TBaz=TBaz"}));
  EXPECT_EQ(LogLines(),
            (Strings{"Generating Contents File ...", std::string(kMsgContentsOrder) + "TBar",
                     std::string(kMsgContentsOrder) + "TBaz", "... created Contents file"}));
}

TEST_F(ContentsTest, TopicsWithoutHelpGiveNoEntries) {
  TTreeNode* chapter = trees.AddEntry(nullptr, "Chapter");
  TTreeNode* foo = trees.AddTopic("TFoo");
  TTreeNode* bar = trees.AddTopic("TBar");
  // Two different marks keep a topic out of the contents, NoHelp on TFoo and Context on TBar, so
  // both are tried.
  OutputTrees::Rec(foo)->NoHelp = 1;
  OutputTrees::Rec(bar)->Context = 1;
  trees.AddEntry(chapter, foo);
  trees.AddEntry(chapter, bar);
  trees.AddEntry(nullptr, trees.AddTopic("TLast"));  // no ordering fault after "Chapter"
  // With both topics gone the chapter is empty and is not written. It does not count as a book
  // before TLast, so there is no error.
  EXPECT_EQ(Create(4), 0);
  EXPECT_EQ(Entries(), (Strings{"2 TLast=TLast"}));
}

TEST_F(ContentsTest, InheritedMembersPointAtTheDeclaringClass) {
  // Project: TDerived (from TBase) redeclares Caption; TEdit derives from a
  // reference class and redeclares Name and Caption.
  TTreeNode* baseClass = trees.AddClass("TBase");
  trees.AddMember(baseClass, KindProperty, "Caption");
  TTreeNode* derivedBook = ClassBook("TDerived", {"Caption"});
  TTreeNode* derived = derivedBook->Twin();
  // TBase becomes the ancestor in the hierarchy tree alone; both classes stay where they are among
  // the topics.
  OutputTrees::Rec(derived)->HierarchyNode->MoveTo(OutputTrees::Rec(baseClass)->HierarchyNode,
                                                   naAddChild);
  TTreeNode* editBook = ClassBook("TEdit", {"Name", "Caption", "Missing"});
  // Here the ancestor is only a name, which has to be looked up in the reference hierarchy.
  OutputTrees::Rec(editBook->Twin())->DerivedFrom = "TControl";
  for (TTreeNode* e :
       {derivedBook->Item(0), editBook->Item(0), editBook->Item(1), editBook->Item(2)})
    OutputTrees::Rec(e->Twin())->Inherited = 1;

  // The reference hierarchy, loaded into the global for the length of the test.
  struct ReferenceScope {
    TTreeView tree;
    // The global gets a tree that lives on the stack of this test, so it has to be detached again
    // at the end.
    ReferenceScope() { ClassHierarchy.Tree = &tree; }
    // Runs before the tree is destroyed, so clearing still finds its nodes. The pointer is then
    // reset so that the global does not keep the address of a dead tree.
    ~ReferenceScope() {
      ClassHierarchy.ClearHierarchy();
      ClassHierarchy.Tree = nullptr;
    }
  } reference;
  // Name has 72 in Vcl.TControl, so it is inherited and leads on to Vcl.TComponent; Caption is
  // declared by Vcl.TControl itself. Missing stands in neither class.
  ASSERT_FALSE(ClassHierarchy.LoadHierarchy(
      tmp.Write("ref.trv",
                "0,0,Vcl.TComponent\r\n1,0,Properties\r\n2,68,Name\r\n"
                "1,0,Vcl.TControl\r\n2,0,Properties\r\n3,72,Name\r\n3,70,Caption\r\n")));
  EXPECT_EQ(Create(4), 0);

  // Members of reference classes have their pages in that library's help,
  // and one whose declaring class is unknown has none: no entries, so TEdit
  // is no book.
  EXPECT_EQ(Entries(), (Strings{"2 TDerived", "3 TDerived=TDerived", "3 Caption=TBase_Caption",
                                "2 TEdit=TEdit"}));
  // Leaving out the members of TEdit is the normal course and is not logged.
  EXPECT_EQ(LogLines(), (Strings{"Generating Contents File ...", "... created Contents file"}));
}

TEST_F(ContentsTest, EntriesOnlyForPagesTheTopicFileWrites) {
  // TFoo: a protected method and a plain one; TBaz: a group heading whose
  // only member is a protected method.
  TTreeNode* book = ClassBook("TFoo", {"Changed", "Run"}, KindMethod);
  OutputTrees::Rec(book->Item(0)->Twin())->Protected = 1;
  TTreeNode* baz = trees.AddClass("TBaz");
  TTreeNode* changed = trees.AddMember(baz, KindMethod, "Changed");
  OutputTrees::Rec(changed)->Protected = 1;
  // TBaz has a heading between book and member, where TFoo has its members directly below the
  // book, so both shapes are filtered.
  TTreeNode* group = trees.AddEntry(trees.AddEntry(nullptr, baz), "Methods", changed->Parent());
  trees.AddEntry(group, changed);
  const struct {
    const char* name;
    bool ignoreProtected;
    Strings entries;
  } cases[] = {
      {"protected methods kept",
       false,
       {"2 TFoo", "3 TFoo=TFoo", "3 Changed=TFoo_Changed", "3 Run=TFoo_Run", "2 TBaz",
        "3 TBaz=TBaz", "3 Methods", "4 Changed=TBaz_Changed"}},
      {"protected methods ignored: no entry, no empty group or book",
       true,
       {"2 TFoo", "3 TFoo=TFoo", "3 Run=TFoo_Run", "2 TBaz=TBaz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trees stay the same for both rows. With the flag set TBaz shrinks from the inside out:
    // the method goes, the heading is left empty and goes too, and the book becomes a plain entry.
    record.IgnoreProtectedMethods = c.ignoreProtected;
    EXPECT_EQ(Create(4), 0);
    EXPECT_EQ(Entries(), c.entries);
  }
}

TEST_F(ContentsTest, EmptyTreeWritesNoFile) {
  // No error is counted, so a caller cannot tell from the result that there is no file; the log
  // lacks the closing line.
  EXPECT_EQ(Create(0), 0);
  EXPECT_FALSE(std::filesystem::exists(base + ".cnt"));
  EXPECT_EQ(LogLines(), (Strings{"Generating Contents File ..."}));
}

TEST_F(ContentsTest, UnwritableFileIsAnError) {
  trees.AddEntry(nullptr, trees.AddTopic("TFoo"));
  // A folder of the same name keeps the file from being opened for writing, whatever rights the
  // test runs with.
  std::filesystem::create_directory(tmp / "Compsd7.cnt");
  EXPECT_EQ(Create(0), 1);
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "Compsd7.cnt"));
  EXPECT_EQ(LogLines(), (Strings{"Generating Contents File ...",
                                 std::string(kMsgErrorCreatingRtfOrContents) + base + ".cnt"}));
}

TEST_F(ContentsTest, DeepTreeIsWrittenWhole) {
  // Deep enough that a writer calling itself for each level could run out of stack.
  constexpr int kDepth = 100000;
  TTreeNode* parent = nullptr;
  for (int i = 0; i < kDepth; ++i) parent = trees.AddEntry(parent, "H");
  trees.AddEntry(parent, trees.AddTopic("TFoo"));
  EXPECT_EQ(Create(4), 0);
  const Strings entries = Entries();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(entries.front(), "2 H");
  // Top-level entries have level 2, so heading number n has level n + 1: the last of the 100000
  // has 100001 and the topic below it 100002.
  EXPECT_EQ(entries[kDepth - 1], std::to_string(kDepth + 1) + " H");
  EXPECT_EQ(entries.back(), std::to_string(kDepth + 2) + " TFoo=TFoo");
}

TEST_F(ContentsTest, MembersStopAnApplicationFile) {
  ClassBook("TFoo", {"Caption", "Create"});
  TTreeNode* components = trees.AddEntry(nullptr, "Components");
  ClassBook("TBar", {}, KindProperty, components);
  // The result stays 0 although members were found; the message in the log is the only sign.
  EXPECT_EQ(Create(2), 0);
  // The member chain stops at once, uncounted; the top level goes on, and a
  // class whose members give no entry is no book.
  EXPECT_EQ(Entries(), (Strings{"2 TFoo=TFoo", "2 Components", "3 TBar=TBar"}));
  // The second line of the log, straight after the one that announces the file.
  EXPECT_EQ(LogLines().at(1), "Can't create Normal help file: Class members found");
}

}  // namespace
}  // namespace qv
