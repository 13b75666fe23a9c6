/*
 * Drives the static status bar through its setters and compares the exact window calls that reach
 * the platform host. A setter's calls arrive with the next frame, so Sent() runs one frame,
 * returns what the host recorded and clears the record; each expectation thus covers just the
 * calls since the previous Sent(). State carries over from step to step within a test, and a call
 * is expected only where its value differs from the last one sent. Because that state is static,
 * the fixture resets it and the host's record before each test.
 */
#include "Core/AndroidStatusBar.h"
#include "Platform/WindowHost.h"
#include "Runtime/HeadlessDriver.h"

#include <gtest/gtest.h>

using namespace Zove::Core;
using Call = Platform::WindowHost::Call;
using States = AndroidStatusBar::States;

namespace {

constexpr int64_t TRANSLUCENT = 0x4000000;
constexpr int64_t ALL = -1; // the 0xFFFFFFFF mask as a signed 32-bit value
// The host records signed 32-bit values widened to 64 bits, so this must be -16777216; without the
// cast it would be 4278190080 and match no recorded call.
constexpr int64_t BLACK = static_cast<int32_t>(0xFF000000u);

struct StatusBar : ::testing::Test {
    Runtime::HeadlessDriver driver;
    void SetUp() override {
        AndroidStatusBar::Reset();
        Platform::WindowHost::Instance().ClearCalls();
    }
    // The window calls run on the platform UI thread, which here is the next frame.
    std::vector<Call> Sent() {
        driver.Step(1);
        auto calls = Platform::WindowHost::Instance().Calls();
        Platform::WindowHost::Instance().ClearCalls();
        return calls;
    }
};

} // namespace

TEST_F(StatusBar, FirstUseSendsOnlyTheColour) {
    EXPECT_EQ(AndroidStatusBar::statusBarState(), States::Unknown);
    EXPECT_EQ(Sent(), (std::vector<Call>{{"setStatusBarColor", BLACK, 0}}));
}

TEST_F(StatusBar, StatesGiveTheirFlagsAndBitsAndRepeatsSendNothing) {
    AndroidStatusBar::statusBarState(States::Visible);
    Sent();
    struct Case {
        States state;
        std::vector<Call> sent;
    };
    // The order of the rows matters, as each starts from the state the row before left. Going from
    // VisibleOverContent to TranslucentOverContent changes the flags but keeps the visibility at
    // 0x400, so only setFlags is expected. Hidden keeps the TRANSLUCENT bit when it follows a
    // translucent state, yet gives plain 0x500 after Visible.
    const Case cases[] = {
        {States::VisibleOverContent, {{"setFlags", 0x900, ALL}, {"setSystemUiVisibility", 0x400, 0}}},
        {States::TranslucentOverContent, {{"setFlags", TRANSLUCENT + 0x900, ALL}}},
        {States::TranslucentOverContent, {}},
        {States::Hidden, {{"setFlags", TRANSLUCENT + 0x500, ALL}, {"setSystemUiVisibility", 0, 0}}},
        {States::TranslucentOverContent,
         {{"setFlags", TRANSLUCENT + 0x900, ALL}, {"setSystemUiVisibility", 0x400, 0}}},
        {States::Visible, {{"setFlags", 0x800, ALL}, {"setSystemUiVisibility", 0, 0}}},
        {States::Hidden, {{"setFlags", 0x500, ALL}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        AndroidStatusBar::statusBarState(c.state);
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(StatusBar, ColourAndDimmingChangeFlagsAndBits) {
    AndroidStatusBar::statusBarState(States::Visible);
    Sent();
    AndroidStatusBar::statusBarColor(0xFF112233);
    EXPECT_EQ(Sent(), (std::vector<Call>{{"setStatusBarColor", static_cast<int32_t>(0xFF112233u), 0},
                                         {"setFlags", static_cast<int32_t>(0x80000800u), ALL}}));
    AndroidStatusBar::statusBarColor(0xFF000000);
    EXPECT_EQ(Sent(), (std::vector<Call>{{"setStatusBarColor", BLACK, 0}, {"setFlags", 0x800, ALL}}));
    // Dimming touches only the visibility bits: the flags stay at 0x800, so no setFlags call goes
    // with it.
    AndroidStatusBar::dimmed(true);
    EXPECT_EQ(Sent(), (std::vector<Call>{{"setSystemUiVisibility", 1, 0}}));
    AndroidStatusBar::dimmed(false);
    EXPECT_EQ(Sent(), (std::vector<Call>{{"setSystemUiVisibility", 0, 0}}));
}

TEST_F(StatusBar, TwoQuickChangesBothApplyTheLatestValue) {
    AndroidStatusBar::statusBarState(States::Visible);
    AndroidStatusBar::statusBarState(States::Hidden);
    auto sent = Sent();
    // The first use also sends the colour, which takes index 0. Both queued flag updates then
    // carry 0x500, because the value is read when the frame runs and not when the setter is
    // called.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1], (Call{"setFlags", 0x500, ALL}));
    EXPECT_EQ(sent[2], (Call{"setFlags", 0x500, ALL}));
}

TEST_F(StatusBar, TheRuntimesOwnFullScreenModeIsSwitchedOff) {
    driver.App().fullScreen = true;
    AndroidStatusBar::statusBarState(States::Hidden);
    EXPECT_FALSE(driver.App().fullScreen);
}
