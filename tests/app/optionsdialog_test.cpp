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

#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/secretstore.h"
#include "services/globals.h"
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

}  // namespace
}  // namespace qv
