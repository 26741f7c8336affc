// Listings, trees, the hierarchy expansion and the link tokens, run through
// whole generations of the HTML flavour over the small project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "flavourproject.h"
#include "platform/thread.h"
#include "templates/htmltemplate.h"

namespace qv::testing_templates {
namespace {

// The HTML flavour with a hook that sees every tag before it runs.
class THookedHtmlTemplate : public THelpHtmlTemplate {
 public:
  THookedHtmlTemplate() : THelpHtmlTemplate(nullptr) {}
  std::function<void(const std::string&)> OnToken;
  void ExecuteToken(TTreeNode* node, const std::string& name, const TStringList& params) override {
    if (OnToken) OnToken(name);
    THelpHtmlTemplate::ExecuteToken(node, name, params);
  }
};

class IdleThread : public TThread {
 protected:
  void Execute() override {}
};

using Strings = std::vector<std::string>;

class ListingsTest : public ::testing::Test {
 protected:
  ListingsTest() : root(tmp / "Templates"), env("QUORVELTEMPLATES", root + "/") {
    out = tmp / "Out";
    std::filesystem::create_directories(out);
    EXPECT_FALSE(ClassHierarchy.LoadHierarchy(ReferenceHierarchy::File()));
    Reset();
  }

  // A fresh engine (the template cache, the symbol cache and the link
  // definitions live as long as the engine).
  void Reset() {
    engine = std::make_unique<THookedHtmlTemplate>();
    engine->LogList = &log;
    engine->TopicsTree = &p.topics;
    engine->HierarchyTree = &p.hierarchy;
    engine->ContentsTree = &p.contents;
    engine->TopicGroupList = &p.groups;
    engine->BaseFolder = tmp.Path();
  }

  // Writes the set (main and the named templates, lines joined by CR LF),
  // generates and returns the main page.
  std::string Run(const std::string& main, const std::map<std::string, std::string>& templates = {},
                  std::uint8_t mode = 0) {
    WriteFile(root + "/Set/main.htm", main);
    for (const auto& [name, text] : templates) WriteFile(root + "/Set/" + name + ".htm", text);
    if (ran_) Reset();
    ran_ = true;
    log.Clear();
    // Errors are the error lines logged: none in most cases.
    const int errors = engine->Generate(out + "\\", out + "\\Lib.tpc", "Set", mode);
    int errorLines = 0;
    for (int i = 0; i < log.Count(); ++i) errorLines += log.Line(i).starts_with("ERROR") ? 1 : 0;
    EXPECT_EQ(errors, errorLines) << Dump();
    EXPECT_EQ(engine->IncludeStack->Count(), 0);
    return ReadText(out + "/Lib.htm");
  }
  Strings LogLines() const {
    Strings lines;
    for (int i = 0; i < log.Count(); ++i) lines.push_back(log.Line(i));
    return lines;
  }
  // The log without the run's own lines.
  Strings TokenLog() const {
    Strings lines;
    for (const std::string& l : LogLines())
      if (l != "Caching symbols..." && l != "Expanding template: Set") lines.push_back(l);
    return lines;
  }
  std::string Dump() const {
    std::string text;
    for (const std::string& l : LogLines()) text += l + "\n";
    return text;
  }

  ReferenceHierarchy ref;
  FlavourProject p;
  TempFolder tmp;
  std::string root;
  ScopedEnv env;
  std::string out;
  TMessageLog log;
  std::unique_ptr<THookedHtmlTemplate> engine;
  bool ran_ = false;
};

TEST_F(ListingsTest, ClassUnitAndGlobalListings) {
  // A unit topic found only through the symbol cache's node.
  Topic(p.TC)->HierarchyNode = nullptr;
  EXPECT_EQ(
      Run("<#classlist Title=C{ After=}C CreateIf=P Template=cls>\r\n"
          "<#units Title=U{ After=}U>\r\n"
          "<#globfuncs Title=G{ After=}G>\r\n"
          "<#unittypes Title=x After=y><#unitconsts Title=x After=y><#unitclasses Title=z>",
          {{"cls", "<#class>"},
           {"units", "<#unitname>:<#unitclasses Title=( After=)><#unitglobs Title=g( After=)>"},
           {"unitclasses", "<#class>"},
           {"unitglobs", "<#pme>"},
           {"globfuncs", "<#pme>"}}),
      "C{TB\r\nTC\r\n}C\r\n"
      // A unit keeps its spelling: the name its page gets is the one linked.
      "U{UnitB:(TB\r\n)g(DoIt\r\n)\r\nunitc:(TC\r\n)\r\n}U\r\n"
      "G{DoIt\r\n}G\r\n"
      "\r\n");
  EXPECT_EQ(TokenLog(), Strings{});
}

// A unit's global constants and variables: the globals' properties that
// name the unit, by name, hidden ones left out; nothing for a unit without;
// a unit that declares nothing else is listed for them.
TEST_F(ListingsTest, UnitConstantsAndVariables) {
  TTreeNode* props = AddTopic(p.topics, p.Globals, "Properties", KindProperty);
  AddTopic(p.topics, props, "Max", KindProperty, "UnitB");
  AddTopic(p.topics, props, "Count", KindProperty, "UnitB");
  Topic(AddTopic(p.topics, props, "Hidden", KindProperty, "UnitB"))->NoHelp = 1;
  AddTopic(p.topics, props, "Other", KindProperty, "UnitX");
  EXPECT_EQ(Run("<#linkdef Name=pme Value=\"#Class_#PME.htm\"><#units Template=u>",
                {{"u", "<#unitname>:<#unitconsts Title=[ After=] Template=c>"},
                 {"c", "<#link Link=\"Globals.#PME\" Title=#PME>,"}}),
            "UnitB:[<A href=\"Globals_Count.htm\">Count</A>,\r\n"
            "<A href=\"Globals_Max.htm\">Max</A>,\r\n]\r\nunitc:\r\n"
            // a unit with constants only is listed too
            "UnitX:[<A href=\"Globals_Other.htm\">Other</A>,\r\n]\r\n\r\n");
  EXPECT_EQ(TokenLog(), Strings{});
}

TEST_F(ListingsTest, ContentsOrderClassPages) {
  // One page per class where the contents tree places it, named after the
  // unit (no namespace) and the class; NoHelp and headings passed over.
  Run("<#tocclasslist Template=cls NewFile=true Suffix=_c>", {{"cls", "<#class>"}});
  EXPECT_EQ(FilesBelow(out),
            (Strings{"Globals_c.htm", "Lib.htm", "UnitBTB_c.htm", "unitcTC_c.htm"}));
  EXPECT_EQ(ReadText(out + "/unitcTC_c.htm"), "TC\r\n");
}

TEST_F(ListingsTest, ClassListKeepsItsPlaceWhenTheTemplateMovesTheClass) {
  // globfuncs leaves no current class behind; the listing goes on.
  EXPECT_EQ(Run("<#classlist>", {{"class", "<#class><#globfuncs>"}, {"globfuncs", "-"}}),
            "TB-\r\n\r\nTC-\r\n\r\nGlobals-\r\n\r\n\r\n");
}

TEST_F(ListingsTest, MemberListings) {
  EXPECT_EQ(Run("<#classlist Template=cls>",
                {{"cls",
                  "<#class>[<#properties Title=P( After=)><#methods Scope=PROTECTED Title=M( "
                  "After=)><#listpme Expand=true Title=L( After=)>]"},
                 {"pme", "<#pme>,"}}),
            "TB[P(Color,\r\n)L(Caption,\r\nColor,\r\nCreate,\r\noperator&lt;,\r\nOwner,\r\n"
            "paint,\r\nShow,\r\n)]\r\n"
            "TC[P()M(Paint,\r\n)L(Caption,\r\nColor,\r\nCreate,\r\noperator&lt;,\r\nOwner,\r\n"
            "Paint,\r\nShow,\r\n)]\r\n"
            "Globals[L(DoIt,\r\n)]\r\n"
            "\r\n");
}

TEST_F(ListingsTest, MemberFlagsAndPages) {
  // One page per member, named after namespace, class and member; CreateIf
  // "c" leaves Create out.
  Run("<#classlist Template=cls CreateIf=M>",
      {{"cls", "<#methods NewFile=true CreateIf=c Suffix=_m>"}, {"pme", "<#pme>:<#type>"}});
  EXPECT_EQ(FilesBelow(out),
            (Strings{"GlobalsDoIt_m.htm", "Lib.htm", "TBoperator_LT__m.htm", "TCPaint_m.htm"}));
  EXPECT_EQ(ReadText(out + "/TCPaint_m.htm"), "Paint:Method\r\n");

  // A reference member's flags 8 + 64: an inherited property.
  const TSection* owner = engine->MemberRecord(ref.Member("Owner"));
  EXPECT_EQ(owner, engine->CurrentTopic);
  EXPECT_EQ(owner->Kind, KindProperty);
  EXPECT_TRUE(owner->Inherited);
  EXPECT_FALSE(owner->Protected);
}

TEST_F(ListingsTest, TerminationBetweenItemsStillWritesAfter) {
  IdleThread worker;
  engine->Owner = &worker;
  engine->OnToken = [&](const std::string& name) {
    if (name == "class") worker.Terminate();
  };
  EXPECT_EQ(Run("<#classlist Title=[ After=]>", {{"class", "<#class>"}}), "[TB\r\n]\r\n");
}

TEST_F(ListingsTest, Trees) {
  EXPECT_EQ(Run("<#tree Name=topic Title=* Indent=[ Unindent=]>\r\n"
                "<#tree Name=TOC Title=* Indent=[ Unindent=]>\r\n"
                "<#tree Name=Hierarchy Title=* Indent=[ Unindent=] Value=class>\r\n"
                "<#linkdef Name=class Value=#Class.htm>"
                "<#tree Name=hierarchy Indent=[ Unindent=] Link=true>\r\n"
                "<#tree Name=bogus>"),
            // class/topic tree: classes only, Globals included
            "*TB\r\n*TC\r\n*Globals\r\n*TN&lt;T&gt;\r\n\r\n"
            // contents: levels 0, 1, 2, 0; the heading passed over
            "*TB\r\n[*TC\r\n[*TN&lt;T&gt;\r\n]*Globals\r\n\r\n"
            // hierarchy: no-ancestor group first, "TA" unlinked, Globals left
            // out; TC's members make no (empty) list of their own
            "*TN&lt;T&gt;\r\n*TA\r\n[*TB\r\n[*TC\r\n]]\r\n"
            // every child followed when one is a class; groups are no topics
            "<A href=\"TN_LT_T_GT_.htm\">TN&lt;T&gt;</A>\r\nTA\r\n["
            "<A href=\"TB.htm\">TB</A>\r\n["
            "<A href=\"ERROR: INVALID LINK: Properties \">Properties</A>\r\n"
            "<A href=\"ERROR: INVALID LINK: Methods \">Methods</A>\r\n"
            "<A href=\"TC.htm\">TC</A>\r\n]]\r\n\r\n");
  const Strings lines = TokenLog();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Invalid Tree Name: (valid= hierarchy, topic, toc)bogus");
}

TEST_F(ListingsTest, DeepHierarchyTreeIsWrittenWhole) {
  constexpr int kDepth = 100000;
  TTreeNode* node = nullptr;
  for (int i = 0; i <= kDepth; ++i) {
    node = p.hierarchy.Items.AddChild(node, i == 0 ? "TDeep" : "D");
    node->SetRecord(std::make_unique<TSection>(KindClass));
  }
  const std::string page = Run("<#tree Name=hierarchy Value=class Indent=[ Unindent=]>");
  EXPECT_NE(page.find("TDeep\r\n[D\r\n[D\r\n"), std::string::npos);
  const auto count = [&](char c) { return std::count(page.begin(), page.end(), c); };
  EXPECT_GE(count('['), kDepth);
  EXPECT_EQ(count('['), count(']'));
  EXPECT_NE(page.find(std::string(kDepth, ']')), std::string::npos);
}

TEST_F(ListingsTest, HierarchyExpansion) {
  const std::map<std::string, std::string> set = {
      {"class", "<#class>:<#hierarchy Title=( After=) AutoIndent=->|<#class>"},
      {"Hierarchy", "[<#class>/<#unitname>]"}};
  EXPECT_EQ(Run("<#classlist>", set),
            "TB:([Lib.TA/]\r\n)|TB\r\n"
            "TC:([Lib.TA/]\r\n-[TB/UnitB]\r\n)|TC\r\n"
            "Globals:|Globals\r\n\r\n");
  EXPECT_EQ(Run("<#classlist>", {{"class", "<#class>:<#hierarchy Reverse=true AutoIndent=->"}}),
            "TB:[Lib.TA/]\r\n\r\nTC:[TB/UnitB]\r\n-[Lib.TA/]\r\n\r\nGlobals:\r\n\r\n");

  // A "Hierarchy" template that asks for itself is refused once per nested
  // use, and the outer expansion runs once.
  EXPECT_EQ(Run("<#classlist>", {{"class", "<#class>:<#hierarchy>"},
                                 {"Hierarchy", "[<#class><#hierarchy Title={ After=}>]"}}),
            "TB:[Lib.TA]\r\n\r\nTC:[Lib.TA]\r\n[TB{}]\r\n\r\nGlobals:\r\n\r\n");
  EXPECT_EQ(TokenLog(), Strings{"ERROR: recursive template: Hierarchy in template: Hierarchy"});
}

// A chain of classes below TC, each deriving from the one before: a page
// lists at most kMaxAncestorDepth ancestors, and each class whose chain goes
// on is logged once.  D<k> has k + 2 ancestors (D<k-1> .. D1, TC, TB, TA).
TEST_F(ListingsTest, HierarchyOfADeepChainIsBoundedAndLoggedOnce) {
  constexpr int kLast = kMaxAncestorDepth + 4;
  TTreeNode* parent = p.hTC;
  std::string before = "TC";
  for (int k = 1; k <= kLast; ++k) {
    const std::string name = "D" + std::to_string(k);
    TTreeNode* topic = AddTopic(p.topics, nullptr, name, KindClass, "UnitD");
    Topic(topic)->DerivedFrom = before;
    parent = FlavourProject::Twin(p.hierarchy, parent, topic);
    Topic(topic)->HierarchyNode = parent;
    before = name;
  }
  const std::string page = Run("<#classlist>", {{"class", "<#class>:<#hierarchy Title=( After=)>"},
                                                {"Hierarchy", "[<#class>]"}});
  const auto listed = [&](int k) {
    const std::string head = "D" + std::to_string(k) + ":(";
    const std::size_t from = page.find(head);
    if (from == std::string::npos) return -1L;
    const std::size_t to = page.find(')', from);
    return static_cast<long>(std::count(page.begin() + static_cast<long>(from),
                                        page.begin() + static_cast<long>(to), '['));
  };
  EXPECT_EQ(listed(1), 3);
  EXPECT_EQ(listed(kMaxAncestorDepth - 2), kMaxAncestorDepth);  // all of them
  EXPECT_EQ(listed(kLast), kMaxAncestorDepth);
  Strings cut;
  for (int k = kMaxAncestorDepth - 1; k <= kLast; ++k)
    cut.push_back(std::string(kMsgAncestorsCut) + "D" + std::to_string(k));
  EXPECT_EQ(TokenLog(), cut);
}

// A keyword in the project's alphabet reaches the page as its characters.
TEST_F(ListingsTest, KeywordsInTheProjectsAlphabet) {
  FontTable.SetCharset(204);
  Topic(p.TB)->Keywords->Add("\xcf\xf0\xe8");
  const std::string page =
      Run("<#classlist Template=cls CreateIf=P>", {{"cls", "<#keywords Title=[ After=]>"}});
  FontTable.SetCharset(0);
  EXPECT_NE(page.find("[&#1055;&#1088;&#1080;]"), std::string::npos) << page;
}

TEST_F(ListingsTest, LinkSeeAlsoKeywordsAndExpand) {
  Topic(p.TB)->Keywords->Add("a<b");  // names are escaped, linked or not
  Topic(p.TB)->Keywords->Add("b");
  for (const char* s : {"TB", "UnitB.TB", "TC", "Globals.DoIt", "UnitB.TB.Color", "zR&D"})
    Topic(p.TB)->SeeAlso->Add(s);
  engine->TemplateVarsText = "v=val";
  EXPECT_EQ(
      Run("<#linkdef Name=CLASS Value=\"#Class.old\"><#linkdef Name=class Value=\"#Class.htm\">"
          "<#linkdef Name=Pme Value=\"#Class_#PME.htm\">\r\n"
          "<#classlist Template=cls CreateIf=P>"
          "<#url Link=\"http://a/#Var(v)\" Title=T After=Z>",
          {{"cls",
            "<#keywords Title=\"[\" After=\"]\">\r\n"
            "<#seealso Link=false Title=\"See: \">\r\n"
            "<#seealso Link=FALSE Gap=\", \">\r\n"
            "<#link Link=\"#NEXTTOC\" After=!><#link Link=\"#prev\">\r\n"
            "<#methods Template=m>"},
           {"m", "<#link Link=#next> <#expand Title=- After=;>"}}),
      "\r\n"
      // TB: keywords, see-also without itself, the next contents entry with
      // a topic, no previous class, members with next links and their
      // qualified names
      "[a&lt;b][b]\r\n"
      "See: DoIt TC TC.Paint Color zR&amp;D\r\n"
      "DoIt, TC, TC.Paint, Color, zR&amp;D\r\n"
      "<A href=\"Globals.htm\">Globals</A>!\r\n"
      "<A href=\"TB_operator_LT_.htm\">operator&lt;</A> "
      "-UnitB.TB.Create;\r\n-TB.Create;\r\n-Create;\r\n\r\n"
      " -UnitB.TB.operator&lt;;\r\n-TB.operator&lt;;\r\n-operator&lt;;\r\n\r\n\r\n"
      // TC: no keywords, see-also or next contents entry; the previous class
      "\r\n\r\n\r\n"
      "<A href=\"TB.htm\">TB</A>\r\n"
      " -unitc.TC.Paint;\r\n-TC.Paint;\r\n-Paint;\r\n\r\n\r\n"
      // url: the link without After
      "<A href=\"http://a/val\">T</A>\r\n");
  EXPECT_EQ(TokenLog(), Strings{"ERROR: Redefining LinkDef for class"});
}

TEST_F(ListingsTest, LoadHierarchyOnceAndNotInApplicationHelp) {
  ClassHierarchy.ClearHierarchy();
  SetDataFolder(std::string(QV_FIXTURES_DIR) + "/templates/flavour/");
  const std::string main = "<#loadhierarchy Name=\" LIB.trv \"><#loadhierarchy Name=LIB.trv>";
  Run(main, {}, 2);
  EXPECT_EQ(TokenLog(), Strings{});
  Run(main);
  const std::string path = std::string(QV_FIXTURES_DIR) + "/templates/flavour/LIB.trv";
  EXPECT_EQ(TokenLog(), (Strings{"Loading Hierarchy File: " + path, "...Done"}));
  EXPECT_NE(ClassHierarchy.FindHierarchyClass("TA"), nullptr);
  EXPECT_EQ(ClassHierarchy.Owner, nullptr);
  EXPECT_EQ(ClassHierarchy.StatusLabel, nullptr);
  EXPECT_EQ(ClassHierarchy.FileLabel, nullptr);
  Run("<#loadhierarchy><#loadhierarchy Name=..\\lib.trv>");
  EXPECT_EQ(TokenLog(),
            (Strings{"No 'Name' parameter given for #LoadHierarchy in Template file: Main",
                     "Hierarchy not found: " + std::string(QV_FIXTURES_DIR) +
                         "/templates/flavour/..\\lib.trv"}));
  SetDataFolder("");
}

}  // namespace
}  // namespace qv::testing_templates
