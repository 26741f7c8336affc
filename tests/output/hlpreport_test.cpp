// The missing-section report: which gaps give a line, its texts and order,
// the report file, and the stored choices.
#include "output/hlpreport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "services/quorvelform.h"
#include "tests/output/outputtrees.h"

namespace qv {
namespace {

using testing::OutputTrees;
using testing::ScopedEnv;
using testing::Slurp;
using testing::TempFolder;
using Strings = std::vector<std::string>;

constexpr char kStart[] = "Generating Report ...";
constexpr char kEnd[] = "... Report completed";

TReportOptions AllChecks() {
  TReportOptions o;
  for (const TReportChoice& c : kReportChoices) o.*c.Field = true;
  return o;
}

Strings LogLines(const TMessageLog& log) {
  Strings lines;
  for (int i = 0; i < log.Count(); ++i) lines.push_back(log.Line(i));
  return lines;
}

void FillAll(TSection* s) {
  s->Overview.Text = "o";
  s->DelphiSyntax.Text = "d";
  s->CppSyntax.Text = "c";
  s->Description.Text = "x";
  s->DelphiExample.Text = "de";
  s->CppExample.Text = "ce";
}

// A project with a gap of every kind, and topics that must give no line.
struct ReportProject : OutputTrees {
  ReportProject() {
    // A class with nothing written: unit name and every section but the syntax.
    TTreeNode* foo = AddClass("TFoo");
    TTreeNode* color = AddMember(foo, KindProperty, "Color");
    FillAll(Rec(color));
    Rec(color)->Description.Text.clear();
    AddMember(foo, KindMethod, "Create");  // every section empty
    // A fully written class whose C# sections are empty: no line.
    TTreeNode* done = AddClass("TDone", "Done");
    FillAll(Rec(done));
    TTreeNode* ev = AddMember(done, KindEvent, "OnChange");
    FillAll(Rec(ev));
    // Stored bytes stay as they are (e acute in Windows-1252).
    TTreeNode* cafe = AddClass("TCaf\xE9", "Caf\xE9");
    FillAll(Rec(cafe));
    Rec(cafe)->DelphiExample.Text.clear();
    Rec(cafe)->DelphiSyntax.Text.clear();  // classes have no syntax checks
    Rec(cafe)->CppSyntax.Text.clear();
    // Inherited and linked topics: only a class's missing unit name.
    TTreeNode* inh = AddClass("TInherited");
    Rec(inh)->Inherited = 1;
    TTreeNode* linked = AddClass("TLinked", "Linked");
    Rec(linked)->LinkTo = "TFoo";
    Rec(AddMember(linked, KindMethod, "Borrowed"))->LinkTo = "TFoo.Create";
    Rec(AddMember(linked, KindProperty, "Old"))->Inherited = 1;
  }
};

TEST(HlpReport, EveryCheckGoldenFileAndLog) {
  ReportProject project;
  TempFolder tmp;
  TMessageLog log;
  THlpReport report;
  report.Log = &log;
  report.GenerateReport(project.topics, tmp / "Report.txt", AllChecks());

  const std::string file = Slurp(tmp / "Report.txt");
  testing::ExpectGolden(file, "report/every-check.txt");
  // The log holds the same lines between the start and end lines, and the
  // newest line is selected.
  Strings want{kStart};
  for (std::size_t at = 0, nl; (nl = file.find('\n', at)) != std::string::npos; at = nl + 1)
    want.push_back(file.substr(at, nl - at));
  want.push_back(kEnd);
  EXPECT_EQ(LogLines(log), want);
  EXPECT_EQ(log.ItemIndex(), log.Count() - 1);
}

TEST(HlpReport, EachCheckAlone) {
  OutputTrees trees;
  TTreeNode* foo = trees.AddClass("TFoo");
  trees.AddMember(foo, KindProperty, "Color");
  struct Case {
    bool TReportOptions::*field;
    Strings lines;
  };
  const Case cases[] = {
      {&TReportOptions::NoUnitName, {"No unit name for Class/Component: TFoo"}},
      {&TReportOptions::NoOverViewText, {"No overview for: TFoo", "No overview for: TFoo-Color"}},
      {&TReportOptions::NoDelphiSyntax, {"No Delphi Syntax for: TFoo-Color"}},
      {&TReportOptions::NoBCBSyntax, {"No BCB Syntax for: TFoo-Color"}},
      {&TReportOptions::NoDescription,
       {"No Description for: TFoo", "No Description for: TFoo-Color"}},
      {&TReportOptions::NoDelphiExample,
       {"No Delphi example for Class/Component: TFoo",
        "No Delphi example for Class/Component: TFoo-Color"}},
      {&TReportOptions::NoBCBExample,
       {"No BCB example for: TFoo", "No BCB example for: TFoo-Color"}},
      {&TReportOptions::SaveReportToFile, {}},  // nothing checked but the file
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    TMessageLog log;
    THlpReport report;
    report.Log = &log;
    TReportOptions options;
    options.*c.field = true;
    report.GenerateReport(trees.topics, tmp / "r.txt", options);
    Strings want{kStart};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    want.push_back(kEnd);
    EXPECT_EQ(LogLines(log), want);
    EXPECT_EQ(std::filesystem::exists(tmp / "r.txt"), options.SaveReportToFile);
  }
}

TEST(HlpReport, NothingCheckedGivesStartAndEndOnly) {
  ReportProject project;
  TMessageLog log;
  THlpReport report;
  report.Log = &log;
  report.GenerateReport(project.topics, "", TReportOptions{});
  EXPECT_EQ(LogLines(log), (Strings{kStart, kEnd}));
}

TEST(HlpReport, EmptyProjectWithFile) {
  OutputTrees empty;
  TempFolder tmp;
  const std::string name = tmp.Write("Report.txt", "an earlier report\n");
  TMessageLog log;
  THlpReport report;
  report.Log = &log;
  report.GenerateReport(empty.topics, name, AllChecks());
  EXPECT_EQ(LogLines(log), (Strings{"Nothing to Report!"}));
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(Slurp(name), "");
}

TEST(HlpReport, FileThatCannotBeWritten) {
  ReportProject project;
  TempFolder tmp;
  const std::string name = tmp.Write("Report.txt", "an earlier report\n");
  struct Case {
    const char* what;
    FileFaultHooks hooks;
    Strings firstLines;  // the log's lines before the final one
  };
  const auto any = [](const std::string&) { return true; };
  const Case cases[] = {
      // Not created: only the log line, nothing is reported.
      {"open", FileFaultHooks{any, nullptr, nullptr}, {}},
      // Created but the lines do not reach it: the report runs, then says so.
      {"write", FileFaultHooks{nullptr, any, nullptr}, {kStart}},
      {"rename", FileFaultHooks{nullptr, nullptr, any}, {kStart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMessageLog log;
    THlpReport report;
    report.Log = &log;
    {
      ScopedFileFaults faults(c.hooks);
      report.GenerateReport(project.topics, name, AllChecks());
    }
    ASSERT_GE(log.Count(), 1);
    EXPECT_EQ(log.Line(log.Count() - 1), "Couldn't create file: " + name);
    for (std::size_t i = 0; i < c.firstLines.size(); ++i)
      EXPECT_EQ(log.Line(static_cast<int>(i)), c.firstLines[i]);
    if (c.firstLines.empty()) {
      EXPECT_EQ(log.Count(), 1);
    }
    EXPECT_EQ(Slurp(name), "an earlier report\n");  // the earlier file is kept
    EXPECT_EQ(std::filesystem::directory_iterator(tmp.Path())->path().filename(), "Report.txt");
  }
}

TEST(HlpReportOptions, ChoicesSurviveARestart) {
  TempFolder tmp;
  ScopedEnv config("XDG_CONFIG_HOME", tmp.Path());
  EXPECT_EQ(ReadReportOptions(), TReportOptions{});  // nothing stored yet

  // Each choice alone, so that no two are mixed up.
  for (const TReportChoice& c : kReportChoices) {
    SCOPED_TRACE(c.Name);
    TReportOptions options;
    options.*c.Field = true;
    WriteReportOptions(options);
    EXPECT_EQ(ReadReportOptions(), options);
  }

  TReportOptions mixed;
  mixed.NoUnitName = mixed.NoBCBExample = mixed.SaveReportToFile = true;
  WriteReportOptions(mixed);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kReportingKey));
  EXPECT_EQ(reg.ReadString("NoUnitName_Checked"), "True");
  EXPECT_EQ(reg.ReadString("NoOverViewText_Checked"), "False");
  EXPECT_EQ(reg.ReadString("SaveReportToFile_Checked"), "True");
  EXPECT_EQ(reg.GetValueNames().size(), 8u);
  EXPECT_EQ(ReadReportOptions(), mixed);
}

TEST(HlpReportOptions, ForeignValuesKeepTheDefault) {
  TempFolder tmp;
  ScopedEnv config("XDG_CONFIG_HOME", tmp.Path());
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kReportingKey, true));
    reg.WriteString("NoUnitName_Checked", "true");  // letter case ignored
    reg.WriteString("NoDescription_Checked", "1");  // not a stored check state
  }
  TReportOptions want;
  want.NoUnitName = true;
  EXPECT_EQ(ReadReportOptions(), want);
}

}  // namespace
}  // namespace qv
