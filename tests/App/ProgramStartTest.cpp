/*
 * Runs the program as a separate process with chosen arguments and environment variables, then
 * judges it by exit code and printed text. In these cases 2 stands for refused arguments or no
 * display, 1 for an installation or data folder that cannot be used, and 0 for a normal end. The
 * words "screen of" in the output mark that a screen was started, so their absence shows that a
 * refusal came early enough. Each test builds its environment from a shared base and puts the
 * files it spoils in temporary folders.
 */
#include "AppProcess.h"
#include "Platform/Files.h"
#include "Platform/InstanceLock.h"
#include "Platform/TempFolder.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The built program, started as a person starts it: what it says and the exit code it gives when
// the machine or the installation stands in its way.

namespace {

// Points the program at the shipped files of the build. Tests that need another shipped folder, or
// none named, leave this out.
const AppProcess::Environment SHIPPED{{"ZOVE_SHIPPED_DIR", ZOVE_BUILT_SHIPPED_DIR}};

// Takes the base by value, so the shared constant is never changed, and on a name in both the
// entry from `more` wins. An entry of std::nullopt is kept as an entry and not erased; the tests
// use it for a variable that must be absent.
AppProcess::Environment With(AppProcess::Environment env, const AppProcess::Environment& more) {
    for (const auto& [name, value] : more)
        env[name] = value;
    return env;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
    // "aaa". An empty part would match at each position and once at the end.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The shipped settings with one change, written to `folder`; gives the file.
std::string Installation(const TempFolder& folder, const std::function<void(nlohmann::json&)>& change) {
    auto settings =
        nlohmann::json::parse(*Platform::Files::ReadText(ZOVE_BUILT_SHIPPED_DIR "/installation.json"));
    // The change is made on the parsed copy, so the shipped file stays as it was. A second call
    // with the same folder replaces the file written by the first.
    change(settings);
    const std::string file = (folder / "installation.json").string();
    EXPECT_TRUE(Platform::Files::Write(file, settings.dump()));
    return file;
}

} // namespace

TEST(ProgramStart, HelpPrintsTheOptionsAndStartsNothing) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const auto run = AppProcess::RunToEnd({flag}, SHIPPED);
        EXPECT_EQ(run.exitCode, 0);
        for (const char* part :
             {"--headless", "--frames N", "frames at the installation's frame rate", "0, the default",
              "--screenshot FILE.png", "Escape is the back key", "ZOVE_DATA_DIR", "ZOVE_LOG_LEVEL"})
            EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
        EXPECT_EQ(run.output.find("screen of"), std::string::npos) << "a screen was started";
    }
}

TEST(ProgramStart, BadArgumentsAreRefusedBeforeTheFirstFrame) {
    TempFolder folder;
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The folder "missing" is never created, so the second path has a valid ending but nowhere to
    // go. Each message is specific to its case, which shows that the run was refused for the
    // expected reason and not for another one.
    const Case cases[] = {
        {{"--headless", "--frames", "1", "--screenshot", (folder / "shot.jpg").string()}, "must end in .png"},
        {{"--headless", "--frames", "1", "--screenshot", (folder / "missing" / "shot.png").string()},
         "does not exist"},
        {{"--headless", "--frames", "-3"}, "--frames -3: not a count of frames"},
        {{"--headless", "--frames"}, "--frames needs a number"},
        {{"--fast"}, "unknown option --fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = AppProcess::RunToEnd(c.arguments, SHIPPED);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("screen of"), std::string::npos) << "a screen was started";
    }
    // A refused run must leave nothing behind, neither a picture nor the folder that was missing.
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(ProgramStart, AWindowWithoutADisplayNamesTheHeadlessOptionAndExits2) {
    // Both variables are removed so that a developer's own desktop session cannot supply a display
    // and let the window open. The cases add only the SDL driver: none chosen, or the offscreen
    // one. The run below leaves out --headless, as it is the window that must be refused.
    const AppProcess::Environment noDisplay{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    const AppProcess::Environment cases[] = {
        With(noDisplay, {{"SDL_VIDEODRIVER", std::nullopt}}),
        // What SDL falls back to without a display server: it draws nowhere.
        With(noDisplay, {{"SDL_VIDEODRIVER", "offscreen"}}),
    };
    for (const auto& env : cases) {
        const auto run = AppProcess::RunToEnd({"--frames", "1"}, With(SHIPPED, env));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("zove: no display"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("--headless runs without a window"), std::string::npos) << run.output;
    }
}

TEST(ProgramStart, AFontThatCannotBeReadStopsTheStartNamingTheInstallation) {
    TempFolder folder;
    const std::string notAFont = (folder / "font.ttc").string();
    ASSERT_TRUE(Platform::Files::Write(notAFont, "not a font"));
    // One path does not exist and the other is a readable file with the wrong content. Both must
    // end in the same message, which names the font and also the settings file to correct.
    for (const std::string& font : {(folder / "missing.ttc").string(), notAFont}) {
        SCOPED_TRACE(font);
        // Rewritten for each font at the same path. ZOVE_INSTALLATION_FILE replaces only the
        // settings; the other shipped files still come from the base environment.
        const std::string file =
            Installation(folder, [&](nlohmann::json& s) { s["display"]["fontPath"] = font; });
        const auto run = AppProcess::RunToEnd({"--headless", "--frames", "1"},
                                              With(SHIPPED, {{"ZOVE_INSTALLATION_FILE", file}}));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(
            run.output.find("zove: the font " + font + " cannot be read (display.fontPath in " + file + ")"),
            std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("screen of"), std::string::npos) << "a screen was started";
    }
}

TEST(ProgramStart, ABundleThatCannotBeOpenedIsNamedAndShownNotABlankScreen) {
    TempFolder shipped, out;
    // The whole folder is copied first, so that removing login.ab does not damage the build's own
    // files for other tests. The picture goes to a second folder, apart from the installation
    // under test.
    fs::copy(ZOVE_BUILT_SHIPPED_DIR, shipped.Path(), fs::copy_options::recursive);
    fs::remove(shipped / "login.ab");
    const std::string shot = (out / "shot.png").string();
    // SHIPPED is not used here, as the variable has to name the damaged copy. The run must fail
    // with 1 and still write the picture, which is examined next.
    const auto run = AppProcess::RunToEnd({"--headless", "--frames", "2", "--screenshot", shot},
                                          {{"ZOVE_SHIPPED_DIR", shipped.Path().string()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("zove: the bundle login.ab cannot be opened from " + shipped.Path().string()),
              std::string::npos)
        << run.output;
    // The screen says so: light text on the dark page.
    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    // In this format the bytes lie in memory as red, green, blue, alpha on any machine, so the
    // loop can read p[0] to p[2] as colours at four bytes per pixel, whatever the PNG was stored
    // as.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    size_t light = 0, dark = 0;
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x) {
            // Rows are stepped by pitch and not by width times four, because SDL may pad the end
            // of a row.
            const uint8_t* p = pixels + y * rgba->pitch + x * 4;
            // Light needs all three colours above 200. Dark looks at red alone, from 21 to 59, so
            // pure black counts as neither and a black screen fails the check.
            if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                ++light;
            else if (p[0] > 20 && p[0] < 60)
                ++dark;
        }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(picture);
    EXPECT_GT(light, 500u);
    // Half of 1080 by 1920 is 1,036,800 pixels, so the dark page has to cover most of a screen of
    // that size, while a few hundred light pixels are enough for the text.
    EXPECT_GT(dark, static_cast<size_t>(1080 * 1920 / 2));
}

TEST(ProgramStart, ADownloadedBundleThatCannotBeOpenedGivesWayToTheShippedCopy) {
    TempFolder data;
    // A file of this name in the data folder is tried before the shipped one. Its content is not a
    // bundle, so the program has to fall back, and the shipped copy lets it end with 0.
    ASSERT_TRUE(Platform::Files::Write((data / "login.ab").string(), "not a bundle"));
    const auto run = AppProcess::RunToEnd({"--headless", "--frames", "2"},
                                          With(SHIPPED, {{"ZOVE_DATA_DIR", data.Path().string()}}));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("改用安装包自带的: login"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot be opened from"), std::string::npos) << run.output;
}

TEST(ProgramStart, AnUnwritableDataFolderIsSaidOnceAndTheAppGoesOn) {
    TempFolder folder;
    // A plain file blocks the path instead of missing permissions, so the cases also work for a
    // user who may write anywhere. Making "zove" beneath it fails with the system's "Not a
    // directory".
    ASSERT_TRUE(Platform::Files::Write((folder / "file").string(), "a file"));
    struct Case {
        const char* what;
        fs::path data;
        const char* message;
    };
    const Case cases[] = {
        {"a file in its place", folder / "file", "cannot be made (a file is in its place)"},
        {"a folder that cannot be made", folder / "file" / "zove", "cannot be made (Not a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The run is long enough to reach the first page, and a message repeated on each frame
        // would be counted far more than once.
        const auto run = AppProcess::RunToEnd({"--headless", "--frames", "360"},
                                              With(SHIPPED, {{"ZOVE_DATA_DIR", c.data.string()}}));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string line = "zove: the data folder " + c.data.string() + " " + c.message;
        EXPECT_EQ(Occurrences(run.output, line), 1u) << run.output;
        // This line may be absent, but it must not be repeated; the message above has to appear
        // exactly once.
        EXPECT_LE(Occurrences(run.output, "cannot create data folder"), 1u) << run.output;
        // The page still opens: start-up ran to the first page.
        EXPECT_NE(run.output.find("初始化网络控制"), std::string::npos) << run.output;
    }
}

TEST(ProgramStart, ASecondCopyOnOneDataFolderNamesTheFirstAndExits1) {
    TempFolder data;
    const auto env = With(SHIPPED, {{"ZOVE_DATA_DIR", data.Path().string()}, {"ZOVE_LOG_LEVEL", "info"}});
    // Started without --frames, so it keeps running and holds the data folder until Stop is
    // called.
    AppProcess first({"--headless"}, env);
    ASSERT_GT(first.Pid(), 0);
    // The lock is taken before the screen starts.
    ASSERT_TRUE(first.WaitForOutput("headless screen of")) << first.Output();
    // The same environment gives the same data folder. The message must carry the process number
    // of the first copy, which tells the user what to close.
    const auto second = AppProcess::RunToEnd({"--headless", "--frames", "1"}, env);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("zove: the data folder " + data.Path().string() +
                                 " is in use by another copy of the app (process " +
                                 std::to_string(first.Pid())),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("screen of"), std::string::npos) << "the second copy started";
    first.Stop();
    // Once the first is gone the folder is free again.
    EXPECT_EQ(AppProcess::RunToEnd({"--headless", "--frames", "1"}, env).exitCode, 0);
}

TEST(ProgramStart, TheBuiltProgramFindsItsShippedFolderByItself) {
    // ZOVE_SHIPPED_DIR is not passed and the settings file variable is removed, so the program has
    // to work out the place of its files without help from the test.
    const auto run =
        AppProcess::RunToEnd({"--headless", "--frames", "1"}, {{"ZOVE_INSTALLATION_FILE", std::nullopt}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("cannot be read"), std::string::npos) << run.output;
}

TEST(ProgramStart, AnInstallationHoldsProgramShippedFilesDesktopEntryAndIcon) {
    TempFolder prefix;
    // Each path is quoted so that a space in it does not split the argument. The output is
    // discarded, which leaves the exit status as the only sign of a failed install.
    const std::string install = AppProcess::Quote(ZOVE_CMAKE_COMMAND) + " --install " +
                                AppProcess::Quote(ZOVE_BUILD_DIR) + " --prefix " +
                                AppProcess::Quote(prefix.Path().string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    for (const char* file : {"bin/zove", "share/zove/installation.json", "share/zove/list.json",
                             "share/zove/login.ab", "share/zove/main.ab", "share/applications/zove.desktop",
                             "share/icons/hicolor/256x256/apps/zove.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    const auto entry = Platform::Files::ReadText(prefix / "share/applications/zove.desktop");
    ASSERT_TRUE(entry);
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Exec=zove", "Icon=zove"})
        EXPECT_NE(entry->find(line), std::string::npos) << line;
    // The third argument starts the installed program in place of the built one, again with no
    // folder named, so the layout checked above is also shown to be one it can run from.
    const auto run =
        AppProcess::RunToEnd({"--headless", "--frames", "1"}, {{"ZOVE_INSTALLATION_FILE", std::nullopt}},
                             (prefix / "bin/zove").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
}
