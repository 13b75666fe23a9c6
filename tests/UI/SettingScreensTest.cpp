// Screenshots of the device-information panels and the schedule pages in Chinese and English,
// each state checked for texts that do not fit. No device here: the states are set as their
// reads would set them.
#include "Runtime/Templates/ComponentRegistry.h"
#include "Support/PageDriver.h"
#include "Support/RecordingAudioOutput.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/RepeatSelection.h"
#include "UI/Components/TimeSelection.h"
#include "UI/Pages/DeviceInfoPage/LCDSetting.h"
#include "UI/Pages/DeviceInfoPage/RGBlightSetting.h"
#include "UI/Pages/DeviceInfoPage/VideoAndSoundSetting.h"
#include "UI/Pages/DeviceSettingComponents.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleEditPage.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Zove::Bluetooth::Protocol::RGBEffectMode;
using Zove::Bluetooth::Protocol::ScheduleTask;
using Zove::Bluetooth::Protocol::ScheduleTaskMode;
using Zove::Bluetooth::Protocol::SoundEffectType;
using Zove::Testing::PageDriver;
using namespace Zove::UI::Pages;

// Runs each test once per language. SetUp gives the test a page driver in that language and a
// recording audio output; a test brings a panel into a state and calls Shoot for each state worth
// a picture. The screenshots are written for people to look at, while the automatic check is that
// no text overflows.
class SettingScreens : public ::testing::TestWithParam<PageDriver::Language> {
protected:
    void SetUp() override {
        // Registered before any template is opened, as templates name their components by type.
        // The registry is shared, so this call repeats for each test in the process.
        DeviceSettingComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        page = std::make_unique<PageDriver>(PageDriver::Options{.language = GetParam()});
        audio = Zove::Testing::RecordingAudioOutput::Install();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the audio output goes first, then the page driver.
        Zove::Testing::RecordingAudioOutput::Uninstall();
        page.reset();
    }
    // Settles the frame, checks that every text fits and writes the screenshot.
    void Shoot(const char* name, const char* state) {
        page->WaitFrames(3);
        // An expectation and not an assertion, so the screenshot is still written when a text does
        // not fit. The list is built again for the message only on failure.
        EXPECT_TRUE(page->Overflowing().empty())
            << name << "/" << state << ": " << ::testing::PrintToString(page->Overflowing());
        page->Screenshot(name, state);
    }

    std::unique_ptr<PageDriver> page;
    std::shared_ptr<Zove::Testing::RecordingAudioOutput> audio;
};

// Builds a schedule entry from plain numbers. Hours and minutes are cut to one byte without a
// range check, so callers pass valid times.
ScheduleTask Task(bool on, int sh, int sm, int eh, int em, ScheduleTaskMode mode, uint8_t repeat) {
    ScheduleTask t;
    t.Enabled = on;
    t.StartHour = static_cast<uint8_t>(sh);
    t.StartMinute = static_cast<uint8_t>(sm);
    t.EndHour = static_cast<uint8_t>(eh);
    t.EndMinute = static_cast<uint8_t>(em);
    t.Mode = mode;
    t.Repeat = repeat;
    return t;
}

TEST_P(SettingScreens, LcdPanelAndItsSleepSheet) {
    auto* panel = LCDSetting::Open(page->PageRoot(), nullptr);
    ASSERT_NE(panel, nullptr);
    // With no device to read from, the fields are filled by hand; UpdateUI then brings them to the
    // screen.
    panel->brightnessSetting.AutoBrightness = true;
    panel->brightnessSetting.Brightness = 65;
    panel->sleepSetting.Enable = true;
    panel->sleepSetting.SleepTime = 10;
    panel->UpdateUI();
    Shoot("lcd", "panel");
    panel->ClickDormancy();
    // The sheet must be open before the picture is taken, or the panel would be shot twice under
    // two names.
    ASSERT_NE(panel->OpenSheet(), nullptr);
    Shoot("lcd", "sleepsheet");
}

TEST_P(SettingScreens, RgbPanelItsColourPickerAndEffectSheet) {
    Zove::Bluetooth::Protocol::RGBControl record;
    record.Enable = true;
    record.Red = 0x1F;
    record.Green = 0x4F;
    record.Blue = 0xD1;
    record.Effect = RGBEffectMode::Blinking;
    // The record goes in with Open, so this panel needs no UpdateUI call before its first picture.
    auto* panel = RGBlightSetting::Open(page->PageRoot(), nullptr, record);
    ASSERT_NE(panel, nullptr);
    Shoot("rgb", "panel");
    panel->ClickColor();
    ASSERT_NE(panel->OpenPicker(), nullptr);
    Shoot("rgb", "picker");
    // The picker is destroyed and given a frame to go, so that it does not cover the effect sheet
    // in the next picture.
    Runtime::Object::Destroy(panel->OpenPicker());
    page->WaitFrames(1);
    panel->ClickMode();
    ASSERT_NE(panel->OpenSheet(), nullptr);
    Shoot("rgb", "effects");
}

TEST_P(SettingScreens, SoundAndVideoPanelAndItsEffectSheet) {
    auto* panel = VideoAndSoundSetting::Open(page->PageRoot(), nullptr);
    ASSERT_NE(panel, nullptr);
    panel->multimediaSetting.VideoRecordEnable = true;
    panel->multimediaSetting.RecordDuration = 10;
    panel->multimediaSetting.SoundEnable = true;
    panel->multimediaSetting.SoundType = SoundEffectType::Plasma;
    panel->multimediaSetting.Volume = 12;
    // The fields are set after Open, so the panel has to be refreshed before it is shot.
    panel->UpdateUI();
    Shoot("media", "panel");
    panel->ClickSoundEffect();
    ASSERT_NE(panel->OpenSheet(), nullptr);
    Shoot("media", "effects");
    panel->Back();
    page->WaitFrames(1);
    // Only at least one stop is asked for, as the exact number is not part of the rule.
    EXPECT_GE(audio->stops, 1) << "a preview ends with the panel";
}

TEST_P(SettingScreens, ScheduleListEditorAndPickers) {
    auto* made = page->Open("home", ScheduleSettingPage::TEMPLATE);
    ASSERT_NE(made, nullptr);
    auto* list = made->GetComponent<ScheduleSettingPage>();
    ASSERT_NE(list, nullptr);
    page->WaitFrames(2);
    // Shot before any task is handed over, to show the page with an empty list.
    Shoot("schedule", "empty");

    // The tasks mix all three modes with switched-on and switched-off entries, and the second runs
    // past midnight, from 22:00 to 6:30, so that one picture shows many kinds of row.
    list->UpdateScheduleUI({Task(true, 8, 0, 12, 0, ScheduleTaskMode::Scan, 0x7F),
                            Task(false, 22, 0, 6, 30, ScheduleTaskMode::Sterilize, 0x41),
                            Task(true, 13, 30, 14, 0, ScheduleTaskMode::Standby, 0x1F),
                            Task(true, 18, 0, 23, 59, ScheduleTaskMode::Scan, 0x60),
                            Task(true, 6, 0, 7, 0, ScheduleTaskMode::Sterilize, 0x3E)});
    Shoot("schedule", "list");

    list->OnItemClick(1);
    // Read after the click, as the editor is reached through the list's own reference.
    auto* editor = list->scheduleEditPage.Get();
    ASSERT_NE(editor, nullptr);
    Shoot("schedule", "editor");
    editor->OnStartTimeButtonClick();
    Shoot("schedule", "time");
    auto* time = editor->GetOrCreateStartTimeSelection();
    ASSERT_NE(time, nullptr);
    // Each picker is closed and given a frame before the next one opens, so every picture shows a
    // single picker over the editor.
    time->OnCancelClick();
    page->WaitFrames(1);
    editor->OnRepeatButtonClick();
    Shoot("schedule", "repeat");
    Runtime::Object::Destroy(&editor->GetOrCreateRepeatSelection()->GetObject());
    page->WaitFrames(1);
    editor->OnModeButtonClick();
    Shoot("schedule", "modes");
    Runtime::Object::Destroy(&editor->GetOrCreateModeSelectPage()->GetObject());
    page->WaitFrames(1);
    // Comes last, since nothing after it needs the editor without the delete prompt.
    editor->OnDeleteButtonClick();
    Shoot("schedule", "delete");
}

// The language's name becomes the end of each test's name. GoogleTest allows only letters, digits
// and underscores there, and no two names may be alike.
INSTANTIATE_TEST_SUITE_P(Languages, SettingScreens,
                         ::testing::Values(PageDriver::Language::Chinese, PageDriver::Language::English),
                         [](const auto& info) { return std::string(PageDriver::LanguageName(info.param)); });

} // namespace
