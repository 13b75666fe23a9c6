/*
 * Runs the real app on a damaged copy of the shipped installation settings and expects it to stop
 * with an error naming the file and the key at fault.
 */
#include "AppProcess.h"
#include "Platform/Files.h"
#include "Platform/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace {

AppProcess::Run RunApp(const std::string& installationFile) {
    // The shipped folder stays the good one, so the installation file is the one thing a case
    // changes.
    return AppProcess::RunToEnd(
        {"--headless", "--frames", "1"},
        {{"ZOVE_INSTALLATION_FILE", installationFile}, {"ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR}});
}

} // namespace

TEST(InstallationCheck, BrokenInstallationNamesFileAndKeyAndDoesNotStart) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> breakIt;
        const char* key;
    };
    const Case cases[] = {
        {"missing key", [](nlohmann::json& s) { s["server"].erase("testUrl"); }, "server.testUrl"},
        {"wrong type", [](nlohmann::json& s) { s["server"]["switchEnabled"] = "yes"; },
         "server.switchEnabled"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed anew for each case, so that the damage of one does not carry over into the next.
        auto settings =
            nlohmann::json::parse(*Platform::Files::ReadText(ZOVE_BUILT_SHIPPED_DIR "/installation.json"));
        c.breakIt(settings);
        const std::string file = (folder / "installation.json").string();
        ASSERT_TRUE(Platform::Files::Write(file, settings.dump()));
        const AppProcess::Run run = RunApp(file);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(file), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.key), std::string::npos) << run.output;
        // A failing exit code alone could also come from an app that started and stopped later.
        // This log line rules that out.
        EXPECT_EQ(run.output.find("初始化网络控制"), std::string::npos) << "the app started anyway";
    }
}
