/*
 * Tests how UIManager opens pages, answers the back key and starts the app, on a small screen
 * built by hand. The fixture writes page templates as bundles, registers a fake home page and
 * replaces the manager's static services with lambdas that note their calls in session. Opening a
 * page is a task, so Open steps the driver until it is done, and the tests then look at the
 * children of bg, the back action slot, the toast's text and the log. Frames last 0.1 s, and the
 * back key tests count them to place presses inside or outside the window for quitting.
 */
#include "UI/UIManager.h"
#include "Managers/LoadRes.h"
#include "Runtime/Object.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/AppComponents.h"
#include "UI/AppFixture.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Zove::Managers::LoadRes;
using Zove::UI::UIManager;
using Zove::UI::Components::LoadingUI;
using Zove::UI::Components::ToastUI;
using Page = UIManager::PageName;
using Runtime::Object;

namespace {

// Stands in for the home page's component: what navigation relies on, and a static instance
// that reads as none once its page is gone.
struct FakeHomePage : Runtime::Component, Runtime::SingleInstance<FakeHomePage> {
    // Weak, so it reads as empty once the page and its plane are destroyed.
    Runtime::WeakRef<Object> LockButtonPlane;
    std::string selectedDevice;
    // Makes the newest page the instance, which leavingHomePage in the fixture looks up.
    void Awake() override { RegisterInstance(this); }
};

void RegisterFakeHomePage() {
    auto& registry = Runtime::ComponentRegistry::Default();
    // The default registry outlives a single test, so only the first SetUp in a process registers
    // the type.
    if (registry.Find("FakeHomePage"))
        return;
    Runtime::ComponentFields<FakeHomePage>()
        .Field("LockButtonPlane", &FakeHomePage::LockButtonPlane)
        .Field("selectedDevice", &FakeHomePage::selectedDevice)
        .RegisterIn(registry, "FakeHomePage");
}

// The plane starts inactive, so a test that finds it active knows that showLockPlane has run. The
// ref entry fills the component's field with the child of that name.
const std::string HOME_TEMPLATE = R"({"name": "homePage",
  "components": [{"type": "FakeHomePage", "LockButtonPlane": {"ref": "LockButtonPlane"}, "selectedDevice": "AA:BB"}],
  "children": [{"name": "LockButtonPlane", "active": false}]})";

// Frames of 0.1 s. The app's screen in small: managers, a page root, the busy overlay and the toast.
struct Navigation : ::testing::Test {
    // Declared before the driver, so it is built first and destroyed last.
    AppEnvironment env;
    Runtime::HeadlessDriver driver{0.1};
    UIManager* ui = nullptr;
    Object* bg = nullptr;
    Object* busyPanel = nullptr;
    Runtime::Text* toastText = nullptr;
    std::vector<std::string> session; // what the session store was told

    void SetUp() override {
        RegisterFakeHomePage();
        Zove::UI::AppComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        // The services are static, so each test starts from empty ones and sets only what it
        // needs.
        UIManager::services() = {};
        UIManager::services().leavingHomePage = [this] {
            auto* home = FakeHomePage::Instance();
            // Notes none when no home page is left, which would show that the manager called too
            // late, after destroying the page.
            session.push_back("selected " + (home ? home->selectedDevice : std::string("none")));
        };
        UIManager::services().showLockPlane = [this](Object& page) {
            session.push_back("lock");
            // Both the component and its weak reference may be missing, so each is checked before
            // use.
            if (auto* home = page.GetComponent<FakeHomePage>(); home && home->LockButtonPlane)
                home->LockButtonPlane->SetActive(true);
        };

        auto* managers = Object::Create("Managers");
        managers->AddComponent<LoadRes>();
        ui = managers->AddComponent<UIManager>();
        bg = Object::Create("bg");
        ui->bg = bg->Weak();
        // Each row pairs a page with its bundle. Two rows are there for failures: rankPage has no
        // bundle written yet, and noSuchPage is not a page the manager knows.
        ui->pages = UIManager::PagesFrom({{"loginPage", "login"},
                                          {"homePage", "home"},
                                          {"selfPage", "self"},
                                          {"rankPage", "rank"},
                                          {"noSuchPage", "x"}});

        auto* loading = Object::Create("LoadingUI");
        busyPanel = Object::Create("Panel", loading);
        loading->AddComponent<LoadingUI>()->loadingPanel = busyPanel->Weak();

        auto* toastRoot = Object::Create("ToastUI");
        auto* toastPanel = Object::Create("Panel", toastRoot);
        toastText = Object::Create("Text", toastPanel)->AddComponent<Runtime::Text>();
        {
            // Both references are set while the batch is in scope, so the toast has its panel and
            // its text by the time the batch ends.
            Runtime::AwakeBatch batch;
            auto* toast = toastRoot->AddComponent<ToastUI>();
            toast->toastPanel =
                toastPanel->AddComponent<Runtime::RectTransform>()->WeakAs<Runtime::RectTransform>();
            toast->messageText = toastText->WeakAs<Runtime::Text>();
        }

        env.WriteShipped("login", {{"loginPage", "template", AppEnvironment::PageTemplate("loginPage")}});
        env.WriteShipped("self", {{"selfPage", "template", AppEnvironment::PageTemplate("selfPage")}});
        env.WriteShipped("home", {{"homePage", "template", HOME_TEMPLATE}});
        // This first frame counts towards the times given in the back key tests.
        driver.Step(1);
    }
    // The lambdas capture the fixture and locals of the tests, so they must not stay in the static
    // services after the test.
    void TearDown() override { UIManager::services() = {}; }

    void Open(Page page, UIManager::BackAction action = {}, bool main = false) {
        auto task = ui->OpenPage(page, std::move(action), main);
        // Opening takes several frames, so the driver is stepped until the task is done. A failed
        // assertion here leaves only this helper; the test itself goes on.
        ASSERT_TRUE(Settle(driver, [&] { return task.IsDone(); }));
    }
    std::vector<std::string> PagesShown() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < bg->ChildCount(); ++i)
            if (!bg->Child(i)->IsDestroying())
                names.push_back(bg->Child(i)->Name());
        return names;
    }
    bool Quit() { return driver.App().IsQuitRequested(); }
};

} // namespace

// --- back key ------------------------------------------------------------------------------

TEST_F(Navigation, EmptySlotShowsTheToastThenQuitsOnASecondPressWithinASecond) {
    driver.PressBack(); // 0.2 s after start
    EXPECT_FALSE(Quit()) << "the first press after start never quits";
    EXPECT_EQ(toastText->text, "100037");
    EXPECT_TRUE(driver.Logs().Contains("[UIManager] 返回键被按下"));
    EXPECT_TRUE(driver.Logs().Contains("[UIManager] 执行退出"));
    // Five frames and the one that PressBack takes make 0.6 s, inside the window of one second.
    driver.Step(5);
    driver.PressBack(); // 0.6 s later
    EXPECT_TRUE(Quit());
}

TEST_F(Navigation, ASecondPressOneSecondOrMoreLaterRestartsTheWindow) {
    driver.PressBack();
    toastText->text.clear();
    // Nine frames and the press's own make exactly 1.0 s, which already counts as too late.
    driver.Step(9);
    driver.PressBack(); // exactly 1.0 s later
    EXPECT_FALSE(Quit());
    EXPECT_EQ(toastText->text, "100037") << "the toast again";
    // Had the late press not begun a new window, this one would come 1.5 s after the first and
    // would not quit.
    driver.Step(4);
    driver.PressBack(); // 0.5 s after the restarted window began
    EXPECT_TRUE(Quit());
}

TEST_F(Navigation, TheSlotsActionRunsOnEveryPressAndStaysInTheSlot) {
    int closes = 0;
    ui->RegisterBackAction({[&] { ++closes; }, "CloseSettings"});
    driver.PressBack();
    driver.PressBack();
    EXPECT_EQ(closes, 2);
    // Two quick presses would quit with an empty slot; an action in the slot takes the key
    // instead.
    EXPECT_FALSE(Quit());
    EXPECT_TRUE(toastText->text.empty());
    EXPECT_EQ(driver.Logs().Count("[UIManager] 执行注册返回 CloseSettings"), 2u);

    // An action that replaces the slot while it runs.
    ui->RegisterBackAction({[&] { ui->ClearBackAction(); }, "CloseOnce"});
    // The action empties the slot it was started from, so the manager must not depend on the slot
    // while the action runs.
    driver.PressBack();
    EXPECT_FALSE(ui->GetBackAction());
    // The slot is empty now, so this press falls back to the toast.
    driver.PressBack();
    EXPECT_EQ(toastText->text, "100037");
}

TEST_F(Navigation, TheBackKeyDoesNothingUnderTheBusyOverlay) {
    int closes = 0;
    LoadingUI::Show();
    driver.PressBack();
    // Without the overlay, these two presses 0.1 s apart would show the toast and quit.
    driver.PressBack();
    EXPECT_FALSE(Quit());
    EXPECT_TRUE(toastText->text.empty());
    ui->RegisterBackAction({[&] { ++closes; }, "Close"});
    driver.PressBack();
    EXPECT_EQ(closes, 0);
    LoadingUI::Hide();
    driver.PressBack();
    EXPECT_EQ(closes, 1);
}

TEST_F(Navigation, SubPagesSaveAndRestoreTheSlot) {
    std::vector<std::string> ran;
    ui->RegisterBackAction({[&] { ran.push_back("page"); }, "Page"});
    // Unlike RegisterBackAction, this keeps the current action in lastBackAction before it takes
    // the slot.
    ui->AddBackAction({[&] { ran.push_back("video"); }, "FullScreen"});
    EXPECT_EQ(ui->lastBackAction.name, "Page");
    ui->OnBackPressed();
    ui->RecoverBackAction();
    ui->OnBackPressed();
    EXPECT_EQ(ran, (std::vector<std::string>{"video", "page"}));
    EXPECT_FALSE(ui->lastBackAction) << "the saved action is forgotten once restored";

    // A second recovery with nothing saved must not wipe the slot.
    ui->RecoverBackAction();
    EXPECT_EQ(ui->GetBackAction().name, "Page") << "nothing saved: the slot stays";
    ui->ClearBackAction();
    // Saving an empty slot would give a later recovery nothing to restore.
    ui->AddBackAction({[] {}, "Only"});
    EXPECT_FALSE(ui->lastBackAction) << "an empty slot is not saved";
}

// --- pages ----------------------------------------------------------------------------------

TEST_F(Navigation, PagesOpenByNameFromTheirBundleAndReplaceEachOther) {
    Open(Page::loginPage);
    EXPECT_EQ(PagesShown(), std::vector<std::string>{"loginPage"});
    EXPECT_EQ(ui->nowPageName, Page::loginPage);
    EXPECT_TRUE(driver.Logs().Contains("[UIManager] 打开页面：loginPage"));

    // The same bundle exists twice now, shipped and downloaded; the child called Downloaded tells
    // which one was loaded.
    env.WriteDownloaded("self",
                        {{"selfPage", "template", AppEnvironment::PageTemplate("selfPage", "Downloaded")}});
    Open(Page::selfPage, {[] {}, "Back"}, false);
    driver.Step(1);
    EXPECT_EQ(PagesShown(), std::vector<std::string>{"selfPage"});
    EXPECT_NE(ui->nowPage->Find("Downloaded"), nullptr) << "the writable folder's bundle wins";
    EXPECT_FALSE(ui->isMainPage);
}

TEST_F(Navigation, OpeningEmptiesTheSlotThenInstallsTheActionBeforeTheTemplateLoads) {
    ui->RegisterBackAction({[] {}, "Old"});
    auto task = ui->OpenPage(Page::selfPage, {[] {}, "New"}, false);
    // No frame has run yet, so the template cannot be there; the back key must already have its
    // new action by then.
    EXPECT_FALSE(task.IsDone());
    EXPECT_EQ(ui->GetBackAction().name, "New");
    ASSERT_TRUE(Settle(driver, [&] { return task.IsDone(); }));
    // A main page gets no back action, so the back key leads to the toast and to quitting. The
    // task is not awaited, as the slot and the flag change at once.
    ui->OpenMainPage(Page::loginPage);
    EXPECT_FALSE(ui->GetBackAction());
    EXPECT_TRUE(ui->isMainPage);
}

TEST_F(Navigation, AFailedLoadLeavesTheRootEmptyAndIsTriedAgainNextTime) {
    Open(Page::loginPage);
    // The table lists rankPage, but its bundle has not been written, so the old page goes and no
    // new one comes.
    Open(Page::rankPage);
    driver.Step(1);
    EXPECT_TRUE(PagesShown().empty());
    EXPECT_FALSE(ui->nowPage) << "the destroyed page reads as none";
    EXPECT_EQ(ui->nowPageName, Page::loginPage) << "the name stays until a page is created";
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error,
                                       "[UIManager] 页面模板加载失败: rankPage (资源包 rank)"));

    // With the bundle in place the same call works, so a failed load must not be remembered.
    env.WriteShipped("rank", {{"rankPage", "template", AppEnvironment::PageTemplate("rankPage")}});
    Open(Page::rankPage);
    EXPECT_EQ(PagesShown(), std::vector<std::string>{"rankPage"});
}

TEST_F(Navigation, OfTwoOverlappingOpensTheLaterWins) {
    // Both opens start before a frame runs, so the first is still loading when the second begins;
    // its page must not appear when it finishes.
    auto first = ui->OpenPage(Page::loginPage);
    auto second = ui->OpenPage(Page::selfPage);
    ASSERT_TRUE(Settle(driver, [&] { return first.IsDone() && second.IsDone(); }));
    driver.Step(1);
    EXPECT_EQ(PagesShown(), std::vector<std::string>{"selfPage"});
    EXPECT_EQ(ui->nowPageName, Page::selfPage);
}

TEST_F(Navigation, NullPageAndUnlistedPagesLeaveNoPage) {
    Open(Page::loginPage);
    Open(Page::nullPage);
    driver.Step(1);
    EXPECT_TRUE(PagesShown().empty());
    Open(Page::connectDevicePage); // no row in the page table
    EXPECT_TRUE(PagesShown().empty());
    // This warning is about the row in the fixture's table whose name matches no page, not about
    // the page opened above.
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, "noSuchPage"));
}

// --- home page --------------------------------------------------------------------------------

TEST_F(Navigation, LeavingTheHomePageHandsItsSelectedDeviceOverOnce) {
    Open(Page::loginPage);
    Open(Page::selfPage);
    EXPECT_TRUE(session.empty()) << "leaving other pages tells the session nothing";
    Open(Page::homePage);
    // Opening the home page has noted a lock, which is cleared so that only the leaving is
    // compared.
    session.clear();
    auto first = ui->OpenPage(Page::loginPage);
    auto second = ui->OpenPage(Page::selfPage);
    ASSERT_TRUE(Settle(driver, [&] { return first.IsDone() && second.IsDone(); }));
    // The first open leaves the home page and hands the device over; the second starts while no
    // page has replaced it and must not repeat that.
    EXPECT_EQ(session, std::vector<std::string>{"selected AA:BB"})
        << "an overlapping open does not hand over again";
    EXPECT_EQ(FakeHomePage::Instance(), nullptr) << "the home page's instance reads as none once it is gone";
}

TEST_F(Navigation, TheHomePageShowsItsLockPlaneWhileTheAppLockFlagIsSet) {
    Open(Page::homePage);
    // The flag isFirstTime is set from the start, so the first home page is locked.
    EXPECT_EQ(session, std::vector<std::string>{"lock"});
    EXPECT_TRUE(ui->nowPage->Find("LockButtonPlane")->ActiveSelf());

    ui->isFirstTime = false; // the password check passed
    session.clear();
    Open(Page::homePage);
    EXPECT_FALSE(ui->nowPage->Find("LockButtonPlane")->ActiveSelf());
    // Opening the home page over itself still counts as leaving it, so the device is handed over;
    // without the flag, no lock follows.
    EXPECT_EQ(session, std::vector<std::string>{"selected AA:BB"});

    // Going to the background and back sets the flag again, but only the next home page opened
    // here is checked for the lock.
    driver.Pause(true);
    driver.Pause(false);
    EXPECT_TRUE(ui->isFirstTime);
    Open(Page::homePage);
    EXPECT_TRUE(ui->nowPage->Find("LockButtonPlane")->ActiveSelf());
}

// --- start ---------------------------------------------------------------------------------

TEST_F(Navigation, InitOpensLoginWithoutATokenAndHomeAfterAGoodTokenLogin) {
    struct Case {
        const char* what;
        std::string token;
        bool loginAccepted;
        Page opened;
        int loginsSent;
    };
    // Login and home alternate, so no case can pass on the page that the case before it left open.
    const Case cases[] = {
        {"no stored token", "", true, Page::loginPage, 0},
        {"token accepted", "t0k3n", true, Page::homePage, 1},
        {"token refused", "t0k3n", false, Page::loginPage, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int logins = 0;
        // The reply is held back by hand, which lets Init wait for the login over a frame as it
        // would for a server.
        Runtime::TaskSource<bool> reply;
        UIManager::services().token = [&] { return c.token; };
        UIManager::services().tokenLogin = [&] {
            ++logins;
            return reply.GetTask();
        };
        auto init = ui->Init();
        // Runs a frame with the login still unanswered, before the reply is given.
        driver.Step(1);
        reply.SetResult(c.loginAccepted);
        // Init being done is not enough: the page's name and object are awaited too, as the page
        // may still be loading.
        ASSERT_TRUE(
            Settle(driver, [&] { return init.IsDone() && ui->nowPageName == c.opened && ui->nowPage; }));
        EXPECT_EQ(logins, c.loginsSent);
        // Home opens as a main page, while login does not.
        EXPECT_EQ(ui->isMainPage, c.opened == Page::homePage);
    }
}
