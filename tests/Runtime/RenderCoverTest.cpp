// What an opaque quad covers wholly is not drawn. Every case compares the picture with one in
// which every command is drawn: a wrong skip shows as differing pixels.
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include "RenderBox.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Runtime;

namespace {

constexpr int W = 200, H = 100;

struct RenderCover : ::testing::Test {
    HeadlessDriver driver;
    std::unique_ptr<Display> display;
    Object* canvas = nullptr;

    void SetUp() override {
        display = Display::Create({.headless = true, .logicalWidth = W, .logicalHeight = H});
        ASSERT_TRUE(display);
        display->Attach(driver.App());
        canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>()->referenceResolution = {W, H};
    }
    void TearDown() override {
        Object::Destroy(canvas);
        display.reset();
        Input::SetScreenSize(1080, 1920);
    }

    Image* Box(const char* name, Object* parent, Rect r, Color color) {
        return RenderBox(name, parent, r, color);
    }

    // What a page under another draws: a fill, a card whose child reaches out of it, a dot, a
    // label, a turned box, a sliced plate.
    Object* Below() {
        auto* page = &Box("Below", canvas, {0, 0, W, H}, {0.1f, 0.3f, 0.2f, 1})->GetObject();
        auto* card = Box("Card", page, {10, 10, 80, 60}, {0.9f, 0.9f, 0.2f, 1});
        Box("Tail", &card->GetObject(), {70, 5, 50, 10}, {0.9f, 0.2f, 0.2f, 1});
        Box("Dot", page, {60, 30, 10, 10}, {0.2f, 0.9f, 0.9f, 1});
        auto* spun = Box("Spun", page, {120, 30, 30, 30}, {0.2f, 0.4f, 1, 1});
        spun->rectTransform()->localRotationZ = 25;
        auto* plate = Box("Plate", page, {100, 60, 90, 30}, {1, 1, 1, 1});
        plate->sprite = Sprite::Create(Picture(true), std::nullopt, {0.5f, 0.5f}, {2, 2, 2, 2});
        plate->type = Image::Type::Sliced;
        auto* label = Object::Create("Label", page);
        auto* rt = label->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {20, 40};
        rt->sizeDelta = {120, 30};
        auto* text = label->AddComponent<Text>();
        text->text = "Zove 42";
        text->fontSize = 20;
        return page;
    }

    // An 8x8 picture of mixed colours; `soft` gives its bottom row no alpha.
    static std::shared_ptr<Texture2D> Picture(bool soft) {
        auto texture = std::make_shared<Texture2D>(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texture->SetPixel32(x, y,
                                    {static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 200, 255});
        if (soft)
            for (int x = 0; x < 8; ++x)
                texture->SetPixel32(x, 0, {255, 255, 255, 0});
        return texture;
    }

    // Pixels in which the picture on screen differs from drawing every command again.
    int DifferingFromDrawingAll() {
        const auto shown = display->ReadPixels();
        display->SetSkipCovered(false);
        display->Invalidate();
        driver.Step();
        EXPECT_EQ(display->LastSkipped(), 0);
        const auto all = display->ReadPixels();
        display->SetSkipCovered(true);
        return DifferingPixels(*shown, *all);
    }
};

} // namespace

// Covers that hide what is below them wholly, partly or not at all; the element on top of each
// is drawn in every case.
TEST_F(RenderCover, OnlyWhatAnOpaqueCoverHidesWhollyIsLeftOut) {
    struct Case {
        const char* what;
        std::function<Object*()> cover; // built over Below(); what it returns is removed afterwards
        bool skips;
    };
    const Case cases[] = {
        {"opaque page over the whole screen",
         [&] {
             return &Box("Page", canvas, {0, 0, W, H}, {0.95f, 0.95f, 0.95f, 1})->GetObject();
         },
         true},
        {"translucent page",
         [&] {
             return &Box("Page", canvas, {0, 0, W, H}, {0.95f, 0.95f, 0.95f, 0.9f})->GetObject();
         },
         false},
        {"opaque page one pixel short of the right edge",
         [&] {
             return &Box("Page", canvas, {0, 0, W - 1, H}, {0.95f, 0.95f, 0.95f, 1})->GetObject();
         },
         true},
        {"opaque page under a group at half alpha",
         [&] {
             auto* page = Box("Page", canvas, {0, 0, W, H}, {0.95f, 0.95f, 0.95f, 1});
             page->GetObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
             return &page->GetObject();
         },
         false},
        {"opaque picture of many colours",
         [&] {
             auto* page = Box("Page", canvas, {0, 0, W, H}, {1, 1, 1, 1});
             page->sprite = Sprite::Create(Picture(false));
             return &page->GetObject();
         },
         true},
        {"picture with a transparent row",
         [&] {
             auto* page = Box("Page", canvas, {0, 0, W, H}, {1, 1, 1, 1});
             page->sprite = Sprite::Create(Picture(true));
             return &page->GetObject();
         },
         false},
        {"opaque page clipped by a smaller mask",
         [&] {
             auto* viewport = Box("Viewport", canvas, {30, 20, 100, 50}, {0, 0, 0, 1});
             viewport->GetObject().AddComponent<Mask>()->showMaskGraphic = false;
             Box("Page", &viewport->GetObject(), {-30, -20, W, H}, {0.95f, 0.95f, 0.95f, 1});
             return &viewport->GetObject();
         },
         true},
        {"opaque page over the left half, a hidden card's child reaching out of it",
         [&] {
             return &Box("Page", canvas, {0, 0, W / 2, H}, {0.95f, 0.95f, 0.95f, 1})->GetObject();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Object* below = Below();
        Object* cover = c.cover();
        Box("Top", cover, {150, 5, 40, 20}, {0.3f, 0.1f, 0.6f, 1}); // drawn over the cover
        // Twice: pictures are drawn scaled at once the first time, through a baked copy later.
        display->Invalidate();
        driver.Step();
        display->Invalidate();
        driver.Step();
        if (c.skips)
            EXPECT_GT(display->LastSkipped(), 0);
        else
            EXPECT_EQ(display->LastSkipped(), 0);
        EXPECT_EQ(DifferingFromDrawingAll(), 0);
        Object::Destroy(cover);
        Object::Destroy(below);
        driver.Step();
    }
}

// Partial redraws under and around a cover that moves away, step by step, and one that changes
// what it hides: each frame's picture equals drawing everything.
TEST_F(RenderCover, ACoverThatMovesOrChangesLeavesThePictureRight) {
    Below();
    auto* card = canvas->Find("Below/Card")->GetComponent<Image>();
    auto* page = Box("Page", canvas, {0, 0, W, H}, {0.95f, 0.95f, 0.95f, 1});
    auto* button = Box("Button", &page->GetObject(), {20, 20, 60, 20}, {0.1f, 0.5f, 0.9f, 1});
    driver.Step();
    EXPECT_GT(display->LastSkipped(), 0);
    EXPECT_EQ(DifferingFromDrawingAll(), 0);

    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"hidden element changes",
         [&] {
             card->color = {0, 1, 1, 1};
         }},
        {"element on the cover moves", [&] { button->rectTransform()->anchoredPosition.x += 9; }},
        {"cover slides a little to the right", [&] { page->rectTransform()->anchoredPosition.x += 3; }},
        {"cover slides further", [&] { page->rectTransform()->anchoredPosition.x += 70; }},
        {"cover turns translucent", [&] { page->color.a = 0.6f; }},
        {"cover opaque again", [&] { page->color.a = 1; }},
        {"cover gone", [&] { page->GetObject().SetActive(false); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply();
        driver.Step();
        EXPECT_EQ(DifferingFromDrawingAll(), 0);
    }
}

// A ruler on a panel over a dimmed page: its ticks and a label change in several places at once,
// each region reaching past the panel's opaque middle into its soft rim and the dim layer. Every
// frame is a partial redraw that equals drawing everything.
TEST_F(RenderCover, SeveralRegionsUnderATranslucentDimMatchDrawingAll) {
    auto* page = Box("Page", canvas, {0, 0, W, H}, {0.1f, 0.3f, 0.2f, 1});
    Box("Card", &page->GetObject(), {5, 5, 60, 40}, {0.9f, 0.9f, 0.2f, 1});
    Box("Dim", canvas, {0, 0, W, H}, {0, 0, 0, 0.5f});
    // White with see-through corners: the sliced middle is one opaque colour (a cover), the rim not.
    auto rim = std::make_shared<Texture2D>(8, 8);
    rim->Fill({255, 255, 255, 255});
    for (const auto& [x, y] : {std::pair{0, 0}, {7, 0}, {0, 7}, {7, 7}})
        rim->SetPixel32(x, y, {255, 255, 255, 0});
    auto* panel = Box("Panel", canvas, {12, 10, 150, 70}, {0.8f, 0.85f, 1, 1});
    panel->sprite = Sprite::Create(rim, std::nullopt, {0.5f, 0.5f}, {3, 3, 3, 3});
    panel->type = Image::Type::Sliced;
    // Wider than the panel: the outer ticks stand across its rim.
    auto* viewport = Box("Viewport", &panel->GetObject(), {-2, 2, 154, 66}, {0, 0, 0, 1});
    viewport->GetObject().AddComponent<Mask>()->showMaskGraphic = false;
    std::vector<Image*> ticks;
    for (const float x : {0.f, 20.f, 80.f, 148.f})
        ticks.push_back(Box("Tick", &viewport->GetObject(), {x, 2, 3, 58}, {0.2f, 0.2f, 0.6f, 1}));
    auto* label = Box("Label", canvas, {150, 75, 20, 20}, {1, 0.5f, 0, 0.7f});
    driver.Step();
    EXPECT_EQ(DifferingFromDrawingAll(), 0);

    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"ticks glide",
         [&] {
             for (auto* tick : ticks)
                 tick->rectTransform()->anchoredPosition.x += 5;
         }},
        {"a tick hidden while the others glide",
         [&] {
             ticks[1]->GetObject().SetActive(false);
             for (auto* tick : ticks)
                 tick->rectTransform()->anchoredPosition.x -= 9;
         }},
        {"the label moves over the rim and one tick turns red",
         [&] {
             label->rectTransform()->anchoredPosition.x += 4;
             ticks[2]->color = {0.9f, 0.1f, 0.1f, 1};
         }},
        {"the hidden tick shown again", [&] { ticks[1]->GetObject().SetActive(true); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply();
        driver.Step();
        EXPECT_GT(display->LastDrawnPixels(), 0);
        EXPECT_LT(display->LastDrawnPixels(), W * H / 2);
        EXPECT_EQ(DifferingFromDrawingAll(), 0);
    }
}
