// The tag language: parameters, the output rule, the CreateIf filter, the
// Scope rule and the single-value tokens.
#include <gtest/gtest.h>

#include "recording.h"
#include "model/topicsearch.h"
#include "templates/datetimeformat.h"
#include "templates/pagetext.h"

namespace qv::testing_templates {
namespace {

// The clock and the date and time patterns are fixed, so the results depend neither on the day of
// the run nor on the system's settings. The date is a Saturday, with DayOfWeek counted from 0 for
// Sunday.
class TokensTest : public EngineFixture {
 protected:
  TokensTest() {
    engine.Clock = [] {
      TDateTimeParts t;
      t.Year = 2026;
      t.Month = 3;
      t.Day = 7;
      t.Hour = 14;
      t.Minute = 5;
      t.Second = 9;
      t.DayOfWeek = 6;
      return t;
    };
    engine.DateTimeDefaults.ShortDateFormat = "dd/mm/yyyy";
    engine.DateTimeDefaults.LongTimeFormat = "hh:nn:ss";
  }
};

// Log holds the exact messages expected for the line. Errors defaults to 0, so a row that lists a
// message also states that it does not count as an error unless it says otherwise.
struct TokenCase {
  const char* Line;
  std::string Output;
  std::vector<std::string> Log;
  int Errors = 0;
};

// Clears the log and the error count before each row but nothing else. Variables and the debug
// level carry over from row to row, so the order of rows in a table is part of the test.
void RunCases(TokensTest& t, TRecordingTemplate& engine, TMessageLog& log,
              const std::vector<TokenCase>& cases,
              const std::function<std::string(const std::string&)>& scan) {
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.Line);
    log.Clear();
    engine.ErrorCount = 0;
    EXPECT_EQ(scan(c.Line), c.Output);
    std::vector<std::string> lines;
    for (int i = 0; i < log.Count(); ++i) lines.push_back(log.Line(i));
    EXPECT_EQ(lines, c.Log);
    EXPECT_EQ(engine.ErrorCount, c.Errors);
  }
  (void)t;
}

// Covers how a tag joins its title, its text and what follows, and when the whole of it is
// dropped.
TEST_F(TokensTest, OutputRuleAndParameters) {
  // The ampersand tells two tags apart: <#title> prints the project title as it is, <#projtitle>
  // prints it escaped as Lib &amp; Co.
  engine.ProjectTitle = "Lib & Co";
  const std::vector<TokenCase> cases = {
      {"<#TITLE>", "Lib & Co", {}},
      {"<#Bogus After=x>",
       "[ERR:Unknown Tag: <#bogus> in template file: Main ]x",
       {"Unknown Tag: <#bogus> in template file: Main"}},
      {"<##text Title=a After=b>", "", {}},
      {"<#text Title=\" a \" After=\" b \">", " a  b ", {}},
      {"<#var Name=v Value=\"  x  \">", "x", {}},
      {"<#text Title=\"<a STYLE=k>x</A>\">", "<A class=k>x</A>", {}},
      {"<#text Title=a CreateIf=>", "a", {}},
      {"<#text Title=a CreateIf=Dglt>", "", {}},
      {"<#text Title=a After=b CreateIf=Q>", "", {}},
      {"<#copyright Title=C After=A>", "", {}},
      {"<#title Title=\"#Var(\" After=\"#Bad\">",
       "Lib & CoBad",
       {"#Var(Name) used with no closing bracket in Template file: Main"}},
      {"<#projtitle Title=P>", "PLib &amp; Co", {}},
      {"<#bitmap Title=B>", "B", {}},
      {"<#text>", "", {}},
      {"<#anchor Name=n>", "[ANCHOR]", {}},
      {"<#scope Title=S>", "SClass", {}},
      {"<#helpversion Value=x>", "", {"Invalid value for HelpVersion: x"}},
      {"<#filesuffix>", "", {"Empty value for FileSuffix: "}},
      {"<#debug Value=0>", "", {}},
      {"<#msg Value=hidden>", "", {}},
      {"<#debug Value=x>", "", {"Invalid value for Debug: x"}},
      {"<#pme Title=T Suffix=S>", "[ERR:No current node name!]S", {}},
      {"<#class>", "[ERR:No current class!]", {}},
      {"<#default Title=T>", "T", {"No Default topic specified"}, 1},
      {"<#default Title=T Value=V Suffix=S>", "VS", {}},
      {"<#type Title=T After=A>", "TA", {}},
      {"<#types>", "Classes", {}},
      {"<#shorttype>", "T", {}},
      {"<#unitname Title=U>", "", {}},
      {"<#date>", "07/03/2026", {}},
      {"<#date Value=\"dddd d mmmm yy\" Title=X>", "Saturday 7 March 26", {}},
      {"<#time>", "14:05:09", {}},
      {"<#time Value=\"h:nn am/pm\">", "2:05 pm", {}},
      {"<#date Value=\"'Day' d\">", "Day 7", {}},
  };
  RunCases(*this, engine, log, cases, [this](const std::string& line) {
    std::string out = Scan({line});
    return out.substr(0, out.size() - 2);  // the line's CR LF
  });
  // The row with the invalid value x must be logged without changing the number.
  EXPECT_EQ(engine.HelpVersion, 0);
}

// Stored strings reach the page in the project's alphabet; ASCII as it was.
TEST_F(TokensTest, StoredStringsInTheProjectsCodePage) {
  struct Case {
    int Charset;  // %CHARSET%
    const char* Title;
    std::string Output;
  };
  // In the second row the written escape \'e3 is decoded like a raw byte and gives 947. In the
  // third, byte 0x95 becomes character 8226 and not 149, so bytes are mapped through the alphabet
  // instead of being copied as numbers.
  const Case cases[] = {
      {204, "\xcf\xf0\xe8 & Co", "&#1055;&#1088;&#1080; &amp; Co"},
      {161, "\xe1\xe2 \\'e3", "&#945;&#946; &#947;"},
      {0, "Caf\xe9 \x95", "Caf&#233; &#8226;"},
      {0, "Lib <1>", "Lib &lt;1&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    // The character set is shared state that PageText reads without being given it, so it has to
    // be set before each conversion.
    FontTable.SetCharset(c.Charset);
    engine.ProjectTitle = c.Title;
    EXPECT_EQ(Scan({"<#projtitle>"}), c.Output + "\r\n");
  }
  // Names and keywords: escaped, the alphabet's characters by number.
  FontTable.SetCharset(204);
  // The angle bracket and the ampersand are escaped, the double quote is not.
  EXPECT_EQ(PageText("\xcf<\xf0\"&"), "&#1055;&lt;&#1088;\"&amp;");
  FontTable.SetCharset(128);  // two bytes, one character
  // The byte 0x41 would be a letter A by itself, but here it completes the pair begun by 0x83 and
  // gives 12450. The A after the blank stays a letter.
  EXPECT_EQ(PageText("\x82\xa0\x83\x41 A"), "&#12354;&#12450; A");
  // Puts the character set back, since a later test in the same process would otherwise convert
  // its strings in this one.
  FontTable.SetCharset(0);
}

TEST_F(TokensTest, VariablesPersistAcrossTags) {
  engine.DebugLevel = 0;
  // Names ignore case, so COLOR, Color and color are one variable. The Value of <#var> gives way
  // to one already set: red wins over blue. The third row's <#setvar> fails its CreateIf and must
  // leave red in place, which the last row then finds through #Var(color).
  const std::vector<TokenCase> cases = {
      {"<#var Name=Color Value=blue>", "blue", {}},
      {"<#setvar Name=COLOR Value=red><#var Name=color Value=blue>", "red", {}},
      {"<#setvar Name=Color Value=green CreateIf=Q><#var Name=Color>", "red", {}},
      {"<#copyright Title=C After=A>", "", {}},
      {"<#debug Value=2><#msg Value=\"v=#Var(color)\">", "", {"msg: v=red"}},
  };
  RunCases(*this, engine, log, cases, [this](const std::string& line) {
    std::string out = Scan({line});
    return out.substr(0, out.size() - 2);
  });
  // The last row raised the level to 2, and it outlasts the table.
  engine.DebugLevel = 0;
  engine.ProjectCopyright = "\\'a9 Me <x>";
  EXPECT_EQ(Scan({"<#copyright Title=C After=A>"}), "C&#169; Me &lt;x&gt;A\r\n");

  engine.DefaultTopic = "Lib.TFoo";
  // TRUE is accepted in any case of letters but yes is not, so the second tag keeps its dot.
  // Link=true turns the name into a link mark.
  EXPECT_EQ(Scan({"<#default NoDots=TRUE>|<#default NoDots=yes Suffix=!>|<#default Link=true>"}),
            "LibTFoo|Lib.TFoo!|[LINK:Lib.TFoo|Lib.TFoo]\r\n");
}

TEST_F(TokensTest, NamesOfTheCurrentItemAreEscaped) {
  TTreeNode* cls = AddTopic(topics, nullptr, "TList<T>", KindClass, "Generics.Lists");
  TTreeNode* group = AddTopic(topics, cls, "Methods", KindMethod);
  TTreeNode* add = AddTopic(topics, group, "Add<T>", KindMethod);
  engine.CurrentClass = cls;
  engine.CurrentMember = add;
  // Text gets HTML entities, but the link name spells the brackets as _LT_ and _GT_, so TList<T>
  // becomes TList_LT_T_GT_. Expand=true puts the class and a dot in front of the member.
  EXPECT_EQ(Scan({"<#pme>|<#pme Expand=true>|<#class>|<#class Link=true>"}, add),
            "Add&lt;T&gt;|TList&lt;T&gt;.Add&lt;T&gt;|TList&lt;T&gt;|TList_LT_T_GT_\r\n");
  EXPECT_EQ(Scan({"<#unitname NoDots=true>|<#type>|<#shorttype>|<#scope>"}, add),
            "GenericsLists|Method|M|Public\r\n");
  Topic(add)->Protected = 1;
  // The protected mark of the topic replaces the Public that the same node gave a moment ago.
  EXPECT_EQ(Scan({"<#scope>"}, add), "Protected\r\n");

  engine.CurrentMember = nullptr;
  // Drops what the scans above may have logged, so that the comparison below covers this one scan.
  log.Clear();
  // The title is still printed before the error text. The page and the log word the error
  // differently, and the log names the tag and the template.
  EXPECT_EQ(Scan({"<#pme Title=T>"}, add), "T[ERR:No current property, method or event!]\r\n");
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"No current property, method or event for #Pme in Main"});
}

// Each node that has a unit gets a different one, so the output shows whose unit was taken. A
// routine below Globals uses its own, while a member or group below a class uses that of the
// class: Bar prints ClsUnit, not MemberUnit.
TEST_F(TokensTest, UnitOfTheNodeByDepth) {
  TTreeNode* globals = AddTopic(topics, nullptr, "Globals", KindClass);
  TTreeNode* gm = AddTopic(topics, globals, "Methods", KindMethod);
  TTreeNode* routine = AddTopic(topics, gm, "DoIt", KindMethod, "RoutUnit");
  TTreeNode* cls = AddTopic(topics, nullptr, "TFoo", KindClass, "ClsUnit");
  TTreeNode* group = AddTopic(topics, cls, "Methods", KindMethod, "GroupUnit");
  TTreeNode* member = AddTopic(topics, group, "Bar", KindMethod, "MemberUnit");
  EXPECT_EQ(Scan({"<#unitname>"}, routine), "RoutUnit\r\n");
  EXPECT_EQ(Scan({"<#unitname>"}, member), "ClsUnit\r\n");
  EXPECT_EQ(Scan({"<#unitname>"}, group), "ClsUnit\r\n");
  EXPECT_EQ(Scan({"<#unitname>"}, cls), "ClsUnit\r\n");

  // A reference-hierarchy node (flags) clears the unit and keeps the topic.
  TTreeView reference;
  TTreeNode* flagged = reference.Items.AddChild(nullptr, "TObject");
  // Setting flags marks the node as one of the reference hierarchy even when their value is 0.
  flagged->SetFlags(0);
  EXPECT_EQ(Scan({"<#unitname>|<#type>"}, flagged), "|\r\n");
  // This is the topic left by the scan of cls just before, so these scans must stay in this order.
  EXPECT_EQ(engine.CurrentTopic, Topic(cls));
}

// CreateIf is a list of alternatives: one letter or digit that holds is enough, and an empty list
// lets the tag through.
TEST_F(TokensTest, CreateIfLettersFlagsAndModes) {
  struct Case {
    const char* CreateIf;
    TItemFlags Flags;
    std::uint8_t Mode;
    bool Passes;
  };
  TItemFlags none;
  TItemFlags props;
  props.HasProperties = true;
  TItemFlags plain;
  plain.IsPlainMember = true;
  TItemFlags hier;
  hier.FromHierarchy = true;
  TItemFlags copy;
  copy.NotCreateDestroyCopy = true;
  // Letter case counts: P asks for properties and p for a plain member, so p fails on an item that
  // has properties, while pP passes for either. The digits are not the mode numbers: 0 stands for
  // mode 2, 1 for mode 4, 2 for mode 0, 3 for mode 1 and 4 for mode 6. Unknown letters such as
  // those in Dgltn match nothing.
  const Case cases[] = {
      {"", none, 0, true},    {"P", none, 0, false},     {"P", props, 0, true},
      {"p", props, 0, false}, {"pP", props, 0, true},    {"pP", plain, 0, true},
      {"K", hier, 0, true},   {"s", copy, 0, true},      {"c", copy, 0, false},
      {"0", none, 2, true},   {"0", none, 0, false},     {"1", none, 4, true},
      {"2", none, 0, true},   {"3", none, 1, true},      {"4", none, 6, true},
      {"4", none, 1, false},  {"Dgltn", none, 0, false}, {"xyz", props, 2, false},
      {"X", none, 0, true},
  };
  // Flags and mode are set directly, without scanning a line, so each row checks the filter alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("CreateIf=") + c.CreateIf + " mode " + std::to_string(c.Mode));
    engine.ItemFlags = c.Flags;
    engine.LanguageMode = c.Mode;
    TStringList params;
    params.Add(std::string("CreateIf=") + c.CreateIf);
    EXPECT_EQ(engine.MatchesCreateIf(engine.ReadPageOptions(params)), c.Passes);
  }
}

// C needs a current class. T holds for TLeaf, which has nothing below it, and fails for TFoo,
// which has a member.
TEST_F(TokensTest, CreateIfClassAndMemberLetters) {
  TTreeNode* cls = AddTopic(topics, nullptr, "TFoo", KindClass);
  TTreeNode* group = AddTopic(topics, cls, "Methods", KindMethod);
  TTreeNode* member = AddTopic(topics, group, "Bar", KindMethod);
  TTreeNode* leaf = AddTopic(topics, nullptr, "TLeaf", KindClass);
  auto passes = [&](const char* createIf) {
    TStringList params;
    params.Add(std::string("CreateIf=") + createIf);
    return engine.MatchesCreateIf(engine.ReadPageOptions(params));
  };
  engine.CurrentClass = nullptr;
  EXPECT_FALSE(passes("C"));
  EXPECT_FALSE(passes("T"));
  engine.CurrentClass = cls;
  EXPECT_TRUE(passes("C"));
  EXPECT_FALSE(passes("T"));
  engine.CurrentClass = leaf;
  EXPECT_TRUE(passes("T"));

  // X: the member is declared here, or its declaring member is known.
  engine.CurrentMember = member;
  EXPECT_TRUE(passes("X"));
  Topic(member)->Inherited = 1;
  EXPECT_FALSE(passes("X"));  // inherited, with no hierarchy to find it in
  TTreeView reference;
  TTreeNode* refMember = reference.Items.AddChild(nullptr, "Bar");
  refMember->SetFlags(128 | 8);
  engine.CurrentMember = refMember;
  EXPECT_TRUE(passes("X"));  // a reference-hierarchy member carries no record
}

TEST(MatchesScope, Table) {
  struct Case {
    std::uint8_t Scope;
    bool Protected, Private, Context, NoHelp;
    bool Passes;
  };
  // Scope 0 takes public, protected and private members but still refuses those marked Context or
  // NoHelp. Scope 1 wants neither mark, 2 needs Protected and 3 needs Private. Scope 4 refuses an
  // ordinary member.
  const Case cases[] = {
      {0, false, false, false, false, true},  {0, true, true, false, false, true},
      {0, false, false, true, false, false},  {0, false, false, false, true, false},
      {1, false, false, false, false, true},  {1, true, false, false, false, false},
      {1, false, true, false, false, false},  {2, true, false, false, false, true},
      {2, false, false, false, false, false}, {3, false, true, false, false, true},
      {3, true, false, false, false, false},  {4, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    TSection member(KindMethod);
    member.Protected = c.Protected;
    member.Private = c.Private;
    member.Context = c.Context;
    member.NoHelp = c.NoHelp;
    sPageOptions o;
    o.Scope = c.Scope;
    EXPECT_EQ(THelpTemplate::MatchesScope(o, member), c.Passes) << int(c.Scope);
  }
}

TEST_F(TokensTest, ScopeWordsAreRead) {
  // Words are read in any case of letters. An empty or unknown word gives 0, which means no limit
  // by visibility rather than an error.
  const std::pair<const char*, int> cases[] = {{"public", 1}, {"Protected", 2}, {"PRIVATE", 3},
                                               {"static", 4}, {"", 0},          {"open", 0}};
  for (const auto& [word, scope] : cases) {
    TStringList params;
    params.Add(std::string("Scope=") + word);
    EXPECT_EQ(engine.ReadPageOptions(params).Scope, scope) << word;
  }
  TStringList params;
  // Giving the parameter is what turns Tab on: even the value false leaves it true.
  params.Add("Tab=false");
  // The indent is kept twice, as a number and as text, both without the blanks round it.
  params.Add("Indent= 12 ");
  // The formatting codes round the name are stripped, as is the blank after the first, and the
  // lower-case parameter name is still recognised.
  params.Add("template=\\b Sub\\b0");
  const sPageOptions o = engine.ReadPageOptions(params);
  EXPECT_TRUE(o.Tab);
  EXPECT_EQ(o.IndentCount, 12);
  EXPECT_EQ(o.Indent, "12");
  EXPECT_EQ(o.Template, "Sub");
}

TEST(DateTimePatterns, Table) {
  // Midnight and one-digit values bring out the edge cases: hour 0 prints as 0 or 00 but as 12
  // with an am/pm mark, and padding shows just where the pattern doubles its letter.
  TDateTimeParts t;
  t.Year = 2005;
  t.Month = 1;
  t.Day = 2;
  t.Hour = 0;
  t.Minute = 7;
  t.Second = 3;
  t.DayOfWeek = 0;
  // The letters mm mean the month in dd.mm.yyyy, giving 01, but the minutes right after hours, so
  // hh:mm gives 00:07. Quoted text such as "at" is copied without being read as a pattern.
  const std::pair<const char*, const char*> cases[] = {
      {"d/m/yy", "2/1/05"},   {"dd.mm.yyyy", "02.01.2005"},
      {"ddd mmm", "Sun Jan"}, {"h:n:s", "0:7:3"},
      {"hh:mm", "00:07"},     {"hh:nn am/pm", "12:07 am"},
      {"h a/p", "12 a"},      {"h AMPM", "12 AM"},
      {"\"at\" h", "at 0"},   {"yyyy-mm-dd", "2005-01-02"},
  };
  for (const auto& [pattern, text] : cases) EXPECT_EQ(FormatDateTime(pattern, t), text) << pattern;
  // Converts the system's style of pattern into the one used here. %M has to become nn, because mm
  // can also mean the month.
  EXPECT_EQ(PatternFromStrftime("%m/%d/%y"), "mm/dd/yy");
  EXPECT_EQ(PatternFromStrftime("%H:%M:%S"), "hh:nn:ss");
  EXPECT_EQ(PatternFromStrftime("%d.%m.%Y"), "dd.mm.yyyy");
}

}  // namespace
}  // namespace qv::testing_templates

namespace qv::testing_templates {
namespace {

TEST_F(TokensTest, ProjectAndPlaceTokens) {
  TTreeNode* cls = AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  // Differs from the engine's CurrentNamespace set below, so the output shows that
  // <#classnamespace> reads the topic and <#namespace> the engine.
  Topic(cls)->Namespace = "A.B";
  TTreeNode* group = AddTopic(topics, cls, "Methods", KindMethod);
  AddTopic(topics, group, "Bar", KindMethod);
  TTreeNode* folder = contents.Items.AddChild(nullptr, "Folder");
  TTreeNode* entry = contents.Items.AddChild(folder, "TFoo");
  entry->SetTwin(cls);
  engine.ProjectFileName = "Lib.tpc";
  engine.TemplateSet = "Set";

  // No topic yet: a reference-hierarchy node leaves the current topic unset.
  TTreeView reference;
  TTreeNode* flagged = reference.Items.AddChild(nullptr, "TObject");
  flagged->SetFlags(0);
  EXPECT_EQ(Scan({"<#toclevel Title=L>"}, flagged), "\r\n");
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"#TocLevel used with no active topic in Template file: Main"});

  EXPECT_EQ(Scan({"<#toclevel Title=L>"}, cls), "\r\n");  // no contents node
  // Without this link to the contents tree the tag printed nothing, not even its title, as the
  // scan above shows.
  Topic(cls)->ContentsNode = entry;
  engine.CurrentClass = cls;
  engine.CurrentNamespace = "N.S";
  // The entry lies one level below the top folder, and Value is added to that: 1 + 2 gives L3.
  EXPECT_EQ(
      Scan({"<#toclevel Title=L Value=2>|<#projname Suffix=!>|<#htmldir Title=H Suffix=/>"}, cls),
      "L3|Lib!|HOut/\r\n");
  EXPECT_EQ(Scan({"<#classnamespace NoDots=true>|<#namespace>|<#namespace CreateIf=N>"}, cls),
            "AB|N.S|\r\n");
  // The folder from the environment already ends in a slash and another is added, so the double
  // slash in the result is expected.
  ScopedEnv env("QUORVELTEMPLATES", "/t/");
  EXPECT_EQ(Scan({"<#templatedir Title=T Suffix=S>"}, cls), "T/t//SetS\r\n");

  engine.TopicIndex = std::make_unique<TTopicSearchList>(&topics);
  // Expand=true finds the default topic by name and builds its link from one of these two
  // patterns: TFoo gives TFoo.htm, while TFoo.Bar uses the member pattern and gives TFoo_Bar. A
  // name that is not found prints nothing.
  engine.LinkOptions.ClassLinkDef = "#Class.htm";
  engine.LinkOptions.PmeLinkDef = "#Class_#PME";
  engine.DefaultTopic = "TFoo";
  EXPECT_EQ(Scan({"<#default Expand=true Title=D Suffix=S>"}), "DTFoo.htmS\r\n");
  engine.DefaultTopic = "TFoo.Bar";
  EXPECT_EQ(Scan({"<#default Expand=true>"}), "TFoo_Bar\r\n");
  engine.DefaultTopic = "Missing";
  EXPECT_EQ(Scan({"<#default Expand=true>"}), "\r\n");
}

}  // namespace
}  // namespace qv::testing_templates
