/*
 * Checks how a topic record starts out, what its copy takes along, and when its texts and lists
 * hold storage. A new TSection can be read at once, yet its parts take up memory only after a
 * change. A copy keeps the topic's identity, some flags and the tree nodes, which outlive the
 * record, while its texts and links start empty. The last tests pin the storage rule, first for
 * the lists and then, case by case, for one section's text with its view and colours.
 */
#include "model/section.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "model/helptopicfile.h"

namespace qv {
namespace {

// A copy has to be spelled out as TSection copy(src); passing a record by value or assigning one
// over another does not compile. A silent copy would lose texts and links, as the copy test below
// shows.
static_assert(!std::is_copy_assignable_v<TSection>);
static_assert(!std::is_convertible_v<const TSection&, TSection>, "copies are explicit only");

TEST(Section, ConstructedByKind) {
  for (std::uint8_t kind : {KindNone, KindProperty, KindMethod, KindEvent, KindClass, KindUnit}) {
    TSection s(kind);
    EXPECT_EQ(s.Kind, kind);
    // True here means readable, not stored: the lists of a new record may not be made yet. ASSERT
    // ends the test because the next lines follow the pointers.
    ASSERT_TRUE(s.SeeAlso && s.Keywords && s.ParamNames);
    ASSERT_TRUE(s.JumpList);
    EXPECT_TRUE(s.JumpList->Sorted());
    EXPECT_EQ(s.JumpList->Count(), 0);
    EXPECT_FALSE(s.ParamNames->Sorted());
    EXPECT_EQ(s.TopicId, 0);
    EXPECT_EQ(s.TopicNumber, 0);
    EXPECT_EQ(s.Imported, 0);
    EXPECT_EQ(s.HierarchyNode, nullptr);
    EXPECT_EQ(s.ContentsNode, nullptr);
  }
  TSection s(KindClass);
  EXPECT_EQ(s.SectionAt(0), &s.Overview);
  EXPECT_EQ(s.SectionAt(4), &s.Description);
  // Index 7 is the last section and 8 gives null, so the loops over i < 8 below may dereference
  // the result unchecked.
  EXPECT_EQ(s.SectionAt(7), &s.DelphiExample);
  EXPECT_EQ(s.SectionAt(8), nullptr);
}

TEST(Section, CopyKeepsIdentityAndEmptiesWhatTheEditorsOwn) {
  // Declared before the records, so the trees are destroyed after them and the node pointers stay
  // valid while src and copy hold them.
  TTreeView hierarchy, contents;
  TTreeNode* h = hierarchy.Items.AddChild(nullptr, "TFoo");
  TTreeNode* c = contents.Items.AddChild(nullptr, "TFoo");

  TSection src(KindProperty);
  src.Overview.Text = "over";
  src.DelphiExample.Text = "ex";
  src.GlyphFile = "g.bmp";
  src.UnitName = "Unit1";
  src.Namespace = "Ns";
  src.DerivedFrom = "TBase";
  src.TopicGroups = "G1;";
  src.LinkTo = "Other";
  src.LinkExample = "OtherEx";
  // Each flag is set to 1 so that the sums below tell kept from dropped: in the copy these five
  // add up to 0, the next four to 4 and the last three to 3.
  src.ReadOnly = src.Protected = src.Published = src.Private = src.Inherited = 1;
  src.Delegate = src.MsSdk = src.Imported = src.DeclarationComment = 1;
  src.Context = src.NoHelp = src.Mark = 1;
  src.TopicId = 42;
  src.TopicNumber = 7;
  src.SeeAlso->Add("TBar");
  src.Keywords->Add("colour");
  src.ParamNames->Add("Value");
  src.ParamNames->Add("AOwner");
  src.ParamNames->Add("Return");
  src.JumpList->AddJump("x", "TX");
  src.HierarchyNode = h;
  src.ContentsNode = c;

  TSection copy(src);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(copy.SectionAt(i)->Text.empty()) << i;
  EXPECT_EQ(copy.GlyphFile, "g.bmp");
  EXPECT_EQ(copy.UnitName, "Unit1");
  EXPECT_EQ(copy.Namespace, "Ns");
  EXPECT_EQ(copy.DerivedFrom, "TBase");
  EXPECT_EQ(copy.TopicGroups, "G1;");
  EXPECT_EQ(copy.LinkTo, "");
  EXPECT_EQ(copy.LinkExample, "");
  EXPECT_EQ(copy.ReadOnly + copy.Protected + copy.Published + copy.Private + copy.Inherited, 0);
  EXPECT_EQ(copy.Delegate + copy.MsSdk + copy.Imported + copy.DeclarationComment, 4);
  EXPECT_EQ(copy.Context + copy.NoHelp + copy.Mark, 3);
  EXPECT_EQ(copy.TopicId, 42);
  EXPECT_EQ(copy.TopicNumber, 7);
  EXPECT_EQ(copy.Kind, KindProperty);
  EXPECT_EQ(copy.SeeAlso->Count(), 0);
  EXPECT_EQ(copy.Keywords->Count(), 0);
  ASSERT_EQ(copy.ParamNames->Count(), 3);
  // The copy holds the parameter names sorted while the source keeps the order they were added in,
  // so a position does not carry over: index 0 is AOwner in the copy and Value in src.
  EXPECT_EQ(copy.ParamNames->Text(), "AOwner\r\nReturn\r\nValue\r\n");
  EXPECT_EQ(src.ParamNames->Text(), "Value\r\nAOwner\r\nReturn\r\n");
  EXPECT_EQ(copy.HierarchyNode, h);
  EXPECT_EQ(copy.ContentsNode, c);
  // Unlike a new record, a copy has a null jump list and not an empty one, so code given a copy
  // must test the pointer first.
  EXPECT_EQ(copy.JumpList, nullptr);

  // A copy of a copy (no jump list) works, and destroying records leaves the nodes.
  { TSection again(copy); }
  EXPECT_EQ(hierarchy.Items.Count(), 1);
  EXPECT_EQ(contents.Items.Count(), 1);
}

// The jump list is made when it is first reached for a change; until then
// it reads as an empty list, and it keeps the pointer syntax throughout.
TEST(Section, JumpListMadeOnFirstChange) {
  TSection s(KindMethod);
  const TSection& view = s;
  ASSERT_TRUE(view.JumpList);
  EXPECT_EQ(view.JumpList->Count(), 0);
  EXPECT_TRUE(view.JumpList->Sorted());
  s.JumpList->AddJump("Link", "TFoo.Bar");
  EXPECT_EQ(view.JumpList->Count(), 1);
  EXPECT_EQ(view.JumpList->GetTarget(0), "TFoo.Bar");
  // A reset list differs from one not made yet: it tests false and reads as null, where the unmade
  // one tests true and reads as empty.
  s.JumpList.reset();
  EXPECT_FALSE(s.JumpList);
  EXPECT_EQ(view.JumpList.get(), nullptr);
  s.JumpList = std::make_unique<TJumpList>();
  ASSERT_NE(s.JumpList, nullptr);
  EXPECT_EQ(s.JumpList->Count(), 0);
}

// Most records have a syntax line and nothing else: the empty sections and
// lists hold no storage, reading them makes none, and neither does a save.
TEST(Section, EmptyPartsHoldNoStorage) {
  TSection s(KindMethod);
  s.DelphiSyntax.Text = "procedure Foo;";
  const TSection& view = s;
  EXPECT_EQ(view.SeeAlso->Count(), 0);
  EXPECT_TRUE(view.Keywords->Empty());
  THelpTopicFile f;
  f.WriteUnitTopic("Unit1", s);
  EXPECT_NE(f.OutFile.find("procedure Foo;"), std::string::npos);
  // Asks the holders and not the lists behind them, since following a holder of the non-const s
  // could make the very list in question.
  for (const TRecordList* list : {&s.SeeAlso, &s.Keywords, &s.ParamNames})
    EXPECT_FALSE(list->IsMade());
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(s.SectionAt(i)->Text.HoldsStorage(), i == 1) << "section " << i;
  s.Keywords->Add("Foo");
  EXPECT_TRUE(s.Keywords.IsMade());
  EXPECT_EQ(view.Keywords->Strings(0), "Foo");
}

// A section's text reads and changes like a string; emptied, it gives its
// storage back unless the editor state lives there too.
TEST(Section, TextStorageFollowsItsContent) {
  struct Case {
    const char* what;
    std::function<void(TRtfProps&)> change;
    const char* text;
    bool held;
  };
  // Where the text is handed a view of itself, the source bytes lie in the buffer being changed,
  // and moving them before they are read would spoil the result. Inserting substr(2), "z", at 1
  // must turn "xyz" into "xzyz".
  const std::vector<Case> cases = {
      {"assign", [](TRtfProps& p) { p.Text = std::string("abc"); }, "abc", true},
      {"assign empty", [](TRtfProps& p) { p.Text = ""; }, "", false},
      {"clear", [](TRtfProps& p) { p.Text.clear(); }, "", false},
      {"erase all", [](TRtfProps& p) { p.Text.erase(0); }, "", false},
      {"erase part", [](TRtfProps& p) { p.Text.erase(1, 1); }, "xz", true},
      {"append itself", [](TRtfProps& p) { p.Text += p.Text; }, "xyzxyz", true},
      {"assign own part", [](TRtfProps& p) { p.Text = std::string_view(p.Text).substr(1); }, "yz",
       true},
      {"insert own part",
       [](TRtfProps& p) { p.Text.insert(1, std::string_view(p.Text).substr(2)); }, "xzyz", true},
      {"join", [](TRtfProps& p) { p.Text = p.Text + ">"; }, "xyz>", true},
      {"edit in place", [](TRtfProps& p) { p.Text.Edit()[0] = 'w'; }, "wyz", true},
      {"editor state stays",
       [](TRtfProps& p) {
         p.Colours().AddColour(0);
         p.Text.clear();
       },
       "", true},
      {"view at the start",
       [](TRtfProps& p) {
         // A view of all zeros is what a text without storage reports anyway, so it is no reason
         // to keep any.
         p.SetView(0, 0, 0);
         p.Text.clear();
       },
       "", false},
      {"view elsewhere stays",
       [](TRtfProps& p) {
         p.SetView(2, 5, 1);
         p.Text.clear();
       },
       "", true},
      {"view kept with the text", [](TRtfProps& p) { p.SetView(2, 5, 1); }, "xyz", true},
  };
  for (const Case& c : cases) {
    TRtfProps p;
    p.Text = "xyz";
    c.change(p);
    EXPECT_EQ(p.Text, c.text) << c.what;
    EXPECT_EQ(p.Text.HoldsStorage(), c.held) << c.what;
  }
  TRtfProps empty;
  EXPECT_EQ(empty.Stream(), "");
  EXPECT_FALSE(empty.Text.HoldsStorage());
  EXPECT_EQ(empty.TopLine() + empty.SelStart() + empty.SelLength(), 0);

  // The view and the editor state join a text made before them, which keeps
  // its bytes; a move takes all of it along.
  TRtfProps p;
  p.Text = "xyz";
  p.SetView(2, 5, 1);
  p.Colours().AddColour(0);
  EXPECT_EQ(p.Text, "xyz");
  EXPECT_EQ(p.TopLine(), 2);
  EXPECT_EQ(p.SelStart(), 5);
  EXPECT_EQ(p.SelLength(), 1);
  TRtfText moved(std::move(p.Text));
  EXPECT_EQ(moved, "xyz");
  EXPECT_FALSE(p.Text.HoldsStorage());
}

}  // namespace
}  // namespace qv
