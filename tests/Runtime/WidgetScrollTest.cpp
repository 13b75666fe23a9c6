/*
 * Drives a scroll view with simulated touches and wheel input, and checks where its content goes,
 * how it glides and what it reports. SetUp builds the scene and collects each onValueChanged value
 * in reports; DragUp and Fling then supply the gestures. The content can travel 2000 - 800 = 1200
 * units, and its anchored y grows as the list scrolls down. Normalised position runs the other
 * way, 1 at the top and 0 at the bottom, so y = 270 reads as 1 - 270 / 1200 = 0.775.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Events/EventSystem.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Runtime;

namespace {

// A vertical list: a 600 x 800 view (screen y 560..1360) over content 2000 tall, pinned at the
// top, with a row button under the finger.
struct ScrollFixture : ::testing::Test {
    HeadlessDriver driver{1.0 / 60.0};
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* row = nullptr;
    std::vector<Vector2> reports;

    void SetUp() override {
        Object::Create("EventSystem")->AddComponent<EventSystem>();
        auto* canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        auto* view = Object::Create("Scroll View", canvas);
        RectTransform::Ensure(*view)->sizeDelta = {600.f, 800.f};
        view->AddComponent<Image>();
        view->AddComponent<Mask>();
        auto* contentObject = Object::Create("Content", view);
        content = RectTransform::Ensure(*contentObject);
        content->anchorMin = {0.f, 1.f};
        content->anchorMax = {1.f, 1.f};
        content->pivot = {0.5f, 1.f};
        content->sizeDelta = {0.f, 2000.f};
        auto* rowObject = Object::Create("Row", contentObject);
        // As tall as the content, so the presses in these tests land on the button and the scroll
        // view has to take the drag over from it.
        RectTransform::Ensure(*rowObject)->sizeDelta = {600.f, 2000.f};
        rowObject->AddComponent<Image>();
        row = rowObject->AddComponent<Button>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->SetContent(content);
        // Attached before the first frame, so a report sent while the scene settles would be
        // caught by the test that expects none.
        scroll->onValueChanged.AddListener([this](Vector2 v) { reports.push_back(v); });
        driver.Step(1);
    }

    // Drags up by `frames` steps of `step` pixels, one step a frame; returns where the finger is.
    Vector2 DragUp(int frames, float step) {
        // Starts inside the view. The finger is left down, so the caller must release it at the
        // returned point or keep holding.
        Vector2 at{540.f, 900.f};
        driver.TouchDown(at);
        for (int i = 0; i < frames; ++i) {
            at.y += step;
            driver.TouchMove(at);
        }
        return at;
    }
    void Fling(int frames, float step) { driver.TouchUp(DragUp(frames, step)); }
};

} // namespace

TEST_F(ScrollFixture, StartsAtTheTopAndReportsNothingUntilItMoves) {
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.f);
    driver.Step(5);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ScrollFixture, ADragMovesTheContentThenItGlidesAndSlowsDown) {
    int clicks = 0;
    row->onClick.AddListener([&] { ++clicks; });
    const Vector2 finger = DragUp(10, 30.f);
    // The drag starts once the finger has moved past the threshold: the first step is not
    // followed, the nine after it are.
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 270.f);
    // The finger moves 30 pixels a frame at 60 frames a second, 1800 a second; the lower bound
    // leaves room for smoothing.
    EXPECT_GT(scroll->Velocity().y, 1000.f);
    ASSERT_FALSE(reports.empty());
    EXPECT_NEAR(reports.back().y, 1.f - 270.f / 1200.f, 1e-3f);

    // Let go, it goes on moving up, ever more slowly, and reports every step.
    driver.TouchUp(finger);
    // The press and the release both fall on the row, but a drag in between must cancel the click.
    EXPECT_EQ(clicks, 0);
    const float firstGlide = content->anchoredPosition.y - 270.f;
    EXPECT_GT(firstGlide, 15.f);
    const size_t reportsBefore = reports.size();
    driver.Step(30);
    EXPECT_EQ(reports.size(), reportsBefore + 30);
    // Lies above every position expected here, so the first comparison passes. The values then
    // have to fall strictly, as the content keeps moving towards the bottom.
    float previousY = 2.f;
    for (size_t i = reportsBefore; i < reports.size(); ++i) {
        EXPECT_LT(reports[i].y, previousY);
        previousY = reports[i].y;
    }
    const float before = content->anchoredPosition.y;
    driver.Step(1);
    EXPECT_LT(content->anchoredPosition.y - before, firstGlide);

    // It comes to rest inside its bounds with the last report where it stands.
    ASSERT_TRUE(
        driver.RunUntil([&] { return scroll->Velocity().y == 0.f && scroll->Velocity().x == 0.f; }, 2000));
    // Leaves time for a late correction at the edge before the bounds are checked; after that,
    // resting content must send no more reports.
    driver.Step(60);
    EXPECT_GE(content->anchoredPosition.y, 0.f);
    EXPECT_LE(content->anchoredPosition.y, 1200.f + 0.5f);
    EXPECT_NEAR(reports.back().y, scroll->VerticalNormalizedPosition(), 1e-5f);
    const size_t settled = reports.size();
    driver.Step(10);
    EXPECT_EQ(reports.size(), settled);
}

TEST_F(ScrollFixture, PulledPastTheTopItStretchesLessAndSpringsBack) {
    Vector2 at{540.f, 1200.f};
    driver.TouchDown(at);
    driver.TouchMove(at + Vector2(0.f, -20.f)); // the drag begins here
    // The finger goes 400 further down after the drag has begun, which would put the content at
    // -400 if it followed one to one.
    driver.TouchMove(at + Vector2(0.f, -420.f));
    const float pulled = -content->anchoredPosition.y;
    EXPECT_GT(pulled, 0.f);
    EXPECT_LT(pulled, 400.f) << "beyond the edge the content lags the finger";
    EXPECT_GT(scroll->VerticalNormalizedPosition(), 1.f) << "overstretched beyond the top";
    driver.TouchUp(at + Vector2(0.f, -420.f));
    // One second is enough for the spring to bring it back, and the last report must show the top
    // again.
    driver.StepSeconds(1.0);
    EXPECT_NEAR(content->anchoredPosition.y, 0.f, 0.5f);
    EXPECT_NEAR(reports.back().y, 1.f, 1e-3f);
}

TEST_F(ScrollFixture, ClampedMovementNeverLeavesTheBounds) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    Vector2 at{540.f, 1200.f};
    driver.TouchDown(at);
    driver.TouchMove(at + Vector2(0.f, -20.f));
    driver.TouchMove(at + Vector2(0.f, -420.f));
    // Clamped content does not stretch at all: the same pull that moves elastic content leaves it
    // exactly at 0.
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0.f);
    driver.TouchUp(at + Vector2(0.f, -420.f));
    // Nineteen followed steps of 120 make 2280, well over the range of 1200, so the content must
    // stop at the bottom. The finger runs past the view and the screen, and the drag goes on.
    Fling(20, 120.f);
    driver.StepSeconds(2.0);
    EXPECT_NEAR(content->anchoredPosition.y, 1200.f, 0.01f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.f, 1e-4f);
}

TEST_F(ScrollFixture, NormalisedPositionIsSettableAndReported) {
    scroll->SetVerticalNormalizedPosition(0.f);
    EXPECT_NEAR(content->anchoredPosition.y, 1200.f, 0.01f);
    // The setter reports straight away, without waiting for a frame.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports.back().y, 0.f, 1e-5f);
    // A quarter up from the bottom is 1200 * (1 - 0.25) = 900.
    scroll->SetNormalizedPosition({0.f, 0.25f});
    EXPECT_NEAR(content->anchoredPosition.y, 900.f, 0.01f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0.f) << "a vertical list does not move sideways";
}

TEST_F(ScrollFixture, ASmallContentReportsZeroUntilItsBottomPassesTheViewsBottom) {
    // At 500 tall the content is shorter than the 800 view, so there is no range to divide by and
    // the position is either 0 or 1. At the top its bottom edge is 300 above the view's.
    content->sizeDelta = {0.f, 500.f};
    driver.Step(1);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.f);
    content->anchoredPosition = {0.f, -350.f}; // bottom edge 50 below the view's
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.f);
    driver.StepSeconds(1.0); // elastic: back to the top
    EXPECT_NEAR(content->anchoredPosition.y, 0.f, 0.5f);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.f);
}

TEST_F(ScrollFixture, TheWheelScrollsTheViewUnderThePointer) {
    // The tap leaves the pointer over the row, since the wheel acts on what lies under it. The row
    // is a button, so the scroll has to reach the view above it in the hierarchy.
    driver.Tap({540.f, 900.f});
    Input::QueueScroll({0.f, -2.f}); // towards the user: further down the list
    driver.Step(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 2.f * scroll->scrollSensitivity);
    ASSERT_FALSE(reports.empty());
    EXPECT_LT(reports.back().y, 1.f);
}

TEST_F(ScrollFixture, APressStopsTheGlide) {
    Fling(10, 30.f);
    driver.Step(3);
    ASSERT_GT(scroll->Velocity().y, 0.f);
    driver.TouchDown({540.f, 900.f});
    // The speed must be exactly zero in the frame of the press, not merely lower.
    EXPECT_EQ(scroll->Velocity().y, 0.f);
    const float held = content->anchoredPosition.y;
    // The finger stays down without moving, so the glide must not resume while it is held.
    driver.Step(10);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, held);
}
