/*
 * Reads the command line, checks the installation, takes the data folder, opens the display and
 * then puts up one of four screens: a single template, an error page, the bench console or the
 * app. A paced loop then runs frames until the window closes or the frame count is reached. The
 * order carries meaning: the cheap checks that can refuse to start come before the display, and
 * the lock comes before the preferences. Objects made along the way live on main's stack and so
 * last until it returns.
 */
#include "App/AppScreen.h"
#include "App/ConsoleScreen.h"
#include "App/StartChecks.h"
#include "Managers/LoadRes.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Http/Curl.h"
#include "Platform/InstallationSettings.h"
#include "Platform/InstanceLock.h"
#include "Platform/Preferences.h"
#include "Runtime/Application.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Clock.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Canvas.h"
#include "UI/Components/ToastUI.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

const Runtime::Logger mainLog("Main");

constexpr const char* USAGE = "usage: zove [--console] [--headless] [--frames N] [--screenshot FILE.png] "
                              "[--bundle FILE.ab --template NAME]\n";
constexpr const char* HELP =
    "\n"
    "Runs the Zove app in a window (which needs a display: DISPLAY or WAYLAND_DISPLAY).\n"
    "\n"
    "  --console             the BLE bench console instead of the app (a developer screen that drives\n"
    "                        the device commands by hand and flashes firmware from a file)\n"
    "  --headless            draw into memory instead of a window; no display needed\n"
    "  --frames N            stop after N frames at the installation's frame rate (120 a second:\n"
    "                        600 is five seconds); 0, the default, runs until the window closes\n"
    "  --screenshot FILE.png save the last frame as PNG when the program stops (the folder must exist)\n"
    "  --bundle FILE.ab --template NAME\n"
    "                        show one template of a bundle instead of the app\n"
    "  --help                print this and stop\n"
    "\n"
    "Escape is the back key. The app reads ZOVE_DATA_DIR (the data folder, default\n"
    "~/.local/share/zove), ZOVE_SHIPPED_DIR (the shipped files), ZOVE_INSTALLATION_FILE (the\n"
    "installation settings) and ZOVE_LOG_LEVEL (warning or error: only\n"
    "those lines; info, the default, shows all).\n";

// An empty string means the option was not given, which is how the code below tells.
struct Arguments {
    bool help = false;
    bool headless = false;
    bool console = false;
    long frames = 0; // 0: until the window closes
    std::string screenshot;
    std::string bundle;
    std::string templateName;
};

// The arguments, or what is wrong with them.
std::variant<Arguments, std::string> Parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i past the value, so the loop does not read it as an option. It takes whatever
        // follows: "--screenshot --headless" makes "--headless" the file name, which the .png
        // check then refuses.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--console") {
            a.console = true;
        } else if (arg == "--frames") {
            const char* v = value();
            if (!v)
                return std::string("--frames needs a number");
            auto [p, ec] = std::from_chars(v, v + std::strlen(v), a.frames);
            // The whole text must be a number: "12x" stops at the x, "-5" parses but is negative,
            // and a value too large for long sets ec. Reading *p is in bounds because the argument
            // ends in a zero byte.
            if (ec != std::errc() || *p != '\0' || a.frames < 0)
                return fmt::format("--frames {}: not a count of frames (0 or more)", v);
        } else if (arg == "--screenshot" || arg == "--bundle" || arg == "--template") {
            const char* v = value();
            if (!v)
                return fmt::format("{} needs a value", arg);
            (arg == "--screenshot" ? a.screenshot : arg == "--bundle" ? a.bundle : a.templateName) = v;
        } else {
            return fmt::format("unknown option {}", arg);
        }
    }
    // Refuses one without the other. An empty value counts as not given.
    if (a.bundle.empty() != a.templateName.empty())
        return std::string("--bundle and --template go together");
    return a;
}

// Gives false when the bundle, the asset, the template or its instance is missing; the caller
// prints one message for all of them and points to the log.
bool ShowTemplate(const Arguments& args, Runtime::Object& canvas) {
    auto bundle = Runtime::AssetBundle::Open(args.bundle);
    if (!bundle)
        return false;
    auto asset = bundle->LoadAsset(args.templateName, Runtime::AssetType::Template);
    if (!asset) {
        mainLog.Error("no template '{}' in {}", args.templateName, args.bundle);
        return false;
    }
    auto page = Runtime::Template::FromAsset(*asset, bundle);
    return page && page->Instantiate(&canvas);
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = Parse(argc, argv);
    // Non-null only when Parse returned a message. Exit status 2 is for the command line, and
    // below for a window that cannot open; the other failures give 1.
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "zove: %s\n%s", error->c_str(), USAGE);
        return 2;
    }
    const Arguments& args = std::get<Arguments>(parsed);
    // Answered before the settings are loaded, so help works on a broken installation too.
    if (args.help) {
        std::printf("%s%s", USAGE, HELP);
        return 0;
    }
    if (!args.screenshot.empty()) {
        // Checked now because the picture is saved only after the last frame, when a bad path
        // would cost the whole run.
        if (auto problem = Zove::StartChecks::ScreenshotPath(args.screenshot); !problem.empty()) {
            std::fprintf(stderr, "zove: %s\n", problem.c_str());
            return 2;
        }
    }

    // Every key is required: a broken installation says which file and key, and does not start.
    auto loaded = Platform::InstallationSettings::LoadShipped();
    if (!loaded) {
        std::fprintf(stderr, "zove: %s\n", loaded.error.c_str());
        return 1;
    }
    // A reference into `loaded`, which must therefore stay in scope as long as the settings are
    // used.
    const Platform::InstallationSettings& settings = *loaded.settings;
    // Set before the check below, which tries the font through the library's current path.
    Runtime::FontLibrary::SetFontPath(settings.fontPath.empty() ? Runtime::FontLibrary::DEFAULT_FONT_PATH
                                                                : settings.fontPath);
    if (auto problem = Zove::StartChecks::Font(settings, Platform::InstallationSettings::ShippedFile());
        !problem.empty()) {
        std::fprintf(stderr, "zove: %s\n", problem.c_str());
        return 1;
    }

    // An unwritable data folder is said once; what needs no writing still works.
    const auto dataFolder = Platform::Folders::DataFolder();
    const std::string dataProblem = Zove::StartChecks::DataFolder(dataFolder);
    // Declared at this level so that the lock object lasts until main returns, beyond the final
    // wait for file writes. It stays empty when the data folder cannot be used.
    std::optional<Platform::InstanceLock> lock;
    if (!dataProblem.empty()) {
        std::fprintf(stderr, "zove: %s; settings and downloads last only until the app stops\n",
                     dataProblem.c_str());
    } else {
        lock.emplace(dataFolder);
        // Another holder ends the program, since two copies would share one folder. A lock that is
        // merely unavailable gives a warning and the app runs on.
        if (lock->Result() == Platform::InstanceLock::Outcome::HeldByOther) {
            const std::string holder =
                lock->Holder() ? fmt::format("process {}", *lock->Holder()) : "another process";
            std::fprintf(stderr,
                         "zove: the data folder %s is in use by another copy of the app (%s, see %s)\n",
                         dataFolder.c_str(), holder.c_str(), lock->File().c_str());
            return 1;
        }
        if (lock->Result() == Platform::InstanceLock::Outcome::Unavailable)
            mainLog.Warning("no lock on the data folder: {}", lock->Error());
    }
    // Only once the folder is ours.
    Platform::Preferences::OpenEarly();

    // Declared before the application that is built on it, so it is destroyed after it.
    Runtime::RealClock clock;
    Runtime::Application app(clock);
    app.targetFrameRate = settings.targetFrameRate;
    std::string displayFailure;
    auto display = Runtime::Display::Create({.headless = args.headless,
                                             .logicalWidth = settings.logicalWidth,
                                             .logicalHeight = settings.logicalHeight},
                                            displayFailure);
    if (!display) {
        if (args.headless) {
            std::fprintf(stderr, "zove: %s\n", displayFailure.c_str());
            return 1;
        }
        // Only a windowed run gets the hint, as it is the one that can still succeed with
        // --headless.
        std::fprintf(stderr, "zove: %s; --headless runs without a window\n", displayFailure.c_str());
        return 2;
    }
    display->Attach(app);
    // The HTTP library is bound while the managers and the first pages are made, once SDL has
    // opened its own libraries (the loader takes one library at a time).
    Platform::Curl::OpenEarly();

    // Changed only by the error page, which still goes through the frame loop; the failures that
    // show nothing return directly.
    int exitCode = 0;
    // Stays empty when a single template is shown, so that look does not depend on the app's own
    // bundles.
    Zove::StartChecks::FirstBundles firstBundles;
    if (args.bundle.empty())
        firstBundles = Zove::StartChecks::OpenFirstBundles(settings);
    if (!args.bundle.empty()) {
        // A look at one template of a bundle, without the app.
        auto* canvas = Runtime::Object::Create("Canvas");
        canvas->AddComponent<Runtime::Canvas>()->referenceResolution = {
            static_cast<float>(settings.logicalWidth), static_cast<float>(settings.logicalHeight)};
        if (!ShowTemplate(args, *canvas)) {
            std::fprintf(stderr, "zove: the template %s of %s cannot be shown (see the log)\n",
                         args.templateName.c_str(), args.bundle.c_str());
            return 1;
        }
    } else if (!firstBundles.broken.empty()) {
        // Named on the terminal and on the screen, which would stay blank otherwise.
        const std::string reason =
            fmt::format("the bundle {}.ab cannot be opened from {}", firstBundles.broken.front(),
                        Platform::Folders::ShippedFolder().string());
        // Names the first broken bundle only; with several, the next appears once this one is
        // mended.
        std::fprintf(stderr, "zove: %s\n", reason.c_str());
        // The page is drawn by the loop below like any other screen, so it stays until the window
        // closes and can be captured with --screenshot.
        Zove::StartChecks::ErrorScreen(reason, settings);
        exitCode = 1;
    } else if (args.console) {
        if (!Zove::ConsoleScreen::Build(settings)) {
            std::fprintf(stderr, "zove: the console screen could not be built (see the log)\n");
            return 1;
        }
    } else if (!Zove::AppScreen::Build(settings)) {
        std::fprintf(stderr, "zove: the main screen could not be built (see the log)\n");
        return 1;
    } else if (!dataProblem.empty()) {
        // Reached only when AppScreen::Build has succeeded, because the call sits in the condition
        // above. The console and the single template show no toast; for them the terminal line has
        // to do.
        Zove::UI::Components::ToastUI::ShowText(Zove::StartChecks::DataFolderToast());
    }
    // The bundles opened for the check are the app's first loads; they are not opened again.
    if (auto* res = Zove::Managers::LoadRes::Instance())
        for (auto& [name, bundle] : firstBundles.opened)
            res->Admit(name, std::move(bundle));
    // Lets go of what no LoadRes took over, which would otherwise stay open for the whole loop.
    firstBundles = {};

    // The time the next frame is due, on the same clock the application runs on.
    double next = clock.Now();
    // The quit request is tested between frames, so the frame in which it is made is completed. A
    // count of 0 disables the frame limit.
    for (long frame = 0; !app.IsQuitRequested() && (args.frames == 0 || frame < args.frames); ++frame) {
        // Events come first, so the frame that follows already sees them.
        display->PumpEvents(app);
        app.RunFrame();
        if (app.targetFrameRate > 0) {
            // Counts on from the previous due time, not from now, so small delays do not add up.
            // At 120 frames a second a tick is about 8.3 ms: a frame of 3 ms leaves about 5.3 to
            // wait, while one of 20 ms is late, moves the due time to now and drops the missed
            // ticks. The rate is read anew each round, so a change takes effect at once.
            next += 1.0 / app.targetFrameRate;
            const double now = clock.Now();
            if (next < now)
                next = now; // behind: do not rush to catch up
        } else {
            // With no target rate the due time is the present, so there is no tick to wait for.
            next = clock.Now();
        }
        // Until the next tick, platform callbacks are taken as they arrive.
        Runtime::Dispatcher::WaitUntil(clock, next);
    }
    // True when no picture was asked for. It is saved while the display still exists, and before
    // the wait for pending writes.
    const bool shot = args.screenshot.empty() || display->SaveScreenshot(args.screenshot);
    // Files written off the main thread (pictures, caches) land before the process ends.
    if (!Platform::Files::WaitForWorker(std::chrono::seconds(5)))
        mainLog.Warning("file writes still pending at exit");
    // A picture that could not be saved turns a good run into status 1; otherwise the error page
    // alone decides.
    return shot ? exitCode : 1;
}
