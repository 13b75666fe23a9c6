#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/Events/EventHandlers.h"

#include <functional>
#include <vector>

namespace Runtime {
class Object;
class RectTransform;
class Text;
} // namespace Runtime

// A vertical number wheel: a short column of rows (the middle one is the value, numbers grow
// downwards) that changes by whole steps while the finger moves, one step for every
// _updateLength of vertical movement. No glide.
class NumPicker : public Runtime::Component,
                  public Runtime::IBeginDragHandler,
                  public Runtime::IDragHandler,
                  public Runtime::IEndDragHandler {
public:
    int minNum = 0;
    int maxNum = 0;
    int _itemNum = 5;
    // Half the row template's height; a wheel whose rows have no height ignores drags.
    float _updateLength = 0.f;
    Runtime::WeakRef<Runtime::Object> _itemObj;
    Runtime::WeakRef<Runtime::RectTransform> _itemParent;
    Runtime::Color normalColor{0.5f, 0.5f, 0.5f, 1.f};
    int value = 0;
    std::function<void(int)> onValueChange;
    Runtime::Vector3 oldDragPos;

    // Builds the rows; call once per picker.
    void Init(int num, std::function<void(int)> onValueChangeAction);
    void SpawnItem(float real_i);
    void RefreshDateList();
    void UpdateSelectDate(const Runtime::PointerEventData& eventData);
    bool IsInRange(int number) const { return minNum <= number && number <= maxNum; }
    // The text of a row: two digits for 0 to 9, empty outside the range.
    std::string RowText(int number) const;

    void OnBeginDrag(Runtime::PointerEventData& eventData) override;
    void OnDrag(Runtime::PointerEventData& eventData) override;
    void OnEndDrag(Runtime::PointerEventData& eventData) override;

protected:
    void Awake() override;

private:
    void ParentTo(float y);

    std::vector<Runtime::WeakRef<Runtime::Text>> _rows;
};
