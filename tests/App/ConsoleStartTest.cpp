/*
 * Runs the built program twice as a separate process, once to draw the console headless and save a
 * picture, once for its help text, and judges it by what it prints and leaves on disk.
 */
#include "AppProcess.h"
#include "Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// `zove --console` starts the bench console on the simulated device, outside the app's pages.
TEST(ConsoleStart, TheConsoleOptionShowsTheBenchConsoleOnTheSimulatedDevice) {
    TempFolder folder;
    const auto shot = folder / "console.png";
    const auto run =
        AppProcess::RunToEnd({"--console", "--headless", "--frames", "240", "--screenshot", shot.string()},
                             {{"ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[BluetoothDemo] 蓝牙初始化成功！"), std::string::npos) << run.output;
    // Here npos is the wanted result: no start-up line of the app was printed.
    EXPECT_EQ(run.output.find("[AppStartup]"), std::string::npos) << "the app's own start-up ran";
    EXPECT_TRUE(std::filesystem::exists(shot));

    const auto help = AppProcess::RunToEnd({"--help"}, {{"ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR}});
    EXPECT_NE(help.output.find("--console"), std::string::npos);
}
