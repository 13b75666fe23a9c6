#include "App/SelfRig.h"
#include "UI/Components/Account/SelectCountry.h"

#include <gtest/gtest.h>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;

// The user centre and every sub-page drawn in both languages: every text fits.
class SelfScreens : public SelfRig, public ::testing::WithParamInterface<int> {
protected:
    void Shoot(const std::string& name) {
        Settle(5);
        auto* ui = UIManager::Instance();
        ASSERT_TRUE(ui && ui->nowPage.Get());
        std::vector<std::string> overflowing;
        Overflowing(*ui->nowPage.Get(), "", overflowing);
        EXPECT_TRUE(overflowing.empty()) << name << ": " << ::testing::PrintToString(overflowing);
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        display->Invalidate();
        driver.Step(1, 0.0);
        EXPECT_TRUE(
            display->SaveScreenshot(folder / ("self-" + name + (GetParam() ? "-en" : "-zh") + ".png")));
    }
};

TEST_P(SelfScreens, EveryPage) {
    auto* centre = OpenCentre(GetParam());
    ASSERT_NE(centre, nullptr);
    Shoot("centre");
    TapAt("Content/Account/QrRow");
    Shoot("qr");
    Back();
    TapAt("Content/Account/LanguageRow");
    Shoot("language");
    Back();
    TapAt("Content/Help/SafeRow");
    Shoot("safety");
    Back();
    TapAt("Content/Help/StatusRow");
    Shoot("status");
    Back();
    TapAt("Content/Profile");
    Shoot("info");
    TapAt("SelfInfoPage/Content/Rows/NameRow");
    Shoot("rename");
    Back();
    TapAt("SelfInfoPage/Content/Rows/CountryRow");
    Shoot("country");
    Back();
    TapAt("SelfInfoPage/Content/SignOut");
    Shoot("signout");
    TapAt("SelfInfoPage/SignoutTip/Panel/CancelButton");
    TapAt("SelfInfoPage/Content/Rows/PasswordRow");
    Shoot("code");
    Type("123456");
    Shoot("password");
}

INSTANTIATE_TEST_SUITE_P(Languages, SelfScreens, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "en" : "zh"; });

} // namespace
