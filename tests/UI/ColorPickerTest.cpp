/*
 * Opens the colour sheet through a PageDriver and checks its colour conversions, handle positions,
 * pointer steering and confirmation. The fixture subscribes to both picker events, whose handlers
 * append to changes and selected, and the tests count those lists to prove how often something was
 * reported. Handles are measured as offsets between centres on the screen, so SetUp runs a frame
 * after opening before a test measures or taps. The byte round trip needs no page, and the
 * screenshot test builds its own page for each language.
 */
#include "UI/Components/ColorPicker.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/PageDriver.h"

#include <gtest/gtest.h>

using namespace Zove::UI::Components;
using Runtime::Object;
using Zove::Testing::PageDriver;

namespace {

// Comparing as bytes keeps float differences too small to change a channel from failing a test.
Runtime::Color32 Bytes(Runtime::Color c) {
    return Runtime::Color32::From(c);
}

void ExpectNear(Runtime::Vector2 got, Runtime::Vector2 expected) {
    EXPECT_NEAR(got.x, expected.x, 0.01f);
    EXPECT_NEAR(got.y, expected.y, 0.01f);
}

// The colour sheet of the common bundle (an 840 x 840 panel over an 840-wide hue bar) on the
// app's screen, with the events the RGB page listens to.
struct Picker : ::testing::Test {
    PageDriver page;
    ColorPicker* picker = nullptr;
    std::vector<Runtime::Color> changes;
    std::vector<Runtime::Color> selected;
    // Declared after the two lists its handlers append to, so it is destroyed before them.
    std::vector<Runtime::Subscription> subscriptions;

    static constexpr const char* HUE = "ColorPicker/Sheet/HueBar";
    static constexpr const char* PANEL = "ColorPicker/Sheet/Panel";

    void SetUp() override {
        ASSERT_TRUE(Open(page));
        page.WaitFrames(1);
    }
    // Gives null when the page or its component is missing, which the callers assert on. It can
    // run again once an earlier picker is gone: picker then points at the new one, while changes
    // and selected keep what they already hold.
    ColorPicker* Open(PageDriver& on) {
        picker = on.Open("common", "ColorPicker") ? on.Get<ColorPicker>("ColorPicker") : nullptr;
        if (!picker)
            return nullptr;
        subscriptions.push_back(
            picker->OnColorChanged.Subscribe([this](Runtime::Color c) { changes.push_back(c); }));
        subscriptions.push_back(
            picker->OnColorSelected.Subscribe([this](Runtime::Color c) { selected.push_back(c); }));
        return picker;
    }
    // A handle's place on the screen from the centre of its area.
    Runtime::Vector2 HandleOffset(const char* area, const char* handle) const {
        return page.CentreOf(std::string(area) + "/" + handle) - page.CentreOf(area);
    }
};

} // namespace

TEST(ColorRoundTrip, EveryByteColourComesBackAsItself) {
    // The picker's own path (bytes / 255 -> HSV -> RGB) and the device record's truncating
    // conversion of what it reports, for all 16,777,216 colours.
    int changed = 0;
    Zove::Bluetooth::Protocol::RGBControl record;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                float h, s, v;
                ColorPicker::RGBToHSV({r / 255.f, g / 255.f, b / 255.f, 1.f}, h, s, v);
                const auto picked = ColorPicker::OnBytes(ColorPicker::HSVToRGB(h, s, v));
                // The record truncates, so a channel that arrived as 127.99 instead of 128 would
                // be stored as 127 and counted as changed.
                record.SetColor({picked.r, picked.g, picked.b, picked.a});
                // Mismatches are counted rather than expected one by one, so a broken conversion
                // gives one failure instead of millions.
                if (record.Red != r || record.Green != g || record.Blue != b)
                    ++changed;
            }
    EXPECT_EQ(changed, 0);
}

TEST_F(Picker, PlacesTheHandlesForTheColourGiven) {
    picker->Init({1, 0, 0, 1});
    EXPECT_FLOAT_EQ(picker->hue, 0);
    EXPECT_FLOAT_EQ(picker->saturation, 1);
    EXPECT_FLOAT_EQ(picker->value, 1);
    // A handle sits at (fraction - 0.5) * 840 from the centre: hue 0 gives -420, the bar's left
    // end, and saturation 1 with value 1 gives 420, 420, the panel's top right corner.
    ExpectNear(HandleOffset(HUE, "HueHandle"), {-420, 0});
    ExpectNear(HandleOffset(PANEL, "SVHandle"), {420, 420});
    EXPECT_EQ(Bytes(page.Get<Runtime::Image>("ColorPicker/Sheet/Preview")->color),
              (Runtime::Color32{255, 0, 0, 255}));
    // Init reports the colour itself, and only once although it sets hue, saturation and value
    // together.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Bytes(changes[0]), (Runtime::Color32{255, 0, 0, 255}));

    picker->SetRGB(0, 0, 0);
    EXPECT_FLOAT_EQ(picker->value, 0);
    ExpectNear(HandleOffset(PANEL, "SVHandle"), {-420, -420});
    picker->SetColor({1, 1, 1, 1});
    ExpectNear(HandleOffset(PANEL, "SVHandle"), {-420, 420});
    // The alpha of 0.5 is not kept: the picker gives opaque colours. The channels are 0.2 * 255 =
    // 51, 0.4 * 255 = 102 and 0.6 * 255 = 153.
    picker->SetColor({0.2f, 0.4f, 0.6f, 0.5f});
    EXPECT_FLOAT_EQ(picker->GetColor().a, 1.f);
    EXPECT_EQ(Bytes(picker->GetColor()), (Runtime::Color32{51, 102, 153, 255}));
}

TEST_F(Picker, TapsAndDragsSteerTheAreaTheyBeganOn) {
    picker->Init({1, 0, 0, 1});
    const auto* panel = picker->svPanelImage->sprite->texture().get();
    page.Tap(HUE);
    // The bar's middle is half way round the hue circle, which is cyan. The tolerance of 0.0001 is
    // less than a tenth of a unit on the 840-wide bar.
    EXPECT_NEAR(picker->hue, 0.5f, 1e-4f);
    EXPECT_EQ(Bytes(picker->GetColor()), (Runtime::Color32{0, 255, 255, 255}));
    ExpectNear(HandleOffset(HUE, "HueHandle"), {0, 0});
    EXPECT_EQ(picker->svPanelImage->sprite->texture().get(), panel); // rebuilt in place
    // Full saturation and value show the pure hue, so cyan here proves that the same texture was
    // repainted for the new hue.
    EXPECT_EQ(panel->GetPixel32(255, 255), (Runtime::Color32{0, 255, 255, 255}));

    // The panel's bottom edge: black whatever the hue.
    const auto middle = page.CentreOf(PANEL);
    // 420 below the middle is half of the panel's 840, hence value 0. The 160 to the right only
    // changes the saturation, which black does not show.
    page.TapAt({middle.x + 160, middle.y - 420});
    EXPECT_FLOAT_EQ(picker->value, 0);
    EXPECT_EQ(Bytes(picker->GetColor()), (Runtime::Color32{0, 0, 0, 255}));

    // A drag begun on the panel keeps to the panel, held within it, even over the hue bar.
    page.DragFrom(middle, Runtime::Vector2{2000, page.CentreOf(HUE).y} - middle, 10, false);
    // The drag leaves the finger down, so the flag still holds until the TouchUp below. The end
    // point lies right of the panel and below it, so saturation is held at 1 and value at 0, while
    // the hue stays at the 0.5 of the earlier tap.
    EXPECT_TRUE(picker->isDraggingSV);
    EXPECT_FLOAT_EQ(picker->saturation, 1);
    EXPECT_FLOAT_EQ(picker->value, 0);
    EXPECT_NEAR(picker->hue, 0.5f, 1e-4f);
    ExpectNear(HandleOffset(PANEL, "SVHandle"), {420, -420});
    page.Driver().TouchUp({2000, page.CentreOf(HUE).y});
    EXPECT_FALSE(picker->isDraggingSV);
    // Outside both areas nothing happens.
    const auto before = changes.size();
    page.TapAt({10, 10});
    EXPECT_EQ(changes.size(), before);
}

TEST_F(Picker, ConfirmReportsTheOpaqueColourOnceAndThePickerIsGone) {
    picker->SetRGB(18, 52, 86);
    page.Tap("ColorPicker/Sheet/ConfirmButton");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(Bytes(selected[0]), (Runtime::Color32{18, 52, 86, 255}));
    page.WaitFrames(1);
    EXPECT_EQ(page.Find("ColorPicker"), nullptr);

    // The RGB page also confirms from the back slot, perhaps in the frame of the tap.
    ASSERT_TRUE(Open(page));
    page.WaitFrames(1);
    // Two calls with no frame between them: the second must not report again. The list still holds
    // the colour of the first picker, so one more makes 2.
    picker->Sure();
    picker->Sure();
    EXPECT_EQ(selected.size(), 2u);
}

TEST(ColorPickerScreen, ScreenshotsInBothLanguagesWithNoTextOverflowing) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language});
        ASSERT_TRUE(page.Open("common", "ColorPicker"));
        page.WaitFrames(1);
        page.Get<ColorPicker>("ColorPicker")->Init({0.12f, 0.31f, 0.82f, 1});
        page.Drag("ColorPicker/Sheet/Panel", {120, 80});
        page.WaitFrames(1);
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the entries that overflow.
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("ColorPicker", "Dragged");
    }
}
