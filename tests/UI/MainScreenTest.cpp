/*
 * Builds the whole main screen from the shipped bundles and checks its managers, overlays and tip
 * dialog, partly through the object tree and partly through screenshots. The Screen fixture copies
 * the bundles into a temporary installation and calls MainScreen::Build; each test then steps the
 * headless driver itself, since queued actions and animations advance with its frames. For the
 * picture test a headless display is attached to the driver's app, and SaveAndRead turns each
 * saved file back into pixels that can be counted.
 */
#include "UI/MainScreen.h"
#include "Core/Loom.h"
#include "Core/MainThread.h"
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Platform/InstallationSettings.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Render/SdlImage.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"
#include "UI/AppFixture.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Zove::UI;
using Components::LoadingUI;
using Components::ToastUI;
using Components::UpdateLoadingUI;

namespace {

// The screen as shipped: the packed "main" and "common" bundles in the shipped folder.
struct Screen : ::testing::Test {
    // Members are destroyed in reverse order, so the driver goes before the environment whose
    // folder holds the bundles.
    AppEnvironment env;
    Runtime::HeadlessDriver driver;
    Runtime::Object* root = nullptr;

    void SetUp() override {
        for (const char* name : {"main.ab", "common.ab", "language.ab"}) {
            const std::filesystem::path packed = std::filesystem::path(ZOVE_SHIPPED_BUNDLE_DIR) / name;
            ASSERT_TRUE(std::filesystem::exists(packed)) << packed;
            // Done before Build, so the bundles are in place when the screen is made. copy_file
            // throws if the target exists, so the environment's folder must not hold these names
            // yet.
            std::filesystem::copy_file(packed, env.ShippedFolder() / name);
        }
        Platform::InstallationSettings settings;
        // The order of the pages is kept: homePage is second here and is looked up as pages[1]
        // below.
        settings.pages = {{"loginPage", "login"}, {"homePage", "home"}};
        settings.commonList = {"common", "language"};
        root = MainScreen::Build(settings);
        ASSERT_NE(root, nullptr);
    }
};

struct Pixels {
    std::shared_ptr<Runtime::Texture2D> shot;
    // Pixels of the rectangle (bottom-left origin) passing the test.
    int Count(int x0, int y0, int w, int h, const std::function<bool(Runtime::Color32)>& test) const {
        // The upper bounds are exclusive, and nothing is clipped: the caller must pass a rectangle
        // inside the picture and a shot that isn't null.
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (test(shot->GetPixel32(x, y)))
                    ++n;
        return n;
    }
};

// Reads the saved file back instead of asking the display for its pixels, so saving and decoding
// are covered too. It returns a value, which rules out ASSERT here; a failed decode yields a null
// shot, and callers must check it before counting.
Pixels SaveAndRead(Runtime::Display& display, const std::filesystem::path& file) {
    EXPECT_TRUE(display.SaveScreenshot(file));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto shot = Runtime::SdlImage::Decode(bytes, 4096, int64_t{4096} * 4096);
    EXPECT_TRUE(shot);
    EXPECT_EQ(shot ? shot->Width() : 0, 1080);
    return {shot};
}

// All three channels must be high, so a strong single colour doesn't count as bright.
bool Bright(Runtime::Color32 c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
// Allows values up to 3, so tiny rounding in the drawing still counts as black.
bool Black(Runtime::Color32 c) {
    return c.r < 4 && c.g < 4 && c.b < 4;
}

} // namespace

TEST_F(Screen, HoldsTheManagersAndOverlaysWithTheInstallationsSettings) {
    driver.Step(1);
    auto* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->bg.Get(), root->Find("Canvas/bg"));
    // Fatal, because the next line reads the second entry.
    ASSERT_EQ(ui->pages.size(), 2u);
    EXPECT_EQ(ui->pages[1].pageName, UIManager::PageName::homePage);
    ASSERT_NE(Zove::Managers::LoadRes::Instance(), nullptr);
    EXPECT_EQ(Zove::Managers::LoadRes::Instance()->commonList,
              (std::vector<std::string>{"common", "language"}));
    EXPECT_NE(Zove::Managers::LanguageManager::Instance(), nullptr);
    ASSERT_NE(LoadingUI::Instance(), nullptr);
    EXPECT_FALSE(LoadingUI::IsShowing()) << "the overlays start hidden";
    ASSERT_NE(UpdateLoadingUI::Instance(), nullptr);
    EXPECT_FALSE(UpdateLoadingUI::Instance()->loadingPanel->ActiveSelf());
    EXPECT_NE(ToastUI::Instance(), nullptr);
    // No page has been opened yet, so the page root is empty.
    EXPECT_EQ(root->Find("Canvas/bg")->ChildCount(), 0u);
}

TEST_F(Screen, TheMainThreadPassRunsBeforeTheLoomPass) {
    std::vector<std::string> order;
    // Queued in the opposite order to the one expected, so the result can only come from the order
    // of the two passes and not from the order of queueing.
    Zove::Core::Loom::QueueOnMainThread([&] { order.push_back("loom"); });
    Zove::Core::MainThread::Enqueue([&] { order.push_back("main thread"); });
    driver.Step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"main thread", "loom"}));
}

TEST_F(Screen, ProgressOverlayShowsItsPercentAndPlaysItsRing) {
    driver.Step(1);
    auto* progress = UpdateLoadingUI::Instance();
    ASSERT_NE(progress, nullptr);
    progress->Show();
    // 37.5 percent is a tie and goes to the even neighbour, 38.
    progress->SetPrecent(0.375f);
    auto* percent = root->Find("Canvas/UpdateLoadingUI/Panel/Percent")->GetComponent<Runtime::Text>();
    EXPECT_EQ(percent->text, "38%");
    auto* ring = root->Find("Canvas/UpdateLoadingUI/Panel/Ring")->GetComponent<Runtime::Image>();
    const auto first = ring->sprite;
    driver.StepSeconds(0.2);
    EXPECT_NE(ring->sprite, first) << "the frames advance";
}

TEST_F(Screen, ScreenshotsOfTheToastAndTheBusyOverlayOverAnEmptyPageRoot) {
    auto display = Runtime::Display::Create({.headless = true});
    ASSERT_TRUE(display);
    display->Attach(driver.App());
    TempFolder shots;

    driver.Step(1);
    auto empty = SaveAndRead(*display, shots / "empty.png");
    ASSERT_TRUE(empty.shot);
    // Covers the full 1080 x 1920 picture, so a hidden overlay that still drew something would be
    // caught.
    EXPECT_EQ(empty.Count(0, 0, 1080, 1920, [](auto c) { return !Black(c); }), 0) << "nothing shows at rest";

    ToastUI::ShowText("Zove 已连接");
    // After the slide-in of 0.3 s and well within the stay of 2 s, so the panel is at rest.
    driver.StepSeconds(0.5);
    auto toast = SaveAndRead(*display, shots / "toast.png");
    ASSERT_TRUE(toast.shot);
    // The panel (900 x 140, bottom at 260) is dark grey; above it the screen stays black.
    const auto grey = toast.shot->GetPixel32(110, 330);
    EXPECT_TRUE(grey.r > 15 && grey.r < 50 && grey.r == grey.g && grey.g == grey.b) << int(grey.r);
    EXPECT_EQ(toast.Count(90, 420, 900, 200, [](auto c) { return !Black(c); }), 0);
    EXPECT_EQ(toast.Count(0, 1000, 1080, 900, [](auto c) { return !Black(c); }), 0);
    // Without a font library no message can be drawn, so only the panel is checked then.
    if (Runtime::FontLibrary::IsAvailable()) {
        EXPECT_GT(toast.Count(120, 270, 840, 120, Bright), 200) << "the message";
    }

    // Brings the toast to 3.5 s, past its full run of 2.6 s, so it can't show up in the next
    // picture.
    driver.StepSeconds(3.0);
    LoadingUI::Show();
    driver.Step(2);
    auto busy = SaveAndRead(*display, shots / "busy.png");
    ASSERT_TRUE(busy.shot);
    // The spinner's ring (radius 53 to 94 around the centre) has bright spokes; its middle is empty.
    EXPECT_GT(busy.Count(440, 860, 200, 200, Bright), 500);
    // The square reaches at most about 28 pixels from the centre at 540, 960, well inside the
    // ring's inner radius of 53.
    EXPECT_EQ(busy.Count(520, 940, 40, 40, Bright), 0);
    EXPECT_EQ(busy.Count(0, 1500, 1080, 420, [](auto c) { return !Black(c); }), 0)
        << "dimming black shows black";

    // One Hide balances the one Show, which brings the holder count back to zero.
    LoadingUI::Hide();
    driver.Step(2);
    auto after = SaveAndRead(*display, shots / "after.png");
    ASSERT_TRUE(after.shot);
    EXPECT_EQ(after.Count(440, 860, 200, 200, Bright), 0);
}

TEST_F(Screen, TheTipDialogOfTheCommonBundleBindsCodeActionsBesideItsOwnClose) {
    driver.Step(1);
    auto tip = Zove::Managers::LoadRes::Instance()->LoadAsset<Runtime::Template>("common", "TipDialog");
    ASSERT_NE(tip, nullptr);
    auto* dialog = tip->Instantiate(root->Find("Canvas/bg"));
    auto* ctrl = dialog->GetComponent<Components::WindowTipCtrl>();
    ASSERT_NE(ctrl, nullptr);
    ASSERT_TRUE(ctrl->confirmButton && ctrl->cancelButton);
    int confirmed = 0;
    // Only confirm gets an action from code. Cancel gets none, so whatever it does below must come
    // from the template.
    ctrl->Init([&] { ++confirmed; }, nullptr);
    ctrl->confirmButton->onClick.Invoke();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(dialog->IsDestroying()) << "confirm does only what code bound";
    // Works on the same dialog, which confirm left open. The flag is read at once, with no frame
    // in between.
    ctrl->cancelButton->onClick.Invoke();
    EXPECT_TRUE(dialog->IsDestroying()) << "the template's own binding closes the dialog";
}
