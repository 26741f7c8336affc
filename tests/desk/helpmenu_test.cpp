// The Help menu: every help context the program uses names a page that
// ships, the search page, the compiler's reference help, and the About box.
#include "desk/helpmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/deletedform.h"
#include "desk/generatecommands.h"
#include "model/messages.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "services/globals.h"
#include "services/options.h"

namespace qv {
namespace {

// Turns each call on the help view into one string, so a test can check which calls came, with
// what text and in what order, by comparing a single vector. A test registers its own local
// instance through SetProgramHelpView, and the fixture's TearDown unregisters it.
struct RecordingHelp : TProgramHelpView {
  std::vector<std::string> shown;
  void ShowContents() override { shown.push_back("contents"); }
  void ShowSearch(const std::string& text) override { shown.push_back("search " + text); }
};

// Swaps the program's hooks for finding the compiler, opening a target and running a viewer for
// recorders, so the menu handlers run in full without starting another program.
class HelpMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs = &UseHeadlessDialogs();
    savedFinder = CompilerFinder();
    savedOpener = DesktopOpener();
    savedRunner = ViewerRunner();
    // The lambda reads the compiler member at call time, so a test can change the path between two
    // clicks without installing the hook again.
    CompilerFinder() = [this](bool ask) {
      asks.push_back(ask);
      return compiler;
    };
    DesktopOpener() = [this](const std::string& target) {
      opened.push_back(target);
      return std::string();
    };
    // The brackets keep argument boundaries visible: one argument "a b" is recorded as "prog [a
    // b]", two as "prog [a] [b]". Runs share a vector with opened targets, so a test sees both in
    // one order.
    ViewerRunner() = [this](const std::string& program, const std::vector<std::string>& args) {
      std::string run = program;
      for (const std::string& a : args) run += " [" + a + "]";
      opened.push_back(run);
      return std::string();
    };
  }
  // The installed lambdas capture this fixture, so the saved hooks must go back before it is
  // destroyed; otherwise a later test would call into a dead object.
  void TearDown() override {
    CompilerFinder() = savedFinder;
    DesktopOpener() = savedOpener;
    ViewerRunner() = savedRunner;
    SetProgramHelpView(nullptr);
  }

  // Has to stay declared before config and path, whose initializers call tmp.Path(); members are
  // initialized in declaration order.
  testing::TempFolder tmp;
  testing::ScopedEnv config{"XDG_CONFIG_HOME", tmp.Path() + "/config"};
  // Points the program search at a subfolder of the temporary folder, so the result doesn't depend
  // on what is installed on the machine, wine for instance.
  testing::ScopedEnv path{"PATH", tmp.Path() + "/nowhere"};
  GlobalsScope globals;
  HeadlessDialogs* dialogs = nullptr;
  std::string compiler;
  std::vector<bool> asks;
  std::vector<std::string> opened;
  std::function<std::string(bool)> savedFinder;
  TDesktopOpener savedOpener;
  TViewerRunner savedRunner;
};

TEST(ProgramHelp, EveryHelpContextUsedNamesAShippedPage) {
  SetDataFolder(std::string(QV_SOURCE_DIR) + "/data/");
  // The dialogs' Help buttons and the known messages of the log.
  // (31 the find dialog, 73 the topic ID map, 95 the insert-field dialog.)
  std::vector<int> contexts = {0, 1, 3, kDeletedTopicsHelpContext, 5, 7, 9, 28, 31, 62, 72, 73, 95};
  for (const TMessageHelpRow& row : MessageHelpTable) contexts.push_back(row.HelpContext);
  // Each page of the options dialog.
  for (const TOptionsPageInfo& p : kOptionsPages)
    if (p.HelpContext != 0) contexts.push_back(p.HelpContext);
  for (int context : contexts) {
    const std::string page = HelpPageForContext(context);
    ASSERT_FALSE(page.empty()) << context;
    // A page may carry an anchor: "a.html#b" is read as file "a.html" and must contain id="b".
    // Without a '#', find gives npos and substr keeps the whole name.
    const std::string file = page.substr(0, page.find('#'));
    std::string html;
    ASSERT_TRUE(ReadFileBytes(HelpFolder() + file, html)) << context << " " << page;
    if (page.find('#') != std::string::npos) {
      EXPECT_NE(html.find("id=\"" + page.substr(page.find('#') + 1) + "\""), std::string::npos)
          << context << " " << page;
    }
  }
  // A context without a page gives an empty name, which is what the check inside the loop relies
  // on to catch a missing one.
  EXPECT_EQ(HelpPageForContext(12345), "");
  SetDataFolder("");
}

// One page per task, each reached from the contents and each saying what
// the log shows when the task goes wrong.
TEST(ProgramHelp, EveryTaskHasAPageWithItsFailures) {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/data/help/";
  std::string index;
  ASSERT_TRUE(ReadFileBytes(folder + "index.html", index));
  struct Task {
    const char* page;
    const char* mustSay;  // a text the page has to explain
  };
  // Each text is searched for in the raw bytes of the page, so it must stand there unbroken: an
  // apostrophe written as an entity, or a tag inside the phrase, makes the check fail.
  const Task tasks[] = {
      {"start.html", "Save"},
      {"importing.html", "Import ERROR: Can't open file: "},
      {"writing.html", "Bullets"},
      {"links.html", "Add As Keyword"},
      {"examples.html", "Can't find example topic: "},
      {"reimport.html", "Ignored comment"},
      {"templates.html", "Insert Field"},
      {"htmlexport.html", "under the project's folder"},
      {"generating.html", "ERROR: No compiler found"},
      {"scripts.html", "exit code"},
      {"options.html", "Default section"},
  };
  for (const Task& t : tasks) {
    // The closing quote is part of the match, so a contents link that goes only to
    // "start.html#log" does not count as a link to start.html.
    EXPECT_NE(index.find(std::string("href=\"") + t.page + "\""), std::string::npos) << t.page;
    std::string html;
    ASSERT_TRUE(ReadFileBytes(folder + t.page, html)) << t.page;
    EXPECT_TRUE(html.find("id=\"log\"") != std::string::npos ||
                html.find("id=\"errors\"") != std::string::npos)
        << t.page << " has no section on failures";
    EXPECT_NE(html.find(t.mustSay), std::string::npos) << t.page << ": " << t.mustSay;
  }
}

// Three clicks leave two entries, which shows that the last one never reaches the view.
TEST_F(HelpMenuTest, ContentsAndSearchGoToTheHelpViewAndHowToUseHelpDoesNothing) {
  RecordingHelp view;
  SetProgramHelpView(&view);
  ContentsClick();
  SearchforHelpOnClick();
  HowtoUseHelpClick();
  EXPECT_EQ(view.shown, (std::vector<std::string>{"contents", "search culture"}));
}

// The help file is looked for beside the compiler: tools/hcrtf.exe leads to tools/hcw.hlp. The
// first click finds none and warns; the second comes after the file is written and opens it.
TEST_F(HelpMenuTest, RichTextTagReferenceOpensTheCompilersHelpOrSaysItIsMissing) {
  compiler = tmp / "tools/hcrtf.exe";
  RichTextTagReferenceClick();
  ASSERT_EQ(dialogs->Asked().size(), 1u);
  EXPECT_EQ(dialogs->Asked()[0].Text, "Can't find help file: " + (tmp / "tools/hcw.hlp"));
  EXPECT_EQ(dialogs->Asked()[0].Type, mtWarning);

  const std::string hlp = tmp.Write("tools/hcw.hlp", "help");
  RichTextTagReferenceClick();
  // Both clicks pass true to the finder, the one that ended in the warning too; the About box
  // passes false.
  EXPECT_EQ(asks, (std::vector<bool>{true, true}));
  // No viewer setting and no wine: the desktop's handler (no keyword there).
  EXPECT_EQ(opened, std::vector<std::string>{hlp});
}

TEST_F(HelpMenuTest, TheAboutBoxShowsTheCompilersVersionAfterOneSearch) {
  struct Case {
    const char* name;
    std::string file;
    const char* want;
  } cases[] = {
      {"no compiler", "", "---"},
      {"no version information", tmp.Write("plain.exe", "MZ not really a program"), ""},
      {"a version", std::string(QV_FIXTURES_DIR) + "/platform/pe/version.exe", "4.3.0.1"},
  };
  for (const Case& c : cases) {
    compiler = c.file;
    // Without this the second case would still hold the first one's entry, and the check for
    // exactly one search would fail.
    asks.clear();
    TAboutBox box;
    box.FormShow();
    EXPECT_EQ(box.WinHelpVersion, c.want) << c.name;
    EXPECT_EQ(asks, std::vector<bool>{false}) << c.name << ": one search, no question";
    EXPECT_EQ(box.HtmlHelpVersion, "---");
    EXPECT_FALSE(box.Version.empty());
  }
}

TEST_F(HelpMenuTest, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const char* address;
    bool opened;
  } cases[] = {
      {"https://www.qt.io/", true},
      {"HTTP://example.org", true},
      {"mailto:a@b.example", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:x", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TAboutBox::WebAddressClick(c.address), c.opened) << c.address;
  // The vector collects over all seven cases, so three entries show that the four refused
  // addresses never reached the opener.
  EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
}  // namespace qv
