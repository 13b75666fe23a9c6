/*
 * Drives two widgets of the common bundle through a simulated page: a verification code field and
 * a list that asks for more rows near its end. The CodeInput fixture opens the field, subscribes
 * to its change and completion events and taps it, so a test can type at once and compare the
 * recorded events with the boxes and with GetCode. The Loader fixture fills a list, lets it lay
 * out and zeroes its counter before a test scrolls. Records pile up within a test, so they are
 * cleared where a fresh count matters. Two screen tests render the widgets in Chinese and English
 * and check that nothing overflows.
 */
#include "Runtime/Object.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "Support/PageDriver.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Components/VerticalScrollLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zove::UI::Components;
using Zove::Testing::PageDriver;

namespace {

// The code input of the common bundle, focused, with its events recorded.
struct CodeInput : ::testing::Test {
    PageDriver page;
    VerificationCodeInput* input = nullptr;
    std::vector<std::string> changed, completed;
    Runtime::Subscription a, b;

    void SetUp() override { Open(); }
    // Both options are set before the first frame, and the tap comes after it, so the widget has
    // had a frame with its settings before any input arrives. The tap leaves the field focused,
    // which is why tests type without tapping first.
    void Open(bool autoSubmit = true, std::string displayChar = "") {
        auto* o = page.Open("common", "VerificationCodeInput");
        input = o->GetComponent<VerificationCodeInput>();
        input->autoSubmit = autoSubmit;
        input->displayChar = std::move(displayChar);
        a = input->OnCodeChanged.Subscribe([this](const std::string& c) { changed.push_back(c); });
        b = input->OnCodeCompleted.Subscribe([this](const std::string& c) { completed.push_back(c); });
        page.WaitFrames(1);
        page.Tap("VerificationCodeInput/Field");
    }
    // Reads the six boxes as displayed rather than the widget's own state, in order from Box0 to
    // Box5. A code of 42 reads as 4, 2 and four dashes.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (int i = 0; i < 6; ++i)
            out.push_back(page.TextOf("VerificationCodeInput/Boxes/Box" + std::to_string(i) + "/Text"));
        return out;
    }
};

} // namespace

TEST_F(CodeInput, TypingSixDigitsShowsThemAndReportsCompletionOnce) {
    EXPECT_EQ(Boxes(), (std::vector<std::string>(6, "-")));
    for (const char* digit : {"1", "2", "3", "4", "5", "6"})
        page.Type(digit);
    // Each change event carries the whole code so far, not the digit just typed; completion comes
    // only with the sixth.
    EXPECT_EQ(changed, (std::vector<std::string>{"1", "12", "123", "1234", "12345", "123456"}));
    EXPECT_EQ(completed, (std::vector<std::string>{"123456"}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    page.Type("7");
    EXPECT_EQ(completed.size(), 1u) << "a seventh digit changes nothing";
    EXPECT_EQ(input->GetCode(), "123456");

    // Dropping to five digits reports a change but no completion, and the last box goes back to
    // its dash. Filling the sixth place again counts as a new completion, even though the first
    // five digits never changed.
    page.Backspace();
    EXPECT_EQ(changed.back(), "12345");
    EXPECT_EQ(Boxes().back(), "-");
    EXPECT_EQ(completed.size(), 1u);
    page.Type("9");
    EXPECT_EQ(completed, (std::vector<std::string>{"123456", "123459"}))
        << "re-entering the last digit completes again";
    EXPECT_TRUE(page.Logs().Contains("[VerificationCodeInput] 自动提交"));
    EXPECT_FALSE(page.Logs().Contains("123459")) << "the code stays out of the log";
}

// Typing and pasting must end in the same code. Filtering comes before the length limit matters:
// 12-34 56 has eight characters but still yields all six digits, while 98765432 is cut after its
// sixth digit.
TEST_F(CodeInput, TypedAndPastedMixedTextKeepsOnlyTheDigits) {
    struct Case {
        const char* what;
        bool paste;
        const char* text;
        const char* code;
        bool complete;
    };
    const Case cases[] = {
        {"typed with a dash and a blank", false, "12-34 56", "123456", true},
        {"pasted with a dash and a blank", true, "12-34 56", "123456", true},
        {"pasted letters among digits", true, "a1b2c3", "123", false},
        {"pasted too many", true, "98765432", "987654", true},
        {"a leading minus", true, "-42", "42", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear goes before the two records are emptied, because clearing a field that holds the
        // previous case's code reports an empty code itself.
        input->Clear();
        changed.clear();
        completed.clear();
        if (c.paste)
            page.Paste(c.text);
        else
            page.Type(c.text);
        EXPECT_EQ(input->GetCode(), c.code);
        ASSERT_FALSE(changed.empty());
        // Only the last change is compared, since typed text may report intermediate codes on the
        // way; completion must still come exactly once for a full code.
        EXPECT_EQ(changed.back(), c.code);
        EXPECT_EQ(completed.size(), c.complete ? 1u : 0u);
    }
    // The full-width and Arabic-Indic digits are kept as they are, not turned into ASCII; only the
    // hyphen goes.
    EXPECT_EQ(VerificationCodeInput::FilterNumeric("１２-٣4"), "１２٣4") << "digits of any script";
}

TEST_F(CodeInput, WithoutAutoSubmitCompletionWaitsForTheEndOfEditing) {
    // The fixture has already opened the widget with the option on, so this also shows that the
    // flag can be switched off later and still takes effect.
    input->autoSubmit = false;
    page.Type("12345");
    page.Driver().PressKey(Runtime::Key::Return);
    EXPECT_TRUE(completed.empty()) << "five digits at the end of the edit";
    // Return ended the edit, so the field has to be tapped again. The five digits survive that,
    // and the 6 completes them to 123456, which is reported only at the next Return.
    page.Tap("VerificationCodeInput/Field");
    page.Type("6");
    EXPECT_TRUE(completed.empty());
    page.Driver().PressKey(Runtime::Key::Return);
    EXPECT_EQ(completed, (std::vector<std::string>{"123456"}));
}

TEST_F(CodeInput, SetCodeReportsEachEventOnceAndClearReportsOnlyAnEmptyCode) {
    input->SetCode("654321");
    EXPECT_EQ(changed, (std::vector<std::string>{"654321"}));
    EXPECT_EQ(completed, (std::vector<std::string>{"654321"}));
    // Setting the code from outside must reach the input field too, or the next keystroke would
    // edit a stale text.
    EXPECT_EQ(input->inputField->GetText(), "654321");
    changed.clear();
    input->Clear();
    EXPECT_EQ(changed, (std::vector<std::string>{""}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>(6, "-")));
    input->Clear();
    EXPECT_EQ(changed.size(), 1u) << "clearing an empty field reports nothing";
    EXPECT_EQ(completed.size(), 1u);

    // The mask can change while the widget is live. It replaces filled boxes only, so two digits
    // give two stars and the empty places keep their dash.
    input->displayChar = "*";
    page.Type("42");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"*", "*", "-", "-", "-", "-"}));
}

// Six texts lie below the root: four in boxes and two inside the field. Only the four may count as
// boxes, and their number sets the code length and the field's character limit.
TEST(CodeInputBoxes, TheFieldsOwnTextsAreNoBoxesAndFewerBoxesShortenTheCode) {
    PageDriver page;
    // Four boxes and a field with a text and a placeholder, the boxes found by the widget.
    auto* root = Runtime::Object::Create("Code", page.PageRoot());
    root->AddComponent<Runtime::RectTransform>()->sizeDelta = {600, 150};
    for (int i = 0; i < 4; ++i) {
        auto* box = Runtime::Object::Create("Box" + std::to_string(i), root);
        box->AddComponent<Runtime::RectTransform>();
        box->AddComponent<Runtime::Text>();
    }
    auto* fieldObject = Runtime::Object::Create("Field", root);
    fieldObject->AddComponent<Runtime::RectTransform>()->sizeDelta = {600, 150};
    fieldObject->AddComponent<Runtime::Image>()->color = Runtime::Color::Clear();
    auto* fieldText = Runtime::Object::Create("Text", fieldObject)->AddComponent<Runtime::Text>();
    auto* placeholder = Runtime::Object::Create("Placeholder", fieldObject)->AddComponent<Runtime::Text>();
    auto* field = fieldObject->AddComponent<Runtime::InputField>();
    field->SetTextComponent(fieldText);
    field->SetPlaceholder(placeholder);
    // The widget is added last, when the boxes and the field with its two texts are already in
    // place for it to find, and then gets a frame before anything is checked.
    auto* input = root->AddComponent<VerificationCodeInput>();
    page.WaitFrames(1);

    EXPECT_EQ(input->digitTexts.size(), 4u);
    EXPECT_EQ(input->codeLength, 4);
    EXPECT_EQ(field->characterLimit, 4);
    EXPECT_EQ(field->contentType, Runtime::InputField::ContentType::IntegerNumber);
    // The field's own text and placeholder turn fully transparent, so the digits are seen in the
    // boxes alone.
    EXPECT_EQ(fieldText->color.a, 0.f);
    EXPECT_EQ(placeholder->color.a, 0.f);
    int completions = 0;
    auto sub = input->OnCodeCompleted.Subscribe([&](const std::string&) { ++completions; });
    page.Tap("Code/Field");
    // Six digits meet a limit of four: the paste is cut to 1234, and that already completes the
    // code.
    page.Paste("123456");
    EXPECT_EQ(input->GetCode(), "1234");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(fieldText->text, "1234") << "the field's own text is not overwritten as a box";
}

TEST(CodeInputScreen, ScreenshotsInBothLanguages) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        PageDriver page({.language = language});
        page.Open("common", "Page");
        page.Get<Runtime::Text>("Page/TopBar/Title")->text =
            language == PageDriver::Language::Chinese ? "输入验证码" : "Enter the code";
        page.Open("common", "VerificationCodeInput", page.Find("Page/Content"));
        page.WaitFrames(1);
        page.Tap("Page/Content/VerificationCodeInput/Field");
        // Four of six digits, so the picture shows filled and empty boxes side by side.
        page.Type("2468");
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("CodeInput", "Partial");
    }
}

namespace {

// A list of the common bundle holding 30 rows of 150 in a 1920-high view: the content is 4500
// high, 2580 of it beyond the view.
struct Loader : ::testing::Test {
    PageDriver page;
    VerticalScrollLoader* loader = nullptr;
    Runtime::ScrollRect* scroll = nullptr;
    int loads = 0;

    void SetUp() override {
        auto* list = page.Open("common", "ScrollList");
        for (int i = 0; i < 30; ++i)
            page.Open("common", "ListRow", page.Find("ScrollList/Content"))
                ->SetName("Row" + std::to_string(i));
        loader = list->GetComponent<VerticalScrollLoader>();
        scroll = list->GetComponent<Runtime::ScrollRect>();
        // The listener is attached before the layout frames, so a load fired while the list was
        // still empty is counted too; the counter is therefore zeroed after the reset.
        loader->onLoadTriggered.AddListener([this] { ++loads; });
        page.WaitFrames(2);
        // The list was empty for a frame before its rows were laid out; the owner starts afresh.
        loader->ResetLoader();
        loads = 0;
    }
};

} // namespace

TEST_F(Loader, FiresOnceAtEightyPercentUntilThePageArrives) {
    ASSERT_NEAR(scroll->Content()->Size().y, 4500.f, 1.f);
    // One scroll position, the load count expected there, and what the owner does afterwards. The
    // action runs after the check, so it shows in the following steps.
    struct Step {
        float y;
        const char* then;
        int loads;
    };
    // Position 1 is the top and 0 the bottom, so 80 % scrolled is 0.2: 0.21 stays quiet and 0.15
    // fires. Further scrolling at 0.1 and 0.0 adds nothing until the load is completed, then 0.05
    // fires the second. After all data is loaded 0.05 is silent, and a reset lets 0.19 fire the
    // fourth.
    const Step steps[] = {
        {0.5f, "", 0},         {0.21f, "", 0},     {0.15f, "", 1},        {0.1f, "", 1},
        {0.0f, "complete", 1}, {0.05f, "", 2},     {0.9f, "complete", 2}, {0.1f, "all", 3},
        {0.05f, "", 3},        {0.5f, "reset", 3}, {0.19f, "", 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.y);
        scroll->SetVerticalNormalizedPosition(s.y);
        page.WaitFrames(1);
        EXPECT_EQ(loads, s.loads);
        if (std::string(s.then) == "complete")
            loader->OnLoadComplete();
        if (std::string(s.then) == "all")
            loader->SetAllDataLoaded();
        if (std::string(s.then) == "reset")
            loader->ResetLoader();
    }
}

TEST_F(Loader, AFingerScrollingDownTheListTriggersTheNextPage) {
    // 85 % of the 2580 beyond the view is 2193; two drags of 1100 with a glide after each.
    page.DragFrom({540, 300}, {0, 1100}, 10);
    page.WaitFrames(2);
    // The trigger lies at 80 % of 2580, which is 2064. One drag of 1100 stays well short of it,
    // while the second brings the total to about 2300.
    EXPECT_EQ(loads, 0);
    page.DragFrom({540, 300}, {0, 1200}, 10);
    page.WaitSeconds(1.0);
    EXPECT_EQ(loads, 1);
    // Nobody has called OnLoadComplete, so the loader stays busy and the glide after the drag
    // cannot fire it again.
    EXPECT_TRUE(loader->isLoading);
}

TEST(LoaderScreen, AListOfRowsInBothLanguages) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        const bool zh = language == PageDriver::Language::Chinese;
        PageDriver page({.language = language});
        page.Open("common", "Page");
        page.Get<Runtime::Text>("Page/TopBar/Title")->text = zh ? "视频" : "Videos";
        auto* list = page.Open("common", "ScrollList", page.Find("Page/Content"));
        // Rows are filled through their own Title and Value children, before the two frames that
        // lay the list out and before overflow is measured.
        for (int i = 0; i < 12; ++i) {
            auto* row = page.Open("common", "ListRow", list->Find("Content"));
            row->Find("Title")->GetComponent<Runtime::Text>()->text =
                zh ? "12月" + std::to_string(i + 1) + "日 录像"
                   : "Recording of 1" + std::to_string(i) + " Dec";
            row->Find("Value")->GetComponent<Runtime::Text>()->text = zh ? "30 秒" : "30 s";
        }
        page.WaitFrames(2);
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("ScrollList", "Rows");
    }
}
