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
#include "Runtime/UI/VerticalLayoutGroup.h"

#include "RenderBox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Runtime;

namespace {

// A small headless screen keeps the tests quick; the canvas scales to it.
struct RenderDisplay : ::testing::Test {
    HeadlessDriver driver;
    std::unique_ptr<Display> display;
    Object* canvas = nullptr;

    void SetUp() override {
        display = Display::Create({.headless = true, .logicalWidth = 200, .logicalHeight = 100});
        ASSERT_TRUE(display);
        display->Attach(driver.App());
        canvas = Object::Create("Canvas");
        auto* c = canvas->AddComponent<Canvas>();
        c->referenceResolution = {200, 100};
    }
    void TearDown() override {
        display.reset();
        Input::SetScreenSize(1080, 1920);
    }

    Image* Box(const char* name, Object* parent, Rect r, Color color) {
        return RenderBox(name, parent, r, color);
    }
    Color32 Pixel(int x, int y) { return display->ReadPixels()->GetPixel32(x, y); }
};

constexpr Color32 RED{255, 0, 0, 255};
constexpr Color32 BLUE{0, 0, 255, 255};
constexpr Color32 BLACK{0, 0, 0, 255};

} // namespace

TEST_F(RenderDisplay, DrawsInTreeOrderWithYUpAndMasks) {
    Box("Back", canvas, {0, 0, 100, 50}, {1, 0, 0, 1});
    Box("Front", canvas, {50, 25, 100, 50}, {0, 0, 1, 1});
    auto* viewport = Box("Viewport", canvas, {150, 0, 50, 20}, {0, 0, 0, 1});
    viewport->GetObject().AddComponent<Mask>()->showMaskGraphic = false;
    Box("Row", &viewport->GetObject(), {0, 0, 50, 80}, {1, 0, 0, 1});
    driver.Step();
    EXPECT_EQ(Pixel(10, 10), RED);  // bottom-left corner of the screen
    EXPECT_EQ(Pixel(75, 40), BLUE); // overlap: the later sibling on top
    EXPECT_EQ(Pixel(120, 70), BLUE);
    EXPECT_EQ(Pixel(10, 90), BLACK);  // above the red box
    EXPECT_EQ(Pixel(175, 10), RED);   // row inside its viewport
    EXPECT_EQ(Pixel(175, 40), BLACK); // row beyond the viewport is clipped
}

TEST_F(RenderDisplay, AnUnchangedFrameDrawsNothing) {
    auto* image = Box("Box", canvas, {0, 0, 100, 50}, {1, 0, 0, 1});
    driver.Step();
    EXPECT_GT(display->LastDrawCalls(), 0);
    const auto drawn = display->FramesDrawn();
    driver.Step(5);
    EXPECT_EQ(display->LastDrawCalls(), 0);
    EXPECT_EQ(display->FramesDrawn(), drawn);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"colour",
         [&] {
             image->color = {0, 1, 0, 1};
         }},
        {"position", [&] { image->rectTransform()->anchoredPosition.x += 1; }},
        {"hidden", [&] { image->GetObject().SetActive(false); }},
        {"shown", [&] { image->GetObject().SetActive(true); }},
        {"group alpha", [&] { canvas->AddComponent<CanvasGroup>()->alpha = 0.5f; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        driver.Step();
        EXPECT_GT(display->LastDrawCalls(), 0);
        driver.Step();
        EXPECT_EQ(display->LastDrawCalls(), 0);
    }
}

// A changed element redraws its rectangle only, and the picture equals a full redraw of the same
// tree: elements under, over and around it, a rotated one and a label included.
TEST_F(RenderDisplay, ChangesRedrawOnlyTheirRectanglesAndMatchAFullRedraw) {
    Box("Back", canvas, {0, 0, 200, 100}, {0.2f, 0.2f, 0.2f, 1});
    auto* under = Box("Under", canvas, {20, 20, 60, 40}, {0, 0, 1, 1});
    auto* mover = Box("Mover", canvas, {40, 30, 30, 20}, {1, 0, 0, 0.5f});
    auto* spun = Box("Spun", canvas, {130, 20, 30, 30}, {0, 1, 0, 1});
    spun->rectTransform()->localRotationZ = 30;
    auto* label = Object::Create("Label", canvas);
    auto* lrt = label->AddComponent<RectTransform>();
    lrt->anchorMin = lrt->anchorMax = lrt->pivot = {0, 0};
    lrt->anchoredPosition = {100, 60};
    lrt->sizeDelta = {90, 30};
    auto* text = label->AddComponent<Text>();
    text->text = "Zove 12";
    text->fontSize = 18;
    driver.Step();

    struct Change {
        const char* what;
        std::function<void()> apply;
        int64_t maxPixels;
    };
    const Change changes[] = {
        {"colour over another",
         [&] {
             mover->color = {1, 1, 0, 0.5f};
         },
         34 * 24},
        {"moved", [&] { mover->rectTransform()->anchoredPosition.x += 7; }, 2 * 41 * 24},
        {"text", [&] { text->text = "Zove 345"; }, 94 * 34},
        {"rotated", [&] { spun->rectTransform()->localRotationZ = 50; }, 2 * 48 * 48},
        {"under one that stays",
         [&] {
             under->color = {0, 0.5f, 1, 1};
         },
         64 * 44},
        {"hidden", [&] { mover->GetObject().SetActive(false); }, 48 * 24},
    };
    const int64_t screen = 200 * 100;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        driver.Step();
        EXPECT_GT(display->LastDrawnPixels(), 0);
        EXPECT_LE(display->LastDrawnPixels(), c.maxPixels);
        EXPECT_LT(display->LastDrawnPixels(), screen);
        const auto partial = display->ReadPixels();
        display->Invalidate();
        driver.Step();
        EXPECT_EQ(display->LastDrawnPixels(), screen);
        const auto full = display->ReadPixels();
        EXPECT_EQ(DifferingPixels(*partial, *full), 0);
    }
}

// Past half of the screen a change redraws all of it; layout changes reach the drawing too.
TEST_F(RenderDisplay, LargeChangesRedrawTheWholeScreenAndLayoutFollowsSettings) {
    auto* big = Box("Big", canvas, {0, 0, 190, 90}, {1, 0, 0, 1});
    driver.Step();
    big->color = {0, 0, 1, 1};
    driver.Step();
    EXPECT_EQ(display->LastDrawnPixels(), 200 * 100);
    EXPECT_EQ(Pixel(100, 50), BLUE);

    // A canvas setting moves everything it draws.
    canvas->GetComponent<Canvas>()->referenceResolution = {400, 200};
    driver.Step();
    EXPECT_EQ(Pixel(100, 50), BLACK);
    EXPECT_EQ(Pixel(60, 30), BLUE);
}

// A moved content is drawn where it went without being laid out again; what layout owns still
// follows: a group puts back a child moved by hand, and a row that grows pushes the next one down.
TEST_F(RenderDisplay, MovesDrawWithoutLayoutAndGroupsStillPlaceTheirChildren) {
    auto* viewport = Box("Viewport", canvas, {0, 0, 100, 100}, {0, 0, 0, 1});
    viewport->GetObject().AddComponent<Mask>()->showMaskGraphic = false;
    auto* content = RectTransform::Ensure(*Object::Create("Content", &viewport->GetObject()));
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    content->sizeDelta = {100, 200};
    content->GetObject().AddComponent<VerticalLayoutGroup>();
    auto* red = Box("Red", &content->GetObject(), {0, 0, 100, 40}, {1, 0, 0, 1});
    Box("Blue", &content->GetObject(), {0, 0, 100, 40}, {0, 0, 1, 1});
    driver.Step();
    EXPECT_EQ(Pixel(50, 70), RED); // rows from the top: red 60..100, blue 20..60
    EXPECT_EQ(Pixel(50, 30), BLUE);

    content->anchoredPosition = {0, 30}; // scrolled up by 30: red 90..130, blue 50..90
    driver.Step();
    EXPECT_EQ(Pixel(50, 95), RED);
    EXPECT_EQ(Pixel(50, 55), BLUE);
    EXPECT_EQ(Pixel(50, 30), BLACK);

    const Vector2 placed = red->rectTransform()->anchoredPosition;
    red->rectTransform()->anchoredPosition = placed + Vector2(40, 0);
    driver.Step();
    EXPECT_EQ(red->rectTransform()->anchoredPosition, placed);
    EXPECT_EQ(Pixel(10, 95), RED);

    red->rectTransform()->sizeDelta = {100, 80};
    driver.Step();
    EXPECT_EQ(Pixel(50, 55), RED);
    EXPECT_EQ(Pixel(50, 15), BLUE);
}

// A list scrolled in its mask by whole pixels moves its pixels on screen and draws what moved
// in; whatever the step, the picture equals a full redraw: fractional steps, both ways, a row
// changing meanwhile, a background under the list and a translucent badge over it that stay.
// A viewport as wide as the screen moves whole rows of the screen at once.
struct RenderDisplayScroll : RenderDisplay, ::testing::WithParamInterface<Rect> {};

TEST_P(RenderDisplayScroll, AScrolledListMatchesAFullRedraw) {
    const Rect view = GetParam();
    auto sliced = std::make_shared<Texture2D>(8, 8);
    sliced->Fill({255, 255, 255, 255});
    for (int i = 0; i < 8; ++i)
        sliced->SetPixel32(i, 0, {0, 0, 0, 0});
    Box("Back", canvas, {0, 0, 200, 100}, {0.2f, 0.2f, 0.2f, 1});
    auto* viewport = Box("Viewport", canvas, view, {0.1f, 0.3f, 0.1f, 1});
    viewport->GetObject().AddComponent<Mask>();
    auto* content = RectTransform::Ensure(*Object::Create("Content", &viewport->GetObject()));
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    content->sizeDelta = {160, 600};
    std::vector<Image*> rows;
    Text* label = nullptr;
    for (int i = 0; i < 20; ++i) {
        const float f = static_cast<float>(i);
        auto* row = Box("Row", &content->GetObject(), {0, 600 - 29.75f * (f + 1), 160, 25.25f},
                        {0.5f, 0.05f * f, 1 - 0.04f * f, 0.8f});
        row->sprite = Sprite::Create(sliced, std::nullopt, {0.5f, 0.5f}, {2, 2, 2, 2});
        row->type = Image::Type::Sliced;
        rows.push_back(row);
        if (i == 1) {
            auto* spun = Box("Spun", &row->GetObject(), {130, 6, 12, 12}, {1, 1, 0, 1});
            spun->rectTransform()->localRotationZ = 20;
        }
        auto* name = Object::Create("Label", &row->GetObject());
        auto* rt = name->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {4, 2};
        rt->sizeDelta = {110, 22};
        auto* text = name->AddComponent<Text>();
        text->text = "Zove " + std::to_string(i);
        text->fontSize = 16;
        if (i == 2)
            label = text;
    }
    Box("Badge", canvas, {150, 70, 40, 25}, {1, 0, 0, 0.5f});
    driver.Step();

    struct Step {
        const char* what;
        float dy;
        bool moves; // the pixels move: what is drawn is less than the list
        std::function<void()> change;
    };
    const Step steps[] = {
        {"up by whole pixels", 12, true, {}},
        {"and again", 12, true, {}},
        {"down", -7, true, {}},
        {"by a fraction", 5.5f, false, {}},
        {"whole pixels from a fraction", 6, true, {}},
        {"a row recoloured on the way", 12, true,
         [&] {
             rows[3]->color = {0, 1, 1, 1};
         }},
        {"a row moved inside the list on the way", -12, true,
         [&] { rows[4]->rectTransform()->anchoredPosition.x += 3; }},
        {"a label rewritten on the way", 24, true, [&] { label->text = "Zove 12345"; }},
        {"a long way down", -150, false, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        content->anchoredPosition.y += step.dy;
        if (step.change)
            step.change();
        driver.Step();
        // Across the whole screen the pixels move as whole screen rows; whether a step gets
        // away with a small redraw there depends on how the rows pair up, so only the picture
        // is checked.
        if (step.moves && view.x > 0) {
            EXPECT_LT(display->LastDrawnPixels(), view.width * view.height); // less than the list
        }
        const auto moved = display->ReadPixels();
        display->Invalidate();
        driver.Step();
        const auto full = display->ReadPixels();
        EXPECT_EQ(DifferingPixels(*moved, *full), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Viewports, RenderDisplayScroll,
                         ::testing::Values(Rect{20, 10, 160, 80}, Rect{0, 10, 200, 80}));

TEST_F(RenderDisplay, GroupAlphaAndFillsShape) {
    auto* group = Object::Create("Group", canvas);
    auto* full = RectTransform::Ensure(*group);
    full->anchorMin = {0, 0};
    full->anchorMax = {1, 1};
    full->sizeDelta = {0, 0};
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Box("Half", group, {0, 0, 40, 40}, {1, 1, 1, 1});

    auto* bar = Box("Bar", canvas, {50, 0, 20, 100}, {1, 0, 0, 1});
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Vertical;
    bar->fillAmount = 0.3f;

    auto* sector = Box("Sector", canvas, {100, 0, 100, 100}, {0, 0, 1, 1});
    sector->type = Image::Type::Filled;
    sector->fillMethod = Image::FillMethod::Radial360;
    sector->fillOrigin = 2; // top
    sector->fillAmount = 0.25f;
    sector->fillClockwise = true; // top towards the right: the upper-right quarter
    driver.Step();

    const auto half = Pixel(20, 20);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_EQ(Pixel(60, 20), RED);
    EXPECT_EQ(Pixel(60, 40), BLACK);
    EXPECT_EQ(Pixel(175, 75), BLUE);
    EXPECT_EQ(Pixel(125, 75), BLACK);
    EXPECT_EQ(Pixel(175, 25), BLACK);
}

TEST_F(RenderDisplay, SlicedSpriteKeepsItsCorners) {
    // 4x4 sprite: a 1-pixel red frame around a blue centre; 9-sliced over a 60x40 box.
    auto texture = std::make_shared<Texture2D>(4, 4);
    texture->filterMode = FilterMode::Point;
    texture->Fill({255, 0, 0, 255});
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            texture->SetPixel32(x, y, BLUE);
    auto* image = Box("Panel", canvas, {10, 10, 60, 40}, {1, 1, 1, 1});
    image->sprite = Sprite::Create(texture, std::nullopt, {0.5f, 0.5f}, {1, 1, 1, 1});
    image->type = Image::Type::Sliced;
    driver.Step();
    EXPECT_EQ(Pixel(10, 10), RED);
    EXPECT_EQ(Pixel(69, 49), RED);
    EXPECT_EQ(Pixel(40, 10), RED); // bottom edge stays one pixel thick
    EXPECT_EQ(Pixel(40, 11), BLUE);
    EXPECT_EQ(Pixel(40, 30), BLUE);
}

TEST_F(RenderDisplay, ScreenshotIsAPngOfTheScreen) {
    Box("Box", canvas, {0, 0, 100, 50}, {1, 0, 0, 1});
    driver.Step();
    const auto file = std::filesystem::temp_directory_path() / "zove-render-shot.png";
    ASSERT_TRUE(display->SaveScreenshot(file));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto shot = Texture2D::Decode(bytes);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), 200);
    EXPECT_EQ(shot->GetPixel32(10, 10), RED);
    EXPECT_EQ(shot->GetPixel32(10, 90), BLACK);
    std::filesystem::remove(file);
}

// A sliced plate and neighbouring boxes at fractional positions meet without a gap, and the
// first drawing (scaled at once, one-colour middles filled) matches later ones (baked copies).
TEST_F(RenderDisplay, FractionalNeighboursMeetTheSameWayEveryFrame) {
    auto texture = std::make_shared<Texture2D>(8, 8);
    texture->Fill({255, 255, 255, 255});
    for (int i = 0; i < 8; ++i)
        texture->SetPixel32(i, 0, {0, 0, 0, 0}); // a soft bottom edge: the cut is not all one colour
    Box("Back", canvas, {0, 0, 200, 100}, {0, 0, 0, 1});
    auto* plate = Box("Plate", canvas, {10.4f, 10.6f, 80.3f, 50.2f}, {0, 0, 1, 1});
    plate->sprite = Sprite::Create(texture, std::nullopt, {0.5f, 0.5f}, {2, 2, 2, 2});
    plate->type = Image::Type::Sliced;
    for (int i = 0; i < 3; ++i) {
        const float x = 100.f + static_cast<float>(i) * 30.3f;
        auto* cell = Box("Cell", canvas, {x, 20.5f, 30.3f, 40}, {1, 0, 0, 1});
        cell->sprite = Sprite::Create(texture, std::nullopt, {0.5f, 0.5f}, {2, 2, 2, 2});
        cell->type = Image::Type::Sliced;
    }
    driver.Step();
    const auto first = display->ReadPixels();
    display->Invalidate();
    driver.Step();
    display->Invalidate();
    driver.Step();
    const auto later = display->ReadPixels();
    EXPECT_EQ(DifferingPixels(*first, *later), 0);
    // Along the row of cells, inside their height, no background shows between them.
    for (int x = 101; x < 190; ++x)
        EXPECT_EQ(later->GetPixel32(x, 40), RED) << x;
    EXPECT_EQ(later->GetPixel32(50, 35), BLUE);
}

// The headless screen blends translucent fills itself; each must give the pixel SDL's own
// software renderer gives for the same fill over the same colour.
TEST_F(RenderDisplay, TranslucentFillsBlendAsSdlDoes) {
    struct Case {
        Color32 below, fill;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 1}},       {{255, 255, 255, 255}, {0, 0, 0, 128}},
        {{0, 0, 0, 255}, {255, 255, 255, 254}},     {{10, 200, 77, 255}, {240, 13, 99, 77}},
        {{128, 128, 128, 255}, {31, 62, 250, 200}}, {{3, 250, 129, 255}, {255, 0, 255, 17}},
    };
    auto sdlBlend = [](Color32 below, Color32 fill) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        SDL_SetRenderDrawColor(renderer, below.r, below.g, below.b, below.a);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, fill.r, fill.g, fill.b, fill.a);
        SDL_RenderFillRect(renderer, nullptr);
        SDL_RenderPresent(renderer);
        const uint32_t v = static_cast<const uint32_t*>(surface->pixels)[0];
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        return Color32{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                       static_cast<uint8_t>(v >> 24)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "fill alpha " << int{c.fill.a} << " over red " << int{c.below.r});
        auto* below = Box("Below", canvas, {0, 0, 200, 100}, c.below.ToColor());
        Box("Fill", &below->GetObject(), {20, 10, 150, 80}, c.fill.ToColor());
        driver.Step();
        EXPECT_EQ(Pixel(100, 50), sdlBlend(c.below, c.fill));
        Object::Destroy(&below->GetObject());
        driver.Step();
    }
}
