/*
 * Checks where layout groups place their children and how large they make them, against sums
 * worked out by hand. A test puts a layout group on the 400 x 600 panel, adds items through Child,
 * and calls Canvas::ForceUpdateCanvases before it reads results, because a changed setting shows
 * up in the rectangles only after a layout pass. Offset turns screen corners into distances from
 * the panel's top-left corner, so an expected value is padding plus the sizes and gaps that come
 * before the item.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/ContentSizeFitter.h"
#include "Runtime/UI/GridLayoutGroup.h"
#include "Runtime/UI/HorizontalLayoutGroup.h"
#include "Runtime/UI/LayoutElement.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/VerticalLayoutGroup.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Runtime;

namespace {

struct UILayout : ::testing::Test {
    HeadlessDriver driver;
    Object* canvas = nullptr;
    RectTransform* panel = nullptr;

    void SetUp() override {
        // At this size the canvas scale is 1, so screen pixels equal UI units and corner distances
        // can be compared directly with sizes and spacing.
        Input::SetScreenSize(1080, 1920);
        canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        panel = Child(canvas, {400, 600});
        panel->anchorMin = panel->anchorMax = panel->pivot = {0, 1}; // top-left corner of the screen
    }

    RectTransform* Child(Object* parent, Vector2 size) {
        auto* rt = Object::Create("Item", parent)->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        return rt;
    }
    // Distance of a child's top-left corner from the panel's top-left corner (y down).
    Vector2 Offset(const RectTransform* rt) const {
        // Corner 1 is the top-left one. Screen y grows upwards, so the child's y is taken from the
        // panel's to get a positive distance down.
        const auto c = rt->GetWorldCorners()[1];
        const auto p = panel->GetWorldCorners()[1];
        return {c.x - p.x, p.y - c.y};
    }
};

} // namespace

TEST_F(UILayout, VerticalGroupStacksFromTheTopAndAligns) {
    auto* group = panel->GetObject().AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: 400 - 20 leaves 380 across and 600 - 25 leaves 575
    // down.
    group->padding = {10, 10, 20, 5};
    group->spacing = 10;
    std::vector<RectTransform*> rows{Child(&panel->GetObject(), {100, 50}),
                                     Child(&panel->GetObject(), {200, 80}),
                                     Child(&panel->GetObject(), {50, 30})};
    // Being last, a counted hidden row would not shift the others while they start at the top. The
    // centred case below is the one that would expose it, since 1000 more units would change the
    // total.
    auto* hidden = Child(&panel->GetObject(), {100, 1000});
    hidden->GetObject().SetActive(false);
    Canvas::ForceUpdateCanvases();
    // Each row starts after the one above plus the spacing: 20, then 20 + 50 + 10 = 80, then 80 +
    // 80 + 10 = 170.
    EXPECT_EQ(Offset(rows[0]), Vector2(10, 20));
    EXPECT_EQ(Offset(rows[1]), Vector2(10, 80));
    EXPECT_EQ(Offset(rows[2]), Vector2(10, 170));

    group->childAlignment = TextAnchor::MiddleCenter; // 380 x 575 inside; the rows take 180
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Offset(rows[0]), Vector2(10 + (380 - 100) / 2.f, 20 + (575 - 180) / 2.f));

    group->childAlignment = TextAnchor::UpperLeft;
    // Both flags act on width alone, so the 50-wide row is stretched to the inner 380 while its
    // height stays 30.
    group->childControlWidth = group->childForceExpandWidth = true;
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(rows[2]->Size(), Vector2(380, 30));
}

TEST_F(UILayout, HorizontalGroupSharesFreeSpaceWhenForcedToExpand) {
    auto* group = panel->GetObject().AddComponent<HorizontalLayoutGroup>();
    group->spacing = 20;
    group->childControlWidth = group->childForceExpandWidth = true;
    auto* a = Child(&panel->GetObject(), {40, 100});
    auto* b = Child(&panel->GetObject(), {80, 100});
    auto* ignored = Child(&panel->GetObject(), {10, 10});
    // An ignored child must neither be moved nor take a share: counting it would add its width and
    // another gap, and change both widths below.
    ignored->GetObject().AddComponent<LayoutElement>()->ignoreLayout = true;
    ignored->anchoredPosition = {7, 7};
    Canvas::ForceUpdateCanvases();
    // 400 - 20 spacing - 120 taken = 260 free, 130 each.
    EXPECT_EQ(a->Size().x, 170);
    EXPECT_EQ(b->Size().x, 210);
    // The second child starts after the first one's final width, not its original one: 170 + 20 =
    // 190.
    EXPECT_EQ(Offset(b).x, 190);
    EXPECT_EQ(ignored->anchoredPosition, Vector2(7, 7));
}

TEST_F(UILayout, GridFillsRowsAndFitsItsColumns) {
    auto* grid = panel->GetObject().AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 60};
    grid->spacing = {10, 5};
    std::vector<RectTransform*> cells;
    // Seven cells leave the last row short in all three cases, so the row count has to be rounded
    // up. Their 1 x 1 size must give way to cellSize.
    for (int i = 0; i < 7; ++i)
        cells.push_back(Child(&panel->GetObject(), {1, 1}));
    struct GridCase {
        GridLayoutGroup::Constraint constraint;
        int count;
        Vector2 fifth;
        Vector2 preferred;
    };
    // Flexible fits three columns because 3 * 100 + 2 * 10 = 320, while a fourth would need 430.
    // Two fixed rows give four columns and the same 430, which is allowed to exceed the panel.
    // cells[4] is the fifth cell: with three columns it sits in column 1, row 1, at (110, 65).
    const GridCase cases[] = {
        {GridLayoutGroup::Constraint::Flexible, 0, {110, 65}, {320, 190}},        // 3 columns fit 400
        {GridLayoutGroup::Constraint::FixedColumnCount, 2, {0, 130}, {210, 255}}, // 2 columns, 4 rows
        {GridLayoutGroup::Constraint::FixedRowCount, 2, {0, 65}, {430, 125}},     // 4 columns, 2 rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.constraint));
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        Canvas::ForceUpdateCanvases();
        EXPECT_EQ(Offset(cells[4]), c.fifth);
        EXPECT_EQ(cells[4]->Size(), Vector2(100, 60));
        EXPECT_EQ(Vector2(grid->PreferredSize(0), grid->PreferredSize(1)), c.preferred);
    }
}

TEST_F(UILayout, FittedContentGrowsWithNestedGroups) {
    // A scroll content: a vertical list whose height follows its rows; one row is itself a fitted list.
    auto* list = panel->GetObject().AddComponent<VerticalLayoutGroup>();
    list->spacing = 10;
    list->padding = {0, 0, 5, 5};
    panel->GetObject().AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    Child(&panel->GetObject(), {100, 100});
    // It starts with no height; its own fitter has to raise it to 40 + 60 = 100 within the same
    // update in which the outer list measures it.
    auto* inner = Child(&panel->GetObject(), {100, 0});
    inner->GetObject().AddComponent<VerticalLayoutGroup>();
    inner->GetObject().AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    Child(&inner->GetObject(), {50, 40});
    Child(&inner->GetObject(), {50, 60});
    auto* sized = Child(&panel->GetObject(), {100, 10});
    sized->GetObject().AddComponent<LayoutElement>()->preferredHeight = 70;
    // With height control on, the list applies the preferred height of 70 in place of the item's
    // 10. The plain first row has no preferred height set and keeps its 100.
    list->childControlHeight = true;
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(inner->Size().y, 100);
    EXPECT_EQ(sized->Size().y, 70);
    // The sum is 300, so the fitter shrinks the panel from 600. Its pivot is at the top, which
    // keeps the top edge fixed and the offsets comparable.
    EXPECT_EQ(panel->Size().y, 5 + 100 + 10 + 100 + 10 + 70 + 5);
    EXPECT_EQ(Offset(sized).y, 5 + 100 + 10 + 100 + 10);
}
