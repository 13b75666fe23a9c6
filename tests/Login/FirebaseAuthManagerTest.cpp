/*
 * Exercises the sign-in manager against a scripted identity service, above all the rule that each
 * sign-in reports exactly one outcome. A sign-in can end through the service, which completes on
 * its own thread, or through a watchdog that follows the application's clock. Tests script a step,
 * start a sign-in, move the clock or release a held completion, and then let everything settle
 * before counting. The fixture installs the service before any manager is made and records both
 * kinds of result together with the thread they arrived on.
 */
#include "Managers/FirebaseAuthManager.h"
#include "Core/MainThread.h"
#include "Platform/Identity/ScriptedIdentityService.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using Platform::IdentitySignIn;
using Platform::ScriptedIdentityService;
using Zove::Managers::FirebaseAuthManager;
using Zove::Managers::GoogleLoginResult;

namespace {

// The manager on the headless runtime with a scripted service; what it reports is recorded.
class IdentityRig : public ::testing::Test {
protected:
    void SetUp() override {
        Zove::Core::MainThread::Initialize();
        FirebaseAuthManager::UseService(service);
    }
    // The service is set on the class and not on one manager, so it would otherwise stay in place
    // for later tests.
    void TearDown() override { FirebaseAuthManager::UseService(nullptr); }

    FirebaseAuthManager* Make() {
        auto* holder = Runtime::Object::Create("Auth");
        auto* manager = holder->AddComponent<FirebaseAuthManager>();
        driver.Step(1);
        return manager;
    }
    FirebaseAuthManager* MakeReady() {
        auto* manager = Make();
        // Preparation finishes asynchronously, so frames have to run until it is done. EXPECT is
        // used because ASSERT cannot return from a function that gives back a value.
        EXPECT_TRUE(driver.WaitFor([&] { return manager->IsReady(); }));
        return manager;
    }
    void Start(FirebaseAuthManager& manager, float timeout = 30.0f) {
        manager.SignInWithGoogle(
            [this](const GoogleLoginResult& r) {
                reportedOn.push_back(std::this_thread::get_id());
                successes.push_back(r);
            },
            [this](const std::string& e) {
                reportedOn.push_back(std::this_thread::get_id());
                errors.push_back(e);
            },
            timeout);
    }
    // Counts both kinds together, so that a success followed by an error shows as 2 and fails a
    // check for exactly one.
    size_t Outcomes() const { return successes.size() + errors.size(); }
    // Until the service and the watchdogs are done, then a few frames for late posts.
    void Settle(FirebaseAuthManager& manager) {
        ASSERT_TRUE(service->WaitIdle(std::chrono::seconds(10)));
        ASSERT_TRUE(driver.WaitFor([&] { return manager.PendingSignIns() == 0; }));
        // Frames of zero length run posted work without moving the clock, so settling cannot set
        // off a timeout.
        driver.Step(3, 0.0);
    }

    Runtime::HeadlessDriver driver{0.1};
    std::shared_ptr<ScriptedIdentityService> service = std::make_shared<ScriptedIdentityService>();
    std::vector<GoogleLoginResult> successes;
    std::vector<std::string> errors;
    std::vector<std::thread::id> reportedOn; // the thread of each outcome
};

// With held set, the service keeps the completion back until Release() is called, which lets a
// test choose when it arrives.
ScriptedIdentityService::Step Outcome(IdentitySignIn outcome, bool held = false) {
    ScriptedIdentityService::Step s;
    s.outcome = std::move(outcome);
    s.held = held;
    return s;
}

} // namespace

TEST_F(IdentityRig, EachOutcomeReportsOnceOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id(); // the one that steps the frames
    auto* manager = MakeReady();
    // A sign-in that succeeded but carries no user must be reported as an error, not as a success
    // with empty fields.
    IdentitySignIn noUser;
    noUser.status = IdentitySignIn::Status::Succeeded;
    struct Case {
        const char* name;
        IdentitySignIn outcome;
        std::string error; // "" for a success
    };
    // The failure row separates two texts: the caller gets a general message, while "inner detail"
    // goes only to the log, where it is looked for after the loop.
    const Case cases[] = {
        {"success",
         ScriptedIdentityService::Success({"g-1", "g@mail.test", "G", "http://p/1.png"}, "id.token.sig"), ""},
        {"failure", ScriptedIdentityService::Failure("network", "inner detail"), "google.com 登录失败"},
        {"cancel", ScriptedIdentityService::Cancel(), "google.com 登录被取消"},
        {"no user", noUser, "获取用户信息失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        successes.clear();
        errors.clear();
        reportedOn.clear();
        service->Script(Outcome(c.outcome));
        Start(*manager);
        ASSERT_TRUE(driver.WaitFor([&] { return Outcomes() > 0; }));
        // Counting has to wait for this, since a wrong second report could still come after the
        // first.
        Settle(*manager);
        ASSERT_EQ(Outcomes(), 1u);
        // The service completes on a thread of its own; the page hears of it on this one.
        EXPECT_EQ(reportedOn, std::vector<std::thread::id>{mainThread});
        if (c.error.empty()) {
            EXPECT_EQ(successes[0].FirebaseUserId, "g-1");
            EXPECT_EQ(successes[0].Email, "g@mail.test");
            EXPECT_EQ(successes[0].PhotoUrl, "http://p/1.png");
            EXPECT_EQ(successes[0].IdToken, "id.token.sig");
        } else {
            EXPECT_EQ(errors[0], c.error);
        }
    }
    EXPECT_EQ(service->LastProvider(), "google.com");
    EXPECT_EQ(service->LastScopes(), (std::vector<std::string>{"email", "profile"}));
    EXPECT_GE(driver.Logs().Count("Firebase google.com 登录失败详情: inner detail"), 1u);
}

TEST_F(IdentityRig, NotPreparedOrFailingToStartReportsAtOnce) {
    service->SetDependency(Platform::IdentityService::Dependency::Unavailable);
    // Make and not MakeReady, because with the service unavailable the manager never becomes
    // ready.
    auto* manager = Make();
    ASSERT_TRUE(service->WaitIdle(std::chrono::seconds(10)));
    driver.Step(2);
    EXPECT_FALSE(manager->IsReady());
    Start(*manager);
    // No frame runs between Start and this check, so the error must come from inside the call. The
    // service must not have been asked to start anything either.
    ASSERT_EQ(errors, std::vector<std::string>{"Firebase 未初始化"}); // synchronously
    EXPECT_EQ(service->SignInsStarted(), 0);

    // The second manager prepares against the changed dependency.
    service->SetDependency(Platform::IdentityService::Dependency::Available);
    auto* second = MakeReady();
    errors.clear();
    ScriptedIdentityService::Step s;
    s.failsToStart = true;
    service->Script(s);
    Start(*second);
    ASSERT_EQ(errors, std::vector<std::string>{"google.com 登录失败"}); // not 30 s later
    // A sign-in that fails to start must leave no watchdog behind, or it would report a second
    // time at its timeout.
    EXPECT_EQ(second->PendingSignIns(), 0u);
    std::string appleError;
    // Away from iOS this reports at once through the error callback, so the missing success
    // callback is never needed.
    second->SignInWithApple(nullptr, [&](const std::string& e) { appleError = e; });
    EXPECT_EQ(appleError, "苹果登录仅在 iOS 平台可用");
}

TEST_F(IdentityRig, TheWatchdogFiresAtThirtySecondsOfTheAppsClockAndALateOutcomeChangesNothing) {
    auto* manager = MakeReady();
    service->Script(Outcome(ScriptedIdentityService::Success({"g-1", "g@mail.test", "G", {}}, "t"), true));
    Start(*manager);
    // 29.8 s have passed and the zero-length frames add nothing, so there is no outcome yet. Three
    // frames of 0.1 s then bring the clock to about 30.1 s, past the limit of 30.
    driver.StepSeconds(29.8);
    driver.Step(3, 0.0);
    EXPECT_EQ(Outcomes(), 0u);
    driver.Step(3, 0.1);
    ASSERT_TRUE(driver.WaitFor([&] { return Outcomes() > 0; }));
    EXPECT_EQ(errors, std::vector<std::string>{"google.com 登录超时（30秒）"});
    // The held success arrives only now, after the timeout was reported, and has to be discarded.
    service->Release();
    Settle(*manager);
    EXPECT_EQ(Outcomes(), 1u);
    EXPECT_TRUE(successes.empty());
}

TEST_F(IdentityRig, ALateOutcomeOfAnEarlierSignInNeverReportsIntoTheNextOne) {
    auto* manager = MakeReady();
    std::vector<std::string> first, second;
    service->Script(Outcome(ScriptedIdentityService::Success({"old", "old@mail.test", "", {}}, "t1"), true));
    manager->SignInWithGoogle([&](const GoogleLoginResult& r) { first.push_back("ok " + r.FirebaseUserId); },
                              [&](const std::string& e) { first.push_back(e); }, 1.0f);
    // 1.2 s is past this sign-in's own limit of 1 s, so it times out while its completion is still
    // held.
    driver.StepSeconds(1.2);
    ASSERT_TRUE(driver.WaitFor([&] { return !first.empty(); }));
    // The user taps again while the first sign-in is still open in the browser.
    service->Script(Outcome(ScriptedIdentityService::Success({"new", "new@mail.test", "", {}}, "t2"), true));
    manager->SignInWithGoogle([&](const GoogleLoginResult& r) { second.push_back("ok " + r.FirebaseUserId); },
                              [&](const std::string& e) { second.push_back(e); }, 30.0f);
    // If a completion went to whichever callbacks are current, second would also receive "ok old".
    // Each one must stay tied to the sign-in that started it.
    service->Release(); // both complete now
    Settle(*manager);
    EXPECT_EQ(first, std::vector<std::string>{"google.com 登录超时（1秒）"});
    EXPECT_EQ(second, std::vector<std::string>{"ok new"});
}

TEST_F(IdentityRig, WatchdogAndCompletionRacingGiveExactlyOneOutcomeEachRun) {
    auto* manager = MakeReady();
    int timeouts = 0, wins = 0;
    for (int run = 0; run < 150; ++run) {
        successes.clear();
        errors.clear();
        auto step = Outcome(ScriptedIdentityService::Success({"g", "g@mail.test", "", {}}, "t"), true);
        // Spreads the completion over 0 to 120 microseconds in steps of 20, so that it falls at
        // different points of the frame; run 10, for example, gives 10 % 7 * 20 = 60.
        step.delay = std::chrono::microseconds(run % 7 * 20);
        service->Script(step);
        // The limit of 0.05 s is shorter than the 0.1 s frame below, so a single step is enough to
        // make the watchdog due.
        Start(*manager, 0.05f);
        service->Release();  // the completion goes ...
        driver.Step(1, 0.1); // ... while this frame wakes the watchdog
        ASSERT_TRUE(driver.WaitFor([&] { return Outcomes() > 0; }));
        // Lets the loser of the race finish, so a second report would be counted in this run and
        // not spill into the next.
        Settle(*manager);
        ASSERT_EQ(Outcomes(), 1u) << "run " << run;
        (errors.empty() ? wins : timeouts)++;
    }
    // Which side wins depends on thread timing, so only the sum is fixed.
    EXPECT_EQ(wins + timeouts, 150);
}

TEST(FirebaseAuthHelpers, NonceHashAndDisplayName) {
    std::string error;
    // A length of zero yields no nonce and fills in the error text; the call after it shows that
    // the error argument may be left out.
    EXPECT_FALSE(FirebaseAuthManager::GenerateNonce(0, &error));
    EXPECT_EQ(error, "Expected nonce to have positive length");
    const auto nonce = FirebaseAuthManager::GenerateNonce(40);
    ASSERT_TRUE(nonce);
    EXPECT_EQ(nonce->size(), 40u);
    EXPECT_EQ(nonce->find('W'), std::string::npos);
    // This is the published SHA-256 test value for "abc", so it also fixes the output form: 64 hex
    // digits in lower case.
    EXPECT_EQ(FirebaseAuthManager::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(FirebaseAuthManager::JoinDisplayName("Ann", "Lee"), "Ann Lee");
    EXPECT_EQ(FirebaseAuthManager::JoinDisplayName("", "Lee"), "Lee");
    // With both parts empty there is no name at all, which callers can tell from an empty string.
    // With one part, no stray space is left.
    EXPECT_FALSE(FirebaseAuthManager::JoinDisplayName("", ""));
}
