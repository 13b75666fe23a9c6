#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Runtime {
class Object;
}

namespace Zove::UI {

// Shows one top-level page at a time under the page root, each made from the template named
// after its page in the bundle the installation names for it. There is no page stack: the
// page or sub-page on top fills one back-action slot that the back key runs; with the slot
// empty, a second press within DOUBLE_BACK_INTERVAL quits.
class UIManager : public Runtime::Component, public Runtime::SingleInstance<UIManager> {
public:
    enum class PageName : int32_t {
        nullPage = 0,
        loginPage = 1,
        safetylearningPage = 2,
        homePage = 3,
        connectDevicePage = 4,
        deviceInfoPage = 5,
        selfPage = 6,
        videoPage = 7,
        rankPage = 8,
    };

    struct Page {
        PageName pageName = PageName::nullPage;
        std::string bundleName;
    };

    // The back-action slot holds an action and a name for the log; pages save and restore both.
    struct BackAction {
        std::function<void()> action;
        std::string name;
        // A wait the person may walk away from: the back key reaches it through the busy overlay.
        bool whileBusy;

        BackAction() : whileBusy(false) {}
        BackAction(std::function<void()> a, std::string n = "", bool busyToo = false)
            : action(std::move(a)), name(std::move(n)), whileBusy(busyToo) {}
        explicit operator bool() const { return static_cast<bool>(action); }
    };

    // The app's only upward hooks: navigation sits in the shell, below the links, yet its first
    // page and two page changes need the session and the home page, which sit above. The app
    // fills the session entries when it builds its screen, the home page its own; left empty,
    // there is no stored token and the home page has nothing to do.
    struct Services {
        // The stored session token ("" when signed out): Init chooses the first page by it.
        std::function<std::string()> token;
        // The token login (true while the stored token is still good): Init opens home or login by it.
        std::function<Runtime::Task<bool>()> tokenLogin;
        // The home page is being left: it hands its selected device (none included) to the
        // session before navigation destroys it.
        std::function<void()> leavingHomePage;
        // A home page was just created while the app-lock flag is set: show its lock plane. The
        // object is the new page; it may lack a home page component. Navigation owns the flag,
        // the home page the plane.
        std::function<void(Runtime::Object& homePage)> showLockPlane;
    };
    static Services& services();

    static constexpr float DOUBLE_BACK_INTERVAL = 1.0f;
    static constexpr const char* EXIT_TOAST = "100037";

    // The installation's page table: which bundle holds which page.
    std::vector<Page> pages;
    // The page root.
    Runtime::WeakRef<Runtime::Object> bg;
    // The page on screen; reads as none once it is gone.
    Runtime::WeakRef<Runtime::Object> nowPage;
    // The page last created; it keeps its value while the next page loads.
    PageName nowPageName = PageName::nullPage;
    BackAction backAction;
    BackAction lastBackAction;
    bool isMainPage = false;
    // No earlier press at start, so the first press never quits.
    double lastBackTime = -std::numeric_limits<double>::infinity();
    // The app-lock flag: set at creation and at every pause or resume.
    bool isFirstTime = true;

    // The first page after start-up: login, or home after a good token login.
    Runtime::Task<> Init();
    // Returns at its first wait; callers do not await it. Of two opens that overlap, the later
    // one wins: an earlier load that finishes after it is dropped.
    Runtime::Task<> OpenPage(PageName pageName, BackAction action = {}, bool mainPage = false);
    Runtime::Task<> OpenMainPage(PageName pageName) { return OpenPage(pageName, {}, true); }
    Runtime::Task<> OpenSubPage(PageName pageName, BackAction action) {
        return OpenPage(pageName, std::move(action), false);
    }

    void ClearBackAction() { backAction = {}; }
    void RegisterBackAction(BackAction action) { backAction = std::move(action); }
    const BackAction& GetBackAction() const { return backAction; }
    // Saves the slot (when it holds an action) before taking the new one.
    void AddBackAction(BackAction action);
    // Puts the saved action back (when there is one) and forgets it.
    void RecoverBackAction();
    void SetMainPage(bool isMain) { isMainPage = isMain; }

    void OnBackPressed();
    void HandleMainPageBack();

    static std::string_view PageNameText(PageName page);
    static std::optional<PageName> ParsePageName(std::string_view text);
    // The page table from the installation's "pages" (page name -> bundle); unknown names are
    // logged and left out.
    static std::vector<Page> PagesFrom(const std::vector<std::pair<std::string, std::string>>& table);

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    const Page* FindPage(PageName page) const;

    int64_t _openGeneration = 0;
    // The current page has been handed over and destroyed by an open still loading.
    bool _currentPageLeft = false;
};

} // namespace Zove::UI
