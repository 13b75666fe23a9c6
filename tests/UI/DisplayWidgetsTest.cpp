/*
 * Opens the bar chart and heat map cards of the "common" bundle through PageDriver, feeds their
 * components data and checks what then stands on the screen: labels, fill amounts, marker
 * positions, pixels. The two fixtures open one card each and read results from the object tree,
 * while the ChartCards tests put both cards on one page in each language. New data usually goes in
 * first and a frame runs before positions or pixels are read. The last test compares a partly
 * redrawn picture with a full redraw of the same state.
 */
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/PageDriver.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Components/SectorScanEffect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zove::UI::Components;
using Runtime::Object;
using Zove::Testing::PageDriver;

namespace {

// The bar chart card of the common bundle, open on the app's screen.
struct Chart : ::testing::Test {
    PageDriver page;
    Barchart* chart = nullptr;

    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use chart
        // without checking it again.
        ASSERT_TRUE(page.Open("common", "BarChartCard"));
        page.WaitFrames(1);
        chart = page.Get<Barchart>("BarChartCard");
        ASSERT_TRUE(chart);
    }
    // The frame after Init lets the new bars be laid out before a test measures them.
    void Show(const std::vector<int32_t>& values) {
        chart->Init(values);
        page.WaitFrames(1);
    }
    // Inactive children and those already being destroyed don't count as bars. If the Bars object
    // isn't found the result is an empty list, so a test fails on the count instead of
    // dereferencing null.
    std::vector<Object*> Bars() const {
        std::vector<Object*> shown;
        Object* bars = page.Find("BarChartCard/Plot/Bars");
        for (size_t i = 0; bars && i < bars->ChildCount(); ++i)
            if (Object* b = bars->Child(i); b->ActiveSelf() && !b->IsDestroying())
                shown.push_back(b);
        return shown;
    }
    // Keeps the order of Bars(), so index i here is the fill of bar i there. Each shown bar must
    // carry an Image, as the pointer is used unchecked.
    std::vector<float> Fills() const {
        std::vector<float> fills;
        for (Object* b : Bars())
            fills.push_back(b->GetComponent<Runtime::Image>()->fillAmount);
        return fills;
    }
    std::vector<std::string> Labels() const {
        return {page.TextOf("BarChartCard/Axis/Y0"), page.TextOf("BarChartCard/Axis/Y1"),
                page.TextOf("BarChartCard/Axis/Y2")};
    }
};

} // namespace

// The axis top is the largest value rounded up to a multiple of three, so that the three labels
// are whole numbers. For {5, 1, 0, 2} the maximum 5 becomes 6, the labels are 2, 4 and 6, and the
// first bar fills 5/6. A maximum of 9 stays 9 and fills its bar completely. With only zeros the
// top is 3, not 0, so the fill is 0 and nothing is divided by zero.
TEST_F(Chart, ScalesBarsToTheMaximumRoundedUpToAMultipleOfThree) {
    struct Case {
        std::vector<int32_t> values;
        std::vector<std::string> labels;
        float firstFill;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {"1", "2", "3"}, 0.f},       {{5, 1, 0, 2}, {"2", "4", "6"}, 5.f / 6.f},
        {{9, 3, 0, 0}, {"3", "6", "9"}, 1.f},       {{10, 4, 0, 0}, {"4", "8", "12"}, 10.f / 12.f},
        {{1, 0, 0, 0}, {"1", "2", "3"}, 1.f / 3.f}, {{299, 17, 0, 0}, {"100", "200", "300"}, 299.f / 300.f},
    };
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1", "2", "3"})) << "the first, empty list keeps them";
    // Set before Init, which draws as many bars as this says.
    chart->dataCount = 4;
    const float plot = page.Find("BarChartCard/Plot")->GetComponent<Runtime::RectTransform>()->Size().y;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels[2]);
        Show(c.values);
        EXPECT_EQ(Labels(), c.labels);
        const auto bars = Bars();
        // Fatal, because the lines below index the first bar.
        ASSERT_EQ(bars.size(), 4u);
        EXPECT_FLOAT_EQ(Fills()[0], c.firstFill);
        // Each bar stands the plot's full height, so its fill is the height drawn.
        EXPECT_FLOAT_EQ(bars[0]->GetComponent<Runtime::RectTransform>()->Size().y, plot);
    }
}

// The number of bars follows dataCount and not the length of the list. Here 24 bars share two
// values, so bars 2 to 23 have no value and stay empty, while 6 is both the maximum and the axis
// top and fills bar 1.
TEST_F(Chart, DrawsDataCountBarsWithMissingValuesEmptyAndKeepsItsTemplate) {
    chart->dataCount = 24;
    Show({3, 6});
    auto fills = Fills();
    ASSERT_EQ(fills.size(), 24u);
    EXPECT_FLOAT_EQ(fills[1], 1.f);
    EXPECT_FLOAT_EQ(fills[2], 0.f);
    EXPECT_FLOAT_EQ(fills[23], 0.f);
    // Laid out side by side, left to right.
    EXPECT_LT(page.CentreOf(*Bars()[0]).x, page.CentreOf(*Bars()[23]).x);

    // More values than bars: only the first dataCount.
    chart->dataCount = 3;
    Show({1, 2, 3, 30});
    EXPECT_EQ(Fills().size(), 3u);
    // The maximum is taken over the whole list: 30 sets the top label although only 1, 2 and 3 are
    // drawn.
    EXPECT_EQ(Labels()[2], "30");

    // An empty list removes the bars and keeps the labels and the last list.
    Show({});
    EXPECT_TRUE(Fills().empty());
    EXPECT_EQ(Labels()[2], "30");
    // These are the four values of the list before, kept whole and not cut to the three that were
    // drawn.
    EXPECT_EQ(chart->data.size(), 4u);
    // The template has to outlive the removal of the bars, since the next Init makes new ones from
    // it. dataCount is still 3, so the single value gives three bars again.
    ASSERT_TRUE(chart->sonTemplate);
    Show({1});
    EXPECT_EQ(Fills().size(), 3u);
}

namespace {

// The heat-map card (radius 420) with its scan sector.
struct Heatmap : ::testing::Test {
    PageDriver page;
    RadarHeatmap* map = nullptr;
    Object* container = nullptr;

    void SetUp() override {
        ASSERT_TRUE(page.Open("common", "HeatmapCard"));
        page.WaitFrames(1);
        map = page.Get<RadarHeatmap>("HeatmapCard");
        container = page.Find("HeatmapCard/Radar/Points");
        ASSERT_TRUE(map && container);
    }
    // Returns a shared list, so a test that keeps the pointer can see whether the map uses that
    // very list or a copy.
    static RadarHeatmap::DataList Points(std::vector<RadarHeatmap::HeatmapData> points) {
        return std::make_shared<std::vector<RadarHeatmap::HeatmapData>>(std::move(points));
    }
    // Counts only the markers that can be seen; spare ones stay in the container as inactive
    // children. The order is that of the children, which the tests match with the order of the
    // points.
    std::vector<Object*> Shown() const {
        std::vector<Object*> found;
        for (size_t i = 0; i < container->ChildCount(); ++i)
            if (container->Child(i)->ActiveInHierarchy())
                found.push_back(container->Child(i));
        return found;
    }
    // Where the marker sits on the screen, from the radar's centre.
    void ExpectAt(const Object& marker, float x, float y) const {
        // Taking the difference of two screen positions makes the result independent of where the
        // card lies on the page.
        const auto p = page.CentreOf(marker) - page.CentreOf(*container);
        EXPECT_NEAR(p.x, x, 1e-2f);
        EXPECT_NEAR(p.y, y, 1e-2f);
    }
};

} // namespace

// The expected places follow x = -cos(angle) * distance * radius and y = sin(angle) * distance *
// radius, so 0 degrees points left, 90 up and 180 right. For {45, 0.5} and radius 420 the length
// is 210 and the marker sits at -148.49, 148.49.
TEST_F(Heatmap, ShowsMarkersPlacedByAngleAndDistance) {
    EXPECT_TRUE(map->radarBackground);
    map->SetData(Points({{90, 1}, {0, 0.5f}, {180, 1}, {45, 0.5f}}));
    page.WaitFrames(1);
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 4u);
    ExpectAt(*shown[0], 0, 420);
    ExpectAt(*shown[1], -210, 0);
    ExpectAt(*shown[2], 420, 0);
    ExpectAt(*shown[3], -148.4924f, 148.4924f);

    // Markers already shown move with the radius; no new SetData is needed.
    map->SetRadius(100);
    page.WaitFrames(1);
    ExpectAt(*Shown()[0], 0, 100);
    // The formula itself holds nothing within bounds.
    const auto raw = map->CalculatePosition(270, 2);
    EXPECT_NEAR(raw.x, 0, 1e-3f);
    EXPECT_NEAR(raw.y, -200, 1e-3f);
}

// The constructor limits the angle to 0..180 and the distance to 0..1, after the caller has added
// 90 degrees and divided by 6. Cloud angle -120 gives -30 and is held at 0; cloud distance 9 gives
// 1.5 and is held at 1.
TEST(HeatmapData, MapsTheCloudsKillPositionsAsTheHomePageDoes) {
    struct Case {
        float cloudAngle, cloudDistance, angle, distance;
    };
    for (auto c : {Case{-120, 3, 0, 0.5f}, Case{30, 9, 120, 1}, Case{0, 0, 90, 0}, Case{100, -1, 180, 0}}) {
        const RadarHeatmap::HeatmapData point(c.cloudAngle + 90, c.cloudDistance / 6);
        EXPECT_FLOAT_EQ(point.angle, c.angle);
        EXPECT_FLOAT_EQ(point.distance, c.distance);
    }
}

TEST_F(Heatmap, ReusesItsMarkersAndSharesTheCallersList) {
    std::vector<RadarHeatmap::HeatmapData> ten;
    for (int i = 0; i < 10; ++i)
        ten.emplace_back(i * 18.f, 0.5f);
    map->SetData(Points(ten));
    EXPECT_EQ(container->ChildCount(), 10u);
    // Copies the first four points, at 0, 18, 36 and 54 degrees, into a list of their own.
    auto four = Points({ten.begin(), ten.begin() + 4});
    map->SetData(four);
    // The six markers not needed are hidden, not destroyed, so the child count stays at ten.
    EXPECT_EQ(container->ChildCount(), 10u);
    EXPECT_EQ(Shown().size(), 4u);
    // Compares the pointers, not the contents: the map holds the caller's list itself.
    EXPECT_EQ(map->dataPoints, four);

    // An index below zero or equal to the size gives an empty result instead of reading outside
    // the list.
    EXPECT_FALSE(map->GetDataPoint(-1));
    EXPECT_FALSE(map->GetDataPoint(4));
    EXPECT_FLOAT_EQ(map->GetDataPoint(3)->angle, 54.f);

    // AddDataPoint always makes a new marker; the caller sees the point in its list.
    map->AddDataPoint({90, 1});
    // Eleven children although six hidden markers were free to reuse.
    EXPECT_EQ(container->ChildCount(), 11u);
    EXPECT_EQ(four->size(), 5u);
    EXPECT_EQ(Shown().size(), 5u);

    // Clearing empties the shared list in place, so the caller loses its points too.
    map->ClearData();
    EXPECT_TRUE(four->empty());
    EXPECT_TRUE(Shown().empty());
    map->SetData(nullptr);
    EXPECT_EQ(map->GetDataPointCount(), 0);
}

TEST_F(Heatmap, WithoutAMarkerTemplateLogsForEveryPointAndKeepsThePoints) {
    // Without a template no marker can be made, yet the data is stored and the message appears
    // once for each of the two points.
    map->heatPointTemplate.Reset();
    map->SetData(Points({{10, 1}, {20, 1}}));
    EXPECT_EQ(page.Logs().Count("[RadarHeatmap] 热力点预制体未设置！"), 2u);
    EXPECT_EQ(map->GetDataPointCount(), 2);
}

// The sector's fill is angle / 360, and half the angle turns the sector and its edge lines, one
// each way. For 90 degrees that means a fill of 0.25 and turns of 45 and -45. The scale grows by
// 0.1 for each unit of distance in the tested range: 2 gives 0.8, 3 gives 0.9, 4 gives 1.
TEST_F(Heatmap, TheScanSectorOpensAndScalesForTheDistanceOverOneSecond) {
    auto* effect = page.Get<SectorScanEffect>("HeatmapCard/Radar/Scan");
    auto* sector = page.Get<Runtime::Image>("HeatmapCard/Radar/Scan/Sector");
    auto* line1 = page.Get<Runtime::RectTransform>("HeatmapCard/Radar/Scan/Line1");
    auto* line2 = page.Get<Runtime::RectTransform>("HeatmapCard/Radar/Scan/Line2");
    ASSERT_TRUE(effect && sector && line1 && line2);
    EXPECT_FLOAT_EQ(sector->fillAmount, 0.f);

    effect->SetAngle(90);
    effect->SetDis(3);
    page.WaitSeconds(0.5);
    // Halfway through the second, half of each end value is reached: 0.125 of the circle and 22.5
    // degrees. The wide tolerances allow for the frame on which the wait ends.
    EXPECT_NEAR(sector->fillAmount, 0.125f, 0.02f);
    EXPECT_NEAR(line1->localRotationZ, 22.5f, 2.5f);
    // 1.05 s in total, just past the end, so the final values can be compared without a wide
    // tolerance.
    page.WaitSeconds(0.55);
    EXPECT_FLOAT_EQ(sector->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(sector->GetObject().GetComponent<Runtime::RectTransform>()->localRotationZ, 45.f);
    EXPECT_FLOAT_EQ(line1->localRotationZ, 45.f);
    EXPECT_FLOAT_EQ(line2->localRotationZ, -45.f);
    EXPECT_FLOAT_EQ(effect->GetObject().GetComponent<Runtime::RectTransform>()->localScale.x, 0.9f);
    for (auto [d, s] : {std::pair{2.f, 0.8f}, {4.f, 1.f}, {6.f, 1.2f}})
        EXPECT_FLOAT_EQ(SectorScanEffect::ScaleForDistance(d), s);
}

TEST(ChartCards, ScreenshotsOfSampleDataInBothLanguagesWithNoTextOverflowing) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language});
        Object* chart = page.Open("common", "BarChartCard");
        Object* heat = page.Open("common", "HeatmapCard");
        ASSERT_TRUE(chart && heat);
        // Moves the two cards apart vertically so that both fit in one picture.
        chart->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, 420};
        heat->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, -320};
        page.WaitFrames(1);
        chart->GetComponent<Barchart>()->Init({3, 5, 2, 9, 12, 4, 7});
        auto points = std::make_shared<std::vector<RadarHeatmap::HeatmapData>>();
        for (auto [a, d] : {std::pair{60.f, 0.5f},
                            {70.f, 0.6f},
                            {75.f, 0.55f},
                            {90.f, 0.3f},
                            {95.f, 0.35f},
                            {100.f, 0.8f},
                            {110.f, 0.7f},
                            {30.f, 0.9f},
                            {150.f, 0.4f},
                            {88.f, 0.32f}})
            points->emplace_back(a, d);
        heat->GetComponent<RadarHeatmap>()->SetData(points);
        auto* scan = page.Get<SectorScanEffect>("HeatmapCard/Radar/Scan");
        scan->SetAngle(120);
        scan->SetDis(4);
        // Longer than the one-second scan, so the screenshot shows the sector at rest.
        page.WaitSeconds(1.1);
        EXPECT_EQ(page.TextOf("BarChartCard/Axis/Y2"), "12");
        EXPECT_EQ(page.Find("HeatmapCard/Radar/Points")->ChildCount(), 10u);
        // Comparing with an empty list, instead of testing empty(), prints the overflowing entries
        // when it fails.
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::is_regular_file(page.Screenshot("Charts", "Sample")));
    }
}

namespace {

// Clearly different: a redrawn region blends its edges a level or two apart from a full redraw.
bool Apart(Runtime::Color32 a, Runtime::Color32 b) {
    // A difference of 8 still counts as equal: 100 and 108 match, 100 and 109 don't. One such
    // channel, alpha included, is enough.
    auto far = [](uint8_t x, uint8_t y) { return std::abs(static_cast<int>(x) - static_cast<int>(y)) > 8; };
    return far(a.r, b.r) || far(a.g, b.g) || far(a.b, b.b) || far(a.a, b.a);
}

} // namespace

// Each change is drawn twice: first by the normal frame, which repaints only what changed, then
// completely after Invalidate. A pixel that differs between the two was left over from the earlier
// picture.
TEST(ChartCards, GivenNewDataDrawAsAFullRedrawWould) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language});
        // Drawn at the end of every frame, only where something changed, as the app's window is.
        auto display = Runtime::Display::Create({.headless = true});
        ASSERT_TRUE(display);
        // Attached before the cards open, so the display draws from their first frame on.
        display->Attach(page.Driver().App());
        Object* chart = page.Open("common", "BarChartCard");
        Object* heat = page.Open("common", "HeatmapCard");
        ASSERT_TRUE(chart && heat);
        chart->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, 420};
        heat->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, -320};
        auto* bars = chart->GetComponent<Barchart>();
        auto* map = heat->GetComponent<RadarHeatmap>();
        bars->dataCount = 7;
        // Multiplying by 37 modulo 180 spreads the angles without repeating one within 60 points,
        // and turn shifts them all, so markers move even when their number stays the same. Point
        // 19 with turn 20 comes to 183 and is held at 180.
        auto points = [](int count, float turn) {
            auto list = std::make_shared<std::vector<RadarHeatmap::HeatmapData>>();
            for (int i = 0; i < count; ++i)
                list->emplace_back(static_cast<float>((i * 37) % 180) + turn,
                                   static_cast<float>(i % 10) / 10.f);
            return list;
        };
        bars->Init({3, 5, 2, 9, 12, 4, 7});
        map->SetData(points(40, 0));
        page.WaitFrames(1);

        // Same counts (bars and markers reused), fewer markers, more markers, fewer bars.
        struct Change {
            const char* what;
            std::vector<int32_t> values;
            int dataCount, markers;
            float turn;
        };
        // The order matters, as each change starts from the state the previous one left. Markers
        // go from 40 to 40, 12, 60 and 60, bars from 7 down to 3 in the last step.
        const Change changes[] = {
            {"same counts", {12, 1, 7, 0, 3, 9, 6}, 7, 40, 20},
            {"fewer markers", {2, 2, 2, 2, 2, 2, 2}, 7, 12, 5},
            {"more markers", {0, 0, 30, 0, 0, 0, 1}, 7, 60, 9},
            {"fewer bars", {5, 4, 3}, 3, 60, 11},
        };
        for (const auto& c : changes) {
            SCOPED_TRACE(c.what);
            const auto before = display->ReadPixels();
            bars->dataCount = c.dataCount;
            bars->Init(c.values);
            map->SetData(points(c.markers, c.turn));
            page.WaitFrames(1);
            const auto partial = display->ReadPixels();
            // Nothing else changes between the two frames, so any difference comes from the way of
            // drawing alone.
            display->Invalidate();
            page.WaitFrames(1);
            const auto full = display->ReadPixels();
            ASSERT_TRUE(before && partial && full);
            int changed = 0, stale = 0;
            for (int y = 0; y < full->Height(); ++y)
                for (int x = 0; x < full->Width(); ++x) {
                    changed += Apart(before->GetPixel32(x, y), full->GetPixel32(x, y));
                    stale += Apart(partial->GetPixel32(x, y), full->GetPixel32(x, y));
                }
            // Keeps the stale check meaningful: a picture that never changed would have no stale
            // pixels either.
            EXPECT_GT(changed, 0);
            EXPECT_EQ(stale, 0);
            int shownBars = 0;
            for (size_t i = 0; i < bars->parent->ChildCount(); ++i)
                if (Object* b = bars->parent->Child(i); b->ActiveSelf() && !b->IsDestroying())
                    ++shownBars;
            EXPECT_EQ(shownBars, c.dataCount);
        }
    }
}
