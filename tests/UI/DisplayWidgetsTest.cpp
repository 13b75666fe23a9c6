#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Components/SectorScanEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zove::UI::Components;
using Runtime::Object;

namespace {

Object* Rect(const std::string& name, Object* parent = nullptr) {
    Object* o = Object::Create(name, parent);
    o->AddComponent<Runtime::RectTransform>();
    return o;
}

struct Chart : ::testing::Test {
    Runtime::HeadlessDriver driver;
    Object* root = Rect("Chart");
    Object* bars = Rect("Bars", root);
    Barchart* chart = nullptr;
    std::vector<Runtime::Text*> labels;

    void SetUp() override {
        // The template sits among the bars, hidden, as page templates often place it.
        Object* bar = Rect("Bar", bars);
        auto* fill = bar->AddComponent<Runtime::Image>();
        fill->type = Runtime::Image::Type::Filled;
        fill->fillMethod = Runtime::Image::FillMethod::Vertical;
        bar->SetActive(false);
        chart = root->AddComponent<Barchart>();
        chart->sonTemplate = bar->Weak();
        chart->parent = bars->Weak();
        for (int i = 0; i < 3; ++i) {
            labels.push_back(Rect("Y" + std::to_string(i), root)->AddComponent<Runtime::Text>());
            chart->yAxisTexts.push_back(labels.back()->WeakAs<Runtime::Text>());
        }
        driver.Step(1);
    }
    std::vector<float> Fills() const {
        std::vector<float> fills;
        for (size_t i = 0; i < bars->ChildCount(); ++i)
            if (Object* b = bars->Child(i); b->ActiveSelf() && !b->IsDestroying())
                fills.push_back(b->GetComponent<Runtime::Image>()->fillAmount);
        return fills;
    }
    std::vector<std::string> Labels() const { return {labels[0]->text, labels[1]->text, labels[2]->text}; }
};

} // namespace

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
    chart->dataCount = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels[2]);
        chart->Init(c.values);
        driver.Step(1);
        EXPECT_EQ(Labels(), c.labels);
        const auto fills = Fills();
        ASSERT_EQ(fills.size(), 4u);
        EXPECT_FLOAT_EQ(fills[0], c.firstFill);
    }
}

TEST_F(Chart, DrawsDataCountBarsWithMissingValuesEmptyAndKeepsItsTemplate) {
    chart->dataCount = 24;
    chart->Init({3, 6});
    driver.Step(1);
    auto fills = Fills();
    ASSERT_EQ(fills.size(), 24u);
    EXPECT_FLOAT_EQ(fills[1], 1.f);
    EXPECT_FLOAT_EQ(fills[2], 0.f);
    EXPECT_FLOAT_EQ(fills[23], 0.f);

    // More values than bars: only the first dataCount.
    chart->dataCount = 3;
    chart->Init({1, 2, 3, 30});
    driver.Step(1);
    EXPECT_EQ(Fills().size(), 3u);
    EXPECT_EQ(Labels()[2], "30");

    // An empty list removes the bars and keeps the labels and the last list.
    chart->Init({});
    driver.Step(1);
    EXPECT_TRUE(Fills().empty());
    EXPECT_EQ(Labels()[2], "30");
    EXPECT_EQ(chart->data.size(), 4u);
    ASSERT_TRUE(chart->sonTemplate);
    chart->Init({1});
    driver.Step(1);
    EXPECT_EQ(Fills().size(), 3u);
}

namespace {

struct Heatmap : ::testing::Test {
    Runtime::HeadlessDriver driver;
    Object* root = Rect("Heatmap");
    Object* container = Rect("Points", root);
    Object* marker = Rect("Point", root);
    RadarHeatmap* map = nullptr;

    void SetUp() override {
        marker->AddComponent<Runtime::Image>();
        marker->SetActive(false);
        root->AddComponent<Runtime::Image>();
        map = root->AddComponent<RadarHeatmap>();
        map->heatPointTemplate = marker->Weak();
        map->heatPointContainer =
            container->GetComponent<Runtime::RectTransform>()->WeakAs<Runtime::RectTransform>();
        driver.Step(1);
    }
    static RadarHeatmap::DataList Points(std::vector<RadarHeatmap::HeatmapData> points) {
        return std::make_shared<std::vector<RadarHeatmap::HeatmapData>>(std::move(points));
    }
    std::vector<Object*> Active() const {
        std::vector<Object*> found;
        for (size_t i = 0; i < container->ChildCount(); ++i)
            if (container->Child(i)->ActiveSelf())
                found.push_back(container->Child(i));
        return found;
    }
};

void ExpectAt(Object* o, float x, float y) {
    const auto p = o->GetComponent<Runtime::RectTransform>()->anchoredPosition;
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
}

} // namespace

TEST_F(Heatmap, PlacesShownMarkersByAngleAndDistance) {
    EXPECT_TRUE(map->radarBackground);
    map->SetData(Points({{90, 1}, {0, 0.5f}, {180, 1}, {45, 0.5f}}));
    const auto shown = Active();
    ASSERT_EQ(shown.size(), 4u);
    ExpectAt(shown[0], 0, 200);
    ExpectAt(shown[1], -100, 0);
    ExpectAt(shown[2], 200, 0);
    ExpectAt(shown[3], -70.7107f, 70.7107f);

    map->SetRadius(100);
    ExpectAt(Active()[0], 0, 100);
    // The formula itself holds nothing within bounds.
    const auto raw = map->CalculatePosition(270, 2);
    EXPECT_NEAR(raw.x, 0, 1e-3f);
    EXPECT_NEAR(raw.y, -200, 1e-3f);
}

TEST_F(Heatmap, MapsTheCloudsKillPositionsAsTheHomePageDoes) {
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
    auto four = Points({ten.begin(), ten.begin() + 4});
    map->SetData(four);
    EXPECT_EQ(container->ChildCount(), 10u);
    EXPECT_EQ(Active().size(), 4u);
    EXPECT_EQ(map->dataPoints, four);

    EXPECT_FALSE(map->GetDataPoint(-1));
    EXPECT_FALSE(map->GetDataPoint(4));
    EXPECT_FLOAT_EQ(map->GetDataPoint(3)->angle, 54.f);

    // AddDataPoint always makes a new marker; the caller sees the point in its list.
    map->AddDataPoint({90, 1});
    EXPECT_EQ(container->ChildCount(), 11u);
    EXPECT_EQ(four->size(), 5u);
    EXPECT_EQ(Active().size(), 5u);

    map->ClearData();
    EXPECT_TRUE(four->empty());
    EXPECT_TRUE(Active().empty());
    map->SetData(nullptr);
    EXPECT_EQ(map->GetDataPointCount(), 0);
}

TEST_F(Heatmap, WithoutAMarkerTemplateLogsForEveryPointAndKeepsThePoints) {
    map->heatPointTemplate.Reset();
    map->SetData(Points({{10, 1}, {20, 1}}));
    EXPECT_EQ(driver.Logs().Count("[RadarHeatmap] 热力点预制体未设置！"), 2u);
    EXPECT_EQ(map->GetDataPointCount(), 2);
}

TEST(SectorScan, OpensTheSectorAndScalesForTheDistanceOverOneSecond) {
    Runtime::HeadlessDriver driver(0.05);
    Object* root = Rect("Sector");
    Object* sectorObject = Rect("Image", root);
    auto* sector = sectorObject->AddComponent<Runtime::Image>();
    sector->type = Runtime::Image::Type::Filled;
    sector->fillAmount = 0;
    auto* line1 = Rect("Line1", root)->GetComponent<Runtime::RectTransform>();
    auto* line2 = Rect("Line2", root)->GetComponent<Runtime::RectTransform>();
    auto* effect = root->AddComponent<SectorScanEffect>();
    effect->image = sector->WeakAs<Runtime::Image>();
    effect->line1 = line1->WeakAs<Runtime::RectTransform>();
    effect->line2 = line2->WeakAs<Runtime::RectTransform>();
    driver.Step(1);

    effect->SetAngle(90);
    effect->SetDis(3);
    driver.StepSeconds(0.5);
    EXPECT_NEAR(sector->fillAmount, 0.125f, 0.02f);
    EXPECT_NEAR(line1->localRotationZ, 22.5f, 2.5f);
    driver.StepSeconds(0.55);
    EXPECT_FLOAT_EQ(sector->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(sectorObject->GetComponent<Runtime::RectTransform>()->localRotationZ, 45.f);
    EXPECT_FLOAT_EQ(line1->localRotationZ, 45.f);
    EXPECT_FLOAT_EQ(line2->localRotationZ, -45.f);
    EXPECT_FLOAT_EQ(root->GetComponent<Runtime::RectTransform>()->localScale.x, 0.9f);
    for (auto [d, s] : {std::pair{2.f, 0.8f}, {4.f, 1.f}, {6.f, 1.2f}})
        EXPECT_FLOAT_EQ(SectorScanEffect::ScaleForDistance(d), s);
}
