/*
 * Drives sliders and input fields with simulated touches, keys and text, then checks their values,
 * their layout and the events they raise. A base fixture builds an event system and a canvas; one
 * derived fixture adds a slider, another an input field whose change and end-edit events are
 * recorded in lists. The tests act through the driver, which advances the application frame by
 * frame, or call the widget directly. Positions are screen coordinates: the slider's track starts
 * at x 340 and is 400 wide, so a touch at x stands for (x - 340) / 400 of it.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Clipboard.h"
#include "Runtime/UI/Events/EventSystem.h"
#include "Runtime/UI/Events/EventTrigger.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScreenKeyboard.h"
#include "Runtime/UI/Slider.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Runtime;

namespace {

struct WidgetFixture : ::testing::Test {
    // Destroyed after the members of the derived fixtures, because base members go last. Whatever
    // the application calls while it closes must therefore not reach into those members.
    HeadlessDriver driver{1.0 / 60.0};
    Object* canvas = nullptr;

    void SetUp() override {
        Object::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        driver.Step(1);
    }

    // Leaves the anchors alone. While they meet in one point, sizeDelta is the size itself.
    static RectTransform* Place(Object* o, Vector2 offset, Vector2 size) {
        auto* rt = RectTransform::Ensure(*o);
        rt->anchoredPosition = offset;
        rt->sizeDelta = size;
        return rt;
    }
    // With the anchors on the parent's corners, sizeDelta is only what is added to the parent's
    // size, so zero makes the rectangle exactly as large as the parent.
    static RectTransform* Stretch(Object* o) {
        auto* rt = RectTransform::Ensure(*o);
        rt->anchorMin = {0.f, 0.f};
        rt->anchorMax = {1.f, 1.f};
        rt->sizeDelta = {0.f, 0.f};
        return rt;
    }
    // Corners 0 and 2 lie diagonally opposite, so their mean is the middle of the rectangle.
    static Vector2 Centre(Object* o) {
        auto c = o->GetComponent<RectTransform>()->GetWorldCorners();
        return (c[0] + c[2]) * 0.5f;
    }
};

// --- slider -------------------------------------------------------------------------------

// A slider 400 wide (x 340..740) with a fill and a 20-wide handle, as templates build it.
struct SliderFixture : WidgetFixture {
    Slider* slider = nullptr;
    Object* handle = nullptr;
    RectTransform* fill = nullptr;

    void SetUp() override {
        WidgetFixture::SetUp();
        auto* o = Object::Create("Volume", canvas);
        Place(o, {0.f, 0.f}, {400.f, 40.f});
        o->AddComponent<Image>();
        auto* fillArea = Object::Create("Fill Area", o);
        Stretch(fillArea);
        auto* fillObject = Object::Create("Fill", fillArea);
        fill = Stretch(fillObject);
        fillObject->AddComponent<Image>();
        auto* handleArea = Object::Create("Handle Slide Area", o);
        Stretch(handleArea);
        handle = Object::Create("Handle", handleArea);
        // The 20 is added to the span between the anchors, so the handle is 20 wide only where its
        // x anchors meet.
        Stretch(handle)->sizeDelta = {20.f, 0.f};
        handle->AddComponent<Image>();
        slider = o->AddComponent<Slider>();
        slider->SetFillRect(fill);
        slider->SetHandleRect(handle->GetComponent<RectTransform>());
    }
};

} // namespace

TEST_F(SliderFixture, ATapOnTheTrackSetsTheValueThere) {
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    // (440 - 340) / 400 = 0.25. The fill's right anchor and the handle's centre must follow to the
    // same place, and the listener must hear of the change exactly once.
    driver.Tap({440.f, 960.f});
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(Centre(handle).x, 440.f);
    EXPECT_EQ(changes, (std::vector<float>{0.25f}));
    driver.Tap({100.f, 960.f}); // beyond the track: not the slider at all
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
}

TEST_F(SliderFixture, DraggingTheHandleMovesItWithoutAJump) {
    slider->SetValue(0.25f);
    // At 0.25 the handle's centre is at x 440, so the finger lands on 446. The slider has to keep
    // this offset of 6 through the drag; without it the press alone would give 106 / 400 = 0.265.
    const Vector2 grab = Centre(handle) + Vector2(6.f, 0.f); // off the handle's centre
    driver.TouchDown(grab);
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f) << "grabbing the handle keeps the value";
    // The finger is now at x 450 and the handle's centre at 444, which gives 104 / 400 = 0.26. The
    // 30 in y has no effect on a horizontal slider.
    driver.TouchMove(grab + Vector2(4.f, 30.f)); // below the drag threshold: a slider follows at once
    EXPECT_FLOAT_EQ(slider->Value(), 0.26f);
    driver.TouchMove(grab + Vector2(100.f, 0.f));
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    // Far past the end of the track, the value is held at the maximum.
    driver.TouchMove(grab + Vector2(900.f, 0.f));
    EXPECT_FLOAT_EQ(slider->Value(), 1.f);
    driver.TouchUp(grab + Vector2(900.f, 0.f));
}

TEST_F(SliderFixture, RangeWholeNumbersAndDirection) {
    slider->minValue = 0.f;
    slider->maxValue = 15.f;
    slider->wholeNumbers = true;
    // 201 / 400 of 15 is 7.54, which rounds to 8. One unit to the left, at x 540, the value would
    // be exactly 7.5 and the result would hang on how ties are rounded.
    driver.Tap({541.f, 960.f});
    EXPECT_FLOAT_EQ(slider->Value(), 8.f);
    // Values set from code are held within the range too, at both ends.
    slider->SetValue(99.f);
    EXPECT_FLOAT_EQ(slider->Value(), 15.f);
    slider->SetValue(-3.f);
    EXPECT_FLOAT_EQ(slider->Value(), 0.f);

    slider->direction = Slider::Direction::RightToLeft;
    // The same point that gave 0.25 from left to right is now three quarters of the way from the
    // right end: 0.75 * 15 = 11.25.
    driver.Tap({440.f, 960.f});
    EXPECT_FLOAT_EQ(slider->Value(), 11.f); // 0.75 of 15, rounded
    // The fill now grows from the right edge, so its left anchor moves instead of its right one: 1
    // - 11 / 15 is about 0.27.
    EXPECT_FLOAT_EQ(fill->anchorMin.x, 1.f - 11.f / 15.f);
}

TEST_F(SliderFixture, TemplateBindingsSeeTheUserButNotCode) {
    auto* trigger = slider->GetObject().AddComponent<EventTrigger>();
    std::vector<std::string> calls;
    trigger->On(EventTriggerType::PointerDown).AddTemplateBinding("PointDown", [&](PointerEventData&) {
        calls.push_back("PointDown");
    });
    trigger->On(EventTriggerType::Drag).AddTemplateBinding("Draging", [&](PointerEventData&) {
        calls.push_back("Draging");
    });
    trigger->On(EventTriggerType::PointerUp).AddTemplateBinding("PointDownUp", [&](PointerEventData&) {
        calls.push_back("PointDownUp");
    });
    trigger->On(EventTriggerType::EndDrag).AddTemplateBinding("EndDrag", [&](PointerEventData&) {
        calls.push_back("EndDrag");
    });

    // The bindings hang on pointer events, not on the value, so neither setter may reach them,
    // whether it notifies or not.
    slider->SetValue(0.9f);
    slider->SetValueWithoutNotify(0.1f);
    EXPECT_TRUE(calls.empty());

    // The value is 0.1 here, so the handle is around x 380 and the press lands on the bare track.
    // The drag ends at x 540, which is 0.5.
    driver.TouchDown({440.f, 960.f});
    driver.TouchMove({540.f, 960.f});
    driver.TouchUp({540.f, 960.f});
    // The release is reported before the end of the drag, and the single move gives a single drag
    // call.
    EXPECT_EQ(calls, (std::vector<std::string>{"PointDown", "Draging", "PointDownUp", "EndDrag"}));
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
}

TEST_F(SliderFixture, ANonInteractableSliderIgnoresTheUser) {
    slider->interactable = false;
    driver.Tap({440.f, 960.f});
    EXPECT_FLOAT_EQ(slider->Value(), 0.f);
}

// --- input field --------------------------------------------------------------------------

namespace {

struct InputFixture : WidgetFixture {
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> ends;

    void SetUp() override {
        WidgetFixture::SetUp();
        field = MakeField("Code", {0.f, 0.f});
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    }
    // Runs while the members still exist, so the listeners, which hold this, can be taken off in
    // time. The keyboard is reached through static calls and not through the fixture, so it is
    // hidden here for the next test.
    void TearDown() override {
        // The field ends its edit when the application closes, after these records are gone.
        field->onValueChanged.RemoveAllListeners();
        field->onEndEdit.RemoveAllListeners();
        ScreenKeyboard::Hide();
    }

    InputField* MakeField(const char* name, Vector2 offset) {
        auto* o = Object::Create(name, canvas);
        Place(o, offset, {400.f, 80.f});
        o->AddComponent<Image>()->color = Color::Clear(); // hidden entry: still takes taps
        auto* textObject = Object::Create("Text", o);
        Stretch(textObject);
        auto* text = textObject->AddComponent<Text>();
        text->raycastTarget = false;
        auto* holderObject = Object::Create("Placeholder", o);
        Stretch(holderObject);
        auto* holder = holderObject->AddComponent<Text>();
        holder->text = "Enter code";
        auto* f = o->AddComponent<InputField>();
        f->SetTextComponent(text);
        f->SetPlaceholder(holder);
        // The member field is still null only during the call from SetUp, so shown and placeholder
        // stay with the first field when a test makes another.
        if (!field) {
            shown = text;
            placeholder = holder;
        }
        return f;
    }
    // Queued text is handed out when a frame runs, so the step is needed before anything can be
    // checked.
    void Type(const std::string& utf8) {
        Input::QueueText(utf8);
        driver.Step(1);
    }
};

} // namespace

TEST(InputFieldFilter, ContentTypesKeepOnlyTheirCharacters) {
    struct Case {
        InputField::ContentType type;
        const char* typed;
        const char* kept;
    };
    using T = InputField::ContentType;
    // A minus sign is kept only at the start and a decimal point only once. Some literals are
    // split in two because a hex escape takes in every hex digit that follows: written in one
    // piece, the b or 2 after the escape would become part of it.
    const Case cases[] = {
        {T::IntegerNumber, "-12-3a4", "-1234"},
        {T::IntegerNumber, "5-", "5"},
        {T::IntegerNumber,
         "\xEF\xBC\x91"
         "2",
         "2"}, // a full-width digit is no ASCII digit
        {T::DecimalNumber, "-1.2.3", "-1.23"},
        {T::Alphanumeric, "ab_C 9\xE4\xB8\xAD!", "abC9"},
        {T::Standard, "a\nb\tc\x7F", "abc"},
        {T::Standard,
         "a\xFF"
         "b\xE4\xB8",
         "ab"}, // broken UTF-8 is dropped
        {T::Standard, "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {T::Pin, "12ab34", "1234"},
    };
    HeadlessDriver driver;
    auto* field = Object::Create("Field")->AddComponent<InputField>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->contentType = c.type;
        // Append adds to the text already there, so the field is reset for each case. The quiet
        // setter raises no change event.
        field->SetTextWithoutNotify("");
        field->Append(c.typed);
        EXPECT_EQ(field->GetText(), c.kept);
    }
}

TEST_F(InputFixture, ATapFocusesOpensTheKeyboardAndTypingAppends) {
    EXPECT_FALSE(ScreenKeyboard::IsShown());
    // The frame inside Type also uses up the queued 9, so it cannot turn up later when the field
    // has the focus.
    Type("9"); // not focused: ignored
    EXPECT_EQ(field->GetText(), "");

    driver.Tap(Centre(&field->GetObject()));
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(ScreenKeyboard::IsShown());
    // Focus alone does not hide the placeholder; it goes once there is text.
    EXPECT_TRUE(placeholder->Enabled());

    Type("12");
    Type("3");
    EXPECT_EQ(field->GetText(), "123");
    EXPECT_EQ(field->CaretPosition(), 3);
    EXPECT_EQ(shown->text, "123");
    EXPECT_FALSE(placeholder->Enabled());
    driver.PressKey(Key::Backspace);
    EXPECT_EQ(field->GetText(), "12");
    // One event for each piece of text delivered, not for each character: "12" arrives as one
    // change.
    EXPECT_EQ(changes, (std::vector<std::string>{"12", "123", "12"}));

    driver.PressKey(Key::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(ScreenKeyboard::IsShown());
    EXPECT_EQ(ends, (std::vector<std::string>{"12"}));
}

TEST_F(InputFixture, CharacterLimitCountsCodePointsAndBackspaceRemovesOne) {
    field->characterLimit = 4;
    field->ActivateInputField();
    Type("\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95\xE5\xA4\x9A"); // five CJK characters
    // The caret counts code points: the four characters kept take 12 bytes, yet the caret stands
    // at 4.
    EXPECT_EQ(field->CaretPosition(), 4);
    EXPECT_EQ(field->GetText(), "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95");
    Type("x");
    EXPECT_EQ(changes.size(), 1u) << "nothing changed at the limit";
    // Removes the whole last character, three bytes here, and not a single byte.
    field->Backspace();
    EXPECT_EQ(field->GetText(), "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B");
}

TEST_F(InputFixture, ChangeEventsOnlyOnARealChangeAndReentrantFiltersSettle) {
    field->SetText("");
    field->contentType = InputField::ContentType::IntegerNumber;
    field->ActivateInputField();
    // The filter drops all three letters, so the text stays as it was and no event may follow.
    Type("abc");
    EXPECT_TRUE(changes.empty());

    // A listener that writes a filtered text back: the handler runs once more, then it stops.
    field->contentType = InputField::ContentType::Standard;
    field->onValueChanged.AddListener([this](const std::string& s) {
        std::string digits;
        for (char c : s)
            if (c >= '0' && c <= '9')
                digits.push_back(c);
        if (digits != s)
            field->SetText(digits);
    });
    // The recorder from SetUp was added first, so it notes "1a" before this listener writes back
    // "1". That raises a nested event with "1", where digits equals the text, and the chain ends.
    Type("1a");
    EXPECT_EQ(changes, (std::vector<std::string>{"1a", "1"}));
    EXPECT_EQ(field->GetText(), "1");
    // Setting the text the field already holds is no change.
    field->SetText("1");
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(InputFixture, PasteGoesThroughTheFilterAndLimit) {
    field->contentType = InputField::ContentType::IntegerNumber;
    field->characterLimit = 3;
    Clipboard::SetText("12ab345");
    EXPECT_EQ(Clipboard::GetText(), "12ab345");
    // The filter has to come before the limit: "12ab345" becomes "12345" and is then cut to "123".
    // Cutting first would leave "12a" and so only "12". The paste needs no focus and counts as one
    // change.
    field->Paste();
    EXPECT_EQ(field->GetText(), "123");
    EXPECT_EQ(changes, (std::vector<std::string>{"123"}));
}

TEST_F(InputFixture, APressElsewhereEndsTheEditAndAnotherFieldTakesTheFocus) {
    // The fields are 80 high with their centres 300 apart, so they do not overlap and each tap
    // reaches just one.
    auto* other = MakeField("Phone", {0.f, 300.f});
    driver.Tap(Centre(&field->GetObject()));
    Type("7");
    driver.Tap(Centre(&other->GetObject()));
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(other->IsFocused());
    // Only the first field's events are recorded, so this shows that its edit ended once, with its
    // own text.
    EXPECT_EQ(ends, (std::vector<std::string>{"7"}));
    Type("8");
    EXPECT_EQ(other->GetText(), "8");
    EXPECT_EQ(field->GetText(), "7");

    driver.Tap({50.f, 50.f}); // nothing there
    EXPECT_FALSE(other->IsFocused());
    EXPECT_FALSE(ScreenKeyboard::IsShown());
}

TEST_F(InputFixture, MaskedTypesShowStarsAndHidingTheFieldEndsTheEdit) {
    field->contentType = InputField::ContentType::Password;
    field->ActivateInputField();
    // Five bytes but four characters, so four stars are shown, while GetText still returns the
    // real text.
    Type("p\xC3\xA4ss");
    EXPECT_EQ(shown->text, "****");
    EXPECT_EQ(field->GetText(), "p\xC3\xA4ss");
    // Deactivating the object must end the edit as a press elsewhere does: focus gone, keyboard
    // hidden, one end event.
    field->GetObject().SetActive(false);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(ScreenKeyboard::IsShown());
    EXPECT_EQ(ends.size(), 1u);
}
