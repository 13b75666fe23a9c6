/*
 * Draws a page from a fixture bundle on a headless display and checks it twice: first the
 * rectangles the layout computed, then pixels of the captured frame. The path runs from bundle to
 * asset to template to an instance under a canvas, with an ASSERT wherever the next step uses the
 * result. Checks that need glyphs come last, so the rest still runs where no UI font is installed.
 */
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Runtime;

namespace {

// Bounds are cut to whole pixels and the far edges are left out: an area from x 0 with width 70
// covers columns 0 to 69. Nothing is clipped to the shot here, and an area of no size gives 0.
int CountPixels(const Texture2D& shot, Rect area, const std::function<bool(Color32)>& test) {
    int n = 0;
    for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y)
        for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x)
            if (test(shot.GetPixel32(x, y)))
                ++n;
    return n;
}

// Two steps of slack per channel absorb rounding, so 224 matches 222 to 226. Alpha is not
// compared.
bool Near(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

} // namespace

TEST(TemplateSampleScreen, SamplePageDrawsWhereItsLayoutSays) {
    HeadlessDriver driver;
    auto display = Display::Create({.headless = true});
    ASSERT_TRUE(display);
    display->Attach(driver.App());
    auto bundle = AssetBundle::Open(ZOVE_FIXTURE_BUNDLE_DIR "/uisample.ab");
    ASSERT_TRUE(bundle);
    auto asset = bundle->LoadAsset("samplePage", AssetType::Template);
    ASSERT_TRUE(asset);
    auto page = Template::FromAsset(*asset, bundle);
    ASSERT_TRUE(page);
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Object* root = page->Instantiate(canvas);
    driver.Step();
    auto shot = display->ReadPixels();
    ASSERT_TRUE(shot);

    // The list is fitted to its two visible rows: 20 + 160 + 20 + 160 + 20.
    auto* list = root->Find("List")->GetComponent<RectTransform>();
    EXPECT_EQ(list->Size(), Vector2(900, 380));
    const Rect row2 = root->Find("List/Row2")->GetComponent<RectTransform>()->WorldBounds();
    EXPECT_EQ(row2, Rect(110, 1200, 860, 160));

    EXPECT_TRUE(Near(shot->GetPixel32(50, 1900), {0x10, 0xA0, 0xA0, 255})); // header
    EXPECT_TRUE(Near(shot->GetPixel32(250, 160), {0xFF, 0x80, 0x00, 255})); // start button
    // Rows repeat every 180, so a third one would cover y 1020 to 1180, and 1100 would hit its
    // middle if it were drawn.
    EXPECT_TRUE(Near(shot->GetPixel32(540, 1100),
                     {0x10, 0x20, 0x40, 255})); // below the list: the hidden row is not drawn
    EXPECT_TRUE(Near(shot->GetPixel32(112, 1280), {224, 224, 224, 255})); // sliced border of row 2
    EXPECT_TRUE(Near(shot->GetPixel32(960, 1280), {175, 175, 175, 255})); // its centre, tinted
    EXPECT_TRUE(Near(shot->GetPixel32(112, 1460), {224, 224, 224, 255})); // row 1 (sprite of the own bundle)

    if (!FontLibrary::IsAvailable())
        GTEST_SKIP() << "no UI font installed";
    // The title is centred: its first glyph (Chinese) sits at the left end of the line.
    auto* title = root->Find("Header/Title")->GetComponent<Text>();
    const float width = title->Layout().Width();
    // More than 300 keeps the 70 wide window at the left end apart from the 150 wide one at the
    // right end.
    ASSERT_GT(width, 300.f);
    const float left = 540.f - width / 2.f;
    auto white = [](Color32 c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    EXPECT_GT(CountPixels(*shot, {left, 1740, 70, 160}, white), 200);                // 灭
    EXPECT_GT(CountPixels(*shot, {left + width - 150, 1740, 150, 160}, white), 200); // Zove
    EXPECT_EQ(CountPixels(*shot, {0, 1740, left - 4, 160}, white), 0);
    auto dark = [](Color32 c) { return c.r < 90 && c.g < 90 && c.b < 90; };
    EXPECT_GT(CountPixels(*shot, {140, 1220, 300, 120}, dark), 200); // 卧室 in row 2
    EXPECT_GT(CountPixels(*shot, {300, 170, 480, 120}, white), 200); // 开始 Start
}
