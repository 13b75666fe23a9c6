/*
 * Places the children in equal cells, row by row. Arrange and PreferredSize both get their columns
 * from Columns, cap them at the number of children and round the rows up, so the size reported is
 * that of the block placed. Flexible columns follow from the rectangle's present width, so both
 * results depend on it.
 */
#include "Runtime/UI/GridLayoutGroup.h"

#include "Runtime/Object.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Runtime {

int GridLayoutGroup::Columns(size_t childCount) const {
    const int n = static_cast<int>(childCount);
    const int count = std::max(1, constraintCount);
    switch (constraint) {
    case Constraint::FixedColumnCount:
        return count;
    case Constraint::FixedRowCount:
        // Rounds up: 7 children in 3 rows give (7 + 2) / 3 = 3 columns.
        return std::max(1, (n + count - 1) / count);
    case Constraint::Flexible:
        break;
    }
    auto* self = GetComponent<RectTransform>();
    const float width = self ? self->Size().x - padding.Horizontal() : 0.f;
    const float cell = cellSize.x + spacing.x;
    // n cells have only n - 1 gaps, so one spacing is added to the width: 320 with cells of 100
    // and spacing 10 gives 330 / 110 = 3. The 0.001 keeps a rounding error from losing a column
    // that just fits.
    const int fit = cell > 0.f ? static_cast<int>(std::floor((width + spacing.x + 0.001f) / cell)) : 1;
    return std::max(1, fit);
}

void GridLayoutGroup::Arrange() {
    auto* self = GetComponent<RectTransform>();
    if (!self)
        return;
    const auto children = LayoutChildren();
    if (children.empty())
        return;
    // The cap makes a single short row align by its real width. The list is not empty here, so
    // columns is at least 1 for the divisions below.
    const int columns = std::min<int>(Columns(children.size()), static_cast<int>(children.size()));
    const int rows = (static_cast<int>(children.size()) + columns - 1) / columns;
    const Vector2 block{columns * cellSize.x + (columns - 1) * spacing.x,
                        rows * cellSize.y + (rows - 1) * spacing.y};
    const Vector2 size = self->Size();
    const Vector2 align = AnchorFraction(childAlignment);
    const float left = padding.left + (size.x - padding.Horizontal() - block.x) * align.x;
    const float top = padding.top + (size.y - padding.Vertical() - block.y) * (1.f - align.y);
    for (size_t i = 0; i < children.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        Place(*children[i], left + col * (cellSize.x + spacing.x), top + row * (cellSize.y + spacing.y),
              cellSize.x, cellSize.y);
    }
}

float GridLayoutGroup::PreferredSize(int axis) const {
    const auto n = LayoutChildren().size();
    if (n == 0)
        return axis == 0 ? padding.Horizontal() : padding.Vertical();
    const int columns = std::min<int>(Columns(n), static_cast<int>(n));
    const int rows = (static_cast<int>(n) + columns - 1) / columns;
    if (axis == 0)
        return padding.Horizontal() + columns * cellSize.x + (columns - 1) * spacing.x;
    return padding.Vertical() + rows * cellSize.y + (rows - 1) * spacing.y;
}

} // namespace Runtime
