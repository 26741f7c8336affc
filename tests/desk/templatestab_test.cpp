// The Templates tab on a temporary template root.
#include "desk/templatestab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// Drives a TTemplatesTab over a template root built for each test and found through
// QUORVELTEMPLATES. Each folder in the root is a set, and it belongs to a kind when it holds a
// main file with that kind's extension. Tests choose kind and set through Show, edit pages with
// TemplateRtfChange, and compare captions, the questions asked and the bytes on disk. The last two
// tests work on the shared TemplatesTab() instead of the fixture's own tab, so they must empty it
// themselves.
std::string Bytes(const std::string& path) {
  std::string b;
  ReadFileBytes(path, b);
  return b;
}

// Gives the names of files and folders directly inside, without descending. The expected lists
// rely on an order that ignores letter case, with index.htm before MAIN.HTM.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> out;
  for (const FoundFile& f : FindFiles(folder, "*")) out.push_back(f.Name);
  return out;
}

class TemplatesTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    setenv("QUORVELTEMPLATES", tmp_.Path().c_str(), 1);
    // Normal is the only rtf set; Web and Plain are htm sets, and Web's main file is in capitals
    // to test matching without regard to case. Other has no main file, so no kind may list it.
    tmp_.Write("Normal/main.rtf", "{\\rtf1 main}");
    tmp_.Write("Normal/index.rtf", "{\\rtf1 index}");
    tmp_.Write("Normal/sub/picture.bmp", "BM");
    tmp_.Write("Web/MAIN.HTM", "<html>");
    // The bare line feed and the byte \x81, which is not valid UTF-8 on its own, would reveal a
    // file that was rewritten or converted.
    tmp_.Write("Web/index.htm", "one\ntwo\x81");
    tmp_.Write("Plain/main.htm", "");
    tmp_.Write("Other/readme.txt", "");
  }
  void TearDown() override { unsetenv("QUORVELTEMPLATES"); }

  // Sets both controls before the single change call, so the tab sees kind and set together. The
  // tab may put either control back or choose another set, which is why tests read them again
  // afterwards.
  void Show(int kind, const std::string& set) {
    tab_.SelOutputTemplate.ItemIndex = kind;
    tab_.SelTemplate.Text = set;
    tab_.SelOutputTemplateChange();
  }
  std::vector<std::string> Sets() const {
    std::vector<std::string> out;
    for (int i = 0; i < tab_.SelTemplate.Items.Count(); ++i)
      out.push_back(tab_.SelTemplate.Items.Strings(i));
    return out;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& p : tab_.Pages) out.push_back(p->Caption());
    return out;
  }
  // Name has no modified mark, so a page is found under the same name before and after an edit,
  // while its caption gains a star. The match is exact: index.htm is Index, but MAIN.HTM stays
  // MAIN. Callers index Pages with the result, so -1 is only for checking absence.
  int Page(const std::string& name) const {
    for (size_t i = 0; i < tab_.Pages.size(); ++i)
      if (tab_.Pages[i]->Name == name) return static_cast<int>(i);
    return -1;
  }
  std::string Asked() const {
    std::string out;
    for (const DialogQuestion& q : dialogs_->Asked()) out += q.Text + "|";
    return out;
  }

  GlobalsScope globals_;
  testing::TempFolder tmp_;
  HeadlessDialogs* dialogs_ = nullptr;
  TTemplatesTab tab_;
};

TEST_F(TemplatesTabTest, KindsListTheirSetsAndLoadThem) {
  Show(kHtmlExportKind, "Web");
  EXPECT_EQ(Sets(), (std::vector<std::string>{"Plain", "Web"}));  // "MAIN.HTM" counts
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Index", "MAIN"}));
  EXPECT_FALSE(tab_.ViewRtfVisible);
  Show(kWinHelpKind, "Web");  // not an rtf set: the first is taken
  EXPECT_EQ(Sets(), std::vector<std::string>{"Normal"});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Index", "Main"}));
  EXPECT_EQ(tab_.Pages[tab_.ActivePage]->Name, "Main");
  EXPECT_EQ(tab_.Pages[0]->Text, "{\\rtf1 index}");
  EXPECT_TRUE(tab_.ViewRtfVisible);
}

TEST_F(TemplatesTabTest, FilesDeletedOrAddedOutside) {
  Show(kWinHelpKind, "Normal");
  DeleteFile(tmp_ / "Normal/index.rtf");
  tmp_.Write("Normal/Added.rtf", "x");
  tab_.LoadTemplateSet(tmp_ / "Normal", "rtf");
  // The order after a reload is not alphabetical: Added comes after Main.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Main", "Added"}));
  EXPECT_EQ(tab_.Pages[tab_.ActivePage]->Name, "Main");
}

// Pages write the file they came from; an unchanged page keeps its bytes.
TEST_F(TemplatesTabTest, SavingWritesTheEditedPagesOnly) {
  tmp_.Write("Web/other.htm", "a\nb\x81");
  Show(kHtmlExportKind, "Web");
  tab_.TemplateRtfChange(Page("Index"), "caf\xE9\nnoir");
  tab_.TemplateRtfChange(Page("Other"), "a\nb\x81");  // typed and undone
  EXPECT_EQ(tab_.Pages[Page("Index")]->Caption(), "*Index");
  EXPECT_TRUE(TemplatesModified() || tab_.Modified());
  EXPECT_TRUE(tab_.SaveTemplateButtonClick());
  EXPECT_EQ(Bytes(tmp_ / "Web/index.htm"), "caf\xE9\r\nnoir");
  // Saving turns line feeds into CR LF, as the Index page shows, so the bare line feed here proves
  // that the file was not written at all.
  EXPECT_EQ(Bytes(tmp_ / "Web/other.htm"), "a\nb\x81");
  EXPECT_EQ(Bytes(tmp_ / "Web/MAIN.HTM"), "<html>");
  // The folder holds just the three files, so saving leaves no backup or temporary file behind.
  EXPECT_EQ(Listing(tmp_ / "Web"),
            (std::vector<std::string>{"index.htm", "MAIN.HTM", "other.htm"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Index", "MAIN", "Other"}));
}

TEST_F(TemplatesTabTest, AFailedWriteKeepsTheMark) {
  Show(kHtmlExportKind, "Web");
  tab_.TemplateRtfChange(Page("Index"), "new");
  {
    // The block ends the injected failure before the checks. The page must keep its star so that
    // it can be saved again, and the old file must still be whole.
    FileFaultHooks failWrites;
    failWrites.FailWrite = [](const std::string&) { return true; };
    ScopedFileFaults faults(failWrites);
    EXPECT_FALSE(tab_.SaveTemplateButtonClick());
  }
  EXPECT_EQ(tab_.Pages[Page("Index")]->Caption(), "*Index");
  EXPECT_EQ(Asked(),
            "Template file could not be written:\n" + tab_.Pages[Page("Index")]->Path + "|");
  EXPECT_EQ(Bytes(tmp_ / "Web/index.htm"), "one\ntwo\x81");
}

// Another set while a page is modified: Cancel keeps all, No drops, Yes saves.
TEST_F(TemplatesTabTest, SwitchingSetsAsksAboutUnsavedPages) {
  Show(kHtmlExportKind, "Web");
  tab_.TemplateRtfChange(Page("Index"), "edited");
  dialogs_->PushAnswer(mrCancel);
  Show(kHtmlExportKind, "Plain");
  // Show had already put Plain into the control, so Cancel has to restore the text as well as keep
  // the pages. The next switch checks the same for the kind.
  EXPECT_EQ(tab_.SelTemplate.Text, "Web");
  EXPECT_EQ(tab_.Pages[Page("Index")]->Caption(), "*Index");
  dialogs_->PushAnswer(mrCancel);
  Show(kWinHelpKind, "Normal");
  EXPECT_EQ(tab_.SelOutputTemplate.ItemIndex, kHtmlExportKind);
  EXPECT_EQ(tab_.SelTemplate.Text, "Web");
  dialogs_->PushAnswer(mrYes);
  Show(kHtmlExportKind, "Plain");
  EXPECT_EQ(Bytes(tmp_ / "Web/index.htm"), "edited");
  EXPECT_EQ(Captions(), std::vector<std::string>{"Main"});
  tab_.TemplateRtfChange(0, "dropped");
  dialogs_->PushAnswer(mrNo);
  Show(kHtmlExportKind, "Web");
  EXPECT_EQ(Bytes(tmp_ / "Plain/main.htm"), "");
  EXPECT_FALSE(tab_.Modified());
  // Four switches were tried with a modified page and each asked once; the first Show had nothing
  // to save and asked nothing.
  EXPECT_EQ(dialogs_->Asked().size(), 4u);
  EXPECT_EQ(dialogs_->Asked()[0].Text, "Template files not saved.\nDo you want to save?");
}

TEST_F(TemplatesTabTest, NewSets) {
  Show(kWinHelpKind, "Normal");
  tab_.NewTemplateClick();
  EXPECT_TRUE(tab_.SelTemplateEditable);
  // The blanks around the typed name are trimmed, so the folder and the control both get Fresh.
  tab_.SelTemplate.Text = "  Fresh ";
  EXPECT_TRUE(tab_.SelTemplateKeyDown(kEnterKey));
  EXPECT_EQ(Bytes(tmp_ / "Fresh/Main.rtf"), "{\\rtf1\r\n}");
  EXPECT_EQ(tab_.SelTemplate.Text, "Fresh");
  EXPECT_EQ(Captions(), std::vector<std::string>{"Main"});

  // A copy keeps sub-folders and gets no second main file.
  Show(kWinHelpKind, "Normal");
  tab_.CopyTemplateButtonClick();
  tab_.SelTemplate.Text = "Copied";
  tab_.SelTemplateKeyDown(kEnterKey);
  // The source's main.rtf already serves as the main file, so no Main.rtf is added beside it as
  // for a new empty set.
  EXPECT_EQ(Listing(tmp_ / "Copied"), (std::vector<std::string>{"index.rtf", "main.rtf", "sub"}));
  EXPECT_EQ(Bytes(tmp_ / "Copied/sub/picture.bmp"), "BM");
  EXPECT_EQ(Bytes(tmp_ / "Copied/main.rtf"), "{\\rtf1 main}");

  // A name that exists in any letter case makes nothing; Esc neither.
  for (const char* name : {"normal", "Web"}) {
    tab_.NewTemplateClick();
    tab_.SelTemplate.Text = name;
    tab_.SelTemplateKeyDown(kEnterKey);
    EXPECT_EQ(tab_.SelTemplate.Text, "Copied") << name;
  }
  tab_.NewTemplateClick();
  tab_.SelTemplateKeyDown(kEscapeKey);
  EXPECT_FALSE(tab_.SelTemplateEditable);
  EXPECT_EQ(Listing(tmp_.Path()),
            (std::vector<std::string>{"Copied", "Fresh", "Normal", "Other", "Plain", "Web"}));
}

TEST_F(TemplatesTabTest, FilesOfTheSet) {
  Show(kHtmlExportKind, "Web");
  std::vector<std::string> names = {"INDEX", "added"};
  // Stands in for the name prompt, giving one name per call and returning false, like a cancelled
  // prompt, when none are left. A refused name makes the tab ask again, which uses up the next
  // one.
  TemplatesHooks().AskNewTemplateFileName = [&names](std::string& name) {
    if (names.empty()) return false;
    name = names.front();
    names.erase(names.begin());
    return true;
  };
  tab_.AddTemplateFileClick();  // "INDEX" is refused beside index.htm, then "added"
  EXPECT_EQ(Asked(), "Template file exists\nEnter a new one|");
  EXPECT_EQ(Bytes(tmp_ / "Web/added.htm"), "");
  EXPECT_EQ(tab_.Pages[tab_.ActivePage]->Name, "Added");

  tab_.ActivePage = Page("Index");
  tab_.TemplateRtfChange(tab_.ActivePage, "unsaved");
  names = {"copy"};
  tab_.CopyTemplateFile1Click();
  // The copy on disk is made from the saved file, while the new page takes the unsaved text and is
  // therefore marked as modified.
  EXPECT_EQ(Bytes(tmp_ / "Web/copy.htm"), "one\ntwo\x81");
  EXPECT_EQ(tab_.Pages[tab_.ActivePage]->Caption(), "*Copy");  // the editor's text, to be saved

  dialogs_->ClearAsked();
  tab_.ActivePage = Page("Index");
  dialogs_->PushAnswer(mrYes);
  tab_.DeleteTemplateFileClick();
  EXPECT_EQ(Asked(), "Do you really want to delete template file:\nIndex.htm|");
  EXPECT_FALSE(FileExists(tmp_ / "Web/index.htm"));
  EXPECT_EQ(Page("Index"), -1);
  // The hook refers to the local names, so it is removed before that vector goes away.
  TemplatesHooks() = TTemplatesHooks{};
}

// The Template Editor command shows the page with the project's set for the kind.
TEST_F(TemplatesTabTest, TheTemplateEditorCommandLoadsTheProjectsSet) {
  TOpenProject project;
  project.Settings.HtmlTemplate = "Web";
  TAction view;
  view.Name = kViewTemplatesAction;
  QuorvelForm->Actions.Add(view);
  std::vector<bool> shown;
  TemplatesHooks().ShowTemplatesPage = [&shown](bool templates) { shown.push_back(templates); };
  TTemplatesTab& tab = TemplatesTab();
  tab.SelOutputTemplate.ItemIndex = kHtmlExportKind;
  TemplateEditor1Click();
  EXPECT_TRUE(QuorvelForm->Actions.Checked(kViewTemplatesAction));
  EXPECT_EQ(tab.SelTemplate.Text, "Web");
  EXPECT_EQ(tab.Pages.size(), 2u);
  TemplateEditor1Click();
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  // The shared tab outlives this test, and its pages come from a temporary folder that is about to
  // go.
  tab.Pages.clear();
  tab.LoadedMainFile.clear();
  TemplatesHooks() = TTemplatesHooks{};
}

// The Template Editor opens where there is something to edit: the shown
// kind with the project's set, else the first kind whose project set exists,
// else the first kind that has any set.
TEST_F(TemplatesTabTest, TheTemplateEditorOpensOnAKindThatHasASet) {
  struct Case {
    int shown;
    const char* winHelp;
    const char* html;
    int kind;
    const char* set;
  };
  // The first row keeps the shown kind. In the second, the WinHelp set is missing and the
  // project's Plain exists for Html export. In the third no project set exists, so WinHelp is
  // taken because it has Normal. In the fourth, the project's WinHelp set replaces the missing
  // Html one.
  const Case cases[] = {
      {kWinHelpKind, "Normal", "Web", kWinHelpKind, "Normal"},
      {kWinHelpKind, "Missing", "Plain", kHtmlExportKind, "Plain"},
      {kHtmlHelpKind, "Missing", "Missing", kWinHelpKind, "Normal"},
      {kHtmlExportKind, "Normal", "Missing", kWinHelpKind, "Normal"},
  };
  TTemplatesTab& tab = TemplatesTab();
  for (const Case& c : cases) {
    TOpenProject project;
    project.Settings.WinHelpTemplate = c.winHelp;
    project.Settings.HtmlTemplate = c.html;
    project.Settings.HtmlHelpTemplate = "Missing";
    project.Settings.ManualTemplate = "Missing";
    tab.SelOutputTemplate.ItemIndex = c.shown;
    tab.EditPageChange();
    EXPECT_EQ(tab.SelOutputTemplate.ItemIndex, c.kind) << c.winHelp << " " << c.html;
    EXPECT_EQ(tab.SelTemplate.Text, c.set) << c.winHelp << " " << c.html;
    EXPECT_FALSE(tab.Pages.empty());
    // Emptied after each row so that the next one starts with nothing loaded and has to find its
    // set afresh.
    tab.Pages.clear();
    tab.LoadedMainFile.clear();
  }
}

}  // namespace
}  // namespace qv
