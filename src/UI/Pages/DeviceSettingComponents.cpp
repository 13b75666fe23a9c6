/*
 * Tells the component registry how the device setting panels and schedule views are built from
 * templates. Each type is registered under a string name together with the members a template can
 * fill, then the methods that can be invoked by name are added as "Type.Method". The strings are
 * independent of the C++ identifiers: renaming a member in code leaves its string as it was, and
 * changing a string requires the same change wherever that name is used.
 */
#include "UI/Pages/DeviceSettingComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Slider.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Switch.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/DeviceInfoPage/LCDSetting.h"
#include "UI/Pages/DeviceInfoPage/RGBlightSetting.h"
#include "UI/Pages/DeviceInfoPage/VideoAndSoundSetting.h"
#include "UI/Pages/HomePage/ScheduleSetting/OneSchedule.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleEditPage.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

void DeviceSettingComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // LCDSetting stands for the whole set: if it is already registered, nothing below runs, which
    // makes repeated calls harmless. Registering that name elsewhere beforehand would therefore
    // leave out all the other types too.
    if (r.Find("LCDSetting"))
        return;
    // The fields mix references to child components with plain data: `dormancy` is a string naming
    // the sheet's template, with a default in the class.
    Runtime::ComponentFields<LCDSetting>()
        .Field("autoSwitch", &LCDSetting::autoSwitch)
        .Field("brightnessSlider", &LCDSetting::brightnessSlider)
        .Field("brightnessValueText", &LCDSetting::brightnessValueText)
        .Field("dormancyValueText", &LCDSetting::dormancyValueText)
        .Field("dormancy", &LCDSetting::dormancy)
        .RegisterIn(r, "LCDSetting");
    // RGBlightSetting::Open looks for this component on the object made from its template and
    // returns nullptr if it is not there.
    Runtime::ComponentFields<RGBlightSetting>()
        .Field("onSwitch", &RGBlightSetting::onSwitch)
        .Field("colorPicker", &RGBlightSetting::colorPicker)
        .Field("mode", &RGBlightSetting::mode)
        .Field("lightColor", &RGBlightSetting::lightColor)
        .Field("modeValue", &RGBlightSetting::modeValue)
        .RegisterIn(r, "RGBlightSetting");
    // audioClips has no default in the class, so without entries from the template every preview
    // tap is turned away by the range check in OnSoundEffectClick. Its entries must follow the
    // order of the effects.
    Runtime::ComponentFields<VideoAndSoundSetting>()
        .Field("videoSwitch", &VideoAndSoundSetting::videoSwitch)
        .Field("soundSwitch", &VideoAndSoundSetting::soundSwitch)
        .Field("videoLengthSelect", &VideoAndSoundSetting::videoLengthSelect)
        .Field("soundEffectSelect", &VideoAndSoundSetting::soundEffectSelect)
        .Field("volumeSlider", &VideoAndSoundSetting::volumeSlider)
        .Field("videoLengthValueText", &VideoAndSoundSetting::videoLengthValueText)
        .Field("soundEffectValueText", &VideoAndSoundSetting::soundEffectValueText)
        .Field("volumeValueText", &VideoAndSoundSetting::volumeValueText)
        .Field("audioClips", &VideoAndSoundSetting::audioClips)
        .RegisterIn(r, "VideoAndSoundSetting");
    Runtime::ComponentFields<ScheduleSettingPage>()
        .Field("scheduleItems", &ScheduleSettingPage::scheduleItems)
        .Field("scheduleEditPage", &ScheduleSettingPage::scheduleEditPage)
        .Field("addButton", &ScheduleSettingPage::addButton)
        .Field("closeBtn", &ScheduleSettingPage::closeBtn)
        .Field("noTip", &ScheduleSettingPage::noTip)
        .RegisterIn(r, "ScheduleSettingPage");
    // OneSchedule and ScheduleEditPage expose fields only; no method of theirs is added to the
    // calls below.
    Runtime::ComponentFields<OneSchedule>()
        .Field("statusColors", &OneSchedule::statusColors)
        .Field("timeText", &OneSchedule::timeText)
        .Field("modeImg", &OneSchedule::modeImg)
        .Field("modeSprites", &OneSchedule::modeSprites)
        .Field("modeAndRepeatText", &OneSchedule::modeAndRepeatText)
        .Field("isOnSwitch", &OneSchedule::isOnSwitch)
        .RegisterIn(r, "OneSchedule");
    Runtime::ComponentFields<ScheduleEditPage>()
        .Field("buttons", &ScheduleEditPage::buttons)
        .Field("texts", &ScheduleEditPage::texts)
        .Field("modeSelectPageTemplate", &ScheduleEditPage::modeSelectPageTemplate)
        .Field("timeSelectionTemplate", &ScheduleEditPage::timeSelectionTemplate)
        .Field("repeatSelectionTemplate", &ScheduleEditPage::repeatSelectionTemplate)
        .Field("componentParent", &ScheduleEditPage::componentParent)
        .Field("saveButton", &ScheduleEditPage::saveButton)
        .Field("backButton", &ScheduleEditPage::backButton)
        .Field("deleteButton", &ScheduleEditPage::deleteButton)
        .Field("deleteTip", &ScheduleEditPage::deleteTip)
        .RegisterIn(r, "ScheduleEditPage");

    // These names cover actions without a listener set in the panels' code, such as taps and the
    // end of a slider drag. Handlers that take a value, for example RGBlightSetting::ClickSwitch
    // or VideoAndSoundSetting::OnVolumeChanged, are absent because UpdateUI connects them itself.
    // Adding them here as well could make one change run its handler twice.
    r.RegisterCall("LCDSetting.ClickDormancy", &LCDSetting::ClickDormancy);
    r.RegisterCall("LCDSetting.OnBrightnessSliderEndDrag", &LCDSetting::OnBrightnessSliderEndDrag);
    r.RegisterCall("LCDSetting.Back", &LCDSetting::Back);
    r.RegisterCall("RGBlightSetting.ClickColor", &RGBlightSetting::ClickColor);
    r.RegisterCall("RGBlightSetting.ClickMode", &RGBlightSetting::ClickMode);
    // Back is reachable by this name and through the back action the panel installs; both routes
    // run the same method, so its check for an object already being destroyed covers either.
    r.RegisterCall("RGBlightSetting.Back", &RGBlightSetting::Back);
    r.RegisterCall("VideoAndSoundSetting.ClickVideoLength", &VideoAndSoundSetting::ClickVideoLength);
    r.RegisterCall("VideoAndSoundSetting.ClickSoundEffect", &VideoAndSoundSetting::ClickSoundEffect);
    // This call writes the volume on release, while the moves before it go through the countdown
    // in OnVolumeChanged.
    r.RegisterCall("VideoAndSoundSetting.OnVolumeSliderEndDrag",
                   &VideoAndSoundSetting::OnVolumeSliderEndDrag);
    r.RegisterCall("VideoAndSoundSetting.Back", &VideoAndSoundSetting::Back);
    r.RegisterCall("ScheduleSettingPage.ClosePage", &ScheduleSettingPage::ClosePage);
    r.RegisterCall("ScheduleSettingPage.OnAddButtonClick", &ScheduleSettingPage::OnAddButtonClick);
}

} // namespace Zove::UI::Pages
