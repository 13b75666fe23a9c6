/*
 * Binds the field names of four home-settings pages to their C++ members and registers each page
 * in the component registry under a type name. Each block builds one table of name and member
 * pointer pairs, and the closing RegisterIn hands that table to the registry. Nothing is read or
 * shown here; the tables serve whoever builds a page from a template later. The code keeps no
 * state of its own, and a repeated call is cut off by a lookup at the top.
 */
#include "UI/Pages/HomePage/SettingPageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/SlideSelector.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"

namespace Zove::UI::Pages {

// One lookup stands for all four types, because they are registered together below: if the first
// name is known, the other three are taken as known too. A page added here is therefore skipped as
// well whenever FovSettingPage was registered beforehand.
void SettingPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    if (r.Find("FovSettingPage"))
        return;
    // The compiler checks the member pointer but not the quoted name. When a member is renamed,
    // keep the string as the templates spell it, or change both sides together.
    Runtime::ComponentFields<FovSettingPage>()
        .Field("fovText", &FovSettingPage::fovText)
        .Field("fovIcon", &FovSettingPage::fovIcon)
        .Field("fovIconSprites", &FovSettingPage::fovIconSprites)
        .Field("fovSettingButtons", &FovSettingPage::fovSettingButtons)
        .Field("buttonBgColors", &FovSettingPage::buttonBgColors)
        .Field("buttonFontColors", &FovSettingPage::buttonFontColors)
        .Field("vllButton", &FovSettingPage::vllButton)
        .Field("vllButtonSprites", &FovSettingPage::vllButtonSprites)
        .Field("confirmButton", &FovSettingPage::confirmButton)
        .Field("cancelButton", &FovSettingPage::cancelButton)
        .Field("improvementText", &FovSettingPage::improvementText)
        .RegisterIn(r, "FovSettingPage");
    Runtime::ComponentFields<LensSettingPage>()
        .Field("lensText", &LensSettingPage::lensText)
        .Field("lensIcon", &LensSettingPage::lensIcon)
        .Field("lensIconRectTransform", &LensSettingPage::lensIconRectTransform)
        .Field("vllButton", &LensSettingPage::vllButton)
        .Field("vllButtonSprites", &LensSettingPage::vllButtonSprites)
        .Field("confirmButton", &LensSettingPage::confirmButton)
        .Field("cancelButton", &LensSettingPage::cancelButton)
        .Field("switchUnitButton", &LensSettingPage::switchUnitButton)
        .Field("unitStateIcons", &LensSettingPage::unitStateIcons)
        .Field("slideSelectors", &LensSettingPage::slideSelectors)
        .RegisterIn(r, "LensSettingPage");
    Runtime::ComponentFields<LightSettingPage>()
        .Field("switchLight", &LightSettingPage::switchLight)
        .Field("typeSelectButton", &LightSettingPage::typeSelectButton)
        .Field("powerSelectButton", &LightSettingPage::powerSelectButton)
        .Field("typeSelect", &LightSettingPage::typeSelect)
        .Field("powerSelect", &LightSettingPage::powerSelect)
        .Field("textType", &LightSettingPage::textType)
        .Field("textPower", &LightSettingPage::textPower)
        .Field("backButton", &LightSettingPage::backButton)
        .RegisterIn(r, "LightSettingPage");
    // MillimeterWaveRadarText starts with a capital in the member and in the string alike, unlike
    // its neighbours, so keep that spelling.
    Runtime::ComponentFields<SafetySettingPage>()
        .Field("visualDetectionSwitch", &SafetySettingPage::visualDetectionSwitch)
        .Field("visualDetectionText", &SafetySettingPage::visualDetectionText)
        .Field("MillimeterWaveRadarText", &SafetySettingPage::MillimeterWaveRadarText)
        .Field("sensitivitySelect", &SafetySettingPage::sensitivitySelect)
        .Field("backBtn", &SafetySettingPage::backBtn)
        .Field("settingButtons", &SafetySettingPage::settingButtons)
        .RegisterIn(r, "SafetySettingPage");
}

} // namespace Zove::UI::Pages
