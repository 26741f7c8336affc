// The options dialog's Qt view: OK and Cancel through "Help File Options",
// the page tree, and Enter in the token name (a timer plays the user).
#include "app/optionsdialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/secretstore.h"
#include "services/globals.h"
#include "services/options.h"
#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

class OptionsDialogTest : public ::testing::Test {
 protected:
  OptionsDialogTest() {
    UseHeadlessDialogs();
    previousStore_ = SetSecretStore(std::make_unique<TMemorySecretStore>());
    project_.Settings = TProjectSettings::NewProject();
    ConstructOptionsForm();
    RestoreUserOptions();
  }
  ~OptionsDialogTest() override { SetSecretStore(std::move(previousStore_)); }

  // Runs "Help File Options" with `user` acting on the shown dialog.
  void Options(const std::function<void(TOptionsDialog&)>& user) {
    TOptionsDialog& dialog = install_.Dialog();
    QTimer::singleShot(0, &dialog, [&] { user(dialog); });
    OptionsButtonClick();
  }
  template <class T>
  T* Control(TOptionsDialog& dialog, const char* name) {
    T* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  TempFolder tmp_;
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path()};
  ScopedEnv wine_{"WINEPREFIX", tmp_.Path() + "/wine"};
  GlobalsScope globals_;
  TOpenProject project_;
  std::unique_ptr<TSecretStore> previousStore_;
  TOptionsDialogInstall install_{nullptr};
};

TEST_F(OptionsDialogTest, OkCopiesTypedValuesBackAndCancelDoesNot) {
  Options([this](TOptionsDialog& d) {
    QTest::keyClicks(Control<QLineEdit>(d, "HelpFileTitle"), "Lib Help");
    d.CancelButton()->click();
  });
  EXPECT_EQ(project_.Settings.HelpTitle, "");

  Options([this](TOptionsDialog& d) {
    QLineEdit* title = Control<QLineEdit>(d, "HelpFileTitle");
    EXPECT_EQ(title->text(), "");  // the project's value, not the cancelled one
    QTest::keyClicks(title, "Lib Help");
    d.OkButton()->click();
  });
  EXPECT_EQ(project_.Settings.HelpTitle, "Lib Help");
}

TEST_F(OptionsDialogTest, TheTreeChoosesThePageAndEnterAddsATokenWithoutClosing) {
  int visiblePages = 0;
  Options([&](TOptionsDialog& d) {
    for (QTreeWidgetItemIterator it(d.Tree()); *it != nullptr; ++it) ++visiblePages;
    auto found = d.Tree()->findItems("Comment Tokens", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    d.Tree()->setCurrentItem(found[0]);
    EXPECT_EQ(d.Pages()->currentIndex(), pgCommentTokens);
    QLineEdit* name = Control<QLineEdit>(d, "TokenName");
    name->selectAll();
    QTest::keyClicks(name, "Remarks");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    d.OkButton()->click();
  });
  EXPECT_EQ(visiblePages, 12);
  EXPECT_GE(OptionsForm->TokenValue("Remarks"), 0);
  EXPECT_EQ(OptionsForm->ActivePage, pgCommentTokens);
}

// F1 in the dialog opens the help page of the options page shown, as the
// Help button does, and leaves the dialog open.
TEST_F(OptionsDialogTest, F1OpensThePageOfTheShownOptionsPage) {
  struct Launcher : THelpLauncher {
    std::vector<int> shown;
    void ShowContext(int context) override { shown.push_back(context); }
  } launcher;
  SetHelpLauncher(&launcher);
  Options([&](TOptionsDialog& d) {
    auto found = d.Tree()->findItems("Comment Tokens", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    d.Tree()->setCurrentItem(found[0]);
    // The offscreen platform delivers no shortcuts: the key is checked on the
    // button, which a display's F1 presses.
    QPushButton* help = Control<QPushButton>(d, "OptionsHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->click();
    EXPECT_TRUE(d.isVisible());
    d.CancelButton()->click();
  });
  SetHelpLauncher(nullptr);
  EXPECT_EQ(launcher.shown, std::vector<int>{kOptionsPages[pgCommentTokens].HelpContext});
}

}  // namespace
}  // namespace qv
