/*
 * Walks one route through the user centre for each language and hands every stop to ShootPage
 * under its own name. The order matters: each Back returns to the page where the next tap finds
 * its row.
 */
#include "App/SelfRig.h"
#include "UI/Components/Account/SelectCountry.h"

#include <gtest/gtest.h>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;

// The user centre and every sub-page drawn in both languages: every text fits.
class SelfScreens : public SelfRig, public ::testing::WithParamInterface<int> {
protected:
    void Shoot(const std::string& name) { ShootPage("self", name, GetParam() != 0); }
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
    // Closes the tip with its own button, so that the password row can be tapped next.
    TapAt("SelfInfoPage/SignoutTip/Panel/CancelButton");
    TapAt("SelfInfoPage/Content/Rows/PasswordRow");
    Shoot("code");
    // A full code leads on to the password panel by itself, so no tap comes before the next shot.
    Type("123456");
    Shoot("password");
}

INSTANTIATE_TEST_SUITE_P(Languages, SelfScreens, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "en" : "zh"; });

} // namespace
