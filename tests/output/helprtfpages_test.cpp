// Topic pages, member list pages and unit pages of the topic file.
#include "model/topicgroups.h"
#include "output/helpfile.h"
#include "tests/output/rtfwriter.h"

namespace qv::testing {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}
// The closing braces are part of the text, so a search for the note of TFoo_Methods does not hit
// the note of TFoo_MethodsSort. Pages in MemberListTest relies on this.
std::string Note(char mark, const std::string& text) {
  return std::string("{\\cs15\\f0\\fs20\\up6 ") + mark + "{\\footnote\\pard\\plain\\widctlpar " +
         mark + " " + text + "}}\n";
}

// --- Topic pages.

class TopicPageTest : public RtfWriterTest {
 protected:
  // Writes the page of `node` with the class being `cls`.
  std::string Page(TTreeNode* node, std::uint8_t mode, const std::string& cls = "TFoo") {
    // The index is rebuilt before each page, so a test may add topics between two calls.
    // LanguageMode and ClassName are state of the writer and have to be set before WriteTopicPage.
    IndexTopics();
    rtf_->LanguageMode = mode;
    rtf_->ClassName = cls;
    rtf_->WriteTopicPage(node);
    return Take();
  }
};

// Names decide which constructors and destructors a language hides: Delphi mode drops members
// named after the class, with or without a leading tilde, and C++ mode drops Create, even when
// spelled CREATE. A C++ syntax text keeps a Create in C++ mode, as createCpp shows. The redeclared
// inherited property gets no page in either mode tried.
TEST_F(TopicPageTest, SkipRulesByMode) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  TTreeNode* ctor = trees_.AddMember(foo, KindMethod, "TFoo");
  TTreeNode* dtor = trees_.AddMember(foo, KindMethod, "~TFoo");
  TTreeNode* create = trees_.AddMember(foo, KindMethod, "CREATE");
  TTreeNode* createCpp = trees_.AddMember(foo, KindMethod, "Create");
  trees_.Rec(createCpp)->CppSyntax.Text = "__fastcall TFoo(void);";
  TTreeNode* prot = trees_.AddMember(foo, KindMethod, "Hidden");
  trees_.Rec(prot)->Protected = 1;
  TTreeNode* inh = trees_.AddMember(foo, KindProperty, "Color");
  trees_.Rec(inh)->Inherited = 1;
  trees_.Rec(inh)->Published = 1;

  const struct {
    TTreeNode* node;
    std::uint8_t mode;
    bool ignoreProtected;
    bool written;
  } cases[] = {
      {ctor, kModeDelphi, false, false},  {dtor, kModeDelphi, false, false},
      {ctor, kModeCpp, false, true},      {create, kModeCpp, false, false},
      {createCpp, kModeCpp, false, true}, {create, kModeDelphi, false, true},
      {prot, kModeCombined, true, false}, {prot, kModeCombined, false, true},
      {inh, kModeCombined, false, false}, {inh, kModeDelphi, false, false},
  };
  for (const auto& c : cases) {
    rtf_->IgnoreProtectedMethods = c.ignoreProtected;
    EXPECT_EQ(!Page(c.node, c.mode).empty(), c.written)
        << c.node->Text() << " mode " << int(c.mode);
  }
}

TEST_F(TopicPageTest, LinkToInheritedMemberShowsDeclaringTextsWithOwnSyntax) {
  TTreeNode* base = trees_.AddClass("TBase");
  TTreeNode* baseOpen = trees_.AddMember(base, KindMethod, "Open");
  trees_.Rec(baseOpen)->Overview.Text = "Base overview";
  trees_.Rec(baseOpen)->Description.Text = "Base description";
  TTreeNode* foo = trees_.AddClass("TFoo", {}, "TBase");
  ASSERT_TRUE(trees_.Rec(foo)->HierarchyNode->MoveTo(trees_.Rec(base)->HierarchyNode, naAddChild));
  TTreeNode* fooOpen = trees_.AddMember(foo, KindMethod, "Open");
  trees_.Rec(fooOpen)->Inherited = 1;
  trees_.Rec(fooOpen)->Overview.Text = "Inherited overview";
  TTreeNode* shut = trees_.AddMember(foo, KindMethod, "Shut");
  // The link is followed in two steps: Shut points to TFoo.Open, which is itself marked Inherited,
  // so the texts come from TBase.Open, which declares it.
  trees_.Rec(shut)->LinkTo = "TFoo.Open";
  trees_.Rec(shut)->DelphiSyntax.Text = "procedure Shut;";

  const std::string out = Page(shut, kModeDelphi);
  EXPECT_TRUE(Has(out, "Base overview")) << out;
  EXPECT_TRUE(Has(out, "Base description"));
  EXPECT_FALSE(Has(out, "Inherited overview"));
  EXPECT_TRUE(Has(out, "Shut")) << out;
  // OwnSection stays with the topic whose page is written, while CurrentSection moves to the
  // section whose overview and description are shown.
  EXPECT_EQ(rtf_->OwnSection, trees_.Rec(shut));
  EXPECT_EQ(rtf_->CurrentSection, trees_.Rec(baseOpen));
}

TEST_F(TopicPageTest, UnknownLinkToLogsAndKeepsOwnTexts) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  TTreeNode* shut = trees_.AddMember(foo, KindMethod, "Shut");
  trees_.Rec(shut)->LinkTo = "TNone.Gone";
  trees_.Rec(shut)->Overview.Text = "Own overview";
  const std::string out = Page(shut, kModeDelphi);
  EXPECT_TRUE(Has(out, "Own overview"));
  // The message names both ends of the link. It does not count as an error: ErrorCount stays 0,
  // and the page falls back to the topic's own texts.
  EXPECT_TRUE(Logged("Can't find property, method or event: TNone.Gone linked from: TFoo.Shut"))
      << ::testing::PrintToString(LogLines());
  EXPECT_EQ(rtf_->ErrorCount, 0);
}

TEST_F(TopicPageTest, SeeAlsoKeywordsAndTopicGroups) {
  TTreeNode* bar = trees_.AddClass("TBar");
  trees_.AddMember(bar, KindProperty, "Size");
  TTreeNode* foo = trees_.AddClass("TFoo");
  TTopicGroupList groups;
  groups.emplace_back();
  groups.back().Name = "Sizing";
  groups.back().Members.insert("Z.Extra");
  // The writer keeps a pointer to this local list, so Page has to run while it is in scope.
  rtf_->TopicGroupList = &groups;
  trees_.Rec(foo)->SeeAlso->Add("TBar.Size");
  trees_.Rec(foo)->SeeAlso->Add("A::B.c");
  trees_.Rec(foo)->TopicGroups = "Sizing";
  const std::string out = Page(foo, kModeDelphi);
  // See-also names and the members of the topic's groups are merged into one sorted list, whatever
  // order they were added in. A dot and a :: each become one underscore: A::B.c gives A_B_c.
  EXPECT_TRUE(Has(out, "!ALink(A_B_c;TBar_Size;Z_Extra,")) << out;
}

// A pop-up link to an ordinary topic opens that topic's own context; only a
// context-help topic defines the marked pop-up context.
TEST_F(TopicPageTest, PopupLinksNameDefinedContexts) {
  TTreeNode* bar = trees_.AddClass("TBar");
  trees_.AddMember(bar, KindProperty, "Size");
  TTreeNode* tip = trees_.AddClass("Tip");
  trees_.Rec(tip)->Context = 1;
  IndexTopics();
  const auto popup = [](const std::string& context) {
    return "{\\cf11{\\b0\\ul0\\ul x}{\\v " + context + "\\v0}}";
  };
  EXPECT_EQ(rtf_->MakeTopicJump("x", "__POPUP__TBar.Size", false), popup("TBar_Size"));
  EXPECT_EQ(rtf_->MakeTopicJump("x", "__POPUP__TBar", false), popup("TBar"));
  EXPECT_EQ(rtf_->MakeTopicJump("x", "__POPUP__Tip", false), popup("__POPUP__Tip"));
  // A target that is no known topic keeps its pop-up mark.
  EXPECT_EQ(rtf_->MakeTopicJump("x", "__POPUP__Nowhere", false), popup("__POPUP__Nowhere"));
}

TEST_F(TopicPageTest, Keywords) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  Page(foo, kModeDelphi);
  EXPECT_EQ(rtf_->TopicKeywords, "");
  trees_.Rec(foo)->Keywords->Add("K");
  const std::string out = Page(foo, kModeDelphi);
  // The string starts with a semicolon because it is appended to the class name in the K footnote.
  // Without keywords it is empty, so no stray separator appears there.
  EXPECT_EQ(rtf_->TopicKeywords, ";K");
  EXPECT_TRUE(Has(out, Note('K', "TFoo;K")));
}

TEST_F(TopicPageTest, ExamplePagesByMode) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  TSection& r = *trees_.Rec(foo);
  r.DelphiExample.Text = "DelphiEx";
  r.CsExample.Text = "CsEx";

  std::string out = Page(foo, kModeCombined);
  // The context footnote of an example page ends in "__Example}}", while a jump to it goes on with
  // ">Example", so this counts pages and not links.
  EXPECT_EQ(CountOf(out, "__Example}}"), 1) << out;
  const std::size_t ex = out.find("DelphiEx");
  ASSERT_NE(ex, std::string::npos);
  // One page break follows the Delphi text although the C# text comes after it too: combined mode
  // puts both on a single example page.
  EXPECT_EQ(CountOf(out.substr(ex), "\\page"), 1);
  EXPECT_TRUE(Has(out.substr(ex), "CsEx"));

  out = Page(foo, kModeCpp);
  EXPECT_FALSE(Has(out, "Example"));
  // There is no C++ text to show yet, so the flag has to be 0 after this page, or the class page
  // would offer a jump to an example that was not written.
  EXPECT_EQ(rtf_->HasExample, 0);

  r.CppExample.Text = "CppEx";
  out = Page(foo, kModeApplication);
  EXPECT_EQ(CountOf(out, "__Example}}"), 1);
  // Application mode has three page breaks after the C++ text where combined mode had one after
  // the Delphi text, yet still a single example context.
  EXPECT_EQ(CountOf(out.substr(out.find("CppEx")), "\\page\n"), 3);

  r.LinkExample = "TBar";
  out = Page(foo, kModeCombined);
  EXPECT_FALSE(Has(out, "DelphiEx"));
  // With LinkExample set the topic's own texts are not written, but the flag stays on, because the
  // page jumps to the linked example.
  EXPECT_EQ(rtf_->HasExample, 1);
}

TEST_F(TopicPageTest, UnknownModeWritesNoSyntaxNorExample) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  trees_.Rec(foo)->DelphiExample.Text = "DelphiEx";
  const std::string out = Page(foo, 9);
  EXPECT_TRUE(Logged("INTERNAL: Unknown SyntaxMode9"));
  EXPECT_FALSE(Has(out, "DelphiEx"));
}

// --- Member list pages.

class MemberListTest : public RtfWriterTest {
 protected:
  // CollectMembers gathers what WritePmeLists then writes, so their order matters. PublishedNames
  // is emptied first: names left from one class could otherwise let protected ancestor members
  // into the lists of the next.
  std::string Lists(TTreeNode* cls, std::uint8_t mode = kModeCombined) {
    rtf_->LanguageMode = mode;
    rtf_->ClassName = cls->Text();
    rtf_->PublishedNames.Clear();
    rtf_->CollectMembers(cls);
    rtf_->WritePmeLists(cls);
    return Take();
  }
  // The by-object and sorted pages of one kind.
  static std::pair<std::string, std::string> Pages(const std::string& out,
                                                   const std::string& context) {
    // The sorted page has the same context with "Sort" added and follows the by-object page, so
    // the first piece ends where the second starts, and the second ends at the next page break or
    // the end of the text. When either note is missing, two empty strings come back.
    const std::size_t a = out.find(Note('#', context));
    const std::size_t b = out.find(Note('#', context + "Sort"));
    if (a == std::string::npos || b == std::string::npos) return {};
    const std::size_t e = out.find("\\page\n", b);
    return {out.substr(a, b - a), out.substr(b, e - b)};
  }
};

TEST_F(MemberListTest, OwnAndInheritedMembersAcrossProjectAndReferenceAncestors) {
  // The first number of a reference line is its depth: TComponent at 1 lies under TObject at 0,
  // and its methods at 3 under its Methods group at 2. The test expects Loaded and Notify, the two
  // lines with 129, to be treated as protected.
  LoadReference(
      "0,0,TObject\r\n1,0,Methods\r\n2,128,Free\r\n1,0,TComponent\r\n2,0,Methods\r\n"
      "3,129,Loaded\r\n3,129,Notify\r\n3,128,Open\r\n3,128,Free\r\n");
  TTreeNode* base = trees_.AddClass("TBase", {}, "TComponent");
  trees_.AddMember(base, KindMethod, "Open");
  TTreeNode* baseRun = trees_.AddMember(base, KindMethod, "Run");
  trees_.Rec(baseRun)->Protected = 1;
  trees_.AddMember(base, KindMethod, "Close");
  TTreeNode* foo = trees_.AddClass("TFoo", {}, "TBase");
  ASSERT_TRUE(trees_.Rec(foo)->HierarchyNode->MoveTo(trees_.Rec(base)->HierarchyNode, naAddChild));
  trees_.AddMember(foo, KindMethod, "Open");
  // NoHelp keeps this Free out of the list, and so it hides nothing either: TComponent's Free
  // shows, and that one in turn hides TObject's.
  TTreeNode* skipped = trees_.AddMember(foo, KindMethod, "Free");
  trees_.Rec(skipped)->NoHelp = 1;
  trees_.AddMember(foo, KindMethod, "Show");
  trees_.AddMember(foo, KindMethod, "Show");
  // Notify is a property here but a method in the reference. Publishing goes by name alone, so it
  // still brings the protected TComponent method into the methods list.
  TTreeNode* notify = trees_.AddMember(foo, KindProperty, "Notify");
  trees_.Rec(notify)->Inherited = 1;
  trees_.Rec(notify)->Published = 1;

  const std::string out = Lists(foo);
  const auto [byObject, sorted] = Pages(out, "TFoo_Methods");
  ASSERT_FALSE(byObject.empty()) << out;
  // Overridden "Open" once, from the class itself.
  EXPECT_EQ(CountOf(byObject, "Open\\v"), 1) << byObject;
  EXPECT_TRUE(Has(byObject, "TFoo_Open>Main"));
  // Two overloads by object, one sorted.
  EXPECT_EQ(CountOf(byObject, "TFoo_Show>Main"), 2);
  EXPECT_EQ(CountOf(sorted, "TFoo_Show>Main"), 1);
  // A skipped own member lets the nearest ancestor's show, once.
  EXPECT_TRUE(Has(byObject, "!ALink(TComponent_Free,1,,Main)"));
  EXPECT_FALSE(Has(byObject, "TObject_Free"));
  // Protected: not listed unless a nearer class publishes the name.
  EXPECT_FALSE(Has(byObject, "TBase_Run"));
  EXPECT_FALSE(Has(byObject, "Loaded"));
  EXPECT_TRUE(Has(byObject, "TComponent_Notify"));
  // Close follows the heading at once, since Open is overridden in TFoo and Run is protected. Just
  // the first 20 characters of the link are compared.
  EXPECT_TRUE(Has(byObject, "Derived from TBase\\b0\\par\n\\tab" +
                                ALink("Close", "TBase_Close").substr(0, 20)));
  // This is a flag and not a count: TFoo alone has three listed methods.
  EXPECT_EQ(rtf_->HasMethods, 1);
  // Events, then methods, then properties.
  const std::size_t e = out.find(Note('#', "TFoo_Events"));
  const std::size_t m = out.find(Note('#', "TFoo_Methods"));
  const std::size_t p = out.find(Note('#', "TFoo_Properties"));
  EXPECT_TRUE(e < m && m < p) << out;
}

TEST_F(MemberListTest, ProtectedAncestorMemberPublishedNearerIsListed) {
  // Color and Hint carry the same numbers in the reference, so the difference in the result comes
  // from TFoo's redeclaration of Color.
  LoadReference("0,0,TControl\r\n1,0,Properties\r\n2,65,Color\r\n2,65,Hint\r\n");
  TTreeNode* foo = trees_.AddClass("TFoo", {}, "TControl");
  TTreeNode* color = trees_.AddMember(foo, KindProperty, "Color");
  trees_.Rec(color)->Inherited = 1;
  trees_.Rec(color)->Published = 1;
  const auto [byObject, sorted] = Pages(Lists(foo), "TFoo_Properties");
  EXPECT_TRUE(Has(byObject, "Color")) << byObject;
  EXPECT_FALSE(Has(byObject, "Hint"));
}

TEST_F(MemberListTest, ApplicationAndCsModesListNoInheritedMembers) {
  LoadReference("0,0,TControl\r\n1,0,Properties\r\n2,64,Color\r\n");
  TTreeNode* foo = trees_.AddClass("TFoo", {}, "TControl");
  for (std::uint8_t mode : {kModeApplication, kModeCSharp}) {
    const auto [byObject, sorted] = Pages(Lists(foo, mode), "TFoo_Properties");
    // With a parent but no members to list, these modes still write the pages, and HasProperties
    // is 0.
    EXPECT_FALSE(byObject.empty());
    EXPECT_FALSE(Has(byObject, "Color")) << int(mode);
    EXPECT_EQ(rtf_->HasProperties, 0);
  }
}

TEST_F(MemberListTest, UnknownParentIsLoggedOnceNamingTheClassThatLacksIt) {
  // The flag is set without loading a reference. With it a parent that cannot be found is an
  // error; without it there is just a warning, as UnknownParentsByCase shows.
  rtf_->ReferenceLoaded = true;
  TTreeNode* base = trees_.AddClass("TBase", {}, "TMissing");
  TTreeNode* foo = trees_.AddClass("TFoo", {}, "TBase");
  ASSERT_TRUE(trees_.Rec(foo)->HierarchyNode->MoveTo(trees_.Rec(base)->HierarchyNode, naAddChild));
  IndexTopics();
  Lists(foo);
  Lists(base);
  // TBase is the class whose parent is unknown: one line for three lists
  // of two classes, one error.
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"Parent class not found: \"TMissing\" for class TBase"}));
  EXPECT_EQ(rtf_->ErrorCount, 1);
}

TEST_F(MemberListTest, UnknownParentsByCase) {
  const struct {
    const char* name;
    bool referenceLoaded;
    const char* derivedFrom;  // of TFoo
    bool cycle;               // TFoo's parent is TBar, which derives from TFoo
    std::vector<std::string> log;
    int errors;
  } cases[] = {
      {"the root class", true, "TObject", false, {}, 0},
      {"the root class, no reference", false, "tobject", false, {}, 0},
      {"no reference: a warning",
       false,
       "TMissing",
       false,
       {"WARNING: Parent class not found: \"TMissing\" for class TFoo"},
       0},
      {"a cycle",
       true,
       "TBar",
       true,
       {"Class hierarchy cycle: \"TFoo\" derives from itself through \"TBar\""},
       1},
      {"a cycle, no reference",
       false,
       "TBar",
       true,
       {"Class hierarchy cycle: \"TFoo\" derives from itself through \"TBar\""},
       1},
  };
  for (const auto& c : cases) {
    OutputTrees trees;
    rtf_->TopicsTree = &trees.topics;
    rtf_->ErrorCount = 0;
    // Parents already reported are remembered. Unless they are cleared, the second cycle case
    // would log nothing, as its message is the same as the first one's.
    rtf_->ReportedParents.clear();
    rtf_->ReferenceLoaded = c.referenceLoaded;
    log_.Clear();
    TTreeNode* foo = trees.AddClass("TFoo", {}, c.derivedFrom);
    TTreeNode* walked = foo;
    if (c.cycle) {
      // TBar derives from TFoo and TFoo from TBar. The lists are taken for TBar, so the walk goes
      // up to TFoo and would come back to TBar without end if the circle were not noticed.
      walked = trees.AddClass("TBar", {}, "TFoo");
      ASSERT_TRUE(
          trees.Rec(walked)->HierarchyNode->MoveTo(trees.Rec(foo)->HierarchyNode, naAddChild));
    }
    rtf_->TopLevelTopics.Clear();
    // Sorting is switched on while the list is empty, so each name is put in its place as it is
    // added.
    rtf_->TopLevelTopics.SetSorted(true);
    for (TTreeNode* n = trees.topics.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
      rtf_->TopLevelTopics.AddObject(n->Text(), n);
    Lists(walked);
    EXPECT_EQ(LogLines(), c.log) << c.name;
    EXPECT_EQ(rtf_->ErrorCount, c.errors) << c.name;
    // The list's objects are nodes of the local trees, which end with this pass of the loop, so
    // the entries have to go first.
    rtf_->TopLevelTopics.Clear();
  }
  // The last local tree is gone, so the writer is turned back to the fixture's own tree.
  rtf_->TopicsTree = &trees_.topics;
}

// A chain of classes, each deriving from the one before and nested under it
// in the hierarchy tree: the member lists and the hierarchy page list at most
// kMaxAncestorDepth ancestors, and a class whose chain goes on is logged once.
TEST_F(MemberListTest, AncestorListsOfADeepChainAreBoundedAndLoggedOnce) {
  const std::string cut = std::string(kMsgAncestorsCut);
  // At exactly kMaxAncestorDepth ancestors the lists are complete and nothing is logged; 40 more
  // show the cut.
  for (const int ancestors : {kMaxAncestorDepth, kMaxAncestorDepth + 40}) {
    SCOPED_TRACE(ancestors);
    OutputTrees trees;
    rtf_->TopicsTree = &trees.topics;
    rtf_->ReportedDeep.clear();
    log_.Clear();
    TTreeNode* cls = nullptr;
    // The loop makes one class more than there are ancestors: the last one, left in cls, has the
    // others above it.
    for (int i = 0; i <= ancestors; ++i) {
      const std::string name = "C" + std::to_string(i);
      TTreeNode* next = trees.AddClass(name, {}, cls != nullptr ? cls->Text() : std::string());
      trees.AddMember(next, KindMethod, "M" + std::to_string(i));
      if (cls != nullptr) {
        ASSERT_TRUE(
            trees.Rec(next)->HierarchyNode->MoveTo(trees.Rec(cls)->HierarchyNode, naAddChild));
      }
      cls = next;
    }
    const int listed = std::min(ancestors, kMaxAncestorDepth);
    const auto [byObject, sorted] = Pages(Lists(cls), cls->Text() + "_Methods");
    EXPECT_EQ(CountOf(byObject, "Derived from "), listed);
    // Each class adds one method with a name of its own, so no entry is merged by sorting and both
    // pages have equally many.
    EXPECT_EQ(CountOf(sorted, "\\tab"), CountOf(byObject, "\\tab"));
    EXPECT_LT(byObject.size(), 200u * kMaxAncestorDepth);  // a page of bounded size

    rtf_->HierarchyPages.Clear();
    rtf_->HierarchyPages.AddObject(cls->Text(), trees.Rec(cls)->HierarchyNode);
    rtf_->WriteHierarchyPages();
    const std::string page = Take();
    // One connector line stands for each step up the chain, so the count equals the ancestors
    // listed.
    EXPECT_EQ(CountOf(page, "\\~\\~ |"), listed);
    EXPECT_LT(page.size(), 200u * kMaxAncestorDepth);

    // The member lists and the hierarchy page both reach the limit, yet the class is logged once.
    // ReportedDeep is cleared for each chain, so an earlier one cannot hide a message.
    const std::vector<std::string> expected = ancestors > kMaxAncestorDepth
                                                  ? std::vector<std::string>{cut + cls->Text()}
                                                  : std::vector<std::string>{};
    EXPECT_EQ(LogLines(), expected);
  }
  rtf_->TopicsTree = &trees_.topics;
}

TEST_F(MemberListTest, ARedeclaredMemberWithoutDeclaringClassIsLoggedOnce) {
  LoadReference("0,0,TControl\r\n1,0,Properties\r\n2,68,Name\r\n");
  TTreeNode* edit = trees_.AddClass("TEdit", {}, "TControl");
  for (const char* name : {"Name", "Missing"}) {
    TTreeNode* m = trees_.AddMember(edit, KindProperty, name);
    // Inherited together with Published marks a redeclared member, whose declaration has to be
    // found in an ancestor. Name is found in TControl; Missing is in none, so it is logged and
    // left out of the list.
    trees_.Rec(m)->Inherited = 1;
    trees_.Rec(m)->Published = 1;
  }
  const auto [byObject, sorted] = Pages(Lists(edit), "TEdit_Properties");
  EXPECT_TRUE(Has(byObject, "TControl_Name")) << byObject;
  EXPECT_FALSE(Has(byObject, "Missing"));
  // A second run in another mode meets the same gap and must not add a second line.
  Lists(edit, kModeDelphi);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{std::string(kMsgNoDeclaringClass) + "TEdit.Missing"}));
}

TEST_F(MemberListTest, NoAncestorAndEmptyListsWriteNoPages) {
  TTreeNode* foo = trees_.AddClass("TFoo");
  rtf_->PageCount = 4;
  rtf_->HasMethods = 1;  // as counted from the tree before the lists were taken
  EXPECT_EQ(Lists(foo), "");
  EXPECT_EQ(rtf_->PageCount, 4);
  // The class page then has no jump to a page that was not written.
  EXPECT_EQ(rtf_->HasMethods, 0);
}

// --- Unit pages.

class UnitPagesTest : public RtfWriterTest {
 protected:
  // The two pseudo classes are collected by their members, the other top-level topics as classes.
  // The loop skips the pseudo classes because they were taken just before. WriteUnitPages comes
  // last, as it works from the records filled here.
  std::string Units() {
    rtf_->CollectGlobalSections(rtf_->GlobalsName);
    rtf_->CollectGlobalSections(rtf_->LocalsName);
    for (TTreeNode* n = trees_.topics.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
      if (n->Text() != rtf_->GlobalsName && n->Text() != rtf_->LocalsName)
        rtf_->AddToUnitLists(trees_.Rec(n), true);
    rtf_->WriteUnitPages();
    return Take();
  }
  TTreeNode* Globals() {
    // An existing pseudo class is reused, so that several routines of one test share a single
    // parent.
    TTreeNode* g = FindTopicNode(rtf_->GlobalsName, KindClass, trees_.topics.Items.GetFirstNode());
    return g != nullptr ? g : trees_.AddClass(rtf_->GlobalsName);
  }
};

TEST_F(UnitPagesTest, RoutinesOnlyUnit) {
  trees_.AddMember(Globals(), KindMethod, "Run", "tools");
  const std::string out = Units();
  // The unit name gets a capital first letter, tools becoming Tools. Both contexts stand at the
  // head of one page, so a link to the unit's components and a link to its routines open the same
  // page.
  EXPECT_TRUE(Has(out, Note('#', "Tools__UNITCOMPS__") + Note('#', "Tools__UNITFUNCS__"))) << out;
  EXPECT_FALSE(Has(out, "objects/components"));
  EXPECT_TRUE(Has(out, "\\b {\\uldb\\cf11 Run\\v\\f0\\cf11 Globals_Run>Main \\v0}\\b0\\par\n"));
  EXPECT_EQ(CountOf(out, "__UNITCOMPS__}}"), 1);
}

TEST_F(UnitPagesTest, RoutinesLinkUnderThePseudoClassTheirPageIsWrittenFor) {
  TTreeNode* locals = trees_.AddClass(rtf_->LocalsName);
  trees_.AddMember(locals, KindMethod, "Helper", "tools");  // not private, among Locals
  TTreeNode* inner = trees_.AddMember(Globals(), KindMethod, "Inner", "tools");
  trees_.Rec(inner)->Private = 1;  // private, among Globals
  trees_.AddMember(locals, KindProperty, "State", "tools");
  const std::string out = Units();
  // The page name follows the parent in the topics tree. The Private flag plays no part in it:
  // Helper lies in Locals without the flag, Inner in Globals with it.
  for (const char* page : {"Locals_Helper>Main", "Globals_Inner>Main", "Locals_State>Main"})
    EXPECT_TRUE(Has(out, page)) << page << "\n" << out;
  for (const char* wrong : {"Globals_Helper", "Locals_Inner", "Globals_State"})
    EXPECT_FALSE(Has(out, wrong)) << wrong;
}

TEST_F(UnitPagesTest, ABrokenLinkInAnOverviewNamesItsOwnTopic) {
  // Underlined protected text is a link whose hidden target has to follow; here plain text comes
  // in its place.
  const std::string broken = "\\ul\\protect X\\ulnone\\protect0 tail";
  trees_.Rec(trees_.AddClass("TFoo", "tools"))->Overview.Text = broken;
  trees_.Rec(trees_.AddMember(Globals(), KindMethod, "Run", "tools"))->Overview.Text = broken;
  // These names stand for an earlier page: the message must take its topic from the section being
  // written and not from them.
  rtf_->ClassName = "TLast";  // the last class page written
  rtf_->MemberName = "Close";
  Units();
  // PrintToString puts a quote after each line, which pins the topic name to the end of the
  // message, so that TFoo cannot match a longer name.
  for (const char* topic : {"TFoo", "Globals.Run"})
    EXPECT_EQ(CountOf(::testing::PrintToString(LogLines()),
                      std::string("No hidden link target for link: 'X' in Topic: ") + topic + "\""),
              2)  // the objects page and the unit information page
        << topic << ::testing::PrintToString(LogLines());
  EXPECT_FALSE(Logged("No hidden link target for link: 'X' in Topic: TLast.Close"));
}

TEST_F(UnitPagesTest, VariablesOnlyUnitAndPrivateVariable) {
  trees_.AddMember(Globals(), KindProperty, "Count", "vars");
  TTreeNode* hidden = trees_.AddMember(Globals(), KindProperty, "Secret", "vars");
  trees_.Rec(hidden)->Private = 1;
  const std::string out = Units();
  // With neither types nor routines in the unit, the info context follows the components context
  // directly and no routines context is written.
  EXPECT_TRUE(Has(out, Note('#', "Vars__UNITCOMPS__") + Note('#', "Vars__UNITINFO__"))) << out;
  EXPECT_FALSE(Has(out, "__UNITFUNCS__"));
  EXPECT_TRUE(Has(out, "Global Variables"));
  // A private variable is left off the page, unlike the private routine Inner in the test above,
  // which is listed.
  EXPECT_FALSE(Has(out, "Secret"));
}

TEST_F(UnitPagesTest, OtherUnitsLinkOnlyWithTwoTypeUnits) {
  trees_.AddClass("TFoo", "A");
  EXPECT_FALSE(Has(Units(), "Other objects and components"));
  trees_.AddClass("TBar", "B");
  // The first Units call has already filled the records, so they are emptied and the second call
  // collects from the tree afresh.
  rtf_->ClearUnitRecords();
  const std::string out = Units();
  EXPECT_EQ(CountOf(out, "!ALink(A unit;B unit,1,,pme)"), 2) << out;
}

TEST_F(UnitPagesTest, UnitNamesDifferingInCaseShareOneRecord) {
  trees_.AddClass("TForm", "Forms");
  trees_.AddClass("TFrame", "forms");
  const std::string out = Units();
  // The record keeps the spelling met first, Forms, and the class from forms joins it.
  ASSERT_EQ(rtf_->UnitRecords.size(), 1u);
  EXPECT_EQ(CountOf(out, Note('#', "Forms__UNITCOMPS__")), 1);
  EXPECT_EQ(CountOf(out, Note('#', "Forms__UNITINFO__")), 1);
  // Sorted by name: TForm before TFrame.
  EXPECT_LT(out.find("TForm>Main"), out.find("TFrame>Main"));
}

TEST_F(UnitPagesTest, TopicWithoutHierarchyTwinIsLeftOff) {
  // AddTopic gives the topic no hierarchy node. The topic is logged once, and its unit, which
  // holds nothing else, gets no page.
  TTreeNode* lone = trees_.AddTopic("TLone");
  trees_.Rec(lone)->UnitName = "Lone";
  EXPECT_EQ(Units(), "");
  EXPECT_EQ(log_.Count(), 1);
}

TEST_F(UnitPagesTest, NoUnitsNoPages) {
  trees_.AddClass("TFoo");
  EXPECT_EQ(Units(), "");
}

}  // namespace
}  // namespace qv::testing
