// The device information page's panels for the LCD, the RGB light and sound and video, opened
// over a stand-in of that page, driven by taps over BLE (the simulated device) and through the
// cloud relay (the stand-in cloud).
#include "App/SettingRig.h"
#include "UI/Components/ColorPicker.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/DeviceInfoPage/LCDSetting.h"
#include "UI/Pages/DeviceInfoPage/RGBlightSetting.h"
#include "UI/Pages/DeviceInfoPage/VideoAndSoundSetting.h"
#include "UI/Pages/HomePage/HomePageRelay.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Zove::Bluetooth::Protocol::RGBControl;
using Zove::Bluetooth::Protocol::RGBEffectMode;
using Zove::Managers::DataManager;
using Zove::UI::Pages::HomePageRelay;
using Zove::UI::Pages::LCDSetting;
using Zove::UI::Pages::RGBlightSetting;
using Zove::UI::Pages::VideoAndSoundSetting;

class SettingPanels : public SettingRig {
protected:
    // Commands in order of arrival, reads and writes mixed, so a test can check the order across
    // different commands. Received() narrows to one command and one direction.
    std::vector<uint8_t> Commands() const {
        std::vector<uint8_t> out;
        for (const auto& f : device->received)
            out.push_back(f.command);
        return out;
    }
    // The expected text comes from HomePageRelay's own formatter, so a comparison with Relayed()
    // checks the command and its payload, not the text layout on its own.
    std::string RelayText(uint8_t command, std::vector<uint8_t> payload) {
        return HomePageRelay::CommandText(command, payload);
    }
};

TEST_F(SettingPanels, LcdReadsBothRecordsThenWritesTheChangedOneWhole) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    // Drops the frames of the home page's start-up; the exact list compared below would otherwise
    // contain them.
    device->received.clear();
    bool closed = false;
    auto* panel = LCDSetting::Open(InfoPage(), [&] { closed = true; });
    ASSERT_NE(panel, nullptr);
    auto* root = &panel->GetObject();
    // Being idle is not enough to go on: the sleep text comes from the second record read, so
    // waiting for it as well proves that both answers have arrived.
    ASSERT_TRUE(
        StepUntil([&] { return !Busy() && Text(root, "Content/Card/Sleep/Value") == Lang("100177"); }, 100));
    // Brightness (0x21) is read before sleep (0x20), once each. A repeated read or an extra
    // command would fail here too.
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x21, 0x20}));
    EXPECT_EQ(Text(root, "Content/Card/Brightness/Value"), "80%");

    Tap(root, "Content/Card/Auto/Switch");
    ASSERT_TRUE(StepUntil([&] { return Received(0x21, WRITE).size() == 1 && !Busy(); }, 50));
    // The tap changed the first byte alone, yet the record goes out whole: 01 for automatic on,
    // then the untouched brightness, 0x50 = 80.
    EXPECT_EQ(Hex(Received(0x21, WRITE)[0].data), "01 50");
    EXPECT_EQ(DataManager::Instance()->deviceConfig.lcd_auto_brightness, true);

    // The last sleep option turns sleeping off.
    Tap(root, "Content/Card/Sleep");
    // The sheet gets 0.3 s of frames to open before its options are tapped.
    StepSeconds(0.3);
    auto* sheet = panel->OpenSheet();
    ASSERT_NE(sheet, nullptr);
    Tap(sheet, "Sheet/Content/Options/Option4");
    Tap(sheet, "Sheet/ConfirmButton");
    ASSERT_TRUE(StepUntil([&] { return Received(0x20, WRITE).size() == 1 && !Busy(); }, 50));
    // This option clears both bytes of the sleep record, and the snapshot's lcd_sleep_enable
    // follows once the device has taken the write.
    EXPECT_EQ(Hex(Received(0x20, WRITE)[0].data), "00 00");
    EXPECT_EQ(Text(root, "Content/Card/Sleep/Value"), Lang("100175"));
    EXPECT_EQ(DataManager::Instance()->deviceConfig.lcd_sleep_enable, false);

    // The sleep sheet left by the back key writes nothing; the next back key closes the panel.
    const auto alive = root->Weak();
    Tap(root, "Content/Card/Sleep");
    ASSERT_NE(panel->OpenSheet(), nullptr);
    PressBack();
    StepSeconds(0.3);
    EXPECT_EQ(panel->OpenSheet(), nullptr);
    // The one write counted here is the confirmed one from above; the back key dropped the sheet
    // without adding another.
    EXPECT_EQ(Received(0x20, WRITE).size(), 1u);
    PressBack();
    StepSeconds(0.2);
    EXPECT_TRUE(closed);
    // The weak handle is the way to ask about the panel now: it reads null once the object is
    // destroyed, while root and panel must no longer be used.
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(SettingPanels, LcdSliderWritesAtTheEndOfTheDragAndAgainHalfASecondLater) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* panel = LCDSetting::Open(InfoPage(), nullptr);
    ASSERT_NE(panel, nullptr);
    auto* root = &panel->GetObject();
    ASSERT_TRUE(UntilIdle());
    auto* track = root->Find("Content/Card/Slider/Track");
    auto* handle = root->Find("Content/Card/Slider/Track/HandleArea/Handle");
    ASSERT_TRUE(track && handle);
    const auto from = CentreOf(*handle);
    const auto corners = track->GetComponent<Runtime::RectTransform>()->GetWorldCorners();
    // The drag ends 40 units left of the track's corner and at the handle's own height.
    // Overshooting makes the value clamp to its minimum of 10, so the result does not hang on
    // hitting an exact pixel.
    const Runtime::Vector2 to{corners[0].x - 40.0f, from.y};
    Drag(from, to);
    Step();
    const auto shown = Text(root, "Content/Card/Brightness/Value");
    ASSERT_EQ(panel->brightnessSetting.Brightness, 10) << "the far left is 10 %";
    EXPECT_EQ(shown, "10%");
    // Three frames of 0.1 s stay below the half second of the countdown, so a write seen here
    // belongs to the end of the drag and not to the countdown.
    ASSERT_TRUE(StepUntil([&] { return !Received(0x21, WRITE).empty(); }, 3));
    // Counted rather than taken to be 1, because the check below is about exactly one further
    // write after the drag.
    const size_t atEnd = Received(0x21, WRITE).size();
    StepSeconds(0.7);
    const auto writes = Received(0x21, WRITE);
    ASSERT_EQ(writes.size(), atEnd + 1) << "the countdown writes once more";
    // Automatic off, then brightness 0x0A = 10: the second write repeats the final value, and the
    // device's register ends on it.
    EXPECT_EQ(Hex(writes.back().data), "00 0A");
    EXPECT_EQ(Hex(device->registers[0x21]), "00 0A");
}

TEST_F(SettingPanels, LcdFailedWriteShowsWhatAFreshReadReturns) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* panel = LCDSetting::Open(InfoPage(), nullptr);
    auto* root = &panel->GetObject();
    ASSERT_TRUE(UntilIdle());
    // From here the simulated device answers writes to 0x21 with a busy status, so its register
    // keeps automatic off.
    device->refuseWrites[0x21] = Platform::SimulatedDevice::STATUS_BUSY;
    // Opening the panel has already read this record, so the fresh read is recognised as one more
    // than the count before the tap.
    const size_t reads = Received(0x21, READ).size();
    Tap(root, "Content/Card/Auto/Switch");
    ASSERT_TRUE(StepUntil([&] { return Received(0x21, READ).size() == reads + 1 && !Busy(); }, 100));
    StepSeconds(0.3);
    // The tap had turned the switch on; the value read back from the device puts it off again.
    EXPECT_FALSE(panel->autoSwitch->isOn);
    // An unset snapshot field counts as off here, so the check fails only if the refused value was
    // stored.
    EXPECT_FALSE(DataManager::Instance()->deviceConfig.lcd_auto_brightness.value_or(false));
}

TEST_F(SettingPanels, LcdThroughTheRelayShowsTheSnapshotAndRelaysTheSameBytes) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = false, .online = true}));
    auto& config = DataManager::Instance()->deviceConfig;
    // With the four LCD fields unset and no device to read, the panel has to show its defaults: 80
    // %, the sleep text 100177 and automatic off. config refers to the live snapshot, so the
    // checks further down see what the panel stores in it.
    config.lcd_auto_brightness.reset();
    config.lcd_brightness.reset();
    config.lcd_sleep_enable.reset();
    config.lcd_sleep_time.reset();
    // Syncs made during start-up are counted first, so the comparison at the end covers the
    // relayed change alone.
    const size_t syncs = Requests("PUT", "/api/v1/device/config");
    auto* panel = LCDSetting::Open(InfoPage(), nullptr);
    auto* root = &panel->GetObject();
    Step();
    EXPECT_EQ(Text(root, "Content/Card/Brightness/Value"), "80%");
    EXPECT_EQ(Text(root, "Content/Card/Sleep/Value"), Lang("100177"));
    EXPECT_FALSE(panel->autoSwitch->isOn);

    Tap(root, "Content/Card/Auto/Switch");
    ASSERT_TRUE(StepUntil([&] { return !Relayed().empty() && !Busy(); }, 100));
    // Decimal 80 is 0x50, which makes this the same two bytes that the switch writes over BLE.
    EXPECT_EQ(Relayed().back(), RelayText(0x21, {0x01, 80}));
    EXPECT_EQ(config.lcd_auto_brightness, true);
    EXPECT_EQ(Requests("PUT", "/api/v1/device/config"), syncs) << "a relayed change is not synced";
}

TEST_F(SettingPanels, RgbColourLeftByTheBackKeyWritesTheSameRecordAndTheEffectSheetWritesTheChoice) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    // The record travels as enable, red, green, blue, effect. Solid is effect 1, so this start
    // value becomes 01 FF 80 00 01.
    RGBControl start;
    start.Enable = true;
    start.Red = 0xFF;
    start.Green = 0x80;
    start.Blue = 0x00;
    start.Effect = RGBEffectMode::Solid;
    std::optional<RGBControl> handedBack;
    auto* panel = RGBlightSetting::Open(
        InfoPage(), [&](RGBControl r) { handedBack = r; }, start);
    ASSERT_NE(panel, nullptr);
    auto* root = &panel->GetObject();
    Step();
    EXPECT_EQ(Text(root, "Content/Card/Effect/Value"), Lang("100168"));
    EXPECT_TRUE(Received(0x22, READ).empty()) << "the panel starts from the information page's record";

    Tap(root, "Content/Card/Colour");
    ASSERT_NE(panel->OpenPicker(), nullptr);
    // Leaving the colour picker by the back key counts as accepting its colour and causes a write,
    // unlike the option sheet of the LCD panel, where the back key discards.
    PressBack();
    ASSERT_TRUE(StepUntil([&] { return Received(0x22, WRITE).size() == 1 && !Busy(); }, 50));
    EXPECT_EQ(panel->OpenPicker(), nullptr);
    EXPECT_EQ(Hex(Received(0x22, WRITE)[0].data), "01 FF 80 00 01");
    EXPECT_EQ(Hex(device->registers[0x22]), "01 FF 80 00 01") << "nothing new on the device";

    Tap(root, "Content/Card/Effect");
    StepSeconds(0.3);
    auto* sheet = panel->OpenSheet();
    ASSERT_NE(sheet, nullptr);
    Tap(sheet, "Sheet/Content/Options/Option2");
    Tap(sheet, "Sheet/ConfirmButton");
    // Writes add up over the test: the first is the picker's, so the sheet's is the second, at
    // index 1.
    ASSERT_TRUE(StepUntil([&] { return Received(0x22, WRITE).size() == 2 && !Busy(); }, 50));
    // Option2 becomes effect byte 02 while the enable byte and the colour stay as they were.
    EXPECT_EQ(Hex(Received(0x22, WRITE)[1].data), "01 FF 80 00 02");
    EXPECT_EQ(Text(root, "Content/Card/Effect/Value"), Lang("100169"));
    // The device gets the effect as a number, the snapshot as an upper-case name.
    EXPECT_EQ(DataManager::Instance()->deviceConfig.rgb_effect, "WARNING");

    PressBack();
    StepSeconds(0.2);
    // Closing the panel hands its current record to the callback: the effect chosen in the sheet
    // together with the colour that was never changed. The assertion guards the dereferences
    // below.
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(handedBack->Effect, RGBEffectMode::Warning);
    EXPECT_EQ(handedBack->Red, 0xFF);
}

TEST_F(SettingPanels, RgbThroughTheRelayWritesTheFiveBytesAndFallsBackToTheSnapshot) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = false, .online = true}));
    RGBControl start;
    start.Enable = true;
    start.Red = 0x10;
    start.Green = 0x20;
    start.Blue = 0x30;
    auto* panel = RGBlightSetting::Open(InfoPage(), nullptr, start);
    auto* root = &panel->GetObject();
    Step();
    Tap(root, "Content/Card/Light/Switch");
    ASSERT_TRUE(StepUntil([&] { return !Relayed().empty() && !Busy(); }, 100));
    // Switching the light off clears the first byte and keeps the colour, so the colour survives
    // for the next switch-on. The last byte is the effect a new RGBControl starts with, 0, which
    // the snapshot names BLINKING.
    EXPECT_EQ(Relayed().back(), RelayText(0x22, {0x00, 0x10, 0x20, 0x30, 0x00}));
    auto& config = DataManager::Instance()->deviceConfig;
    EXPECT_EQ(config.rgb_enable, false);
    EXPECT_EQ(config.rgb_blue, 0x30);
    EXPECT_EQ(config.rgb_effect, "BLINKING");

    // A failed relay puts the snapshot's values on screen.
    config.rgb_enable = true;
    // Lower case on purpose: the panel itself stores upper-case names, and the fallback must
    // accept both spellings.
    config.rgb_effect = "warning";
    HomePageRelay::Reset();
    Tap(root, "Content/Card/Light/Switch");
    ASSERT_TRUE(StepUntil([&] { return !Busy(); }, 100));
    StepSeconds(0.2);
    EXPECT_TRUE(panel->setting.Enable);
    // The effect is the telling value. The tap alone would also turn Enable from off to on, but
    // the panel held effect 0 until now, so Warning can only have come from the snapshot.
    EXPECT_EQ(panel->setting.Effect, RGBEffectMode::Warning);
    EXPECT_EQ(TakeToast(), Lang("100292"));
}

TEST_F(SettingPanels, SoundSheetPreviewsEveryTappedEffectAndWritesOnlyTheConfirmedOne) {
    // Set before the app opens, so that the first read finds it. Byte 1 is the recording length
    // (5), byte 3 the sound effect (2, shown as Ion) and byte 4 the volume (10).
    device->registers[0x25] = {0x01, 5, 0x01, 2, 10};
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* panel = VideoAndSoundSetting::Open(InfoPage(), nullptr);
    ASSERT_NE(panel, nullptr);
    auto* root = &panel->GetObject();
    ASSERT_TRUE(
        StepUntil([&] { return !Busy() && Text(root, "Content/SoundCard/Effect/Value") == "Ion"; }, 100));
    EXPECT_EQ(Text(root, "Content/SoundCard/Volume/Value"), "10");
    EXPECT_EQ(Text(root, "Content/VideoCard/Length/Value"), Lang("100181"));

    Tap(root, "Content/SoundCard/Effect");
    StepSeconds(0.3);
    auto* sheet = panel->OpenSheet();
    ASSERT_NE(sheet, nullptr);
    for (const char* option : {"Option0", "Option3", "Option5"})
        Tap(sheet, std::string("Sheet/Content/Options/") + option);
    // One preview for each tap, in the order of the taps; a skipped or doubled one would change
    // the list.
    EXPECT_EQ(audio->Names(), (std::vector<std::string>{"arc.wav", "plasma.wav", "sonic.wav"}));
    // A preview of 1000 bytes or fewer fails, which catches a clip that was named but came without
    // its sound data.
    for (const auto& p : audio->played)
        EXPECT_GT(p.bytes, 1000u) << p.name;
    Tap(sheet, "Sheet/CancelButton");
    StepSeconds(0.3);
    EXPECT_TRUE(Received(0x25, WRITE).empty()) << "cancelling the sheet writes nothing";

    Tap(root, "Content/SoundCard/Effect");
    StepSeconds(0.3);
    // The sheet is looked up again because the earlier pointer belongs to the cancelled one.
    sheet = panel->OpenSheet();
    ASSERT_NE(sheet, nullptr);
    Tap(sheet, "Sheet/Content/Options/Option1");
    Tap(sheet, "Sheet/ConfirmButton");
    ASSERT_TRUE(StepUntil([&] { return Received(0x25, WRITE).size() == 1 && !Busy(); }, 50));
    // The recorder still holds the three previews from the cancelled sheet, so only the last name
    // is compared.
    EXPECT_EQ(audio->Names().back(), "hardlight.wav");
    // Of the five bytes only the effect changes, from 02 to 01; length, volume and both switches
    // go out as they were read.
    EXPECT_EQ(Hex(Received(0x25, WRITE)[0].data), "01 05 01 01 0A");
    EXPECT_EQ(Text(root, "Content/SoundCard/Effect/Value"), "Hardlight");
    EXPECT_EQ(DataManager::Instance()->deviceConfig.sound_type, "HARDLIGHT");

    Tap(root, "Content/VideoCard/Length");
    StepSeconds(0.3);
    sheet = panel->OpenSheet();
    ASSERT_NE(sheet, nullptr);
    Tap(sheet, "Sheet/Content/Options/Option2");
    Tap(sheet, "Sheet/ConfirmButton");
    ASSERT_TRUE(StepUntil([&] { return Received(0x25, WRITE).size() == 2 && !Busy(); }, 50));
    // Length 10 is 0A. The effect byte is still the 01 confirmed before, so each write starts from
    // the panel's updated record and not from the one first read.
    EXPECT_EQ(Hex(Received(0x25, WRITE)[1].data), "01 0A 01 01 0A");
    EXPECT_EQ(Text(root, "Content/VideoCard/Length/Value"), Lang("100182"));

    // A refused write is followed by a read, which the panel then shows.
    device->refuseWrites[0x25] = Platform::SimulatedDevice::STATUS_BUSY;
    const size_t reads = Received(0x25, READ).size();
    Tap(root, "Content/VideoCard/Record/Switch");
    ASSERT_TRUE(StepUntil([&] { return Received(0x25, READ).size() == reads + 1 && !Busy(); }, 100));
    StepSeconds(0.3);
    // The tap had switched recording off; the read after the refusal returns the register's
    // unchanged 01 and the switch goes back on.
    EXPECT_TRUE(panel->videoSwitch->isOn);
}

TEST_F(SettingPanels, SoundThroughTheRelayTakesTheSnapshotDefaults) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = false, .online = true}));
    auto& config = DataManager::Instance()->deviceConfig;
    // Unset fields make the panel fall back to its defaults: effect Arc, volume 10 and the length
    // text 100181.
    config.video_record_enable.reset();
    config.record_duration.reset();
    config.sound_enable.reset();
    config.sound_type.reset();
    config.volume.reset();
    auto* panel = VideoAndSoundSetting::Open(InfoPage(), nullptr);
    auto* root = &panel->GetObject();
    Step();
    EXPECT_EQ(Text(root, "Content/SoundCard/Effect/Value"), "Arc");
    EXPECT_EQ(Text(root, "Content/SoundCard/Volume/Value"), "10");
    EXPECT_EQ(Text(root, "Content/VideoCard/Length/Value"), Lang("100181"));
    Tap(root, "Content/SoundCard/Sound/Switch");
    ASSERT_TRUE(StepUntil([&] { return !Relayed().empty() && !Busy(); }, 100));
    // One tap sends the whole record, so the defaults travel with it: length 5, effect 0 (Arc) and
    // volume 10. Sound is on by default, which is why the tap turns it off.
    EXPECT_EQ(Relayed().back(), RelayText(0x25, {0x00, 5, 0x00, 0, 10}));
    EXPECT_EQ(config.sound_enable, false);
    // The defaults sent along are stored too: the effect, unset until now, is ARC after the relay.
    EXPECT_EQ(config.sound_type, "ARC");
}

} // namespace
