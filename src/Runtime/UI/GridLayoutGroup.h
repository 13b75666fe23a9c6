#pragma once

#include "Runtime/Math.h"
#include "Runtime/UI/LayoutGroup.h"

namespace Runtime {

// Cells of one size, filled row by row from the top-left. The column count is fixed, follows
// from a fixed row count, or (Flexible) is as many as fit the width.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vector2 cellSize{100.f, 100.f};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void Arrange() override;
    float PreferredSize(int axis) const override;

    int Columns(size_t childCount) const;
    uint64_t Settings() const override {
        return SettingsHash()
            .Add(LayoutGroup::Settings())
            .Add(cellSize)
            .Add(spacing)
            .Add(constraint)
            .Add(constraintCount)
            .Value();
    }
};

} // namespace Runtime
