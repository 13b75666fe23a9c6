/*
 * Keeps one page under the page root and decides what the back key does. Pages change through
 * OpenPage, which gives up the old page first, then waits for the template and creates the new
 * one; the generation counter and the left flag keep overlapping opens in step across that wait.
 * Init picks the first page through the hooks in services(). Update hands the back key to
 * OnBackPressed, which runs the action in the slot or, with the slot empty, goes to the
 * double-press quit.
 */
#include "UI/UIManager.h"

#include "Managers/LoadRes.h"
#include "Runtime/Application.h"
#include "Runtime/Input.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/Time.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"

#include <array>

namespace Zove::UI {

namespace {

const Runtime::Logger log("UIManager");

// Indexed by the PageName value, so the order must follow the enum. The same texts serve as
// template names and as keys of the page table.
constexpr std::array<std::string_view, 9> PAGE_NAMES = {
    "nullPage",       "loginPage", "safetylearningPage", "homePage", "connectDevicePage",
    "deviceInfoPage", "selfPage",  "videoPage",          "rankPage",
};

} // namespace

UIManager::Services& UIManager::services() {
    // Static and built on first use, so hooks can be set before a UIManager exists.
    static Services hooks;
    return hooks;
}

void UIManager::Awake() {
    if (!RegisterInstance(this))
        log.Warning("已有一个 UIManager，本实例不处理返回键");
}

void UIManager::Update() {
    // Without this test a second instance would answer the same key press again from its own slot.
    if (Instance() != this)
        return;
    if (Runtime::Input::GetKeyDown(Runtime::Key::Escape)) {
        log.Info("返回键被按下");
        OnBackPressed();
    }
}

void UIManager::OnApplicationPause(bool) {
    isFirstTime = true;
}

Runtime::Task<> UIManager::Init() {
    const auto& hooks = services();
    const std::string token = hooks.token ? hooks.token() : std::string();
    if (token.empty()) {
        OpenPage(PageName::loginPage, {}, false);
        co_return;
    }
    // Stays false when there is no tokenLogin hook, so a stored token alone still leads to the
    // login page.
    bool loggedIn = false;
    if (hooks.tokenLogin)
        loggedIn = co_await hooks.tokenLogin();
    if (loggedIn)
        OpenPage(PageName::homePage, {}, true);
    else
        OpenPage(PageName::loginPage, {}, false);
}

Runtime::Task<> UIManager::OpenPage(PageName pageName, BackAction action, bool mainPage) {
    // Taken even by an open that ends early, so opening nullPage also cancels a load in flight. If
    // one open takes 1 and the next takes 2, the first resumes, finds 1 against 2 and drops its
    // template.
    const int64_t generation = ++_openGeneration;
    const std::string templateName(PageNameText(pageName));
    log.Info("打开页面：{}", templateName);
    // Emptied before the wait, so the back key cannot run the old page's action while the new page
    // loads.
    backAction = {};
    // nowPageName keeps the old name until a new page exists. Without the flag, a second open
    // during the load or after a failed one would run leavingHomePage again for the same home
    // page.
    if (nowPageName != PageName::nullPage && !_currentPageLeft) {
        _currentPageLeft = true;
        if (nowPageName == PageName::homePage && services().leavingHomePage)
            services().leavingHomePage();
        if (auto* page = nowPage.Get())
            Runtime::Object::Destroy(page);
    }
    if (action)
        backAction = std::move(action);
    isMainPage = mainPage;

    // nullPage, or any value outside the page names: the old page is gone and none is made.
    if (const auto value = static_cast<int32_t>(pageName); value < 1 || value > 8)
        co_return;
    const Page* row = FindPage(pageName);
    if (!row) {
        log.Error("页面没有配置资源包: {}", templateName);
        co_return;
    }
    auto* res = Managers::LoadRes::Instance();
    if (!res) {
        log.Error("没有资源管理器，无法打开页面: {}", templateName);
        co_return;
    }
    // Copied because row points into pages, which may change during the wait below.
    const std::string bundleName = row->bundleName;
    auto pageTemplate = co_await res->LoadAssetAsync<Runtime::Template>(bundleName, templateName);
    if (generation != _openGeneration) {
        log.Info("页面 {} 已被之后的打开请求取代", templateName);
        co_return;
    }
    if (!pageTemplate) {
        log.Error("页面模板加载失败: {} (资源包 {})", templateName, bundleName);
        co_return;
    }
    // Read after the wait, since the root may have gone in the meantime.
    auto* root = bg.Get();
    if (!root) {
        log.Error("没有页面根节点，无法创建页面: {}", templateName);
        co_return;
    }
    auto* page = pageTemplate->Instantiate(root);
    if (!page) {
        log.Error("页面创建失败: {}", templateName);
        co_return;
    }
    // These three change together and only once the page exists; a failed or dropped open leaves
    // the old name with the flag still set.
    nowPage = page->Weak();
    nowPageName = pageName;
    _currentPageLeft = false;
    log.Info("页面已打开：{}", templateName);
    if (pageName == PageName::homePage && isFirstTime && services().showLockPlane)
        services().showLockPlane(*page);
}

void UIManager::AddBackAction(BackAction action) {
    // One level is saved: with A in the slot, adding B saves A, and adding C then saves B over A.
    // An empty slot leaves the earlier saved action alone.
    if (backAction)
        lastBackAction = std::move(backAction);
    backAction = std::move(action);
}

void UIManager::RecoverBackAction() {
    if (lastBackAction)
        backAction = std::move(lastBackAction);
    // A moved-from function has no specified content, so the saved slot is emptied explicitly.
    lastBackAction = {};
}

void UIManager::OnBackPressed() {
    // An empty slot fails this test too, so the busy overlay also holds back the quit path.
    if (Components::LoadingUI::IsShowing() && !(backAction && backAction.whileBusy))
        return;
    if (!backAction) {
        HandleMainPageBack();
        return;
    }
    log.Info("执行注册返回 {}", backAction.name);
    // A copy: the action may replace the slot while it runs.
    auto run = backAction.action;
    run();
}

void UIManager::HandleMainPageBack() {
    log.Info("执行退出");
    const double now = Runtime::Time::time();
    // Presses at 10.0 and 10.6 quit; at 10.0 and 11.2 the second counts as a new first press and
    // shows the toast again.
    if (now - lastBackTime < DOUBLE_BACK_INTERVAL - Runtime::Time::EPSILON) {
        if (auto* app = Runtime::Application::Current())
            app->Quit();
        return;
    }
    lastBackTime = now;
    Components::ToastUI::Show(EXIT_TOAST);
}

const UIManager::Page* UIManager::FindPage(PageName page) const {
    for (const auto& row : pages)
        if (row.pageName == page)
            return &row;
    return nullptr;
}

std::string_view UIManager::PageNameText(PageName page) {
    // A negative value turns into a huge index, so the one bound below covers both ends.
    const auto index = static_cast<size_t>(page);
    return index < PAGE_NAMES.size() ? PAGE_NAMES[index] : std::string_view("nullPage");
}

std::optional<UIManager::PageName> UIManager::ParsePageName(std::string_view text) {
    for (size_t i = 0; i < PAGE_NAMES.size(); ++i)
        if (PAGE_NAMES[i] == text)
            return static_cast<PageName>(i);
    return std::nullopt;
}

std::vector<UIManager::Page>
UIManager::PagesFrom(const std::vector<std::pair<std::string, std::string>>& table) {
    std::vector<Page> rows;
    for (const auto& [name, bundle] : table) {
        // "nullPage" parses as a name, so it needs its own test to be left out.
        if (auto page = ParsePageName(name); page && *page != PageName::nullPage)
            rows.push_back({*page, bundle});
        else
            log.Warning("页面表中有未知页面: {}", name);
    }
    return rows;
}

} // namespace Zove::UI
