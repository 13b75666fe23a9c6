/*
 * Tests a horizontal ruler whose ticks slide under a fixed centre. The Ruler fixture builds the
 * widget in code and calls its drag handlers directly, then steps the driver by frames until a
 * glide ends; it records the values reported while moving apart from those reported on coming to
 * rest. With the default settings the range is 2 to 4 in steps of 0.1 and ticks stand 20 apart, so
 * the strip's offset is minus 20 times the index of the centred tick. Tests change the public
 * settings and call Initialize again to apply them. The last test drags the bundle's own ruler
 * with a simulated finger.
 */
#include "UI/Components/SlideSelector.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Events/PointerEventData.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Support/PageDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Zove::Testing::PageDriver;
using Zove::UI::Components::SlideSelector;

namespace {

// A ruler built in code: an 800-wide viewport (half 400) holding the strip.
struct Ruler : ::testing::Test {
    Runtime::HeadlessDriver driver;
    SlideSelector* ruler = nullptr;
    Runtime::RectTransform* content = nullptr;
    std::vector<float> changed;
    std::vector<float> selected;
    Runtime::Subscription a, b;

    void SetUp() override {
        auto* canvas = Runtime::Object::Create("Canvas");
        canvas->AddComponent<Runtime::Canvas>();
        auto* viewport = Runtime::Object::Create("Ruler", canvas);
        viewport->AddComponent<Runtime::RectTransform>()->sizeDelta = {800, 200};
        auto* strip = Runtime::Object::Create("Content", viewport);
        content = strip->AddComponent<Runtime::RectTransform>();
        // Anchored and pivoted at its left edge, the strip has its position measured from the
        // viewport's left side. A tick at 400 + 20 * i is then centred when the strip stands at
        // -20 * i.
        content->anchorMin = content->anchorMax = {0.f, 0.5f};
        content->pivot = {0.f, 0.f};
        content->sizeDelta = {0, 60};
        ruler = viewport->AddComponent<SlideSelector>();
        // Both references and both subscriptions are in place before the first frame runs.
        ruler->Content = content->WeakAs<Runtime::RectTransform>();
        ruler->Viewport = viewport->GetComponent<Runtime::RectTransform>()->WeakAs<Runtime::RectTransform>();
        a = ruler->OnValueChanged.Subscribe([this](float v) { changed.push_back(v); });
        b = ruler->OnValueSelected.Subscribe([this](float v) { selected.push_back(v); });
        driver.Step(1);
    }

    // Feeds one drag event with a horizontal movement only. Negative values move the strip left
    // and so raise the value.
    void Drag(float dx) {
        Runtime::PointerEventData d;
        d.delta = {dx, 0};
        ruler->OnDrag(d);
    }
    void Begin() {
        Runtime::PointerEventData d;
        ruler->OnBeginDrag(d);
    }
    void End() {
        Runtime::PointerEventData d;
        ruler->OnEndDrag(d);
    }
    // Frames until the glide is over (0.15 s at 120 frames a second is 18 frames).
    int Glide() {
        // Returns 0 if no glide is under way. The limit of 1000 frames keeps a glide that never
        // ends from hanging the test.
        int frames = 0;
        while (ruler->IsGliding() && frames < 1000) {
            driver.Step(1);
            ++frames;
        }
        return frames;
    }
    // Ticks without a number text are left out, so the result lists the labelled ticks only, from
    // left to right.
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const auto& t : ruler->ticks)
            if (auto* text = t.NumberText.Get())
                out.push_back(text->text);
        return out;
    }
    std::vector<float> ValuesOf(SlideSelector::TickKind kind) const {
        std::vector<float> out;
        // Rounded to two decimals because values made from a step of 0.1 are not exact: 2.5000002
        // becomes 2.5, which can then be compared for equality.
        for (const auto& t : ruler->ticks)
            if (t.Kind == kind)
                out.push_back(std::round(t.Value * 100.f) / 100.f);
        return out;
    }
};

} // namespace

TEST_F(Ruler, BuildsTicksLabelsAndKindsFromTheRangeAndStep) {
    struct Case {
        const char* what;
        float min, max, step, majorStep, middleStep;
        bool everyTick;
        int decimals;
        size_t ticks;
        std::vector<std::string> labels;
        std::vector<float> majors, middles;
    };
    // A range of 2 to 4 in steps of 0.1 has 20 steps and so 21 ticks. When the step does not
    // divide the range, the last tick falls short of the maximum: 0, 0.4 and 0.8 give three ticks
    // and 1 is never reached. Whole values are labelled without a decimal even when one is
    // allowed, hence 2 and not 2.0.
    const Case cases[] = {
        {"default metres", 2, 4, 0.1f, 1, 0.5f, false, 1, 21, {"2", "3", "4"}, {2, 3, 4}, {2.5f, 3.5f}},
        {"feet, every tick labelled",
         7,
         19,
         1,
         5,
         1,
         true,
         0,
         13,
         {"7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"},
         {10, 15},
         {}},
        {"a step that does not divide the range", 0, 1, 0.4f, 1, 0.5f, false, 1, 3, {"0"}, {0}, {}},
        {"every tick with one decimal",
         2,
         3,
         0.1f,
         1,
         0.5f,
         true,
         1,
         11,
         {"2", "2.1", "2.2", "2.3", "2.4", "2.5", "2.6", "2.7", "2.8", "2.9", "3"},
         {2, 3},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ruler->MinValue = c.min;
        ruler->MaxValue = c.max;
        ruler->Step = c.step;
        ruler->MajorStep = c.majorStep;
        ruler->MiddleStep = c.middleStep;
        ruler->ShowNumberOnAllTicks = c.everyTick;
        ruler->DecimalPlaces = c.decimals;
        ruler->DefaultValue = c.min;
        // Building again must replace the ticks of the previous case, or the count below would
        // grow from case to case.
        ruler->Initialize();
        ASSERT_EQ(ruler->ticks.size(), c.ticks);
        EXPECT_EQ(Labels(), c.labels);
        EXPECT_EQ(ValuesOf(SlideSelector::TickKind::Major), c.majors);
        EXPECT_EQ(ValuesOf(SlideSelector::TickKind::Middle), c.middles);
        // The strip is as wide as the ticks' span plus half a viewport on each side, so the first
        // and the last tick can both reach the centre. For 21 ticks that is 400 + 800 = 1200.
        EXPECT_FLOAT_EQ(content->Size().x, ruler->TickSpacing * static_cast<float>(c.ticks - 1) + 800.f);
        EXPECT_FLOAT_EQ(ruler->ticks.back().TickRect->anchoredPosition.x,
                        400.f + ruler->TickSpacing * static_cast<float>(c.ticks - 1));
    }
    EXPECT_NEAR(ruler->ticks.back().Value, 3.f, 1e-5f);
    EXPECT_TRUE(changed.empty() && selected.empty()) << "building raises nothing";
}

TEST_F(Ruler, SetValueSnapsToATickAndHoldsTheRangeWithoutEvents) {
    ruler->Initialize();
    EXPECT_FLOAT_EQ(ruler->GetValue(), 3.f);
    EXPECT_FLOAT_EQ(ruler->contentX, -200.f);
    struct Case {
        float in, out, x;
    };
    // The value is held to the range and then taken to the nearest tick. 2.36 lies 3.6 steps above
    // 2, so it goes to tick 4, which is 2.4 at -80; 5 is held to 4, which is tick 20 at -400.
    for (const auto& c :
         {Case{3.04f, 3.f, -200.f}, Case{5.f, 4.f, -400.f}, Case{1.f, 2.f, 0.f}, Case{2.36f, 2.4f, -80.f}}) {
        SCOPED_TRACE(c.in);
        ruler->SetValue(c.in, false);
        EXPECT_NEAR(ruler->GetValue(), c.out, 1e-5f);
        EXPECT_FLOAT_EQ(ruler->contentX, c.x);
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, c.x);
    }
    EXPECT_TRUE(changed.empty() && selected.empty());
    // The last case above left 2.4 centred, which is tick 4. Its neighbour and the first tick show
    // the colours of their own kinds.
    auto& centred = ruler->ticks[4];
    EXPECT_EQ(centred.TickImage->color, ruler->SelectedTickColor);
    EXPECT_EQ(ruler->ticks[3].TickImage->color, ruler->MinorTickColor);
    EXPECT_EQ(ruler->ticks[0].TickImage->color, ruler->MajorTickColor);
}

TEST_F(Ruler, DraggingReportsTheCentredTickOncePerEventAndGlidesToTheNearest) {
    ruler->Initialize();
    // The strip starts at -200 on tick 10. The drags take it to -220, -245 and -305, which are
    // nearest to ticks 11, 12 and 15, so the values told are 3.1, 3.2 and 3.5.
    Begin();
    Drag(-20);
    Drag(-25);
    Drag(-60); // three ticks in one event: only the last is told
    EXPECT_EQ(changed.size(), 3u);
    EXPECT_NEAR(changed[0], 3.1f, 1e-5f);
    EXPECT_NEAR(changed[1], 3.2f, 1e-5f);
    EXPECT_NEAR(changed[2], 3.5f, 1e-5f);
    Drag(4); // -301: still the tick of 3.5
    EXPECT_EQ(changed.size(), 3u);
    End();
    EXPECT_TRUE(ruler->IsGliding());
    const int frames = Glide();
    EXPECT_GE(frames, 18) << "0.15 s at 120 frames a second";
    EXPECT_LE(frames, 19) << "one more frame when the summed frame times fall a hair short";
    EXPECT_FLOAT_EQ(ruler->contentX, -300.f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -300.f);
    // The selection is told once, when the strip has come to rest, and not at the release.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_NEAR(selected[0], 3.5f, 1e-5f);
    EXPECT_EQ(changed.size(), 3u) << "the glide stayed on the same tick";
}

TEST_F(Ruler, AReleaseHalfwayBetweenTicksGoesToTheEvenIndex) {
    struct Case {
        float x;
        float value;
        float rest;
    };
    // With 20 per tick, -50 is 2.5 ticks and goes back to tick 2, while -70 is 3.5 ticks and goes
    // on to tick 4. Ties are settled by the even index, not by the direction of the drag.
    for (const auto& c : {Case{-50.f, 2.2f, -40.f}, Case{-70.f, 2.4f, -80.f}}) {
        SCOPED_TRACE(c.x);
        ruler->DefaultValue = 2.f;
        ruler->Initialize();
        selected.clear();
        Begin();
        Drag(c.x);
        End();
        Glide();
        EXPECT_FLOAT_EQ(ruler->contentX, c.rest);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_NEAR(selected[0], c.value, 1e-5f);
    }
}

TEST_F(Ruler, TheStripStopsAtTheLastTickAndHalfAViewportBeforeTheFirst) {
    ruler->Initialize();
    Begin();
    // The two limits differ. At the end the strip stops with the last tick centred at -400, but at
    // the start it may be pulled to +400, where the first tick stands at the viewport's right
    // edge.
    Drag(-5000);
    EXPECT_FLOAT_EQ(ruler->contentX, -400.f) << "the last tick under the centre";
    EXPECT_NEAR(ruler->GetValue(), 4.f, 1e-5f);
    End();
    Glide();
    Begin();
    Drag(+5000);
    EXPECT_FLOAT_EQ(ruler->contentX, 400.f) << "half the viewport beyond the first tick";
    End();
    // Emptied between the release and the glide, so the selection of 4 from the earlier glide is
    // gone and only the return to the first tick is counted.
    selected.clear();
    Glide();
    EXPECT_FLOAT_EQ(ruler->contentX, 0.f) << "the first tick glides back";
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_FLOAT_EQ(selected[0], 2.f);
}

TEST_F(Ruler, ADragOrAnInstantSetStopsAGlideWithoutSelectingIt) {
    struct Case {
        const char* what;
        // Takes the fixture itself, so that a case can call its drag helper as well as the ruler.
        std::function<void(Ruler&)> interrupt;
    };
    const Case cases[] = {
        {"a new drag", [](Ruler& r) { r.Begin(); }},
        {"a set without animation", [](Ruler& r) { r.ruler->SetValue(2.5f, false); }},
        {"a re-initialisation", [](Ruler& r) { r.ruler->Initialize(); }},
        {"clearing", [](Ruler& r) { r.ruler->ClearContent(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh build at the default value; after the clearing case there
        // would be no ticks to glide over otherwise.
        ruler->Initialize();
        selected.clear();
        ruler->SetValue(3.8f, true);
        // Five frames are well inside a glide of about 18, so the interruption meets it halfway.
        // The 30 frames afterwards are longer than a whole glide, enough for a leftover one to end
        // and report.
        driver.Step(5);
        ASSERT_TRUE(ruler->IsGliding());
        c.interrupt(*this);
        EXPECT_FALSE(ruler->IsGliding());
        driver.Step(30);
        EXPECT_TRUE(selected.empty());
    }
    // The same glide left alone does report its value, which shows that the silence above comes
    // from the interruption.
    ruler->Initialize();
    ruler->SetValue(3.8f, true);
    Glide();
    ASSERT_EQ(selected.size(), 1u) << "an animated set ends with a selection";
    EXPECT_NEAR(selected[0], 3.8f, 1e-5f);
}

TEST_F(Ruler, RangesThatGiveNoTicksAreRefusedWithAReason) {
    struct Case {
        const char* what;
        float min, max, step;
        const char* logged;
    };
    // Each refusal gives its own reason. 0 to 2000 in steps of 0.1 would be 20000 steps, twice the
    // limit. A maximum that is not a number makes ordinary comparisons false, so it needs a check
    // of its own.
    const Case cases[] = {
        {"zero step", 2, 4, 0, "Step 0 is not greater than 0"},
        {"negative step", 2, 4, -0.1f, "is not greater than 0"},
        {"more than 10000 ticks", 0, 2000, 0.1f, "has more than 10000 ticks"},
        {"not a number", 0, std::nanf(""), 0.1f, "is not a number of steps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a warning from the one before cannot satisfy the checks.
        driver.Logs().Clear();
        ruler->MinValue = c.min;
        ruler->MaxValue = c.max;
        ruler->Step = c.step;
        ruler->Initialize();
        EXPECT_TRUE(ruler->ticks.empty());
        EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, "[SlideSelector] no ticks: "));
        EXPECT_TRUE(driver.Logs().Contains(c.logged));
        // A ruler without ticks still has to take a complete drag and the frames after it, and
        // must report nothing, as checked further down.
        Begin();
        Drag(-100);
        End();
        driver.Step(30);
    }
    ruler->MinValue = 4;
    ruler->MaxValue = 2;
    ruler->Step = 0.1f;
    ruler->Initialize();
    EXPECT_TRUE(ruler->ticks.empty()) << "a reversed range";
    EXPECT_TRUE(changed.empty() && selected.empty());

    // The range is made valid again, so the missing strip is the only thing left to complain
    // about. It is logged as an error, while an unusable range is just a warning.
    ruler->Content.Reset();
    driver.Logs().Clear();
    ruler->MinValue = 2;
    ruler->MaxValue = 4;
    ruler->Initialize();
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[SlideSelector] Content is null!"));
}

TEST(RulerOnScreen, DraggedByAFingerAndScreenshottedInBothLanguages) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language});
        page.Open("common", "Page");
        page.Get<Runtime::Text>("Page/TopBar/Title")->text =
            language == PageDriver::Language::Chinese ? "检测距离" : "Detection distance";
        auto* metres = page.Open("common", "SlideSelector", page.Find("Page/Content"));
        ASSERT_NE(metres, nullptr);
        auto* ruler = metres->GetComponent<SlideSelector>();
        ruler->MinValue = 2;
        ruler->MaxValue = 6;
        ruler->DefaultValue = 3;
        page.WaitFrames(1);
        // The bundle's ruler has already had a frame when its ticks are built from the new range.
        ruler->Initialize();
        std::vector<float> selected;
        auto sub = ruler->OnValueSelected.Subscribe([&](float v) { selected.push_back(v); });
        // About 150 of the 160 px move the strip, which is 7.5 ticks. From 3 that ends near 3.7,
        // and the tolerance allows one tick either way.
        page.Drag("Page/Content/SlideSelector", {-160, 0}, 8);
        // Twice the glide's 0.15 s, so the strip has settled and its selection has been told.
        page.WaitSeconds(0.3);
        ASSERT_EQ(selected.size(), 1u);
        // The first 10 px of the finger's way only start the drag.
        EXPECT_NEAR(selected[0], 3.7f, 0.11f);
        // One unit is ten ticks and so 200 px: a selection of 3.7 must leave the strip at -340.
        EXPECT_NEAR(ruler->contentX, -(selected[0] - 2.f) * 200.f, 0.5f);
        page.WaitFrames(1);
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        page.Screenshot("Ruler", "Dragged");
    }
}
