/*
 * Opens the picker prefabs of the common bundle in a PageDriver and uses them as a player would. A
 * test fetches the component, calls Init with a starting value and listeners, lets a frame pass,
 * then taps, drags or calls the drag handlers itself. What the listeners record is compared with
 * the labels, sprites and colours on screen. The wheel is tested alone first, because the time
 * dialog is built on it and its drag arithmetic returns there.
 */
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Events/PointerEventData.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Sprite.h"
#include "Runtime/UI/Text.h"
#include "Support/PageDriver.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/NumPicker.h"
#include "UI/Components/RepeatSelection.h"
#include "UI/Components/Switch.h"
#include "UI/Components/TimeSelection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zove::UI::Components;
using Zove::Testing::PageDriver;
using Language = PageDriver::Language;

namespace {

// Ends in a slash so that the name of a wheel can be appended directly.
const std::string W = "TimeSelection/Sheet/Content/Wheels/";

// Returns the row labels in child order. Blank rows are kept as empty strings, so the position in
// the result tells how far a row is from the chosen value, which sits in the middle.
std::vector<std::string> Rows(const NumPicker& wheel) {
    std::vector<std::string> out;
    const auto* rows = wheel._itemParent.Get();
    for (size_t i = 0; rows && i < rows->GetObject().ChildCount(); ++i)
        if (auto* text = rows->GetObject().Child(i)->GetComponentInChildren<Runtime::Text>(true))
            out.push_back(text->text);
    return out;
}

// Only the height matters to the wheel tests, so x is the same in each event and cannot influence
// a result.
Runtime::PointerEventData At(float y) {
    Runtime::PointerEventData d;
    d.position = {500.f, y};
    return d;
}

// The wheel of the common bundle on its own, from 0 to `max`.
struct Wheel : ::testing::Test {
    PageDriver page;
    NumPicker* wheel = nullptr;
    // Values in the order the listener got them, repeats included, so a test can tell one call
    // from several.
    std::vector<int> heard;

    // Sets maxNum before Init, so the range is known when the wheel first receives its value.
    // minNum keeps its default, and the tests rely on that being 0.
    void Open(int max, int value) {
        auto* o = page.Open("common", "NumPicker");
        wheel = o->GetComponent<NumPicker>();
        wheel->maxNum = max;
        wheel->Init(value, [this](int v) { heard.push_back(v); });
        page.WaitFrames(1);
    }
    float ParentY() const { return wheel->_itemParent->localPosition().y; }
};

} // namespace

// Five rows are visible with the value in the third. For 0 the two rows above would be -2 and -1,
// which lie outside the range and stay blank.
TEST_F(Wheel, ShowsTheNumbersAroundTheValueWithTwoDigitsAndNothingOutsideTheRange) {
    Open(23, 0);
    EXPECT_FLOAT_EQ(wheel->_updateLength, 80.f) << "half the row template's height";
    EXPECT_EQ(Rows(*wheel), (std::vector<std::string>{"", "", "00", "01", "02"}));
    wheel->value = 12;
    // The rows are rewritten here from the new value: 12 - 2 = 10 at the top to 12 + 2 = 14 at the
    // bottom.
    wheel->RefreshDateList();
    EXPECT_EQ(Rows(*wheel), (std::vector<std::string>{"10", "11", "12", "13", "14"}));
    // Makes -1 a legal value, so that the next check is about padding and not about the range.
    wheel->minNum = -5;
    EXPECT_EQ(wheel->RowText(-1), "-1") << "only 0 to 9 take a leading zero";
    EXPECT_EQ(wheel->RowText(7), "07");
}

// One step is 80 px, the _updateLength checked above. The handlers are called directly, so the
// positions are exact and do not depend on how a simulated finger is split into frames.
TEST_F(Wheel, MovesByWholeStepsDropsTheRestAndStaysAtItsEnds) {
    Open(23, 10);
    // The event is a temporary that dies at the end of this statement, so the wheel has to take
    // what it needs from it during the call.
    wheel->OnBeginDrag(*std::make_unique<Runtime::PointerEventData>(At(1000)));
    // 40 of 80 px is half a step: the rows shift by those 40 px, but neither the value nor the
    // listener is touched.
    auto d = At(1040);
    wheel->OnDrag(d);
    EXPECT_EQ(wheel->value, 10);
    EXPECT_FLOAT_EQ(ParentY(), 40.f) << "below one step the rows follow the finger";
    EXPECT_TRUE(heard.empty());

    // 2.7 * 80 = 216 px, so the value goes from 10 to 12 in a single call and the listener hears
    // 12 without an 11 before it. The origin moves to 1216.
    d = At(1000 + 2.7f * 80);
    wheel->OnDrag(d);
    EXPECT_EQ(wheel->value, 12) << "2.7 steps up: two";
    EXPECT_FLOAT_EQ(ParentY(), 0.f);
    EXPECT_EQ(heard, (std::vector<int>{12}));
    // 40 px past the new origin is 0.5 of a step. Had the 0.7 been kept, the sum of 1.2 would have
    // turned the wheel to 13.
    d = At(1000 + 2.7f * 80 + 40);
    wheel->OnDrag(d);
    EXPECT_EQ(wheel->value, 12) << "the 0.7 left over was dropped with the origin moved";
    // 1136 is exactly one step below the origin at 1216, which the half step before did not move.
    d = At(1000 + 2.7f * 80 - 80);
    wheel->OnDrag(d);
    EXPECT_EQ(wheel->value, 11) << "down is smaller";
    wheel->OnEndDrag(d);
    EXPECT_FLOAT_EQ(ParentY(), 0.f);

    heard.clear();
    wheel->value = 23;
    wheel->RefreshDateList();
    // From 500 to 580 is one full step up, which would lead from 23 to 24 and is held at maxNum.
    wheel->OnBeginDrag(*std::make_unique<Runtime::PointerEventData>(At(500)));
    d = At(580);
    wheel->OnDrag(d);
    EXPECT_EQ(wheel->value, 23) << "no 24 on a wheel of 0 to 23";
    EXPECT_EQ(heard, (std::vector<int>{23})) << "the listener still hears the value";
    EXPECT_FLOAT_EQ(ParentY(), 0.f) << "the rows jump back";
    EXPECT_EQ(Rows(*wheel), (std::vector<std::string>{"21", "22", "23", "", ""}));

    // With a step length of 0 the number of steps cannot be worked out, so even a jump to 5000
    // must end before the listener is called.
    wheel->_updateLength = 0.f;
    heard.clear();
    d = At(5000);
    wheel->OnDrag(d);
    EXPECT_TRUE(heard.empty()) << "a wheel whose rows have no height ignores drags";
}

TEST_F(Wheel, AFingerOnTheScreenTurnsIt) {
    Open(59, 30);
    // 30 px a frame: the drag begins at the first move, then every third move is a step (90 px
    // from the last step's origin), the surplus dropped each time.
    page.Drag("NumPicker", {0, 300}, 10);
    // Moves 4, 7 and 10 each complete a step, so ten moves turn 30 into 33. The last move is
    // itself a step, which is why the rows end without an offset.
    EXPECT_EQ(wheel->value, 33);
    EXPECT_EQ(heard, (std::vector<int>{31, 32, 33}));
    EXPECT_FLOAT_EQ(ParentY(), 0.f);
}

TEST(TimeDialog, ShowsTheTimeItWasOpenedWithAndHandsItBackOnConfirm) {
    PageDriver page;
    auto* dialog = page.Open("common", "TimeSelection");
    auto* time = dialog->GetComponent<TimeSelection>();
    // The -1 values cannot come from a real time, so they would show that the confirm listener was
    // not called.
    int hour = -1, minute = -1, confirms = 0;
    time->Init(8, 5, [&](int h, int m) {
        hour = h;
        minute = m;
        ++confirms;
    });
    page.WaitFrames(1);
    EXPECT_EQ(page.TextOf("TimeSelection/Sheet/Content/Time"), "08:05");
    EXPECT_EQ(Rows(*time->hourPicker), (std::vector<std::string>{"06", "07", "08", "09", "10"}));
    page.Tap("TimeSelection/Sheet/ConfirmButton");
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(hour, 8);
    EXPECT_EQ(minute, 5);
    // The dialog is looked up one frame after the tap, since its removal need not be finished when
    // Tap returns.
    page.WaitFrames(1);
    EXPECT_EQ(page.Find("TimeSelection"), nullptr) << "used once";

    dialog = page.Open("common", "TimeSelection");
    time = dialog->GetComponent<TimeSelection>();
    // Counts into the same confirms as the first dialog, so a cancel that wrongly reported a time
    // would raise it to 2.
    time->Init(23, 59, [&](int, int) { ++confirms; });
    page.WaitFrames(1);
    // Four moves of 50 px downwards: the first starts the drag, the next two make 100 px and so
    // one step, and the last 50 px are too few for another. 59 becomes 58. Dragging upwards would
    // prove nothing here, because 59 is the end of the wheel.
    page.Drag(W + "Minutes", {0, -200}, 4);
    EXPECT_EQ(page.TextOf("TimeSelection/Sheet/Content/Time"), "23:58");
    page.Tap("TimeSelection/Sheet/CancelButton");
    page.WaitFrames(1);
    EXPECT_EQ(confirms, 1) << "cancel only closes";
    EXPECT_EQ(page.Find("TimeSelection"), nullptr);
}

TEST(RepeatDialog, ReadsOutTheChosenDaysAndHandsBackTheCallersOwnList) {
    for (auto language : {Language::Chinese, Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        const bool zh = language == Language::Chinese;
        PageDriver page({.language = language});
        auto* dialog = page.Open("common", "RepeatSelection");
        auto* repeat = dialog->GetComponent<RepeatSelection>();
        // Day 0 is Sunday. The list is shared with the dialog, which edits it in place on each
        // tap, so the test can read the selection from its own pointer before confirming.
        auto days = std::make_shared<std::vector<int>>(std::vector<int>{0, 1});
        RepeatSelection::Days handedBack;
        std::string text;
        repeat->Init(days, [&](RepeatSelection::Days d, const std::string& t) {
            handedBack = d;
            text = t;
        });
        page.WaitFrames(1);
        const std::string summary = "RepeatSelection/Sheet/Content/Summary";
        EXPECT_EQ(page.TextOf(summary), zh ? "星期日,星期一" : "Sunday,Monday");
        EXPECT_EQ(page.TextOf("RepeatSelection/Sheet/Content/Days/Day6/Label"), zh ? "周六" : "Sat");
        // Sprite 1 marks a chosen day and sprite 0 one that is not chosen; Day1 is in the starting
        // list and Day2 is not.
        EXPECT_EQ(page.Get<Runtime::Image>("RepeatSelection/Sheet/Content/Days/Day1")->sprite,
                  repeat->repeatSprites[1]);
        EXPECT_EQ(page.Get<Runtime::Image>("RepeatSelection/Sheet/Content/Days/Day2")->sprite,
                  repeat->repeatSprites[0]);

        page.Tap("RepeatSelection/Sheet/Content/Days/Day6");
        EXPECT_EQ(*days, (std::vector<int>{0, 1, 6})) << "the caller's list, sorted";
        // With 0, 1 and 6 already chosen these four complete the week, and the summary changes
        // from a list of names to a single phrase.
        for (int d : {5, 4, 3, 2})
            page.Tap("RepeatSelection/Sheet/Content/Days/Day" + std::to_string(d));
        EXPECT_EQ(page.TextOf(summary), zh ? "每天" : "Every day");
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("Repeat", "EveryDay");
        // A tap toggles, so tapping all seven chosen days empties the list and leaves the summary
        // blank.
        for (int d = 0; d < 7; ++d)
            page.Tap("RepeatSelection/Sheet/Content/Days/Day" + std::to_string(d));
        EXPECT_EQ(page.TextOf(summary), "");
        // Tapped in falling order on purpose: the summary and the list must still come out as 1,
        // 3.
        page.Tap("RepeatSelection/Sheet/Content/Days/Day3");
        page.Tap("RepeatSelection/Sheet/Content/Days/Day1");
        EXPECT_EQ(page.TextOf(summary), zh ? "星期一,星期三" : "Monday,Wednesday");
        page.Screenshot("Repeat", "TwoDays");

        page.Tap("RepeatSelection/Sheet/ConfirmButton");
        // Compares the shared pointers and not their contents, so an equal copy would fail here.
        EXPECT_EQ(handedBack, days) << "the very list the caller passed in";
        EXPECT_EQ(*days, (std::vector<int>{1, 3}));
        EXPECT_EQ(text, zh ? "星期一,星期三" : "Monday,Wednesday");
        page.WaitFrames(1);
        EXPECT_EQ(page.Find("RepeatSelection"), nullptr);
    }
}

// The bits start the week on Monday: days 1 to 6 use bits 0 to 5, and Sunday, day 0, uses bit 6.
// Days 1, 3 and 5 give 1 + 4 + 16 = 0x15. FromBits returns the days in rising order, so the lists
// in the table must be sorted for the way back to match.
TEST(RepeatDialog, DayIndexesAndScheduleWeekdayBitsConvertBothWays) {
    struct Case {
        std::vector<int> days;
        uint8_t bits;
    };
    const Case cases[] = {
        {{}, 0x00},        {{0}, 0x40},    {{1}, 0x01}, {{6}, 0x20}, {{0, 1, 2, 3, 4, 5, 6}, 0x7F},
        {{1, 3, 5}, 0x15}, {{0, 6}, 0x60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bits));
        EXPECT_EQ(RepeatSelection::ToBits(c.days), c.bits);
        EXPECT_EQ(RepeatSelection::FromBits(c.bits), c.days);
    }
    EXPECT_EQ(RepeatSelection::ToBits({7, -1, 2}), 0x02) << "indexes outside the week are left out";
    EXPECT_EQ(RepeatSelection::FromBits(0xFF).size(), 7u) << "the eighth bit means nothing";
}

TEST(OptionSheet, HighlightsOneOptionAndHandsTheChoiceBackOnce) {
    PageDriver page;
    auto* sheet = page.Open("common", "MutiSelectPage");
    auto* options = sheet->GetComponent<MutiSelectPage>();
    std::vector<int> clicks, confirmed;
    options->Init(
        -1, [&](int i) { confirmed.push_back(i); }, [&](int i) { clicks.push_back(i); });
    // The second Init must replace the first pair of listeners. If it added to them, one tap would
    // be recorded twice.
    options->Init(
        -1, [&](int i) { confirmed.push_back(i); }, [&](int i) { clicks.push_back(i); });
    page.WaitFrames(1);
    const std::string row = "MutiSelectPage/Sheet/Content/Options/Option";
    // Looks the image up anew on each call and so returns its present colour.
    auto bg = [&](int i) { return page.Get<Runtime::Image>(row + std::to_string(i))->color; };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bg(i), options->bgColors[0]) << "index -1 highlights nothing";

    page.Tap(row + "2");
    EXPECT_EQ(bg(2), options->bgColors[1]);
    EXPECT_EQ(page.Get<Runtime::Text>(row + "2/Label")->color, options->textColors[1]);
    // Black serves as a marker: a repaint by the second tap would overwrite it with a colour from
    // bgColors.
    page.Get<Runtime::Image>(row + "2")->color = Runtime::Color::Black();
    page.Tap(row + "2");
    EXPECT_EQ(clicks, (std::vector<int>{2, 2})) << "every tap is heard once, though Init ran twice";
    EXPECT_EQ(bg(2), Runtime::Color::Black()) << "tapping the chosen option again repaints nothing";
    // Moving the choice does repaint both rows, so the black marker on option 2 gives way to the
    // plain colour.
    page.Tap(row + "0");
    EXPECT_EQ(bg(0), options->bgColors[1]);
    EXPECT_EQ(bg(2), options->bgColors[0]);
    page.Tap("MutiSelectPage/Sheet/ConfirmButton");
    EXPECT_EQ(confirmed, (std::vector<int>{0}));
    page.WaitFrames(1);
    EXPECT_EQ(page.Find("MutiSelectPage"), nullptr);

    sheet = page.Open("common", "MutiSelectPage");
    // The click listener is optional, so a sheet that only reports on confirm can pass nullptr.
    sheet->GetComponent<MutiSelectPage>()->Init(
        -1, [&](int i) { confirmed.push_back(i); }, nullptr);
    page.WaitFrames(1);
    page.Tap("MutiSelectPage/Sheet/ConfirmButton");
    EXPECT_EQ(confirmed, (std::vector<int>{0, -1})) << "confirm without a choice hands back -1";
}

TEST(SwitchWidget, FlipsOnATapAndIsPutBackWithoutATellingAnyone) {
    PageDriver page;
    auto* o = page.Open("common", "Switch");
    auto* sw = o->GetComponent<Switch>();
    std::vector<bool> heard;
    sw->Init(true, [&](bool on) { heard.push_back(on); });
    page.WaitFrames(1);
    auto* image = o->GetComponent<Runtime::Image>();
    EXPECT_EQ(image->sprite, sw->sprites[1]);
    EXPECT_TRUE(heard.empty()) << "Init shows the state only";
    page.Tap("Switch");
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    EXPECT_EQ(image->sprite, sw->sprites[0]);
    page.Tap("Switch/HitArea");
    EXPECT_EQ(heard, (std::vector<bool>{false, true})) << "the taller hit area takes taps too";
    // The listener last heard true, so this is a real change of state: the sprite follows it,
    // while the count of calls stays at 2.
    sw->SetValue(false);
    EXPECT_EQ(image->sprite, sw->sprites[0]);
    EXPECT_EQ(heard.size(), 2u) << "a refused change is put back quietly";
    Runtime::Object::Destroy(o);
    page.WaitFrames(1);
}

// Each sheet gets a driver in a block of its own, so the first is gone before the second opens.
// The common Page is opened beneath the sheet, and the texts are filled in before the frames that
// precede the overflow check.
TEST(PickerSheets, ScreenshotsInBothLanguagesWithNoTextOverflowing) {
    for (auto language : {Language::Chinese, Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        const bool zh = language == Language::Chinese;
        {
            PageDriver page({.language = language});
            page.Open("common", "Page");
            auto* time = page.Open("common", "TimeSelection")->GetComponent<TimeSelection>();
            time->Init(8, 5, nullptr);
            time->title->text = zh ? "开始时间" : "Start time";
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Time", "Open");
        }
        {
            PageDriver page({.language = language});
            page.Open("common", "Page");
            auto* sheet = page.Open("common", "MutiSelectPage");
            const char* zhOptions[] = {"15 秒", "30 秒", "1 分钟", "3 分钟"};
            const char* enOptions[] = {"15 seconds", "30 seconds", "1 minute", "3 minutes"};
            for (int i = 0; i < 4; ++i)
                page.Get<Runtime::Text>("MutiSelectPage/Sheet/Content/Options/Option" + std::to_string(i) +
                                        "/Label")
                    ->text = zh ? zhOptions[i] : enOptions[i];
            page.Get<Runtime::Text>("MutiSelectPage/Sheet/Title")->text = zh ? "视频时长" : "Video length";
            sheet->GetComponent<MutiSelectPage>()->Init(1, nullptr, nullptr);
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Options", "Open");
        }
    }
}
