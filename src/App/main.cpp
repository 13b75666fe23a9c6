#include "App/AppScreen.h"
#include "Platform/Files.h"
#include "Platform/InstallationSettings.h"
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

#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

const Runtime::Logger mainLog("Main");

struct Arguments {
    bool headless = false;
    long frames = 0; // 0: until the window closes
    std::string screenshot;
    std::string bundle;
    std::string templateName;
};

std::optional<Arguments> Parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--headless") {
            a.headless = true;
        } else if (arg == "--frames") {
            const char* v = value();
            if (!v) return std::nullopt;
            auto [p, ec] = std::from_chars(v, v + std::strlen(v), a.frames);
            if (ec != std::errc() || *p != '\0' || a.frames < 0) return std::nullopt;
        } else if (arg == "--screenshot" || arg == "--bundle" || arg == "--template") {
            const char* v = value();
            if (!v) return std::nullopt;
            (arg == "--screenshot" ? a.screenshot : arg == "--bundle" ? a.bundle : a.templateName) = v;
        } else {
            return std::nullopt;
        }
    }
    if (a.bundle.empty() != a.templateName.empty()) return std::nullopt;
    return a;
}

bool ShowTemplate(const Arguments& args, Runtime::Object& canvas) {
    auto bundle = Runtime::AssetBundle::Open(args.bundle);
    if (!bundle) return false;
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
    const auto args = Parse(argc, argv);
    if (!args) {
        std::fprintf(stderr,
                     "usage: zove [--headless] [--frames N] [--screenshot FILE.png] [--bundle FILE.ab --template NAME]\n");
        return 2;
    }

    // Every key is required: a broken installation says which file and key, and does not start.
    auto loaded = Platform::InstallationSettings::LoadShipped();
    if (!loaded) {
        std::fprintf(stderr, "zove: %s\n", loaded.error.c_str());
        return 1;
    }
    const Platform::InstallationSettings& settings = *loaded.settings;
    Runtime::FontLibrary::SetFontPath(settings.fontPath.empty() ? Runtime::FontLibrary::DEFAULT_FONT_PATH : settings.fontPath);

    Runtime::RealClock clock;
    Runtime::Application app(clock);
    app.targetFrameRate = settings.targetFrameRate;
    auto display = Runtime::Display::Create(
        {.headless = args->headless, .logicalWidth = settings.logicalWidth, .logicalHeight = settings.logicalHeight});
    if (!display) return 1;
    display->Attach(app);

    if (!args->bundle.empty()) {
        // A look at one template of a bundle, without the app.
        auto* canvas = Runtime::Object::Create("Canvas");
        canvas->AddComponent<Runtime::Canvas>()->referenceResolution = {static_cast<float>(settings.logicalWidth),
                                                                         static_cast<float>(settings.logicalHeight)};
        if (!ShowTemplate(*args, *canvas)) return 1;
    } else if (!Zove::AppScreen::Build(settings)) {
        std::fprintf(stderr, "zove: the main screen could not be built (see the log)\n");
        return 1;
    }

    double next = clock.Now();
    for (long frame = 0; !app.IsQuitRequested() && (args->frames == 0 || frame < args->frames); ++frame) {
        display->PumpEvents(app);
        app.RunFrame();
        if (app.targetFrameRate > 0) {
            next += 1.0 / app.targetFrameRate;
            const double now = clock.Now();
            if (next < now) next = now; // behind: do not rush to catch up
        } else {
            next = clock.Now();
        }
        // Until the next tick, platform callbacks are taken as they arrive.
        Runtime::Dispatcher::WaitUntil(clock, next);
    }
    const bool shot = args->screenshot.empty() || display->SaveScreenshot(args->screenshot);
    // Files written off the main thread (pictures, caches) land before the process ends.
    if (!Platform::Files::WaitForWorker(std::chrono::seconds(5))) mainLog.Warning("file writes still pending at exit");
    return shot ? 0 : 1;
}
