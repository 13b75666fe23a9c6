/*
 * Drives pages the way the UI tests do: open a template or build a field, act on it by path, then
 * read the result from the objects, the input state, the clock or the log. One test taps through a
 * dialog, one types into a field made by MakeField, one follows two fingers, and the last checks
 * overflow reports and screenshot names. Each test makes its own PageDriver, and frames pass only
 * through its calls, so a change may need WaitFrames before it can be seen.
 */
#include "Support/PageDriver.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

#include <filesystem>

using Zove::Testing::PageDriver;

namespace {

// A field of the toolkit under the page root, as a page template would make it.
Runtime::InputField* MakeField(Runtime::Object* parent) {
    auto* o = Runtime::Object::Create("Field", parent);
    auto* rect = o->AddComponent<Runtime::RectTransform>();
    rect->sizeDelta = {600, 120};
    o->AddComponent<Runtime::Image>();
    auto* text = Runtime::Object::Create("Text", o);
    text->AddComponent<Runtime::RectTransform>()->sizeDelta = {600, 120};
    auto* label = text->AddComponent<Runtime::Text>();
    label->fontSize = 38;
    // The label covers the whole field, so it must not catch the tap meant for the InputField on
    // the parent.
    label->raycastTarget = false;
    auto* field = o->AddComponent<Runtime::InputField>();
    field->SetTextComponent(label);
    return field;
}

} // namespace

TEST(PageDriver, StepsThroughATemplateOfTheCommonBundleAsAPersonWould) {
    PageDriver page;
    auto* dialog = page.Open("common", "TipDialog");
    ASSERT_NE(dialog, nullptr);
    // A path may start at the page or at the canvas; both spellings have to reach the same object.
    EXPECT_EQ(page.Find("TipDialog/Panel/ConfirmButton"),
              page.Find("Canvas/bg/TipDialog/Panel/ConfirmButton"));
    EXPECT_EQ(page.Find("TipDialog/NoSuchButton"), nullptr);

    int confirmed = 0;
    // The second callback is null, so the closing checked below rests on the template's own
    // binding alone.
    dialog->GetComponent<Zove::UI::Components::WindowTipCtrl>()->Init([&] { ++confirmed; }, nullptr);
    page.Tap("TipDialog/Panel/ConfirmButton");
    EXPECT_EQ(confirmed, 1) << "a tap at the button's centre clicks it";
    page.Tap("TipDialog/Panel/CancelButton");
    page.WaitFrames(1);
    EXPECT_EQ(page.Find("TipDialog"), nullptr) << "the template's own binding closed it";

    int backs = 0;
    Zove::UI::UIManager::Instance()->AddBackAction({[&] { ++backs; }, "Test"});
    page.PressBack();
    EXPECT_EQ(backs, 1);
}

TEST(PageDriver, TypesAndPastesIntoTheFocusedFieldAndWaitsOnTheManualClock) {
    PageDriver page;
    auto* field = MakeField(page.PageRoot());
    page.WaitFrames(1);
    page.Tap("Field");
    ASSERT_TRUE(field->IsFocused());
    page.Type("12");
    page.Paste("-3");
    // The paste makes 12-3, and one backspace takes the 3 off again.
    page.Backspace();
    EXPECT_EQ(field->GetText(), "12-");

    const double before = page.Driver().GetClock().Now();
    page.WaitSeconds(1.5);
    EXPECT_NEAR(page.Driver().GetClock().Now() - before, 1.5, 1.0 / 120.0);
}

TEST(PageDriver, PinchesWithTwoFingersThatMoveInTheSameFrames) {
    PageDriver page;
    // The fingers start 200 apart, at x 440 and 640, and end 100 apart, at 490 and 590: 50 pixels
    // each over 5 frames, so 10 a frame. The false keeps them down, so the checks below still see
    // two touches.
    page.Pinch({540, 960}, 200, 100, 5, false);
    ASSERT_EQ(Runtime::Input::TouchCount(), 2);
    EXPECT_EQ(Runtime::Input::GetTouch(0).position, (Runtime::Vector2{490, 960}));
    EXPECT_EQ(Runtime::Input::GetTouch(1).position, (Runtime::Vector2{590, 960}));
    // Each frame moves both, 10 closer in all.
    EXPECT_EQ(Runtime::Input::GetTouch(0).deltaPosition, (Runtime::Vector2{10, 0}));
    EXPECT_EQ(Runtime::Input::GetTouch(1).deltaPosition, (Runtime::Vector2{-10, 0}));
    // A second pinch goes on from where the fingers are.
    page.Pinch({540, 960}, 100, 300, 1);
    // This pinch leaves out the false, so the fingers lift and no touch is left a frame later.
    page.WaitFrames(1);
    EXPECT_EQ(Runtime::Input::TouchCount(), 0);
}

TEST(PageDriver, SavesScreenshotsByPageStateAndLanguageAndListsTextsThatOverflow) {
    PageDriver page({.language = PageDriver::Language::English});
    auto* field = MakeField(page.PageRoot());
    field->TextComponent()->text = "short";
    page.WaitFrames(1);
    EXPECT_TRUE(page.Overflowing().empty());
    field->TextComponent()->text =
        "A sentence far too long for a rectangle six hundred pixels wide and one line high";
    // An overflow is expected only where fonts are available; elsewhere the test still checks the
    // screenshot.
    if (Runtime::FontLibrary::IsAvailable()) {
        const auto overflowing = page.Overflowing();
        ASSERT_EQ(overflowing.size(), 1u);
        EXPECT_NE(overflowing[0].find("Canvas/bg/Field/Text"), std::string::npos);
    }

    const auto file = page.Screenshot("PageDriver", "Overflow");
    // Page and state are put in lower case, and the language code ends the name.
    EXPECT_EQ(file.filename(), "pagedriver-overflow-en.png");
    EXPECT_EQ(file.parent_path(), PageDriver::ScreensFolder());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    if (Runtime::FontLibrary::IsAvailable()) {
        EXPECT_TRUE(page.Logs().Contains("/Canvas/bg/Field/Text' does not fit"));
    }
}
