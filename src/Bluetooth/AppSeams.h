#pragma once

#include <functional>
#include <string>

namespace Zove::Bluetooth {

// What the device link needs from the app core above it (toasts, the busy overlay, the page
// manager, main-thread dispatch). The app core fills these in at start; until then the hooks do
// nothing, except that queued actions run at the next frame through the runtime's dispatcher.
struct AppSeams {
    std::function<void(const std::string& key)> showToast;
    std::function<void()> hideLoading;
    // Runs the action in the next per-frame pass.
    std::function<void(std::function<void()>)> queueOnMainThread;
    // Whether the current main page is the home page.
    std::function<bool()> isHomePageShown;
    // Opens the home page as the main page.
    std::function<void()> openHomePage;

    static AppSeams& Current();
    // Back to the defaults (tests).
    static void Reset();

    static void ShowToast(const std::string& key);
    static void HideLoading();
    static void QueueOnMainThread(std::function<void()> action);
    static bool IsHomePageShown();
    static void OpenHomePage();
};

} // namespace Zove::Bluetooth
