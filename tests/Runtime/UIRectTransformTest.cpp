/*
 * Checks the path from anchors, pivot, position and size to screen pixels, and then what depends
 * on it: canvas scaling, rotation, drawing, hit testing and component lookup. Tests on the fixture
 * build rectangles with Add under a fresh canvas, then compare world corners with literal pixel
 * values. Corner 0 is the bottom-left and corner 2 the top-right, with y growing upwards. Most
 * results are read straight after a field is set, without stepping the driver, so they must follow
 * the current fields and not a value kept from an earlier frame.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Runtime;

namespace {

// The tolerance of a thousandth absorbs float rounding in the transforms; the label tells which of
// several comparisons in one case failed.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

struct UIFixture : ::testing::Test {
    HeadlessDriver driver;
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    void SetUp() override {
        Input::SetScreenSize(1080, 1920);
        canvasObject = Object::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // The screen size is static state that outlives a test, and the scaling test leaves it at 540
    // x 960, so it is put back here.
    void TearDown() override { Input::SetScreenSize(1080, 1920); }

    // Position is the pivot's offset from the anchors, and size is added to the span between them.
    // With equal anchors it is therefore the real size; with stretched ones it is a difference and
    // may be negative.
    RectTransform* Add(const char* name, Object* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                       Vector2 pos, Vector2 size) {
        auto* o = Object::Create(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
};

// One row gives the five inputs and the two resulting corners. For the inset case the anchors span
// 400 x 200, adding -20 gives 380 x 180, and centring that on (540, 960) yields (350, 870) to
// (730, 1050). For the bottom-centre pivot, x is 340 + 30 = 370, with 2 units on either side.
struct RectCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    Vector2 bottomLeft, topRight; // screen pixels
};

// The parent is 400 x 200 with its centre at screen (540, 960): it spans (340, 860)..(740, 1060).
const RectCase kRects[] = {
    {"centred point anchors",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {10, 20},
     {100, 50},
     {500, 955},
     {600, 1005}},
    {"stretched with an inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {350, 870}, {730, 1050}},
    {"bottom-left anchor, bottom-centre pivot",
     {0, 0},
     {0, 0},
     {0.5f, 0},
     {30, 0},
     {4, 50},
     {368, 860},
     {372, 910}},
    {"top-left anchor and pivot", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {60, 40}, {345, 1015}, {405, 1055}},
    {"stretched across, fixed height at the top",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, 0},
     {0, 30},
     {340, 1030},
     {740, 1060}},
};

} // namespace

TEST_F(UIFixture, RectanglesFollowAnchorsPivotPositionAndSize) {
    auto* parent = Add("Parent", canvasObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    for (const auto& c : kRects) {
        SCOPED_TRACE(c.what);
        auto* rt = Add("Child", &parent->GetObject(), c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
        const auto corners = rt->GetWorldCorners();
        ExpectNear(corners[0], c.bottomLeft, "bottom-left");
        ExpectNear(corners[2], c.topRight, "top-right");
        // Subtracting pixel corners gives the size in UI units only because the canvas scale is 1
        // here.
        ExpectNear(rt->Size(), c.topRight - c.bottomLeft, "size");
    }
}

TEST_F(UIFixture, CanvasCoversTheScreenAtItsScaleFactor) {
    struct ScaleCase {
        int w, h;
        float match, scale;
    };
    // Match 0 follows the width (2160 / 1080 = 2) and match 1 the height (1920 / 1920 = 1).
    // Halfway the two ratios blend geometrically, giving the square root of 2 * 1, about 1.414,
    // where a plain average would give 1.5.
    const ScaleCase cases[] = {{1080, 1920, 0, 1},
                               {540, 960, 0, 0.5f},
                               {2160, 1920, 0, 2},
                               {2160, 1920, 1, 1},
                               {2160, 1920, 0.5f, std::sqrt(2.f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
        Input::SetScreenSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
        auto* rt = canvasObject->GetComponent<RectTransform>();
        // Dividing by the scale gives the canvas its UI size: 2160 x 1920 at scale 2 is 1080 x 960
        // units, yet its corners still land on the screen's edges.
        ExpectNear(rt->Size(), Vector2(c.w / c.scale, c.h / c.scale), "canvas size in UI units");
        const auto corners = rt->GetWorldCorners();
        ExpectNear(corners[0], {0, 0}, "screen origin");
        ExpectNear(corners[2], Vector2(static_cast<float>(c.w), static_cast<float>(c.h)), "screen corner");
    }
    // A 100-unit square at the top-right corner is 50 pixels on a half-size screen.
    Input::SetScreenSize(540, 960);
    canvas->matchWidthOrHeight = 0;
    auto* rt = Add("Badge", canvasObject, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
    ExpectNear(rt->GetWorldCorners()[0], {490, 910}, "scaled corner");
}

TEST_F(UIFixture, RotationAndScaleMapScreenPointsBothWays) {
    auto* rt = Add("Dial", canvasObject, {0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 300}, {100, 40});
    rt->localRotationZ = 90;
    rt->localScale = {2, 2, 1};
    // Rotated a quarter turn counter-clockwise and doubled: 80 wide, 200 tall around (200, 300).
    const Rect bounds = rt->WorldBounds();
    EXPECT_NEAR(bounds.width, 80, 1e-3f);
    EXPECT_NEAR(bounds.height, 200, 1e-3f);
    // The local right edge points up on screen.
    ExpectNear(*rt->ScreenPointToLocalPoint({200, 400}), {50, 0}, "local right edge");
    // Undoing the turn and the doubling takes the offset (30, 90) to the local point (45, -15),
    // inside the half size of 50 x 20.
    EXPECT_TRUE(rt->ContainsScreenPoint({230, 390}));
    // The offset (90, 0) becomes (0, -45), beyond the half height of 20.
    EXPECT_FALSE(rt->ContainsScreenPoint({290, 300})); // inside the unrotated box, outside the rotated one
    EXPECT_NEAR(rt->LocalEulerZ(), 90, 1e-4f);
    // The angle is read back within one full turn, so a negative one comes out as 360 - 30 = 330.
    rt->localRotationZ = -30;
    EXPECT_NEAR(rt->LocalEulerZ(), 330, 1e-4f);

    rt->localScale = {0, 1, 1}; // collapsed: no local point, contains nothing
    EXPECT_FALSE(rt->ScreenPointToLocalPoint({200, 300}).has_value());
    EXPECT_FALSE(rt->ContainsScreenPoint({200, 300}));
}

TEST_F(UIFixture, ATurnAboutYIsDrawnNarrowedAndMirroredPastAQuarterTurn) {
    auto* rt = Add("Padlock", canvasObject, {0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 300}, {100, 40});
    rt->GetObject().AddComponent<Image>()->color = Color(1, 0, 0, 1);
    struct TurnCase {
        float degrees;
        bool drawn;
        Vector2 bottomLeft, topRight; // where the picture's own corners are drawn
    };
    // The width scales with the cosine of the angle and the height does not change, so there is no
    // perspective. At 60 degrees the half width is 50 * 0.5 = 25, giving 175 to 225. Past 90 the
    // cosine is negative and the left corner lands on the right: at 120 it is drawn at 225. At
    // exactly 90 no width is left to draw.
    const TurnCase turns[] = {{0, true, {150, 280}, {250, 320}},
                              {60, true, {175, 280}, {225, 320}},
                              {90, false, {}, {}},
                              {120, true, {225, 280}, {175, 320}},
                              {180, true, {250, 280}, {150, 320}},
                              {-60, true, {175, 280}, {225, 320}}};
    for (const auto& c : turns) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
        rt->localRotationY = c.degrees;
        // The picture is the one graphic in the scene, so a visible turn must give exactly one
        // command.
        const auto commands = FrameBuilder::Build();
        if (!c.drawn) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        ASSERT_EQ(commands.size(), 1u);
        const auto& cmd = commands.front();
        // Either form of command is accepted, a plain rectangle or a list of vertices. For the
        // latter, vertex 0 must be the picture's bottom-left and vertex 2 its top-right, which is
        // how mirroring shows.
        if (cmd.kind == DrawCommand::Kind::Quad) {
            ExpectNear(cmd.dst.min(), c.bottomLeft, "bottom-left");
            ExpectNear(cmd.dst.max(), c.topRight, "top-right");
        } else {
            ASSERT_GE(cmd.vertices.size(), 3u);
            ExpectNear(cmd.vertices[0].position, c.bottomLeft, "bottom-left");
            ExpectNear(cmd.vertices[2].position, c.topRight, "top-right");
        }
    }
    // Taps meet the picture where it is drawn.
    rt->localRotationY = 120;
    // At 120 degrees the picture covers x 175 to 225. The second point lies outside that, though
    // inside the unturned 150 to 250.
    EXPECT_TRUE(rt->ContainsScreenPoint({220, 300}));
    EXPECT_FALSE(rt->ContainsScreenPoint({240, 300}));
}

TEST_F(UIFixture, SizeAndPositionSettersKeepTheAnchors) {
    auto* parent = Add("Parent", canvasObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    auto* strip = Add("Strip", &parent->GetObject(), {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    // The anchors stretch over the parent's 400, so a width of 1000 has to be reached through the
    // size difference, leaving the anchors alone.
    strip->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 1000);
    EXPECT_NEAR(strip->Size().x, 1000, 1e-3f);
    EXPECT_NEAR(strip->Size().y, 200, 1e-3f); // height kept
    strip->SetLocalPosition({-150, 10});
    ExpectNear(strip->localPosition(), {-150, 10}, "local position");
    // Local position is measured from the parent's centre pivot, the anchored one from the anchor
    // point at the strip's pivot. That point is the parent's left edge, x = -200, so -150 becomes
    // 50; vertically both start at the middle and 10 stays 10.
    ExpectNear(strip->anchoredPosition, {50, 10}, "anchored position follows");
}

TEST_F(UIFixture, RaysHitTopmostTargetsInsideMasks) {
    // Anchors and pivot are all at the bottom-left, so for children of the canvas the position is
    // directly the lower-left pixel.
    auto addImage = [&](const char* name, Object* parent, Vector2 pos, Vector2 size) {
        auto* rt = Add(name, parent, {0, 0}, {0, 0}, {0, 0}, pos, size);
        return rt->GetObject().AddComponent<Image>();
    };
    auto* back = addImage("Back", canvasObject, {0, 0}, {500, 500});
    auto* front = addImage("Front", canvasObject, {100, 100}, {100, 100});
    auto* clear = addImage("Clear", canvasObject, {300, 300}, {100, 100});
    clear->color = Color::Clear(); // invisible, still a target
    auto* viewport = addImage("Viewport", canvasObject, {600, 0}, {100, 100});
    viewport->GetObject().AddComponent<Mask>();
    auto* row = addImage("Row", &viewport->GetObject(), {0, 0}, {300, 50});

    using Hits = std::vector<Graphic*>;
    // Hits come topmost first: a later sibling before an earlier one, and a child before its
    // parent.
    EXPECT_EQ(Canvas::RaycastAll({150, 150}), (Hits{front, back}));
    EXPECT_EQ(Canvas::RaycastAll({350, 350}), (Hits{clear, back}));
    EXPECT_EQ(Canvas::RaycastAll({650, 20}), (Hits{row, viewport}));
    EXPECT_EQ(Canvas::RaycastAll({850, 20}), Hits{}); // the row goes on beyond the mask
    // The single-graphic test must respect the mask too; the row spans x 600 to 900, but its
    // viewport ends at 700.
    EXPECT_FALSE(row->Raycast({850, 20}));

    // Three separate ways to drop out of hit testing follow: the target flag, an inactive object
    // and a disabled component. Each takes effect on the next query, with no frame in between.
    front->raycastTarget = false;
    EXPECT_EQ(Canvas::RaycastAll({150, 150}), Hits{back});
    back->GetObject().SetActive(false);
    EXPECT_EQ(Canvas::RaycastAll({150, 150}), Hits{});
    clear->SetEnabled(false);
    EXPECT_EQ(Canvas::RaycastAll({350, 350}), Hits{});
}

// Lookups by kind: a base finds its subclasses, a kind never stands in for a sibling kind, a
// subclass without a kind of its own is found by its type only, destroyed ones are skipped.
TEST(ComponentLookup, KindsFindTheirOwnAndTheirSubclasses) {
    HeadlessDriver driver;
    // Declares no kind of its own, so a lookup for Image finds it, while a lookup for Fancy must
    // tell it apart from a plain Image.
    struct Fancy : Image {};
    auto* labelled = Object::Create("Labelled");
    auto* text = labelled->AddComponent<Text>();
    auto* pictured = Object::Create("Pictured", labelled);
    auto* image = pictured->AddComponent<Image>();
    auto* fancied = Object::Create("Fancied", labelled);
    auto* fancy = fancied->AddComponent<Fancy>();

    EXPECT_EQ(labelled->GetComponent<Graphic>(), text);
    EXPECT_EQ(labelled->GetComponent<Image>(), nullptr);
    EXPECT_EQ(pictured->GetComponent<Text>(), nullptr);
    EXPECT_EQ(pictured->GetComponent<Graphic>(), image);
    EXPECT_EQ(pictured->GetComponent<Fancy>(), nullptr);
    EXPECT_EQ(fancied->GetComponent<Fancy>(), fancy);
    EXPECT_EQ(fancied->GetComponent<Image>(), fancy);
    EXPECT_NE(labelled->GetComponent<RectTransform>(), nullptr); // added by the graphic
    // The search includes the starting object: its text, plus the image and the fancy one below.
    // Asking for Image leaves out the text.
    EXPECT_EQ(labelled->GetComponentsInChildren<Graphic>().size(), 3u);
    EXPECT_EQ(labelled->GetComponentsInChildren<Image>().size(), 2u);

    // A destroyed component must vanish from lookups at once, before the next frame, and stay gone
    // after it. The object itself lives on and can take a new Image.
    Component::Destroy(image);
    EXPECT_EQ(pictured->GetComponent<Graphic>(), nullptr);
    driver.Step();
    EXPECT_EQ(pictured->GetComponent<Image>(), nullptr);
    auto* again = pictured->AddComponent<Image>();
    EXPECT_EQ(pictured->GetComponent<Graphic>(), again);
}
