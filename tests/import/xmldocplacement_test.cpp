// XmlDoc comments reach the declaration they document whatever the default
// section: the <summary> and <remarks> tags choose their sections, also when
// the comment stands between two declarations and its first line therefore
// throws away what was collected before it.  Pascal in both comment
// positions, and C++ as a twin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/cppimport.h"
#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "tests/platform/tempfolder.h"
#include "treecheck.h"

namespace qv {
namespace {

// Every documented declaration of the sources below; the overview text is
// the declaration's own name, so that a comment on the wrong topic shows.
struct Expected {
  // Dotted path given to FindTopicByPath: a member follows its type, and a routine outside a class
  // is looked up below Globals.
  const char* path;
  // Compared as a whole, with the CR that ends the line, so text left over from a neighbouring
  // comment fails the test.
  const char* overview;
  // An empty string is still checked and demands an empty description; null alone skips the check.
  const char* description;  // not checked when null (a Pascal enumeration has its value table)
};

// One table serves three sources, so a declaration added here needs the same comment in both
// Pascal texts and in the C++ text. TCircle.Draw names its class in the summary because
// TShape.Draw would otherwise carry the same words and a mix-up of the two would pass.
const Expected kDocumented[] = {
    {"TShapeKind", "TShapeKind summary\r", nullptr},
    {"TResizeEvent", "TResizeEvent summary\r", ""},
    {"TShape", "TShape summary\r", "TShape remarks\r"},
    {"TShape.FTag", "FTag summary\r", ""},
    {"TShape.Draw", "Draw summary\r", ""},
    {"TShape.Area", "Area summary\r", "Area remarks\r"},
    {"TShape.Width", "Width summary\r", ""},
    {"TShape.OnResize", "OnResize summary\r", ""},
    {"TCircle", "TCircle summary\r", ""},
    {"TCircle.Draw", "TCircle.Draw summary\r", ""},
    {"Globals.CreateShape", "CreateShape summary\r", ""},
};

// Each comment precedes its declaration, so the one for FTag follows "public" and the one for
// CreateShape follows the "end" of TCircle. The Draw comment spreads its tag over three lines, yet
// the expected overview is the single line "Draw summary\r": lines that hold just a tag must add
// no text.
const char* const kPascalBefore =
    "unit Shapes;\n"
    "interface\n"
    "type\n"
    "  /// <summary>TShapeKind summary</summary>\n"
    "  TShapeKind = (skBox, skRound);\n"
    "  /// <summary>TResizeEvent summary</summary>\n"
    "  TResizeEvent = procedure(Sender: TObject) of object;\n"
    "  /// <summary>TShape summary</summary>\n"
    "  /// <remarks>TShape remarks</remarks>\n"
    "  TShape = class(TObject)\n"
    "  public\n"
    "    /// <summary>FTag summary</summary>\n"
    "    FTag: Integer;\n"
    "    /// <summary>\n"
    "    /// Draw summary\n"
    "    /// </summary>\n"
    "    procedure Draw; virtual; abstract;\n"
    "    /// <summary>Area summary</summary>\n"
    "    /// <remarks>Area remarks</remarks>\n"
    "    function Area: Double;\n"
    "  published\n"
    "    /// <summary>Width summary</summary>\n"
    "    property Width: Integer read FTag write FTag;\n"
    "    /// <summary>OnResize summary</summary>\n"
    "    property OnResize: TResizeEvent read FOnResize write FOnResize;\n"
    "  end;\n"
    "  /// <summary>TCircle summary</summary>\n"
    "  TCircle = class(TShape)\n"
    "  public\n"
    "    /// <summary>TCircle.Draw summary</summary>\n"
    "    procedure Draw; override;\n"
    "  end;\n"
    "/// <summary>CreateShape summary</summary>\n"
    "function CreateShape(Kind: TShapeKind): TShape;\n"
    "implementation\n"
    "end.\n";

// The same declarations, each followed by its comment. A class takes the comment right below its
// header, not one after its "end": the comment of TShape stands before "public". The last comment
// inside TCircle belongs to Draw, although "end" comes next.
const char* const kPascalAfter =
    "unit Shapes;\n"
    "interface\n"
    "type\n"
    "  TShapeKind = (skBox, skRound);\n"
    "  /// <summary>TShapeKind summary</summary>\n"
    "  TResizeEvent = procedure(Sender: TObject) of object;\n"
    "  /// <summary>TResizeEvent summary</summary>\n"
    "  TShape = class(TObject)\n"
    "  /// <summary>TShape summary</summary>\n"
    "  /// <remarks>TShape remarks</remarks>\n"
    "  public\n"
    "    FTag: Integer;\n"
    "    /// <summary>FTag summary</summary>\n"
    "    procedure Draw; virtual; abstract;\n"
    "    /// <summary>\n"
    "    /// Draw summary\n"
    "    /// </summary>\n"
    "    function Area: Double;\n"
    "    /// <summary>Area summary</summary>\n"
    "    /// <remarks>Area remarks</remarks>\n"
    "  published\n"
    "    property Width: Integer read FTag write FTag;\n"
    "    /// <summary>Width summary</summary>\n"
    "    property OnResize: TResizeEvent read FOnResize write FOnResize;\n"
    "    /// <summary>OnResize summary</summary>\n"
    "  end;\n"
    "  TCircle = class(TShape)\n"
    "  /// <summary>TCircle summary</summary>\n"
    "  public\n"
    "    procedure Draw; override;\n"
    "    /// <summary>TCircle.Draw summary</summary>\n"
    "  end;\n"
    "function CreateShape(Kind: TShapeKind): TShape;\n"
    "/// <summary>CreateShape summary</summary>\n"
    "implementation\n"
    "end.\n";

// Comments come first, as in kPascalBefore, and the result is held against the same table. The C++
// import must therefore give the same paths, such as Globals.CreateShape for the free function.
const char* const kCppBefore =
    "/// <summary>TShapeKind summary</summary>\n"
    "enum TShapeKind { skBox, skRound };\n"
    "/// <summary>TResizeEvent summary</summary>\n"
    "typedef void __fastcall (__closure *TResizeEvent)(TObject* Sender);\n"
    "/// <summary>TShape summary</summary>\n"
    "/// <remarks>TShape remarks</remarks>\n"
    "class TShape : public TObject\n"
    "{\n"
    "public:\n"
    "    /// <summary>FTag summary</summary>\n"
    "    int FTag;\n"
    "    /// <summary>\n"
    "    /// Draw summary\n"
    "    /// </summary>\n"
    "    virtual void __fastcall Draw() = 0;\n"
    "    /// <summary>Area summary</summary>\n"
    "    /// <remarks>Area remarks</remarks>\n"
    "    double __fastcall Area();\n"
    "__published:\n"
    "    /// <summary>Width summary</summary>\n"
    "    __property int Width = {read=FTag, write=FTag};\n"
    "    /// <summary>OnResize summary</summary>\n"
    "    __property TResizeEvent OnResize = {read=FOnResize, write=FOnResize};\n"
    "};\n"
    "/// <summary>TCircle summary</summary>\n"
    "class TCircle : public TShape\n"
    "{\n"
    "public:\n"
    "    /// <summary>TCircle.Draw summary</summary>\n"
    "    void __fastcall Draw();\n"
    "};\n"
    "/// <summary>CreateShape summary</summary>\n"
    "TShape* CreateShape(TShapeKind Kind);\n";

class XmlDocPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    UseHeadlessDialogs();
    // A fatal failure here keeps the test body from running. With an empty folder name Import
    // would build "/Shapes.pas" and write to the root folder.
    ASSERT_FALSE(temp.Path().empty());
    tempDir = temp.Path();
  }
  // Runs before the fixture's members are destroyed, so work still in the queue finds globals and
  // units alive.
  void TearDown() override { MainThreadQueue::Instance().Drain(); }

  // Imports the source with XmlDoc (or JavaDoc) comments and nothing routed
  // by default.
  void Import(const char* name, const char* source, int commentPos, bool javaDoc = false) {
    OptionsForm->IgnoreAllComments.Checked = false;
    // One style is switched on and the other off, so that a test shows what its own style does.
    OptionsForm->XmlDoc.Checked = !javaDoc;
    OptionsForm->JavaDoc.Checked = javaDoc;
    // Untagged text is dropped under this setting, so an overview that arrives shows that its tag
    // chose the section.
    OptionsForm->DefaultSection.ItemIndex = csIgnored;
    // The tests pass 0 for comments before the declaration and 1 for comments after it; the value
    // must fit the source text.
    OptionsForm->CommentPos.ItemIndex = commentPos;
    OptionsForm->FunctionComments.ItemIndex = 0;
    const std::string path = tempDir + "/" + name;
    WriteFileBytes(path, source);
    std::unique_ptr<TImport> imp;
    // The comparison is exact: "Shapes.pas" goes to the Pascal importer, while another extension,
    // as in "shapes.h", goes to the C++ one.
    if (ExtractFileExt(path) == ".pas") {
      auto pas = std::make_unique<TPasImport>(nullptr);
      // Must be set before the move below, which leaves pas null. The list belongs to the fixture
      // and outlives the importer, which dies when Import returns.
      pas->UnitList = &units;
      imp = std::move(pas);
    } else {
      imp = std::make_unique<TCppImport>(nullptr);
    }
    imp->ImportFile(path);
    // A failure here is recorded but does not end the test, so the checks of the topic texts still
    // run and can narrow it down.
    EXPECT_TRUE(testing::TreesConsistent(QuorvelForm->TopicsTreeView, QuorvelForm->HierarchyTree,
                                         QuorvelForm->ContentsTree,
                                         &QuorvelForm->SeeAlsoEdit.Items));
  }

  // A missing topic ends this helper at once, leaving later table entries unchecked; a wrong text
  // is recorded and the loop goes on.
  void ExpectDocumented() {
    for (const Expected& e : kDocumented) {
      SCOPED_TRACE(e.path);
      TTreeNode* n = FindTopicByPath(QuorvelForm->TopicsTreeView, e.path);
      // A missing node and a node without a record both give null, so one assertion covers the two
      // cases.
      const TSection* r = n ? n->RecordAs<TSection>() : nullptr;
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->Overview.Text, e.overview);
      if (e.description) {
        EXPECT_EQ(r->Description.Text, e.description);
      }
    }
  }

  // Declared first and so destroyed last: the unit list and the temporary folder go while the
  // global forms still exist.
  GlobalsScope globals;
  TUnitList units;
  testing::TempFolder temp;  // removed with what the test wrote there
  std::string tempDir;
};

TEST_F(XmlDocPlacement, PascalCommentsBefore) {
  Import("Shapes.pas", kPascalBefore, 0);
  ExpectDocumented();
}

TEST_F(XmlDocPlacement, PascalCommentsAfter) {
  Import("Shapes.pas", kPascalAfter, 1);
  ExpectDocumented();
}

TEST_F(XmlDocPlacement, CppCommentsBefore) {
  Import("shapes.h", kCppBefore, 0);
  ExpectDocumented();
}

// Procedure A puts the comment of B between two declarations, where its @desc text must still
// reach the description. The comment of C mixes untagged text, which the ignored default section
// drops, with a @param, which must survive in the syntax text.
TEST_F(XmlDocPlacement, PascalJavaDocTagsChooseTheirSectionsToo) {
  Import("Tags.pas",
         "unit Tags;\ninterface\n"
         "procedure A;\n"
         "(** @desc B description *)\n"
         "procedure B(X: Integer);\n"
         "(** untagged text goes to the default section\n"
         "  @param X the value *)\n"
         "procedure C(X: Integer);\n"
         "implementation\nend.\n",
         0, true);
  TTreeNode* b = FindTopicByPath(QuorvelForm->TopicsTreeView, "Globals.B");
  TTreeNode* c = FindTopicByPath(QuorvelForm->TopicsTreeView, "Globals.C");
  ASSERT_TRUE(b && c);
  EXPECT_EQ(b->RecordAs<TSection>()->Description.Text, "B description\r");
  EXPECT_EQ(c->RecordAs<TSection>()->Overview.Text, "");
  // Searched for rather than compared, since the parameter text is one part of the syntax field.
  EXPECT_NE(c->RecordAs<TSection>()->DelphiSyntax.Text.find("X the value"), std::string::npos)
      << c->RecordAs<TSection>()->DelphiSyntax.Text;
}

}  // namespace
}  // namespace qv
