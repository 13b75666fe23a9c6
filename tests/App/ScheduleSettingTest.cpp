// The schedule list and its editor, opened from the home page's schedule button and driven by
// taps: the five slots the simulated device receives, their cloud copy, and the relay.
#include "App/SettingRig.h"
#include "Runtime/UI/Button.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/RepeatSelection.h"
#include "UI/Components/Switch.h"
#include "UI/Components/TimeSelection.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/Pages/HomePage/ScheduleSetting/OneSchedule.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleEditPage.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"
#include "UI/Pages/HomePage/SettingPageFlags.h"

#include <gtest/gtest.h>

namespace {

using Zove::UI::Pages::HomePageRelay;
using Zove::UI::Pages::ScheduleEditPage;
using Zove::UI::Pages::ScheduleSettingPage;
using Zove::UI::Pages::SettingPageFlags;

// Slots 0, 2 and 4 hold tasks; 1 and 3 are empty.
const std::vector<uint8_t> THREE_TASKS = {
    0x01, 8,  0,  12, 0, 0x01, 0x7F, // 08:00-12:00 scan, every day
    0x00, 0,  0,  0,  0, 0x00, 0x00, // empty
    0x00, 22, 0,  6,  0, 0x02, 0x41, // 22:00-06:00 armed, Sunday and Monday, off
    0x00, 0,  0,  0,  0, 0x00, 0x00, // empty
    0x01, 13, 30, 14, 0, 0x00, 0x01, // 13:30-14:00 standby, Monday
};

// Works on register 0x12, which holds slots of seven bytes: enabled, start hour and minute, end
// hour and minute, mode, weekday mask. Modes are 0 standby, 1 scan and 2 armed. In the mask bit 0
// is Monday and bit 6 Sunday, so 0x41 means Sunday and Monday and 0x7F every day. A slot of zeros
// is empty.
class ScheduleSetting : public SettingRig {
protected:
    // What the home page's schedule card calls (the shipped card takes no taps yet: its plate
    // is not a raycast target).
    ScheduleSettingPage* OpenSchedule() {
        if (!Page())
            return nullptr;
        if (auto* plane = Page()->LockButtonPlane.Get())
            plane->SetActive(false);
        Page()->ShowScheduleSettingPage();
        ScheduleSettingPage* page = nullptr;
        // The page is looked up again in each step because it appears below the home page some
        // time after the call. Waiting for the app to be idle lets the first read finish, whether
        // it succeeds or fails. The result is dropped, so callers check the returned pointer.
        StepUntil(
            [&] {
                page = Page()->GetObject().GetComponentInChildren<ScheduleSettingPage>();
                return page && !Busy();
            },
            100);
        StepSeconds(0.3);
        return page;
    }
    static ScheduleEditPage* Editor(ScheduleSettingPage* page) { return page->scheduleEditPage.Get(); }
    static Runtime::Object* Root(ScheduleSettingPage* page) { return &page->GetObject(); }
    bool Shown(ScheduleSettingPage* page, std::string_view path) {
        // A hidden parent counts as hidden. A path that does not exist also gives false, so a
        // mistyped path would let an EXPECT_FALSE on this pass.
        auto* o = Root(page)->Find(path);
        return o && o->ActiveInHierarchy();
    }
    std::vector<uint8_t> LastScheduleWrite() {
        const auto writes = Received(0x12, WRITE);
        // Empty when nothing has been written, so a comparison fails instead of reading past the
        // end.
        return writes.empty() ? std::vector<uint8_t>{} : writes.back().data;
    }
    bool UntilWrites(size_t n) {
        // The count covers the whole test and must match exactly: each further save waits for one
        // more, and a surplus write makes the wait fail.
        return StepUntil([&] { return Received(0x12, WRITE).size() == n && !Busy(); }, 100);
    }
    // Joins the slots with single blanks to match Hex(). One slot is seven pairs of digits and six
    // blanks, 20 characters, which is why other checks compare substr(0, 20).
    static std::string Slots(std::initializer_list<const char*> slots) {
        std::string out;
        for (const char* s : slots)
            out += (out.empty() ? "" : " ") + std::string(s);
        return out;
    }
};

TEST_F(ScheduleSetting, ListsTheTasksAndWritesFiveRenumberedSlotsAndTheirCloudCopy) {
    // Has to be in place before the page opens, since opening it reads the register.
    device->registers[0x12] = THREE_TASKS;
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true, .online = true}));
    auto* page = OpenSchedule();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(SettingPageFlags::scheduleActive);
    ASSERT_TRUE(page->IsLoaded());
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row0/Time"), "08:00 - 12:00");
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row0/Detail"), Lang("100095") + " | " + Lang("100138"));
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row1/Time"), "22:00 - 06:00");
    // The row lists Sunday before Monday although Monday is the lower bit of the mask.
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row1/Detail"),
              Lang("100096") + " | " + Lang("100130") + ", " + Lang("100124"));
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row2/Detail"), Lang("100094") + " | " + Lang("100124"));
    // Empty slots take no row: slots 0, 2 and 4 become rows 0, 1 and 2.
    EXPECT_FALSE(Shown(page, "Body/Content/List/Row3"));
    EXPECT_FALSE(page->scheduleItems[1]->isOnSwitch->isOn);

    // A new task: the editor's defaults, saved as the fourth slot.
    Tap(Root(page), "Body/Content/AddButton");
    ASSERT_TRUE(Editor(page)->GetObject().ActiveInHierarchy());
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Mode/Value"), Lang("100095"));
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Start/Value"), "08:00");
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/End/Value"), "12:00");
    // A new task starts with no weekday chosen, which is written as mask 00.
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Repeat/Value"), "");
    EXPECT_FALSE(Shown(page, "Editor/Content/DeleteButton"));
    Tap(Root(page), "Editor/Content/SaveButton");
    ASSERT_TRUE(UntilWrites(1));
    EXPECT_FALSE(Editor(page)->GetObject().ActiveInHierarchy());
    // Tasks close up to the front: 22:00 (hex 16) moves from slot 2 to 1 and 13:30 (0D 1E) from
    // slot 4 to 2. The new task follows them, and the last slot is filled with zeros.
    EXPECT_EQ(Hex(LastScheduleWrite()),
              Slots({"01 08 00 0C 00 01 7F", "00 16 00 06 00 02 41", "01 0D 1E 0E 00 00 01",
                     "01 08 00 0C 00 01 00", "00 00 00 00 00 00 00"}));

    // The device is online too, so the cloud copy follows: five records, the empty one on standby.
    ASSERT_TRUE(StepUntil([&] { return Requests("PUT", "/api/v1/device/schedule-tasks") == 1; }, 100));
    const auto cloud = server.State().FindDevice(MAC)->scheduleTasks;
    ASSERT_EQ(cloud.size(), 5u);
    // The cloud numbers tasks from 0 in slot order, so this is the 22:00 task.
    EXPECT_EQ(cloud[1]["task_id"], 1);
    // Mode byte 2 has this name in the cloud; 1 is SCAN and 0 STANDBY, which is also what the
    // empty slot gets.
    EXPECT_EQ(cloud[1]["mode"], "STERILIZE");
    EXPECT_EQ(cloud[1]["repeat_mask"], 0x41);
    EXPECT_EQ(cloud[3]["mode"], "SCAN");
    EXPECT_EQ(cloud[3]["start_hour"], 8);
    EXPECT_EQ(cloud[4]["mode"], "STANDBY");
    EXPECT_EQ(cloud[4]["enabled"], false);
    EXPECT_EQ(cloud[4]["task_id"], 4);
}

TEST_F(ScheduleSetting, AFailedReadLeavesTheListEmptyAndAnAddWritesNothing) {
    // Without the register the simulated device cannot answer the read.
    device->registers.erase(0x12);
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* page = OpenSchedule();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsLoaded());
    EXPECT_TRUE(Shown(page, "Body/Content/NoTip"));
    const size_t reads = Received(0x12, READ).size();
    // Clears any toast left from opening, so the next one taken belongs to the tap.
    TakeToast();
    Tap(Root(page), "Body/Content/AddButton");
    EXPECT_EQ(TakeToast(), Lang("schedule_not_loaded"));
    EXPECT_FALSE(Editor(page)->GetObject().ActiveInHierarchy());
    // Gives a write time to show up; checking at once would pass even if one were on its way.
    StepSeconds(1);
    EXPECT_TRUE(Received(0x12, WRITE).empty());
    EXPECT_EQ(Received(0x12, READ).size(), reads + 1) << "it reads the list again instead";

    // Once a read succeeds, adding works.
    device->registers[0x12] = std::vector<uint8_t>(35, 0);
    // The list still counts as not loaded, so this tap only starts another read, now of 35 zero
    // bytes or five empty slots. The second tap then opens the editor.
    Tap(Root(page), "Body/Content/AddButton");
    ASSERT_TRUE(StepUntil([&] { return page->IsLoaded() && !Busy(); }, 100));
    Tap(Root(page), "Body/Content/AddButton");
    Tap(Root(page), "Editor/Content/SaveButton");
    ASSERT_TRUE(UntilWrites(1));
    EXPECT_EQ(Hex(LastScheduleWrite()).substr(0, 20), "01 08 00 0C 00 01 00");
}

TEST_F(ScheduleSetting, EditorTimesWeekdaysAndModeAreWhatItWrites) {
    device->registers[0x12] = THREE_TASKS;
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* page = OpenSchedule();
    ASSERT_NE(page, nullptr);
    Tap(Root(page), "Body/Content/List/Row1/Time");
    auto* editor = Editor(page);
    ASSERT_TRUE(editor->GetObject().ActiveInHierarchy());
    // The index counts listed tasks, not device slots: this task came from slot 2.
    EXPECT_EQ(editor->EditTaskIndex(), 1);
    EXPECT_TRUE(Shown(page, "Editor/Content/DeleteButton"));
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Repeat/Value"), Lang("100130") + ", " + Lang("100124"));

    Tap(Root(page), "Editor/Content/Card/Start");
    auto* start = editor->GetObject().GetComponentInChildren<Zove::UI::Components::TimeSelection>();
    // Start and end use the same kind of sheet, so the title below tells which one is open.
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->title->text, Lang("100142"));
    // Sets the hour and minute through the handlers rather than by dragging; the values reach the
    // editor with the confirm button.
    start->OnHourChange(21);
    start->OnMinuteChange(45);
    Tap(&start->confirmButton->GetObject());
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Start/Value"), "21:45");

    Tap(Root(page), "Editor/Content/Card/End");
    auto* end = editor->GetObject().GetComponentInChildren<Zove::UI::Components::TimeSelection>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->title->text, Lang("100143"));
    end->OnHourChange(5);
    end->OnMinuteChange(30);
    Tap(&end->confirmButton->GetObject());
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/End/Value"), "05:30");

    // Monday off, Saturday on: Sunday and Saturday remain.
    Tap(Root(page), "Editor/Content/Card/Repeat");
    auto* repeat = editor->GetObject().GetComponentInChildren<Zove::UI::Components::RepeatSelection>();
    ASSERT_NE(repeat, nullptr);
    // The buttons start with Sunday, so 1 is Monday and 6 Saturday, while the mask starts with
    // Monday. Clearing bit 0 of 0x41 leaves 0x40, and setting bit 5 for Saturday gives 0x60.
    Tap(&repeat->repeatButtons[1]->GetObject());
    Tap(&repeat->repeatButtons[6]->GetObject());
    Tap(&repeat->confirmButton->GetObject());
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Repeat/Value"), Lang("100130") + ", " + Lang("100129"));

    Tap(Root(page), "Editor/Content/Card/Mode");
    auto* modes = editor->GetObject().GetComponentInChildren<Zove::UI::Components::MutiSelectPage>();
    ASSERT_NE(modes, nullptr);
    // Option 0 is standby, mode byte 00.
    Tap(&modes->GetObject(), "Sheet/Content/Options/Option0");
    Tap(&modes->GetObject(), "Sheet/ConfirmButton");
    EXPECT_EQ(Text(Root(page), "Editor/Content/Card/Mode/Value"), Lang("100094"));

    Tap(Root(page), "Editor/Content/SaveButton");
    // The second slot should now read 21:45 as 15 2D, 05:30 as 05 1E, then mode 00 and mask 60.
    // The first byte stays 00 because the editor was not asked to switch the task on.
    ASSERT_TRUE(UntilWrites(1));
    // The edited task keeps its place and its "off" flag; the window runs past midnight unchanged.
    EXPECT_EQ(Hex(LastScheduleWrite()),
              Slots({"01 08 00 0C 00 01 7F", "00 15 2D 05 1E 00 60", "01 0D 1E 0E 00 00 01",
                     "00 00 00 00 00 00 00", "00 00 00 00 00 00 00"}));
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row1/Time"), "21:45 - 05:30");

    // Back after changes reports nothing.
    Tap(Root(page), "Body/Content/List/Row0/Time");
    Tap(Root(page), "Editor/Content/Card/Start");
    // Fetched again because the sheet has been opened anew since the pointer was last used.
    start = editor->GetObject().GetComponentInChildren<Zove::UI::Components::TimeSelection>();
    ASSERT_NE(start, nullptr);
    start->OnHourChange(3);
    Tap(&start->confirmButton->GetObject());
    Tap(Root(page), "Editor/TopBar/Back");
    StepSeconds(0.5);
    // Still the one write from the save above: leaving by Back drops the changed hour.
    EXPECT_EQ(Received(0x12, WRITE).size(), 1u);
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row0/Time"), "08:00 - 12:00");
}

TEST_F(ScheduleSetting, SwitchDeleteAndAFailedWriteThatReadsTheListAgain) {
    device->registers[0x12] = THREE_TASKS;
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* page = OpenSchedule();
    ASSERT_NE(page, nullptr);

    Tap(Root(page), "Body/Content/List/Row0/Switch");
    ASSERT_TRUE(UntilWrites(1));
    // Only the enabled byte changes from 01 to 00; times, mode and weekdays go out as they were.
    EXPECT_EQ(Hex(LastScheduleWrite()).substr(0, 20), "00 08 00 0C 00 01 7F");

    // Deleting asks first; cancelling keeps the editor open.
    Tap(Root(page), "Body/Content/List/Row2/Time");
    Tap(Root(page), "Editor/Content/DeleteButton");
    ASSERT_TRUE(Shown(page, "Editor/DeleteTip"));
    Tap(Root(page), "Editor/DeleteTip/Panel/CancelButton");
    EXPECT_FALSE(Shown(page, "Editor/DeleteTip"));
    EXPECT_TRUE(Editor(page)->GetObject().ActiveInHierarchy());
    Tap(Root(page), "Editor/Content/DeleteButton");
    Tap(Root(page), "Editor/DeleteTip/Panel/ConfirmButton");
    // The second write of this test, after the one from the switch.
    ASSERT_TRUE(UntilWrites(2));
    // The first slot still starts with 00 from the switch above, so each write carries the list as
    // it stands now, not as it was first read.
    EXPECT_EQ(Hex(LastScheduleWrite()),
              Slots({"00 08 00 0C 00 01 7F", "00 16 00 06 00 02 41", "00 00 00 00 00 00 00",
                     "00 00 00 00 00 00 00", "00 00 00 00 00 00 00"}));
    EXPECT_FALSE(Shown(page, "Body/Content/List/Row2"));

    // The device refuses: the page reads again and shows what the device holds.
    device->refuseWrites[0x12] = Platform::SimulatedDevice::STATUS_BUSY;
    // Taken just before the tap, so the wait below sees only the read that follows the refused
    // write.
    const size_t reads = Received(0x12, READ).size();
    Tap(Root(page), "Body/Content/List/Row1/Switch");
    ASSERT_TRUE(StepUntil([&] { return Received(0x12, READ).size() == reads + 1 && !Busy(); }, 100));
    StepSeconds(0.3);
    // The tap would have switched this task on. The list read back from the device has it off, and
    // the page must show that.
    EXPECT_FALSE(page->GetScheduleTasks()[1].Enabled);

    // The close button leaves the home page's own back handling.
    Tap(Root(page), "Body/TopBar/Back");
    StepSeconds(0.3);
    EXPECT_EQ(Page()->GetObject().GetComponentInChildren<ScheduleSettingPage>(), nullptr);
    EXPECT_FALSE(SettingPageFlags::scheduleActive);
    // An empty back action means the page has given up its hold on the back key.
    EXPECT_FALSE(Zove::UI::UIManager::Instance()->backAction);
}

TEST_F(ScheduleSetting, SixTasksOnTheDeviceListFiveAndHideTheAddButtonUntilOneIsDeleted) {
    std::vector<uint8_t> six;
    // Task i runs from (1 + i):00 to (2 + i):00, so the six fill 42 bytes, one slot more than the
    // page handles.
    for (uint8_t i = 0; i < 6; ++i)
        six.insert(six.end(),
                   {0x01, static_cast<uint8_t>(1 + i), 0, static_cast<uint8_t>(2 + i), 0, 0x01, 0x7F});
    device->registers[0x12] = six;
    ASSERT_TRUE(OpenHomeReady({.devicePresent = true}));
    auto* page = OpenSchedule();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetScheduleTasks().size(), 5u);
    // Row 4 is i = 4, 05:00 to 06:00; the sixth task is cut off.
    EXPECT_EQ(Text(Root(page), "Body/Content/List/Row4/Time"), "05:00 - 06:00");
    // With five tasks there is no free slot for another.
    EXPECT_FALSE(Shown(page, "Body/Content/AddButton"));
    Tap(Root(page), "Body/Content/List/Row0/Time");
    Tap(Root(page), "Editor/Content/DeleteButton");
    Tap(Root(page), "Editor/DeleteTip/Panel/ConfirmButton");
    ASSERT_TRUE(UntilWrites(1));
    EXPECT_TRUE(Shown(page, "Body/Content/AddButton"));
    // With the 01:00 task deleted, the 02:00 one moves up into the first slot.
    EXPECT_EQ(Hex(LastScheduleWrite()).substr(0, 20), "01 02 00 03 00 01 7F");
}

TEST_F(ScheduleSetting, CloudOnlyReadsTheCloudCopyAndWritesThroughTheRelay) {
    ASSERT_TRUE(OpenHomeReady({.devicePresent = false, .online = true}));
    auto* page = OpenSchedule();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsLoaded());
    // The number of tasks comes from the server's own device data, so it is read here and not
    // assumed. It must be below five to leave room for the new one.
    const size_t rows = page->GetScheduleTasks().size();
    ASSERT_LT(rows, 5u);
    Tap(Root(page), "Body/Content/AddButton");
    Tap(Root(page), "Editor/Content/SaveButton");
    ASSERT_TRUE(StepUntil([&] { return !Relayed().empty() && !Busy(); }, 100));
    // Builds the expected command from the page's list after the save. Slots() fills it up to five
    // entries, and at seven bytes each that makes the 35 checked below.
    const auto slots = ScheduleSettingPage::Slots(page->GetScheduleTasks());
    std::vector<uint8_t> payload;
    for (const auto& s : slots) {
        const auto b = s.ToBytesWithoutTaskId();
        payload.insert(payload.end(), b.begin(), b.end());
    }
    ASSERT_EQ(payload.size(), 35u);
    EXPECT_EQ(Relayed().back(), HomePageRelay::CommandText(0x12, payload));
    const auto cloud = server.State().FindDevice(MAC)->scheduleTasks;
    // Guards the lookups that follow: the new task is expected right after the old ones, at index
    // rows, which exists only if the copy has grown.
    ASSERT_GT(cloud.size(), rows);
    EXPECT_EQ(cloud[rows]["start_hour"], 8);
    EXPECT_EQ(cloud[rows]["end_hour"], 12);
}

} // namespace
