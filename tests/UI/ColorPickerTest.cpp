#include "UI/Components/ColorPicker.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

#include <gtest/gtest.h>

using namespace Zove::UI::Components;
using Runtime::Object;

namespace {

struct Picker : ::testing::Test {
    Runtime::HeadlessDriver driver;
    Object* root = Object::Create("ColorPicker");
    ColorPicker* picker = nullptr;
    Runtime::RectTransform* hueHandle = nullptr;
    Runtime::RectTransform* svHandle = nullptr;
    std::vector<Runtime::Color> changes;
    std::vector<Runtime::Color> selected;
    std::vector<Runtime::Subscription> subscriptions;

    Runtime::RectTransform* Area(const char* name, Runtime::Vector2 size, Runtime::Vector2 at) {
        Object* o = Object::Create(name, root);
        auto* rect = o->AddComponent<Runtime::RectTransform>();
        rect->sizeDelta = size;
        rect->anchoredPosition = at;
        return rect;
    }
    void SetUp() override {
        root->AddComponent<Runtime::RectTransform>()->sizeDelta = {1080, 1920};
        auto* hueBar = Area("HueBar", {720, 60}, {0, -500});
        auto* svPanel = Area("Panel", {720, 720}, {0, 100});
        hueHandle = Area("HueHandle", {40, 80}, {0, -500});
        svHandle = Area("SVHandle", {40, 40}, {0, 0});
        picker = root->AddComponent<ColorPicker>();
        picker->hueBar = hueBar->WeakAs<Runtime::RectTransform>();
        picker->hueBarImage = hueBar->GetObject().AddComponent<Runtime::Image>()->WeakAs<Runtime::Image>();
        picker->svPanel = svPanel->WeakAs<Runtime::RectTransform>();
        picker->svPanelImage = svPanel->GetObject().AddComponent<Runtime::Image>()->WeakAs<Runtime::Image>();
        picker->hueHandle = hueHandle->WeakAs<Runtime::RectTransform>();
        picker->svHandle = svHandle->WeakAs<Runtime::RectTransform>();
        subscriptions.push_back(
            picker->OnColorChanged.Subscribe([this](Runtime::Color c) { changes.push_back(c); }));
        subscriptions.push_back(
            picker->OnColorSelected.Subscribe([this](Runtime::Color c) { selected.push_back(c); }));
        driver.Step(1);
    }
};

Runtime::Color32 Bytes(Runtime::Color c) {
    return Runtime::Color32::From(c);
}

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
                record.SetColor({picked.r, picked.g, picked.b, picked.a});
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
    EXPECT_FLOAT_EQ(hueHandle->anchoredPosition.x, -360);
    EXPECT_FLOAT_EQ(hueHandle->anchoredPosition.y, -500);
    EXPECT_EQ(svHandle->anchoredPosition, (Runtime::Vector2{360, 360}));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Bytes(changes[0]), (Runtime::Color32{255, 0, 0, 255}));

    picker->SetRGB(0, 0, 0);
    EXPECT_FLOAT_EQ(picker->value, 0);
    EXPECT_EQ(svHandle->anchoredPosition, (Runtime::Vector2{-360, -360}));
    picker->SetColor({1, 1, 1, 1});
    EXPECT_EQ(svHandle->anchoredPosition, (Runtime::Vector2{-360, 360}));
    picker->SetColor({0.2f, 0.4f, 0.6f, 0.5f});
    EXPECT_FLOAT_EQ(picker->GetColor().a, 1.f);
    EXPECT_EQ(Bytes(picker->GetColor()), (Runtime::Color32{51, 102, 153, 255}));
}

TEST_F(Picker, TapsAndDragsSteerTheAreaTheyBeganOn) {
    picker->Init({1, 0, 0, 1});
    const auto* panel = picker->svPanelImage->sprite->texture().get();
    Runtime::PointerEventData tap;
    // The hue bar's centre, in screen pixels (the canvas is 1080 x 1920 at scale 1).
    tap.position = {540, 960 - 500};
    picker->OnPointerClick(tap);
    EXPECT_NEAR(picker->hue, 0.5f, 1e-4f);
    EXPECT_EQ(Bytes(picker->GetColor()), (Runtime::Color32{0, 255, 255, 255}));
    EXPECT_EQ(picker->svPanelImage->sprite->texture().get(), panel); // rebuilt in place
    EXPECT_EQ(panel->GetPixel32(255, 255), (Runtime::Color32{0, 255, 255, 255}));

    // The panel's bottom edge: black whatever the hue.
    tap.position = {700, 960 + 100 - 360};
    picker->OnPointerClick(tap);
    EXPECT_FLOAT_EQ(picker->value, 0);
    EXPECT_EQ(Bytes(picker->GetColor()), (Runtime::Color32{0, 0, 0, 255}));

    // A drag begun on the panel keeps to the panel, held within it, even over the hue bar.
    Runtime::PointerEventData drag;
    drag.position = {540, 960 + 100};
    picker->OnBeginDrag(drag);
    EXPECT_TRUE(picker->isDraggingSV);
    drag.position = {2000, 960 - 500};
    picker->OnDrag(drag);
    EXPECT_FLOAT_EQ(picker->saturation, 1);
    EXPECT_FLOAT_EQ(picker->value, 0);
    EXPECT_NEAR(picker->hue, 0.5f, 1e-4f);
    picker->OnEndDrag(drag);
    EXPECT_FALSE(picker->isDraggingSV);
    // Outside both areas nothing happens.
    const auto before = changes.size();
    tap.position = {10, 10};
    picker->OnPointerClick(tap);
    EXPECT_EQ(changes.size(), before);
}

TEST_F(Picker, SureReportsOnceAndThePickerIsGone) {
    picker->SetRGB(18, 52, 86);
    picker->Sure();
    picker->Sure();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(Bytes(selected[0]), (Runtime::Color32{18, 52, 86, 255}));
    auto weak = picker->WeakAs<ColorPicker>();
    driver.Step(1);
    EXPECT_FALSE(weak);
}
