// The template scanner, the parameter splitter, includes and #-variables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "recording.h"

namespace qv::testing_templates {
namespace {

using namespace std::string_literals;

// Aborts the test program when a scope outlives its time limit (a scanner
// that loops forever would otherwise hang the suite).
class Watchdog {
 public:
  // The thread sleeps until done_ is set or the limit passes. wait_for returns the value of the
  // predicate, so a spurious wake-up goes back to waiting and only a real timeout reaches the
  // abort.
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fputs("watchdog: time limit exceeded\n", stderr);
            // A scan stuck in a loop on the test's own thread can't be interrupted from here, so
            // the whole process ends.
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      // done_ changes under the mutex, so the waiting thread can't miss it between testing the
      // predicate and going to sleep. The inner block frees the mutex before join, because the
      // thread needs it to leave wait_for; holding it would deadlock.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  // Must stay the last member: members are initialised in declaration order, and the thread uses
  // the mutex, the condition and done_ as soon as it starts.
  std::thread thread_;
};

struct ScanCase {
  const char* What;
  std::vector<std::string> Lines;
  // The page as read back from disk, line ends included, so a lost or doubled CRLF fails the case.
  std::string Output;
  // Each recorded tag as name, then its parameter entries joined by "|".
  std::vector<std::string> Calls;
};

class ScannerTest : public EngineFixture {};

TEST_F(ScannerTest, LinesBecomeOutputAndTags) {
  engine.ProjectTitle = "T";
  // A complete line ends in CRLF. A quoted value left open takes the break and the next line into
  // itself, giving "a\r\nb", and the rest of that joined line then runs straight into "next"
  // without a break. The NUL case needs the s suffix, or the string would stop at the NUL before
  // reaching the scanner; its output also has no CRLF.
  const ScanCase cases[] = {
      {"paragraph around a title", {"<P><#title></P>"}, "<P>T</P>\r\n", {"title"}},
      {"control word between < and #", {"<\\b #title>x"}, "Tx\r\n", {"title"}},
      {"control word right after <#", {"<#\\b title>x"}, "Tx\r\n", {"title"}},
      {"quoted > stays in the value", {"<#text Title=\"a>b\">."}, "a>b.\r\n", {"text|Title=a>b"}},
      {"tag over two lines",
       {"<#text Title=\"a", "b\">after", "next"},
       "a\r\nbafternext\r\n",
       {"text|Title=a\r\nb"}},
      {"script end tag is text", {"<script>x<\\/script>"}, "<script>x<\\/script>\r\n", {}},
      {"control words one after another", {"<\\b <\\i #title>"}, "<T\r\n", {"title"}},
      {"tag open at the template's end", {"a<#text Title=x"}, "ax\r", {"text|Title=x\r"}},
      {"NUL ends the line's text", {"ab<#title>cd\0ef"s}, "abTcd", {"title"}},
      {"empty tag is ignored", {"a<#>b"}, "ab\r\n", {}},
      {"two tags and text between", {"<#title>-<#title>!"}, "T-T!\r\n", {"title", "title"}},
      {"name cut at a control word when parameters follow",
       {"<#title\\b0 Title=x>"},
       "xT\r\n",
       {"title|Title=x"}},
      {"rich text inside a bare name",
       {"<#ti\\btle>"},
       "[ERR:Rich Text formatting inside token: \"<#ti\\btle>\"]\r\n",
       {"ti\\btle"}},
  };
  // One limit covers the whole table, not each case.
  Watchdog watchdog(std::chrono::seconds(20));
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Scan doesn't empty Calls, so tags of the previous case would be counted again.
    engine.Calls.clear();
    EXPECT_EQ(Scan(c.Lines), c.Output);
    std::vector<std::string> calls;
    for (const auto& call : engine.Calls) {
      std::string s = call.Name;
      for (const auto& p : call.Params) s += "|" + p;
      calls.push_back(s);
    }
    EXPECT_EQ(calls, c.Calls);
  }
}

TEST_F(ScannerTest, LineNumberCountsTemplateLinesNotJoinedOnes) {
  // The first #msg stands in the third string but reports 2, the line where its joined text began.
  // The second must report 4, which shows that the joined line was still counted.
  Scan({"<#debug Value=1>", "<#text Title=\"a", "b\"><#msg Value=#PME>", "<#msg Value=#PME>"});
  // Line 3 was joined to line 2, so the last tag stands on line 4.
  const std::string report =
      "ERROR: #PME used with no active property, method or event node in template: Main @ line ";
  EXPECT_EQ(LogLines(), (std::vector<std::string>{report + "2", "msg: ", report + "4", "msg: "}));
}

TEST_F(ScannerTest, TagSeesTheNodeItIsExpandedFor) {
  TTreeNode* cls = AddTopic(topics, nullptr, "TFoo", KindClass, "Lib");
  engine.Calls.clear();
  Scan({"<#unitname>"}, cls);
  // Stops the test here if nothing was recorded, since the next check reads Calls[0].
  ASSERT_EQ(engine.Calls.size(), 1u);
  EXPECT_EQ(engine.Calls[0].Node, cls);
  EXPECT_EQ(ReadText(engine.ExportFolder + "page.htm"), "Lib\r\n");
}

TEST(SplitTagParameters, Entries) {
  struct Case {
    const char* Text;
    std::vector<std::string> Entries;
  };
  // Quotes let a value hold blanks and ">", and a doubled quote inside them stands for one.
  // Control words vanish from a name but stay in a value. A leading blank gives an empty first
  // entry, while several blanks between entries count as one.
  const Case cases[] = {
      {"A=1 B=2", {"A=1", "B=2"}},
      {"Title=\"a>b\"", {"Title=a>b"}},
      {"Title=\"abc \" Name=x", {"Title=abc ", "Name=x"}},
      {"Title=\"a b\" Name=x", {"Title=a b", "Name=x"}},
      {"Ti\\b tle=x", {"Title=x"}},
      {"\\b Title=x", {"Title=x"}},
      {"Title=\\b x Name=y", {"Title=\\b x", "Name=y"}},
      {"Title=\"a\"\"b\"", {"Title=a\"b"}},
      {" Name=x", {"", "Name=x"}},
      {"A=1   B=2", {"A=1", "B=2"}},
      {"Flag", {"Flag"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TStringList params;
    THelpTemplate::SplitTagParameters(c.Text, params);
    std::vector<std::string> entries(params.begin(), params.end());
    EXPECT_EQ(entries, c.Entries);
  }
}

class VariablesTest : public EngineFixture {
 protected:
  // Builds TFoo > Methods > Bar in the topics and Folder > TFoo in the contents. The contents
  // entry sits one level below its root, which is why the table expects #TocLevel to be 1 and
  // #TocLevel+2 to be 3.
  VariablesTest() {
    cls = AddTopic(topics, nullptr, "TFoo", KindClass, "Lib.Units");
    Topic(cls)->Namespace = "Ns.Inner";
    TTreeNode* group = AddTopic(topics, cls, "Methods", KindMethod);
    member = AddTopic(topics, group, "Bar", KindMethod);
    TTreeNode* folder = contents.Items.AddChild(nullptr, "Folder");
    TTreeNode* entry = contents.Items.AddChild(folder, "TFoo");
    // Topic and contents entry are linked in both directions: the entry's twin is the class node,
    // and the class record points back at the entry.
    entry->SetTwin(cls);
    Topic(cls)->ContentsNode = entry;
    engine.TemplateVars->Add("Color=red");
    engine.ProjectFileName = "Lib.tpc";
  }
  TTreeNode* cls = nullptr;
  TTreeNode* member = nullptr;
};

TEST_F(VariablesTest, Table) {
  struct Case {
    const char* Text;
    bool UseMember;  // the member's node, else the class's
    bool NoDots;
    std::string Result;
    std::string Log;  // the last log line, empty when none
  };
  engine.CurrentTopic = Topic(cls);
  // A variable needs no word end after it, so "#Classes" is "TFoo" followed by "es". Names match
  // in any letter case, "##" gives one "#", and an unknown word just loses its "#". NoDots takes
  // the dots out of the value: "Lib.Units" becomes "LibUnits".
  const Case cases[] = {
      {"#Classes", false, false, "TFooes", ""},
      {"a##b", false, false, "a#b", ""},
      {"#x", false, false, "x", ""},
      {"#TocLevel+2 end", false, false, "3 end", ""},
      {"#TocLevel+", false, false, "1", ""},
      {"#TocLevel+2", false, false, "3", ""},
      {"[#Var(Missing)]", false, false, "[]", ""},
      {"#Var(Color)!", false, false, "red!", ""},
      {"#Var(", false, false, "", "#Var(Name) used with no closing bracket in Template file: Main"},
      {"#Var()", false, false, ")", "#Var(Name) used with no Name in Template file: Main"},
      {"#UnitName", false, true, "LibUnits", ""},
      {"#UnitName", false, false, "Lib.Units", ""},
      {"#Namespace", true, true, "NsInner", ""},
      {"#Class#PME", true, false, "TFooBar", ""},
      // The longest word wins: the class's namespace, not its name.
      {"#ClassNamespace!", true, false, "Ns.Inner!", ""},
      {"#classnamespaces", false, false, "Ns.Inners", ""},
      {"#\\b Class", false, false, "\\b TFoo", ""},
      {"#Types/#Type/#ShortType", true, false, "Methods/Method/M", ""},
      {"#ShortType", false, false, "T", ""},
      {"#ProjName", false, false, "Lib", ""},
      {"#PME", false, false, "",
       "ERROR: #PME used with no active property, method or event node in template: Main @ line 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Without this, a case that logs nothing would see the message of an earlier one.
    log.Clear();
    EXPECT_EQ(engine.ExpandTemplateVariables(c.Text, c.UseMember ? member : cls, true, c.NoDots),
              c.Result);
    EXPECT_EQ(log.Count() > 0 ? log.Line(log.Count() - 1) : "", c.Log);
  }
}

TEST_F(VariablesTest, WithoutNodeUsesTheCurrentItem) {
  engine.CurrentTopic = nullptr;
  engine.CurrentClass = nullptr;
  EXPECT_EQ(engine.ExpandTemplateVariables("[#Class]#ProjTitle", nullptr, true, false),
            "[]No Project Title");
  // Comparing the whole log also shows that the missing project title is replaced by its default
  // text without a message.
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"#Class used with no active Class in Template file: Main"});
  // Without a topic record the type variables report like another kind.
  EXPECT_EQ(engine.ExpandTemplateVariables("#Type", nullptr, false, false), "?#Type?");
  // Drops whatever the calls above logged, so the count below speaks for the #Class call alone.
  log.Clear();
  engine.CurrentClassName = "TBar";
  EXPECT_EQ(engine.ExpandTemplateVariables("#Class", nullptr, false, false), "TBar");
  EXPECT_EQ(log.Count(), 0);
}

TEST_F(VariablesTest, HtmlDirIsRelativeToTheBaseFolder) {
  // Backslashes are accepted, and the result has forward slashes and no trailing one. With the
  // base moved to the sibling folder Other, the same page folder needs a step up first:
  // "../Out/Web".
  engine.PageFolder = tmp.Path() + "\\Out\\Web\\";
  EXPECT_EQ(engine.ExpandTemplateVariables("#HtmlDir", nullptr, false, false), "Out/Web");
  engine.BaseFolder = tmp.Path() + "/Other";
  EXPECT_EQ(engine.ExpandTemplateVariables("#HtmlDir", nullptr, false, false), "../Out/Web");
}

TEST_F(ScannerTest, IncludeRefusesATemplateUnderWay) {
  sPageOptions outer;
  outer.Template = "Sub";
  {
    // The include lasts as long as the scope object: it puts "Sub" on the stack and makes it the
    // current template, and the closing brace undoes both.
    TIncludeScope scope = engine.IncludeTemplate(outer, "");
    ASSERT_TRUE(scope.Included());
    EXPECT_EQ(engine.TemplateName, "Sub");
    sPageOptions self;
    // Differs from the running template in letter case only, and must still count as the same one.
    self.Template = "SUB";
    {
      // Its own block makes the refused scope end while the outer one is alive, so the checks
      // after it would catch a refusal that removed the outer entry.
      TIncludeScope refused = engine.IncludeTemplate(self, "");
      EXPECT_FALSE(refused.Included());
      EXPECT_TRUE(refused.Lines().Empty());
    }
    // The refusal left the enclosing entry in place.
    ASSERT_EQ(engine.IncludeStack->Count(), 1);
    EXPECT_EQ((*engine.IncludeStack)[0], "Sub");
    EXPECT_EQ(engine.TemplateName, "Sub");
    EXPECT_EQ(LogLines().back(), "ERROR: recursive template: SUB in template: Sub");
  }
  EXPECT_EQ(engine.IncludeStack->Count(), 0);
  EXPECT_EQ(engine.TemplateName, "Main");

  sPageOptions none;
  {
    // Neither the options nor the default name a template, so the include is refused.
    TIncludeScope refused = engine.IncludeTemplate(none, "");
    EXPECT_FALSE(refused.Included());
  }
  EXPECT_EQ(LogLines().back(), "ERROR: no template specified in template: Main");
  {
    TIncludeScope byDefault = engine.IncludeTemplate(none, "Hierarchy");
    EXPECT_TRUE(byDefault.Included());
    // The default is written back into the options passed in, so none is no longer empty from here
    // on; the refusal above has to be tested first.
    EXPECT_EQ(none.Template, "Hierarchy");
  }
  EXPECT_EQ(engine.IncludeStack->Count(), 0);
}

TEST(CleanTokenValue, RemovesControlWords) {
  struct Case {
    const char* In;
    const char* Out;
  };
  // A control word goes together with the blank that ends it, and an escaped backslash becomes a
  // single one. Markup and braces are dropped too. Trailing blanks are cut after text, but a value
  // that is just one blank is kept.
  const Case cases[] = {
      {"", ""},           {"Sub", "Sub"},      {"\\b Sub\\b0 ", "Sub"},
      {"a\\\\b", "a\\b"}, {"Page<P>", "Page"}, {"x\\i}y", "xy"},
      {" ", " "},         {"Sub  ", "Sub"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanTokenValue(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace qv::testing_templates
