#pragma once

#include <functional>
#include <string>

namespace Zove::Network {

// What the cloud client needs from the app core above it: the toasts and the page manager.
// The app core fills these in at start; until then the hooks do nothing.
struct AppSeams {
    // The toast of a language key.
    std::function<void(const std::string& languageKey)> showToast;
    // A toast showing the text as it is.
    std::function<void(const std::string& text)> showToastText;
    // Opens the login page, with no back action and not as a main page.
    std::function<void()> openLoginPage;

    static AppSeams& Current();
    // Back to the defaults (tests).
    static void Reset();

    static void ShowToast(const std::string& languageKey);
    static void ShowToastText(const std::string& text);
    static void OpenLoginPage();
};

} // namespace Zove::Network
