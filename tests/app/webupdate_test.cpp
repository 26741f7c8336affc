// The update check's menu items in the window: mirrored from the action rows
// and routed to the commands.
#include <gtest/gtest.h>

#include <QAction>

#include "../platform/tempfolder.h"
#include "app/handoff.h"
#include "app/mainwindow.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/webupdate.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Runs the window twice over one data folder, first without update.ini and then with it, so both
// states of the two menu items come from the settings alone.
TEST(WebUpdateMenuTest, ItemsFollowTheSettingsAndTheStartUpItemChecksItself) {
  InstallQtHandOff();
  HeadlessDialogs& dialogs = UseHeadlessDialogs();
  MainFormHooks() = {};
  TempFolder tmp;
  // Points the per-user configuration into the temporary folder, so the test doesn't depend on the
  // real user's settings.
  ScopedEnv config("XDG_CONFIG_HOME", tmp.Path() + "/config");
  SetDataFolder(tmp.Path() + "/");
  {
    // Locals are destroyed in reverse order, so the window goes before the project and globals
    // whose form it refers to.
    GlobalsScope globals;
    TOpenProject lists;
    MainWindow off(*QuorvelForm);
    QAction* check = off.action(kCheckForUpdates);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->toolTip(), "No update address configured");
    EXPECT_FALSE(off.action(kCheckForUpdatesAtStartup)->isEnabled());
  }
  // Written between the two scopes, so only the second window can find an address. The .invalid
  // domain is reserved and never resolves.
  tmp.Write("update.ini",
            "[Update]\nUpdateUrl=https://updates.invalid/q.txt\n"
            "UpdatePublicKey=QXU+8I0mO43hihX7h6W+JIFj1RIfsSBRFzfAFar2xjg=\n");
  {
    GlobalsScope globals;
    TOpenProject lists;
    MainFormHooks() = {};
    MainWindow on(*QuorvelForm);
    QAction* startup = on.action(kCheckForUpdatesAtStartup);
    ASSERT_TRUE(startup->isEnabled());
    EXPECT_EQ(on.action(kCheckForUpdates)->text(), "Chec&k for Updates");
    // The first trigger checks the item and the second clears it; the action row must agree each
    // time.
    startup->trigger();
    EXPECT_TRUE(QuorvelForm->Actions.Checked(kCheckForUpdatesAtStartup));
    EXPECT_TRUE(startup->isChecked());
    startup->trigger();
    EXPECT_FALSE(QuorvelForm->Actions.Checked(kCheckForUpdatesAtStartup));
  }
  EXPECT_TRUE(dialogs.Asked().empty());
  MainFormHooks() = {};
  SetDataFolder("");
  RemoveQtHandOff();
}

}  // namespace
}  // namespace qv
