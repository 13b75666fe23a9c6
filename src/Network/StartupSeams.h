#pragma once

#include "Runtime/Task.h"

#include <functional>

namespace Zove::Network {

// What the start-up sequence and the bundle update need from the app core above them: the
// bundle loader, the busy and progress overlays, the session and the page manager. The app fills
// these in when it builds its screen; until then each hook does nothing.
struct StartupSeams {
    // Opens the common bundles (the downloaded copy first) and loads the language tables.
    std::function<Runtime::Task<>()> loadResources;
    // True in bundle mode, where downloaded bundles are used.
    std::function<bool()> bundleMode;
    // Closes every open bundle with what was loaded from it, before bundle files go.
    std::function<void()> unloadAllBundles;
    // The counted busy overlay.
    std::function<void()> showLoading;
    std::function<void()> hideLoading;
    // The progress overlay of the bundle update; the fraction runs from 0 to 1.
    std::function<void()> showUpdateProgress;
    std::function<void(float)> setUpdateProgress;
    std::function<void()> hideUpdateProgress;
    // Restores the stored session (token header included).
    std::function<Runtime::Task<>()> restoreSession;
    // Opens the first page: login, or home after a good token login.
    std::function<Runtime::Task<>()> openFirstPage;

    static StartupSeams& Current();
    // The app has handed over its page manager: there is a first page to start up to.
    static bool IsWired();
    // Back to the defaults (tests).
    static void Reset();

    static Runtime::Task<> LoadResources();
    static bool BundleMode();
    static void UnloadAllBundles();
    static void ShowLoading();
    static void HideLoading();
    static void ShowUpdateProgress();
    static void SetUpdateProgress(float fraction);
    static void HideUpdateProgress();
    static Runtime::Task<> RestoreSession();
    static Runtime::Task<> OpenFirstPage();
};

} // namespace Zove::Network
