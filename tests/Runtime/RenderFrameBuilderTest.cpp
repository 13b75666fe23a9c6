#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/VerticalLayoutGroup.h"

#include "RenderBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

using namespace Runtime;

// A rebuilt canvas keeps the commands of the graphics that did not change. Whatever changes,
// the kept list must equal one built from scratch: a kept command that should have been built
// again (a child moved with its parent, a stretched child resized, a texture written in place,
// a graphic replaced at a freed one's address, a change made while hidden) shows here.
TEST(RenderFrameBuilder, KeptCommandsEqualAFreshBuildAfterEveryKindOfChange) {
    HeadlessDriver driver;
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* panel = RenderBox("Panel", canvas, {100, 100, 400, 300}, {0.2f, 0.2f, 0.2f, 1});
    auto* child = RenderBox("Child", &panel->GetObject(), {10, 10, 50, 50}, {1, 0, 0, 1});
    auto* stretched = RenderBox("Stretched", &panel->GetObject(), {0, 0, 0, 0}, {0, 1, 0, 0.5f});
    stretched->rectTransform()->anchorMax = {1, 1};
    auto* viewport = RenderBox("Viewport", canvas, {600, 100, 200, 100}, {0, 0, 0, 1});
    viewport->GetObject().AddComponent<Mask>();
    auto* row = RenderBox("Row", &viewport->GetObject(), {0, 0, 200, 300}, {0, 0, 1, 1});
    auto* labelObject = Object::Create("Label", canvas);
    auto* labelRect = labelObject->AddComponent<RectTransform>();
    labelRect->sizeDelta = {300, 60};
    auto* label = labelObject->AddComponent<Text>();
    label->text = "Zove 12";
    label->fontSize = 30;
    auto* pictureObject = Object::Create("Picture", canvas);
    pictureObject->AddComponent<RectTransform>()->sizeDelta = {64, 32};
    auto* picture = pictureObject->AddComponent<RawImage>();
    picture->texture = std::make_shared<Texture2D>(4, 2);
    auto* hidden = RenderBox("Hidden", canvas, {0, 0, 30, 30}, {1, 1, 0, 1});
    hidden->GetObject().SetActive(false);
    driver.Step();

    FrameBuilder builder;
    builder.Update();
    ASSERT_EQ(builder.Commands(), FrameBuilder::Build());

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"own colour",
         [&] {
             child->color = {1, 1, 0, 1};
         }},
        {"parent moved", [&] { panel->rectTransform()->anchoredPosition.x += 7; }},
        {"parent resized",
         [&] {
             panel->rectTransform()->sizeDelta = {380, 250};
         }},
        {"strip scrolled in its mask", [&] { row->rectTransform()->anchoredPosition.y -= 40; }},
        {"mask moved", [&] { viewport->rectTransform()->anchoredPosition.y += 5; }},
        {"group alpha", [&] { panel->GetObject().AddComponent<CanvasGroup>()->alpha = 0.5f; }},
        {"text", [&] { label->text = "Zove 345"; }},
        {"texture written in place",
         [&] {
             picture->texture->Fill({9, 8, 7, 255});
             picture->texture->Apply();
         }},
        {"changed while hidden, then shown",
         [&] {
             hidden->color = {0, 1, 1, 1};
             hidden->rectTransform()->anchoredPosition = {40, 40};
             driver.Step();
             builder.Update();
             hidden->GetObject().SetActive(true);
         }},
        {"replaced by a new graphic",
         [&] {
             Object::Destroy(&child->GetObject());
             driver.Step();
             builder.Update();
             child = RenderBox("Child", &panel->GetObject(), {20, 20, 50, 50}, {1, 0, 1, 1});
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        driver.Step();
        EXPECT_TRUE(builder.Update());
        EXPECT_EQ(builder.Commands(), FrameBuilder::Build());
        EXPECT_FALSE(builder.Update());
    }
}

// A long stacked list lets the walk visit only the rows level with its mask, found from the
// extents it kept of them. Whatever happens to rows out of sight (a label rewritten, a row
// grown, one reaching into sight, rows added and removed) while the list scrolls, the commands
// must equal a fresh build that visits every row.
TEST(RenderFrameBuilder, AScrolledLongListEqualsAFreshBuildWhateverChangesOutOfSight) {
    HeadlessDriver driver;
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* viewport = RenderBox("Viewport", canvas, {100, 200, 600, 800}, {0, 0, 0, 1});
    viewport->GetObject().AddComponent<Mask>();
    auto* contentObject = Object::Create("Content", &viewport->GetObject());
    auto* content = contentObject->AddComponent<RectTransform>();
    content->anchorMin = {0, 1};
    content->anchorMax = content->pivot = {1, 1};
    auto* group = contentObject->AddComponent<VerticalLayoutGroup>();
    group->spacing = 10;
    group->childControlWidth = true;
    constexpr int ROWS = 80;
    content->sizeDelta = {0, ROWS * 110.f};
    std::vector<Image*> rows;
    std::vector<Text*> labels;
    auto addRow = [&](int index) {
        auto* row = RenderBox("Row", contentObject, {0, 0, 600, 100}, {0.3f, 0.1f, 0.01f * index, 1});
        row->rectTransform()->anchorMin = row->rectTransform()->anchorMax =
            row->rectTransform()->pivot = {0, 1};
        auto* labelObject = Object::Create("Label", &row->GetObject());
        labelObject->AddComponent<RectTransform>()->sizeDelta = {400, 40};
        auto* label = labelObject->AddComponent<Text>();
        label->text = "Zove " + std::to_string(index);
        label->fontSize = 24;
        return std::pair{row, label};
    };
    for (int i = 0; i < ROWS; ++i) {
        auto [row, label] = addRow(i);
        rows.push_back(row);
        labels.push_back(label);
    }
    driver.Step();
    FrameBuilder builder;
    builder.Update();
    ASSERT_EQ(builder.Commands(), FrameBuilder::Build());

    struct Step {
        const char* what;
        float dy;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"scrolled", 37, {}},
        {"scrolled back by a fraction", -12.5f, {}},
        {"a label below rewritten", 24, [&] { labels[20]->text = "Zove rewritten"; }},
        {"and scrolled into sight", 1300, {}},
        {"a row above grown", 12, [&] { rows[2]->rectTransform()->sizeDelta.y += 60; }},
        {"a row below reaching into sight", -6,
         [&] {
             RenderBox("Tail", &rows[40]->GetObject(), {0, 2400, 200, 30}, {1, 1, 0, 1});
         }},
        {"a row added in sight", 12,
         [&] {
             auto [row, label] = addRow(999);
             row->GetObject().SetSiblingIndex(15);
         }},
        {"a row in sight removed", -12, [&] { Object::Destroy(&rows[14]->GetObject()); }},
        {"a row below recoloured, then scrolled to", 2200,
         [&] {
             rows[35]->color = {0, 1, 1, 1};
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        content->anchoredPosition.y += step.dy;
        if (step.change)
            step.change();
        driver.Step();
        builder.Update();
        EXPECT_EQ(builder.Commands(), FrameBuilder::Build());
    }
}

namespace {

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.xMin() >= outer.xMin() && inner.yMin() >= outer.yMin() && inner.xMax() <= outer.xMax() &&
           inner.yMax() <= outer.yMax();
}

bool Apart(std::span<const Rect> rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t k = i + 1; k < rects.size(); ++k) {
            const Rect both = Rect::Intersect(rects[i], rects[k]);
            if (both.width > 0.f && both.height > 0.f)
                return false;
        }
    return true;
}

} // namespace

// The damage is where drawing changed: neighbours a few pixels apart are one rectangle, distant
// ones stay apart, an unchanged box between changes stays out even when the count of commands
// changes, and past the cap on rectangles every change is still covered by rectangles apart.
TEST(RenderFrameBuilder, DamageMergesWhatLiesCloseAndLeavesUnchangedCommandsOut) {
    HeadlessDriver driver;
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* left = RenderBox("Left", canvas, {100, 100, 10, 40}, {1, 0, 0, 1});
    auto* right = RenderBox("Right", canvas, {114, 100, 10, 40}, {1, 0, 0, 1});
    auto* far = RenderBox("Far", canvas, {800, 1500, 10, 40}, {1, 0, 0, 1});
    RenderBox("Kept", canvas, {400, 800, 100, 100}, {0, 1, 0, 1});
    auto* last = RenderBox("Last", canvas, {900, 200, 20, 20}, {0, 0, 1, 1});
    last->GetObject().SetActive(false);
    // 20 boxes, each too far from the others to be merged with them.
    std::vector<Image*> grid;
    std::vector<Rect> cells;
    for (int i = 0; i < 20; ++i) {
        cells.push_back(
            {20.f + 300.f * static_cast<float>(i % 4), 500.f + 300.f * static_cast<float>(i / 4), 20, 20});
        grid.push_back(RenderBox("Cell", canvas, cells.back(), {1, 1, 1, 1}));
    }
    driver.Step();
    FrameBuilder builder;
    builder.Update();

    left->color = right->color = far->color = {1, 1, 0, 1};
    driver.Step();
    ASSERT_TRUE(builder.Update());
    ASSERT_EQ(builder.Damage().size(), 2u);
    EXPECT_EQ(builder.Damage()[0], Rect(100, 100, 24, 40));
    EXPECT_EQ(builder.Damage()[1], Rect(800, 1500, 10, 40));

    left->color = {0, 1, 1, 1};
    last->GetObject().SetActive(true);
    driver.Step();
    ASSERT_TRUE(builder.Update());
    ASSERT_EQ(builder.Damage().size(), 2u);
    EXPECT_EQ(builder.Damage()[0], Rect(100, 100, 10, 40));
    EXPECT_EQ(builder.Damage()[1], Rect(900, 200, 20, 20));

    for (auto* cell : grid)
        cell->color = {0.5f, 0.5f, 0.5f, 1};
    driver.Step();
    ASSERT_TRUE(builder.Update());
    const auto damage = builder.Damage();
    EXPECT_LE(damage.size(), 16u);
    EXPECT_TRUE(Apart(damage));
    for (const Rect& cell : cells)
        EXPECT_TRUE(
            std::any_of(damage.begin(), damage.end(), [&](const Rect& d) { return Inside(cell, d); }));
    // Merging the closest pairs keeps the damage small: nowhere near the rectangle around all.
    float area = 0.f;
    for (const Rect& d : damage)
        area += d.width * d.height;
    EXPECT_LT(area, 100000.f);
    Object::Destroy(canvas);
}
