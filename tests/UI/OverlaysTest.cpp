/*
 * Tests the busy overlay, the toast, the progress overlay and the tip dialog on small object trees
 * built by hand, without bundles or a display. Each fixture creates the objects, hands the
 * component weak references to them and steps one frame, so that tests start from the resting
 * state. Time passes only through driver.Step, and the frame lengths are chosen so that a number
 * of frames stands for a known time.
 */
#include "Core/DownloadProgress.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/Components/WindowTipCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zove::UI::Components;
using Runtime::Object;
using Runtime::Vector2;

namespace {

// --- busy overlay ------------------------------------------------------------------------

// Frames of a quarter second, so that 30 s are exactly 120 frames.
struct BusyOverlay : ::testing::Test {
    // A quarter has an exact binary form, so adding it up gives exactly 30 after 120 frames and
    // the watchdog's limit can be tested to the frame.
    Runtime::HeadlessDriver driver{0.25};
    LoadingUI* loading = nullptr;
    Object* panel = nullptr;

    void SetUp() override {
        auto* root = Object::Create("LoadingUI");
        panel = Object::Create("Panel", root);
        loading = root->AddComponent<LoadingUI>();
        // Wired before the first frame, so the panel is already hidden when SetUp ends.
        loading->loadingPanel = panel->Weak();
        driver.Step(1);
    }
    bool Showing() const { return panel->ActiveSelf(); }
};

} // namespace

// The overlay stays up while at least one holder is left: two Shows and one Hide leave a count of
// 1.
TEST_F(BusyOverlay, StartsHiddenAndCountsItsHolders) {
    EXPECT_FALSE(Showing()) << "hidden when first active";
    LoadingUI::Show();
    LoadingUI::Show();
    LoadingUI::Hide();
    EXPECT_TRUE(Showing());
    EXPECT_EQ(loading->showCount, 1);
    LoadingUI::Hide();
    EXPECT_FALSE(Showing());
    // A surplus Hide must stop at zero. At -1 the next Show would only bring the count back to 0
    // and show nothing.
    LoadingUI::Hide();
    EXPECT_EQ(loading->showCount, 0) << "never below zero";
    EXPECT_FALSE(Showing());
    LoadingUI::Show();
    EXPECT_TRUE(Showing()) << "one Show after surplus Hides shows again";
}

TEST_F(BusyOverlay, WatchdogForceHidesAfterThirtySecondsAndRestarts) {
    LoadingUI::Show();
    // 119 frames are 29.75 s, the last moment before the limit.
    driver.Step(119);
    EXPECT_TRUE(Showing());
    driver.Step(1);
    EXPECT_FALSE(Showing()) << "the first frame at which 30 s have passed";
    EXPECT_EQ(loading->showCount, 0);
    // The holder whose time ran out may still call Hide later; the count is already 0 and stays
    // there.
    LoadingUI::Hide();
    EXPECT_EQ(loading->showCount, 0) << "the late Hide of the forgotten holder changes nothing";

    LoadingUI::Show();
    driver.Step(119);
    EXPECT_TRUE(Showing()) << "a new Show starts a new period";
    driver.Step(1);
    EXPECT_FALSE(Showing());
}

// The watchdog's time restarts only when a frame finds the count at zero. In the first half, 80
// and 39 frames add up to 29.75 s across the Hide and Show, and one more reaches 30 s. In the
// second half a frame runs between them, so the time counts from the last Show.
TEST_F(BusyOverlay, HideAndShowWithinOneFrameCountAsOneShowing) {
    LoadingUI::Show();
    driver.Step(80); // 20 s
    LoadingUI::Hide();
    LoadingUI::Show();
    driver.Step(39);
    EXPECT_TRUE(Showing());
    driver.Step(1);
    EXPECT_FALSE(Showing()) << "no frame saw the count at zero";

    LoadingUI::Show();
    driver.Step(80);
    LoadingUI::Hide();
    driver.Step(1); // a frame at zero restarts the count
    LoadingUI::Show();
    // 200 frames after the first Show, but only 29.75 s after the second.
    driver.Step(119);
    EXPECT_TRUE(Showing());
}

TEST_F(BusyOverlay, SecondInstanceRemovesItself) {
    auto* other = Object::Create("LoadingUI2");
    other->AddComponent<LoadingUI>();
    driver.Step(1);
    EXPECT_EQ(LoadingUI::Instance(), loading);
    // The whole second object is gone, not just its component, and the first instance stays in
    // charge.
    EXPECT_EQ(driver.App().Find("LoadingUI2"), nullptr);
}

// No LoadingUI exists in this app, so the static calls have nothing to act on and must return
// quietly.
TEST(BusyOverlayWithoutInstance, EveryCallDoesNothing) {
    Runtime::HeadlessDriver driver;
    LoadingUI::Show();
    LoadingUI::Hide();
    LoadingUI::ForceHide();
    EXPECT_FALSE(LoadingUI::IsShowing());
}

// --- toast ---------------------------------------------------------------------------------

namespace {

// Frames of 0.05 s: the slides take 6 frames, the stay 40.
struct Toast : ::testing::Test {
    Runtime::HeadlessDriver driver{0.05};
    ToastUI* toast = nullptr;
    Runtime::RectTransform* panel = nullptr;
    Runtime::Text* label = nullptr;

    void SetUp() override {
        auto* root = Object::Create("ToastUI");
        auto* panelObject = Object::Create("Panel", root);
        panel = panelObject->AddComponent<Runtime::RectTransform>();
        label = Object::Create("Message", panelObject)->AddComponent<Runtime::Text>();
        label->richText = true; // as a template may set it for its own texts
        {
            // The batch covers adding the component and setting both references, and ends with the
            // block. The toast places its panel at the hide position at creation, so it has to
            // know the panel by then.
            Runtime::AwakeBatch batch;
            toast = root->AddComponent<ToastUI>();
            toast->toastPanel = panel->WeakAs<Runtime::RectTransform>();
            toast->messageText = label->WeakAs<Runtime::Text>();
        }
        driver.Step(1);
    }
    float Y() const { return panel->anchoredPosition.y; }
};

// Tolerance for resting positions, small against the 100 units between the hidden place at -200
// and the shown one at -100.
constexpr float NEAR = 1e-3f;

} // namespace

// The whole run is 0.3 s in, 2 s of stay and 0.3 s out. The steps add up to 4, 6, 45, 47, 51 and
// 53 frames, so the checks fall at 0.2, 0.3, 2.25, 2.35, 2.55 and 2.65 s.
TEST_F(Toast, SlidesInStaysTwoSecondsAndSlidesOut) {
    EXPECT_EQ(panel->anchoredPosition, Vector2(0.f, -200.f)) << "placed at the hide position at creation";
    ToastUI::Show("100037");
    EXPECT_EQ(label->text, "100037") << "without a language manager the key itself";
    driver.Step(4);
    EXPECT_GT(Y(), -100.f) << "the slide-in overshoots (back-out)";
    driver.Step(2);
    EXPECT_NEAR(Y(), -100.f, NEAR) << "in after 0.3 s";
    driver.Step(39); // 2.25 s
    EXPECT_NEAR(Y(), -100.f, NEAR) << "stays 2 s";
    driver.Step(2); // 2.35 s
    EXPECT_GT(Y(), -100.f + 1.f) << "the slide-out draws back first (in-back)";
    driver.Step(4); // 2.55 s
    EXPECT_LT(Y(), -130.f);
    driver.Step(2);
    EXPECT_NEAR(Y(), -200.f, NEAR) << "out after 2.6 s";
    EXPECT_EQ(panel->anchoredPosition.x, 0.f);
    EXPECT_TRUE(panel->GetObject().ActiveSelf()) << "the panel rests at the hide position, active";
    EXPECT_FALSE(toast->currentTween->IsRunning());
}

TEST_F(Toast, ANewToastCutsTheOldOneOffAndGetsTheWholeStay) {
    ToastUI::Show("first");
    driver.Step(50); // 2.5 s: sliding out
    const float cutAt = Y();
    // Makes sure the panel has clearly left its place; otherwise the comparisons with cutAt would
    // show nothing.
    ASSERT_LT(cutAt, -100.f - 1.f);
    ToastUI::ShowText("second");
    EXPECT_EQ(label->text, "second");
    driver.Step(1);
    EXPECT_GT(Y(), cutAt) << "the new slide starts where the old one was cut off";
    EXPECT_LT(Y(), -100.f);
    driver.Step(5);
    EXPECT_NEAR(Y(), -100.f, NEAR);
    // 45 frames, or 2.25 s, after the second toast began. The 8 that follow reach 2.65 s, just
    // past its end.
    driver.Step(39);
    EXPECT_NEAR(Y(), -100.f, NEAR) << "the second toast stays its whole 2 s";
    driver.Step(8);
    EXPECT_NEAR(Y(), -200.f, NEAR);
}

// ShowText turns rich text off so that tags appear as plain characters, and Show restores the
// setting the label had in the template. Without that, one server message would change how later
// toasts are drawn.
TEST_F(Toast, ServerTextIsShownAsTypedWithoutMarkup) {
    ToastUI::ShowText("<b>bold</b> <color=red>x</color>");
    EXPECT_EQ(label->text, "<b>bold</b> <color=red>x</color>");
    EXPECT_FALSE(label->richText);
    ToastUI::Show("100037");
    EXPECT_TRUE(label->richText) << "texts of our own tables keep the template's setting";
}

TEST_F(Toast, HideSlidesOutFromWhereItIs) {
    ToastUI::Show("x");
    // One second in, in the middle of the stay.
    driver.Step(20);
    ToastUI::Hide();
    // 0.35 s, enough for the whole slide-out of 0.3 s.
    driver.Step(7);
    EXPECT_NEAR(Y(), -200.f, NEAR);
    // Three more seconds, longer than the original sequence would have needed, so a leftover part
    // of it would move the panel.
    driver.Step(60);
    EXPECT_NEAR(Y(), -200.f, NEAR) << "the cut-off sequence never comes back";
}

// --- progress overlay ------------------------------------------------------------------------

namespace {

struct Progress : ::testing::Test {
    Runtime::HeadlessDriver driver;
    UpdateLoadingUI* progress = nullptr;
    Object* panel = nullptr;
    Runtime::Text* text = nullptr;

    void SetUp() override {
        auto* root = Object::Create("UpdateLoadingUI");
        panel = Object::Create("Panel", root);
        text = Object::Create("Percent", panel)->AddComponent<Runtime::Text>();
        progress = root->AddComponent<UpdateLoadingUI>();
        progress->loadingPanel = panel->Weak();
        progress->precent = text->WeakAs<Runtime::Text>();
        driver.Step(1);
    }
};

Zove::Network::DownloadProgress Download(int64_t done, int64_t total) {
    Zove::Network::DownloadProgress p;
    p.DownloadedBytes = done;
    p.TotalBytes = total;
    return p;
}

} // namespace

// 0.125 and 0.375 are exact in binary, so they give true ties: 12.5 goes down to 12 and 37.5 up to
// 38, each to the even number. 0.996 already shows 100%.
TEST_F(Progress, FractionsRoundToTheNearestPercentWithTiesToEven) {
    struct Case {
        float fraction;
        const char* shown;
    };
    const Case cases[] = {{0.f, "0%"},     {0.125f, "12%"}, {0.375f, "38%"}, {0.996f, "100%"},
                          {0.994f, "99%"}, {1.f, "100%"},   {0.5f, "50%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        progress->SetPrecent(c.fraction);
        EXPECT_EQ(text->text, c.shown);
    }
}

// Here the fraction is cut off, so 100% appears only when all bytes have arrived: 996 of 1000
// shows 99%, while SetPrecent(0.996) shows 100%. A total of 0 gives 0% instead of a division by
// zero.
TEST_F(Progress, DownloadsTruncateToTheWholePercent) {
    struct Case {
        int64_t done, total;
        const char* shown;
    };
    const Case cases[] = {
        {999, 1000, "99%"}, {996, 1000, "99%"}, {1000, 1000, "100%"}, {5, 0, "0%"}, {0, 300, "0%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.done);
        progress->GetDownloadProcess(Download(c.done, c.total));
        EXPECT_EQ(text->text, c.shown);
    }
    // The log keeps one decimal where the label is cut to 99%; this entry comes from the first
    // case.
    EXPECT_TRUE(driver.Logs().Contains("[UpdateLoadingUI] 下载进度: 99.9%"));
}

// Show resets the label, so the 100% left by an earlier run isn't seen at the start of the next.
TEST_F(Progress, ShowStartsAtZeroAndHideKeepsTheText) {
    EXPECT_FALSE(panel->ActiveSelf()) << "hidden when first active";
    progress->Show();
    EXPECT_TRUE(panel->ActiveSelf());
    progress->SetPrecent(1.f);
    progress->Hide();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(text->text, "100%");
    progress->Show();
    EXPECT_EQ(text->text, "0%");
}

// --- tip dialog ------------------------------------------------------------------------------

TEST(TipDialog, InitReplacesCodeListenersAndKeepsTemplateBindings) {
    Runtime::HeadlessDriver driver;
    auto* dialog = Object::Create("Tip");
    auto* confirm = Object::Create("Confirm", dialog)->AddComponent<Runtime::Button>();
    auto* cancel = Object::Create("Cancel", dialog)->AddComponent<Runtime::Button>();
    auto* tip = dialog->AddComponent<WindowTipCtrl>();
    tip->confirmButton = confirm->WeakAs<Runtime::Button>();
    tip->cancelButton = cancel->WeakAs<Runtime::Button>();
    std::vector<std::string> ran;
    // Stands for a binding that comes with the template; it isn't one of the code listeners that
    // Init replaces.
    cancel->onClick.AddTemplateBinding("Tip.Destroy", [&] { ran.push_back("template closes"); });

    tip->Init([&] { ran.push_back("first confirm"); }, [&] { ran.push_back("first cancel"); });
    // The second Init drops both earlier code listeners, even though it passes null for cancel.
    // Confirm then runs only the second action, and cancel only the template's binding.
    tip->Init([&] { ran.push_back("second confirm"); }, nullptr);
    confirm->onClick.Invoke();
    cancel->onClick.Invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"second confirm", "template closes"}));
}
