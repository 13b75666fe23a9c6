/*
 * Checks easing curves, single tweens, sequences and the ready-made UI tweens. A tween reads its
 * start value through a getter when it begins, not when it is made, and then writes through a
 * setter as frames pass. The runner plays new tweens by itself unless a sequence takes them over
 * and drives them. Most expected numbers come from counting frames of 0.1 s under linear easing,
 * so changing the frame length or the curve means working them out again.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "Runtime/Tween/Easing.h"
#include "Runtime/Tween/TweenRunner.h"
#include "Runtime/Tween/Tweens.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Runtime;

namespace {

struct Holder : Component {
    float value = 0.f;
    Vector2 position;
    // Counts setter calls, which shows whether a tween still writes even when the value stays the
    // same.
    int writes = 0;
};

// A float tween on the holder, linked to it as UI tweens are linked to their targets.
TweenPtr TweenValue(Holder* h, float to, double duration) {
    auto t = Tweens::Float([h] { return h->value; },
                           [h](float v) {
                               h->value = v;
                               ++h->writes;
                           },
                           to, duration);
    // The lambdas hold a plain pointer to the holder; this link ends the tween before that pointer
    // is used after the holder's death. Linear replaces the default curve, so equal frames bring
    // equal changes.
    t->Link(h->Liveness()).SetEase(Ease::Linear);
    return t;
}

TweenPtr MoveBy(Holder* h, Vector2 offset, double duration) {
    // The end is worked out from the start value when the move begins. Two moves of 100 in a row
    // therefore end at 200, not at 100.
    auto t = Tweens::Start<Vector2>([h] { return h->position; }, [h](const Vector2& v) { h->position = v; },
                                    [offset](const Vector2& start) { return start + offset; }, duration);
    t->Link(h->Liveness()).SetEase(Ease::Linear);
    return t;
}

// Frames of 0.1 s; the first frame of a driver has no duration, so one is run before the tweens.
struct TweenFixture : ::testing::Test {
    HeadlessDriver driver{0.1};
    Holder* holder = nullptr;
    void SetUp() override {
        holder = Object::Create("Target")->AddComponent<Holder>();
        driver.Step(1);
    }
};

} // namespace

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Relies on the enumerators running from 0 without gaps and on InOutBounce being the last; a
    // curve added after it would not be tested.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(Easing::Name(ease)));
        EXPECT_EQ(Easing::Evaluate(ease, 0.f), 0.f);
        EXPECT_EQ(Easing::Evaluate(ease, 1.f), 1.f);
        EXPECT_EQ(Easing::Evaluate(ease, -0.5f), 0.f);
        EXPECT_EQ(Easing::Evaluate(ease, 2.f), 1.f);
        EXPECT_EQ(Easing::FromName(Easing::Name(ease)), ease);
        // Near the ends every curve is near its end value (catches a swapped in/out); the
        // circular curves are the steepest there.
        EXPECT_NEAR(Easing::Evaluate(ease, 0.001f), 0.f, 0.05f);
        EXPECT_NEAR(Easing::Evaluate(ease, 0.999f), 1.f, 0.05f);
    }
}

TEST(Easing, CurvesHaveTheirStandardShape) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const float s = Easing::BACK_OVERSHOOT;
    // These follow from the usual formulas. An in-out curve joins two half-size curves: InOutQuad
    // at 0.25 is 2 * 0.25 * 0.25 = 0.125. An out curve mirrors its in curve: OutCubic at 0.5 is 1
    // - 0.125 = 0.875. OutBounce first touches 1 at 1 / 2.75, and InBounce touches 0 at the
    // mirrored time.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 1.f - 0.03125f},
        {Ease::InSine, 0.5f, 1.f - std::cos(3.14159265f / 4.f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, (s + 1.f) * 0.125f - s * 0.25f},
        {Ease::OutBack, 0.5f, 1.f + (s + 1.f) * -0.125f + s * 0.25f},
        {Ease::OutBounce, 1.f / 2.75f, 1.f},
        {Ease::InBounce, 1.f - 1.f / 2.75f, 0.f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", Easing::Name(c.ease), c.t));
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-4f);
    }
    // Back and elastic curves leave the 0..1 range on their way.
    EXPECT_LT(Easing::Evaluate(Ease::InBack, 0.3f), 0.f);
    EXPECT_GT(Easing::Evaluate(Ease::OutBack, 0.7f), 1.f);
    EXPECT_GT(Easing::Evaluate(Ease::OutElastic, 0.15f), 1.f);
}

TEST(Easing, NamesAreReadLeniently) {
    // Separators, case and a leading "ease" do not matter. An unknown or empty name gives no value
    // instead of the default curve.
    EXPECT_EQ(Easing::FromName("out-quad"), Ease::OutQuad);
    EXPECT_EQ(Easing::FromName("easeOutBack"), Ease::OutBack);
    EXPECT_EQ(Easing::FromName("in_out_cubic"), Ease::InOutCubic);
    EXPECT_EQ(Easing::FromName("LINEAR"), Ease::Linear);
    EXPECT_EQ(Easing::FromName("wobble"), std::nullopt);
    EXPECT_EQ(Easing::FromName(""), std::nullopt);
    EXPECT_EQ(Easing::DEFAULT, Ease::OutQuad);
}

TEST_F(TweenFixture, ReachesItsValueOnTheRightFrameAndCompletesOnce) {
    int completions = 0;
    auto t = TweenValue(holder, 10.f, 0.5);
    t->OnComplete([&] { ++completions; });
    // One frame is a fifth of the 0.5 s, so the value is 2; after four frames it is 8 and the
    // tween still runs.
    driver.Step(1);
    EXPECT_NEAR(holder->value, 2.f, 1e-4f);
    driver.Step(3);
    EXPECT_NEAR(holder->value, 8.f, 1e-4f);
    EXPECT_TRUE(t->IsRunning());
    EXPECT_EQ(completions, 0);
    driver.Step(1);
    EXPECT_EQ(holder->value, 10.f);
    EXPECT_FALSE(t->IsRunning());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(completions, 1);
    // Further frames must bring neither a write nor a second completion, and the runner must have
    // let go of the tween.
    const int writes = holder->writes;
    driver.Step(5);
    EXPECT_EQ(holder->writes, writes);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(TweenRunner::PlayingCount(), 0u);
}

TEST_F(TweenFixture, EasingShapesTheValuesBetweenTheEnds) {
    auto t = TweenValue(holder, 100.f, 1.0);
    // Replaces the linear curve set by the helper. Halfway in time OutQuad stands at 0.75, hence
    // 75.
    t->SetEase(Ease::OutQuad);
    driver.Step(5);
    EXPECT_NEAR(holder->value, 75.f, 1e-3f);
}

TEST_F(TweenFixture, TakesItsStartValueWhenTheDelayIsOver) {
    holder->value = 0.f;
    auto t = TweenValue(holder, 10.f, 0.2);
    t->SetDelay(0.3);
    driver.Step(2);
    EXPECT_EQ(holder->writes, 0) << "nothing is written during the delay";
    holder->value = 6.f; // moved by someone else before the tween begins
    driver.Step(2);      // 0.4 s: begun at 0.3 from 6, halfway to 10
    EXPECT_NEAR(holder->value, 8.f, 1e-4f);
    driver.Step(1);
    EXPECT_EQ(holder->value, 10.f);
}

TEST_F(TweenFixture, ZeroDurationLandsOnTheNextFrame) {
    int completions = 0;
    // The returned pointer is not kept here, yet the tween must live until it has finished.
    TweenValue(holder, 3.f, 0.0)->OnComplete([&] { ++completions; });
    EXPECT_EQ(holder->value, 0.f) << "not in the frame it was made";
    driver.Step(1);
    EXPECT_EQ(holder->value, 3.f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, KillStopsWhereItStandsWithoutCompleting) {
    bool completed = false;
    auto t = TweenValue(holder, 10.f, 1.0);
    t->OnComplete([&] { completed = true; });
    driver.Step(3);
    t->Kill();
    EXPECT_FALSE(t->IsRunning());
    EXPECT_TRUE(t->IsKilled());
    driver.Step(20);
    EXPECT_NEAR(holder->value, 3.f, 1e-4f);
    EXPECT_FALSE(completed);
}

TEST_F(TweenFixture, CompleteJumpsToTheEnd) {
    bool completed = false;
    auto t = TweenValue(holder, 10.f, 1.0);
    t->OnComplete([&] { completed = true; });
    driver.Step(2);
    // The end value and the callback are both due within this call; no frame runs before the
    // checks.
    t->Complete();
    EXPECT_EQ(holder->value, 10.f);
    EXPECT_TRUE(completed);
}

TEST_F(TweenFixture, StopsSilentlyWhenItsTargetIsDestroyed) {
    bool completed = false;
    auto t = TweenValue(holder, 10.f, 1.0);
    t->OnComplete([&] { completed = true; });
    driver.Step(2);
    // Once the object is gone holder must not be read, so the checks below use the tween, the flag
    // and the runner.
    Object::Destroy(&holder->GetObject());
    driver.Step(20); // the setter would write into freed memory if it still ran
    EXPECT_FALSE(t->IsRunning());
    EXPECT_FALSE(completed);
    EXPECT_EQ(TweenRunner::PlayingCount(), 0u);
}

TEST_F(TweenFixture, TheLaterOfTwoTweensOnOnePropertyWins) {
    // Both tweens keep playing. They run in the order they were made, so the second overwrites
    // what the first wrote in the same frame.
    TweenValue(holder, 10.f, 1.0);
    TweenValue(holder, -10.f, 1.0);
    driver.Step(5);
    // The second began after the first had written 1 in the same frame: 1 + (-11) * 0.5.
    EXPECT_NEAR(holder->value, -4.5f, 1e-4f);
    driver.Step(5);
    EXPECT_EQ(holder->value, -10.f);
}

TEST(TweenTurn, ShortestTurnIsAtMostHalfATurn) {
    struct Case {
        float from, to, turn;
    };
    // The result is signed: from 350 to 10 it is +20 across zero, the other way it is -20. Full
    // turns drop out, so 720 counts as 0 and 45 to -315 needs no turn. Exactly half a turn, from
    // -90 to 90, comes out as +180.
    const Case cases[] = {
        {350.f, 10.f, 20.f},  {10.f, 350.f, -20.f}, {0.f, 90.f, 90.f},   {720.f, 90.f, 90.f},
        {-90.f, 90.f, 180.f}, {0.f, 0.f, 0.f},      {45.f, -315.f, 0.f}, {270.f, 0.f, 90.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} -> {}", c.from, c.to));
        EXPECT_NEAR(Tweens::ShortestTurn(c.from, c.to), c.turn, 1e-4f);
    }
}

TEST(TweenWithoutApplication, IsMadeButNeverPlays) {
    float v = 0.f;
    // Without a driver there is no application to give it frames, so the tween reports that it
    // runs while the setter is not called.
    auto t = Tweens::Float([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.1);
    EXPECT_TRUE(t->IsRunning());
    EXPECT_EQ(v, 0.f);
}

// --- sequences -------------------------------------------------------------------------

TEST_F(TweenFixture, SequenceSlidesStaysAndSlidesBackLikeAToast) {
    // In 0.3 s to 100, stay 2 s, in 0.3 s back to -100.
    int completions = 0;
    auto seq = Tweens::NewSequence();
    // The tweens have not played a frame yet, so Append can take them over from the runner. The
    // second slide gets its end value now but reads its start when its turn comes.
    seq->Append(TweenValue(holder, 100.f, 0.3)).AppendInterval(2.0).Append(TweenValue(holder, -100.f, 0.3));
    seq->OnComplete([&] { ++completions; });
    EXPECT_NEAR(seq->Duration(), 2.6, 1e-9);
    EXPECT_EQ(TweenRunner::PlayingCount(), 1u) << "the elements are driven by the sequence";

    driver.Step(3);
    EXPECT_EQ(holder->value, 100.f);
    driver.Step(20); // 2.3 s: the stay is over, the slide back begins from 100
    EXPECT_EQ(holder->value, 100.f);
    // One frame is a third of the slide from 100 to -100, so a third of 200 is gone and about 33.3
    // is left.
    driver.Step(1);
    EXPECT_NEAR(holder->value, 100.f - 200.f / 3.f, 1e-3f);
    EXPECT_TRUE(seq->IsRunning());
    driver.Step(2);
    EXPECT_EQ(holder->value, -100.f);
    EXPECT_FALSE(seq->IsRunning());
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, ElementDelayIsPartOfItsPlaceOnTheLine) {
    // A move of 100 in 0.5 s, then a fade after 0.2 s in 0.5 s: 1.2 s in all.
    holder->value = 1.f;
    auto seq = Tweens::NewSequence();
    auto fade = TweenValue(holder, 0.f, 0.5);
    fade->SetDelay(0.2);
    // The fade's own delay lies between the two elements: the move takes 0 to 0.5 s, the delay 0.5
    // to 0.7 s and the fade 0.7 to 1.2 s.
    seq->Append(MoveBy(holder, {100.f, 0.f}, 0.5)).Append(fade);
    EXPECT_NEAR(seq->Duration(), 1.2, 1e-9);

    driver.Step(5);
    EXPECT_EQ(holder->position, Vector2(100.f, 0.f));
    driver.Step(2); // 0.7 s: the delay is just over
    EXPECT_EQ(holder->value, 1.f);
    driver.Step(1);
    EXPECT_NEAR(holder->value, 0.8f, 1e-4f);
    driver.Step(4);
    EXPECT_EQ(holder->value, 0.f);
    EXPECT_TRUE(seq->IsComplete());
}

TEST_F(TweenFixture, JoinStartsWithTheElementAppendedLast) {
    auto seq = Tweens::NewSequence();
    // The move and the joined tween both begin at 0, and the next element waits for the later of
    // their ends: 0.5 + 0.1 = 0.6, not 0.2 + 0.1.
    seq->Append(MoveBy(holder, {10.f, 0.f}, 0.2))
        .Join(TweenValue(holder, 5.f, 0.5))
        .Append(MoveBy(holder, {0.f, 10.f}, 0.1));
    EXPECT_NEAR(seq->Duration(), 0.6, 1e-9);
    driver.Step(2);
    EXPECT_EQ(holder->position, Vector2(10.f, 0.f));
    EXPECT_NEAR(holder->value, 2.f, 1e-4f);
    driver.Step(3);
    EXPECT_EQ(holder->position, Vector2(10.f, 0.f)) << "the last move waits for the longer joined tween";
    driver.Step(1);
    EXPECT_EQ(holder->position, Vector2(10.f, 10.f));
}

TEST_F(TweenFixture, OneLongFrameBeginsEachElementFromWhereThePreviousLeftOff) {
    std::vector<std::string> order;
    auto seq = Tweens::NewSequence();
    seq->Append(MoveBy(holder, {100.f, 0.f}, 0.5))
        .AppendCallback([&] { order.push_back("middle"); })
        .Append(MoveBy(holder, {100.f, 50.f}, 0.5));
    seq->OnComplete([&] { order.push_back("end"); });
    // One frame of 10 s covers the whole sequence of 1 s. The elements must still run in order,
    // because the second move starts where the first ended: (100, 0) + (100, 50) = (200, 50).
    // Beginning both from the origin would give (100, 50).
    driver.Step(1, 10.0);
    EXPECT_EQ(holder->position, Vector2(200.f, 50.f));
    EXPECT_EQ(order, (std::vector<std::string>{"middle", "end"}));
}

TEST_F(TweenFixture, KilledSequenceStopsItsElementWhereItStands) {
    bool completed = false;
    auto first = MoveBy(holder, {100.f, 0.f}, 1.0);
    auto second = TweenValue(holder, 10.f, 1.0);
    auto seq = Tweens::NewSequence();
    seq->Append(first).Append(second).OnComplete([&] { completed = true; });
    // 0.4 s of the first move gives 40. The second tween has not had its turn, so it must stay
    // unbegun after the kill.
    driver.Step(4);
    seq->Kill();
    driver.Step(30);
    EXPECT_NEAR(holder->position.x, 40.f, 1e-3f);
    EXPECT_FALSE(second->HasBegun());
    EXPECT_EQ(holder->value, 0.f);
    EXPECT_FALSE(completed);
}

TEST_F(TweenFixture, SequenceGoesOnWhenOneElementsTargetIsGone) {
    auto* other = Object::Create("Other")->AddComponent<Holder>();
    bool completed = false;
    auto seq = Tweens::NewSequence();
    seq->Append(TweenValue(other, 5.f, 0.5)).Append(TweenValue(holder, 5.f, 0.5)).OnComplete([&] {
        completed = true;
    });
    driver.Step(2);
    Object::Destroy(&other->GetObject());
    // With the two frames before, this makes 1.2 s, more than the full 1 s, so the end is reached
    // whether or not the sequence waits out the rest of the lost element.
    driver.Step(10);
    EXPECT_EQ(holder->value, 5.f);
    EXPECT_TRUE(completed);
}

TEST_F(TweenFixture, ATweenThatAlreadyPlaysStaysOutOfASequence) {
    auto playing = TweenValue(holder, 10.f, 1.0);
    driver.Step(1);
    auto seq = Tweens::NewSequence();
    // The tween has had a frame of its own by now, so the sequence refuses it with a warning and
    // it goes on playing by itself.
    seq->Append(playing);
    EXPECT_EQ(seq->ElementCount(), 0u);
    EXPECT_TRUE(driver.Logs().Contains(LogLevel::Warning, "[Tween]"));
    driver.Step(9);
    EXPECT_EQ(holder->value, 10.f);
}

// --- UI properties -------------------------------------------------------------------------

namespace {

struct UiTarget {
    RectTransform* rect;
    Image* image;
    CanvasGroup* group;
};

struct UiCase {
    const char* what;
    std::function<TweenPtr(UiTarget&)> start;
    // Read after 0.2 s of a linear 0.4 s tween, and at the end.
    std::function<std::string(const UiTarget&)> read;
    // Values are compared as rounded text, which lets one table hold vectors, colours and plain
    // numbers and hides small float errors.
    std::string half;
    std::string end;
};

std::string V(Vector2 v) {
    return fmt::format("{:.1f},{:.1f}", v.x, v.y);
}

} // namespace

TEST(UiTweens, EveryPropertyMovesFromItsValueAtTheStart) {
    // The loop below moves the rectangle to (20, 20) and 350 degrees after the tween is made. On
    // the way to (100, -40) the halfway point is therefore (60, -10); with the same numbers as an
    // offset the end is (120, -20) and the halfway point (70, 0). The rotation turns 20 degrees
    // forward, so halfway it reads 0 and not 180. Scale, alpha, colour and fill start from 1.
    const UiCase cases[] = {
        {"anchored position",
         [](UiTarget& t) {
             return Tweens::AnchorPos(*t.rect, {100.f, -40.f}, 0.4);
         },
         [](const UiTarget& t) { return V(t.rect->anchoredPosition); }, "60.0,-10.0", "100.0,-40.0"},
        {"anchored position by an offset",
         [](UiTarget& t) {
             return Tweens::AnchorPosBy(*t.rect, {100.f, -40.f}, 0.4);
         },
         [](const UiTarget& t) { return V(t.rect->anchoredPosition); }, "70.0,0.0", "120.0,-20.0"},
        {"anchored y", [](UiTarget& t) { return Tweens::AnchorPosY(*t.rect, 100.f, 0.4); },
         [](const UiTarget& t) { return V(t.rect->anchoredPosition); }, "20.0,60.0", "20.0,100.0"},
        {"scale", [](UiTarget& t) { return Tweens::Scale(*t.rect, 3.f, 0.4); },
         [](const UiTarget& t) {
             return fmt::format("{:.1f},{:.1f},{:.1f}", t.rect->localScale.x, t.rect->localScale.y,
                                t.rect->localScale.z);
         },
         "2.0,2.0,2.0", "3.0,3.0,3.0"},
        {"rotation across 0 the short way", [](UiTarget& t) { return Tweens::RotateZ(*t.rect, 10.f, 0.4); },
         [](const UiTarget& t) { return fmt::format("{:.1f}", t.rect->LocalEulerZ()); }, "0.0", "10.0"},
        {"graphic alpha", [](UiTarget& t) { return Tweens::Fade(*t.image, 0.f, 0.4); },
         [](const UiTarget& t) { return fmt::format("{:.2f} {:.2f}", t.image->color.r, t.image->color.a); },
         "1.00 0.50", "1.00 0.00"},
        {"group alpha", [](UiTarget& t) { return Tweens::Fade(*t.group, 0.f, 0.4); },
         [](const UiTarget& t) { return fmt::format("{:.2f}", t.group->alpha); }, "0.50", "0.00"},
        {"colour", [](UiTarget& t) { return Tweens::ColorTo(*t.image, Color(0.f, 0.f, 1.f, 0.f), 0.4); },
         [](const UiTarget& t) {
             auto c = t.image->color;
             return fmt::format("{:.2f},{:.2f},{:.2f},{:.2f}", c.r, c.g, c.b, c.a);
         },
         "0.50,0.50,1.00,0.50", "0.00,0.00,1.00,0.00"},
        {"fill amount", [](UiTarget& t) { return Tweens::Fill(*t.image, 0.f, 0.4); },
         [](const UiTarget& t) { return fmt::format("{:.2f}", t.image->fillAmount); }, "0.50", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new driver and object per case keep one case's changes out of the next.
        HeadlessDriver driver(0.1);
        auto* o = Object::Create("Panel");
        UiTarget t{RectTransform::Ensure(*o), o->AddComponent<Image>(), o->AddComponent<CanvasGroup>()};
        driver.Step(1);
        auto tween = c.start(t);
        tween->SetEase(Ease::Linear);
        // Where the target stands when the tween begins is its start.
        t.rect->anchoredPosition = {20.f, 20.f};
        t.rect->localRotationZ = 350.f;
        driver.Step(2);
        EXPECT_EQ(c.read(t), c.half);
        driver.Step(2);
        EXPECT_EQ(c.read(t), c.end);
        EXPECT_FALSE(tween->IsRunning());
    }
}

TEST(UiTweens, ATweenOfADestroyedRectangleEndsSilently) {
    HeadlessDriver driver(0.1);
    auto* o = Object::Create("Panel");
    auto* rect = RectTransform::Ensure(*o);
    driver.Step(1);
    bool completed = false;
    // Nothing is linked by hand here, so AnchorPos itself has to tie the tween to the rectangle.
    auto tween = Tweens::AnchorPos(*rect, {100.f, 0.f}, 1.0);
    tween->OnComplete([&] { completed = true; });
    driver.Step(3);
    Object::Destroy(o);
    driver.Step(20);
    EXPECT_TRUE(tween->IsKilled());
    EXPECT_FALSE(completed);
}

TEST(TweenRunnerStart, TheFirstTweenMayBeStartedFromAFrameHook) {
    // Pointer events run in a frame-start hook, so a tap often starts the application's first
    // tween, which adds the runner's own hook while that hook still runs.
    struct Context {
        HeadlessDriver driver{0.1};
        float value = 0.f;
        int reads = 0;
    } ctx;
    // One small capture: the hook lives inside the hook list itself.
    ctx.driver.App().AddFrameStartHook([c = &ctx] {
        // The hook is called again in later frames; this check lets its body run in a single one.
        if (Time::frameCount() != 2)
            return;
        // Adding hooks from within a hook can make the list move its contents, including the hook
        // that is running. Its captured pointer is used again below, so it must stay valid until
        // the body returns.
        for (int i = 0; i < 8; ++i)
            c->driver.App().AddFrameStartHook([] {}); // grow the list past its room
        Tweens::Float([c] { return c->value; }, [c](float v) { c->value = v; }, 1.f, 0.2)
            ->SetEase(Ease::Linear);
        ++c->reads; // reads its own capture after the list grew
    });
    // The tween needs two frames of 0.1 s, which fit into the four steps. Reaching exactly 1 shows
    // that the runner's hook, added while hooks were running, is called.
    ctx.driver.Step(4);
    EXPECT_EQ(ctx.reads, 1);
    EXPECT_EQ(ctx.value, 1.f);
}
