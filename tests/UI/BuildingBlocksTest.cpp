/*
 * Opens the templates of the common bundle and checks that they load, react to touch and fit their
 * texts in Chinese and English. Small helpers place a block from the top of its parent, set a text
 * in the page's language and assemble a whole sample page. Blocks are reached by path, starting
 * with the name they were opened under, so a parent must be opened before its children are placed
 * or given text. The screenshot test uses a new page for each picture, so nothing carries over
 * between them.
 */
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Support/PageDriver.h"
#include "UI/Components/ButtonLook.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/Switch.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Zove::Testing::PageDriver;
using Language = PageDriver::Language;

namespace {

// Template names as Open takes them. A block added to the bundle is not loaded by the test below
// until it is listed here.
const char* kBlocks[] = {"TopBar",      "Page",       "PrimaryButton", "SecondaryButton", "DestructiveButton",
                         "Card",        "ListRow",    "Switch",        "SegmentedChoice", "Dialog",
                         "BottomSheet", "EmptyState", "ErrorState"};

const char* kWidgets[] = {"BarChartCard", "HeatmapCard", "QRCodeCard", "VideoPlayer",
                          "AvatarCrop",   "ColorPicker", "TipDialog"};

// Hangs an object from the top edge of its parent. Both vertical anchors and the pivot go to the
// top, so y is the distance of the top edge and negative values lie further down. The horizontal
// anchors stay as the template has them, so a stretched block keeps its width. A height of 0
// leaves the template's own.
void Place(Runtime::Object* o, float y, float height = 0.f) {
    auto* rect = o->GetComponent<Runtime::RectTransform>();
    rect->anchorMin = {rect->anchorMin.x, 1.f};
    rect->anchorMax = {rect->anchorMax.x, 1.f};
    rect->pivot = {0.5f, 1.f};
    rect->anchoredPosition = {rect->anchoredPosition.x, y};
    if (height > 0.f)
        rect->sizeDelta.y = height;
}

void SetText(PageDriver& page, const std::string& path, const std::string& zh, const std::string& en) {
    auto* text = page.Get<Runtime::Text>(path);
    // A wrong path is reported by name, and the helper returns before using the null pointer. The
    // caller carries on, so later texts are still tried.
    ASSERT_NE(text, nullptr) << path;
    text->text = page.CurrentLanguage() == Language::Chinese ? zh : en;
}

// One screen of the building blocks: a page with its top bar, a card of rows with a switch,
// the three buttons and the segmented choice.
void BuildGallery(PageDriver& page) {
    page.Open("common", "Page");
    SetText(page, "Page/TopBar/Title", "设备设置", "Device settings");
    auto* content = page.Find("Page/Content");
    auto* card = page.Open("common", "Card", content);
    // Two rows of 150 and 48 to spare make 348. With its top at -32 the card ends at -380, which
    // leaves 40 before the first button at -420.
    Place(card, -32, 2 * 150 + 48);
    for (int i = 0; i < 2; ++i) {
        auto* row = page.Open("common", "ListRow", page.Find("Page/Content/Card/Content"));
        // Both rows are opened under the same name; renaming each one at once gives it a path of
        // its own before the next is added.
        row->SetName("Row" + std::to_string(i));
        Place(row, -150.f * static_cast<float>(i));
    }
    SetText(page, "Page/Content/Card/Content/Row0/Title", "补光灯", "Fill light");
    // The row's value and chevron make way for the switch, which is put at the right-hand end
    // instead.
    SetText(page, "Page/Content/Card/Content/Row0/Value", "", "");
    page.Find("Page/Content/Card/Content/Row0/Chevron")->SetActive(false);
    auto* sw = page.Open("common", "Switch", page.Find("Page/Content/Card/Content/Row0"));
    auto* swRect = sw->GetComponent<Runtime::RectTransform>();
    // Anchors and pivot sit at the middle of the right edge, so -48 is the gap between the switch
    // and the edge of the row, and the switch stays centred whatever the row's height.
    swRect->anchorMin = swRect->anchorMax = {1.f, 0.5f};
    swRect->pivot = {1.f, 0.5f};
    swRect->anchoredPosition = {-48.f, 0.f};
    // Starts switched on; no callback is needed for a picture.
    sw->GetComponent<Zove::UI::Components::Switch>()->Init(true, nullptr);
    SetText(page, "Page/Content/Card/Content/Row1/Title", "检测距离", "Detection distance");
    SetText(page, "Page/Content/Card/Content/Row1/Value", "3 米", "3 m");

    const char* buttons[] = {"PrimaryButton", "SecondaryButton", "DestructiveButton"};
    const char* zh[] = {"保存", "取消", "恢复出厂设置"};
    const char* en[] = {"Save", "Cancel", "Factory reset"};
    for (int i = 0; i < 3; ++i) {
        auto* b = page.Open("common", buttons[i], content);
        // Tops at -420, -572 and -724, one every 152, which leaves the choice at -900 clear below
        // the last one.
        Place(b, -420.f - 152.f * static_cast<float>(i));
        SetText(page, std::string("Page/Content/") + buttons[i] + "/Label", zh[i], en[i]);
    }
    auto* segments = page.Open("common", "SegmentedChoice", content);
    Place(segments, -900);
    const char* angles[] = {"60°", "90°", "120°"};
    for (int i = 0; i < 3; ++i)
        SetText(page, "Page/Content/SegmentedChoice/Option" + std::to_string(i) + "/Label", angles[i],
                angles[i]);
    segments->GetComponent<Zove::UI::Components::MutiSelectPage>()->Init(1, nullptr, nullptr);
}

} // namespace

TEST(BuildingBlocks, EveryBlockAndWidgetOfTheCommonBundleLoads) {
    // One page takes all the templates, so its log covers both loops when it is searched at the
    // end. The checks in the loops are not fatal, so one missing template does not hide the
    // others.
    PageDriver page;
    for (const char* name : kBlocks) {
        SCOPED_TRACE(name);
        EXPECT_NE(page.Open("common", name), nullptr);
    }
    // The shared widgets take their type and colours from the same style table.
    for (const char* name : kWidgets) {
        SCOPED_TRACE(name);
        EXPECT_NE(page.Open("common", name), nullptr);
    }
    EXPECT_FALSE(page.Logs().Contains(Runtime::LogLevel::Warning, "[Template]"))
        << "every token and sprite is known";
}

TEST(BuildingBlocks, TheTopBarsBackChevronRunsThePagesBackAction) {
    PageDriver page;
    page.Open("common", "Page");
    int backs = 0;
    // The action is registered with the UI manager and not with the page, so the count shows that
    // the chevron goes through the manager's current back action.
    Zove::UI::UIManager::Instance()->RegisterBackAction({[&] { ++backs; }, "Test"});
    page.Tap("Page/TopBar/Back");
    EXPECT_EQ(backs, 1);
}

TEST(BuildingBlocks, ButtonsShrinkWhilePressedAndGreyOutWhenDisabled) {
    PageDriver page;
    auto* button = page.Open("common", "PrimaryButton");
    page.WaitFrames(1);
    auto* look = button->GetComponent<Zove::UI::Components::ButtonLook>();
    auto* fill = button->GetComponent<Runtime::Image>();
    // The normal colour is read after a frame has passed and kept, so the release can be compared
    // with it without naming the colour.
    const auto primary = fill->color;
    // The finger goes down and stays down: the pressed look has to be read before TouchUp. The
    // whole button shrinks to 96%, as the scale is set on its root.
    page.Driver().TouchDown(page.CentreOf("PrimaryButton"));
    page.WaitFrames(1);
    EXPECT_EQ(look->CurrentState(), Zove::UI::Components::ButtonLook::State::Pressed);
    EXPECT_FLOAT_EQ(button->GetComponent<Runtime::RectTransform>()->localScale.x, 0.96f);
    EXPECT_NE(fill->color, primary);
    page.Driver().TouchUp(page.CentreOf("PrimaryButton"));
    page.WaitFrames(1);
    EXPECT_FLOAT_EQ(button->GetComponent<Runtime::RectTransform>()->localScale.x, 1.f);
    EXPECT_EQ(fill->color, primary);

    // Just the flag is changed. The look picks this up by the next frame and recolours both the
    // fill and the label.
    button->GetComponent<Runtime::Button>()->interactable = false;
    page.WaitFrames(1);
    EXPECT_EQ(Runtime::Color32::From(fill->color), (Runtime::Color32{0xE3, 0xE6, 0xEC, 0xFF})) << "divider";
    EXPECT_EQ(Runtime::Color32::From(page.Get<Runtime::Text>("PrimaryButton/Label")->color),
              (Runtime::Color32{0xA9, 0xAF, 0xBA, 0xFF}))
        << "textDisabled";
}

TEST(BuildingBlocks, ScreenshotsInBothLanguagesWithNoTextOverflowing) {
    // Five pictures in each language, ten in all. The inner blocks end each PageDriver before the
    // next is made.
    for (auto language : {Language::Chinese, Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        {
            PageDriver page({.language = language});
            BuildGallery(page);
            // Frames pass after the texts are set, so the overflow check and the picture both see
            // the finished screen. Comparing with an empty list makes a failure print the entries
            // that overflow.
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Blocks", "Gallery");
        }
        {
            PageDriver page({.language = language});
            page.Open("common", "Page");
            SetText(page, "Page/TopBar/Title", "消息", "Messages");
            page.Open("common", "EmptyState", page.Find("Page/Content"));
            SetText(page, "Page/Content/EmptyState/Heading", "暂无消息", "No messages yet");
            SetText(page, "Page/Content/EmptyState/Caption", "设备的提醒会显示在这里",
                    "Alerts from your device show up here");
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Blocks", "Empty");
        }
        {
            PageDriver page({.language = language});
            page.Open("common", "Page");
            SetText(page, "Page/TopBar/Title", "击杀记录", "Kill records");
            auto* error = page.Open("common", "ErrorState", page.Find("Page/Content"));
            SetText(page, "Page/Content/ErrorState/Heading", "加载失败", "Could not load");
            SetText(page, "Page/Content/ErrorState/Caption", "请检查网络后重试",
                    "Check the network and try again");
            // The retry button is switched on explicitly, so the picture shows the error state in
            // its fullest form, with heading, caption and button together.
            error->Find("Button")->SetActive(true);
            SetText(page, "Page/Content/ErrorState/Button/Label", "重试", "Try again");
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Blocks", "Error");
        }
        {
            PageDriver page({.language = language});
            page.Open("common", "Page");
            SetText(page, "Page/TopBar/Title", "设备信息", "Device info");
            // Opened without a parent, unlike the empty and error states, so it is not placed
            // inside the page's content. The long English sentence puts the most strain on the
            // panel's text.
            page.Open("common", "Dialog");
            SetText(page, "Dialog/Panel/Title", "提示", "Notice");
            SetText(page, "Dialog/Panel/Content", "确定要恢复出厂设置吗？设备上的记录将被清除。",
                    "Reset the device to its factory settings? Its records will be erased.");
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Blocks", "Dialog");
        }
        {
            PageDriver page({.language = language});
            page.Open("common", "Page");
            // Also opened apart from the page's content. Only the title is filled in, as the sheet
            // has no rows of its own here.
            page.Open("common", "BottomSheet");
            SetText(page, "BottomSheet/Sheet/Title", "视频时长", "Video length");
            page.WaitFrames(2);
            EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
            page.Screenshot("Blocks", "Sheet");
        }
    }
}
