// The connection manager owns the shortcut switch: raised when it starts
// connecting, lowered once connected, then set by the game's shortcut setup.
#include <gtest/gtest.h>

#include "connection/connection_manager.h"
#include "console_screens/buttons/shortcut_model.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

TEST(ShortcutSwitchTest, FollowsTheConnectionThenTheGame) {
  kx::testing::TempDir dir;
  platform::AppFolders::SetPersistentDataPath(dir.path());
  platform::PlayerPrefs::ResetInstance();
  log::LogCapture logs;
  {
    // The inner block destroys the engine and its components before the shared flag, preferences
    // and folders are put back below.
    Engine engine;
    HeadlessDriver driver(engine);
    auto* session = engine.CreateElement("Session")->AddComponent<ConsoleNetworkManager>();
    auto* connection = engine.CreateElement("Connection")->AddComponent<ConnectionManager>();
    driver.Step();

    // Starting from false means the true expected after ConnectToConsole can only come from that
    // call.
    ShortcutModel::enabled = false;
    ConsoleServer console;
    console.Platform = ConsoleType::PS4;
    console.TitleId = "KXPA22001";
    console.Protocol = "v1.kx.controller.discovery";
    console.PairingUrl = "http://127.0.0.1:9";  // never answers; the attempt is what counts
    connection->ConnectToConsole(console);
    EXPECT_TRUE(ShortcutModel::enabled);

    // The session is told directly that a console connected, so the lowering of the switch is
    // tested without any real connection.
    session->ConsoleConnected(2022, "KXPA22001", 5, "PS4", "Living room");
    EXPECT_FALSE(ShortcutModel::enabled);
    // The switch is false at this point, so each value differs from the one before and no pass can
    // succeed on a leftover.
    for (bool fromGame : {true, false, true}) {
      session->OnShortcutSetup.Raise(fromGame);
      EXPECT_EQ(ShortcutModel::enabled, fromGame);
    }
    session->EndNow("test over");
  }
  // The flag is static and outlives the test, so it is raised again for whatever runs next in the
  // same process.
  ShortcutModel::enabled = true;
  platform::PlayerPrefs::ResetInstance();
  platform::AppFolders::Reset();
}

}  // namespace
}  // namespace kx
