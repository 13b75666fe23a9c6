/*
 * Shows a column of numbers around a current value and turns vertical drags into whole steps of
 * that value. Awake hides the row template and derives the drag threshold from it, and Init clones
 * the rows. A drag shorter than the threshold only shifts the column; a longer one goes through
 * the range check, rewrites the rows and calls onValueChange.
 */
#include "UI/Components/NumPicker.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <cmath>
#include <cstdint>
#include <string>

void NumPicker::Awake() {
    if (auto* item = _itemObj.Get()) {
        item->SetActive(false);
        if (auto* rect = item->GetComponent<Runtime::RectTransform>())
            _updateLength = rect->sizeDelta.y * 0.5f;
    }
}

void NumPicker::Init(int num, std::function<void(int)> onValueChangeAction) {
    onValueChange = std::move(onValueChangeAction);
    value = num;
    // Offsets run around the middle row: five rows give -2 to 2, and offset 0 keeps the template's
    // height and colour.
    for (int i = 0; i < _itemNum; ++i)
        SpawnItem(static_cast<float>(i - _itemNum / 2));
    RefreshDateList();
}

void NumPicker::SpawnItem(float real_i) {
    auto* item = _itemObj.Get();
    auto* parent = _itemParent.Get();
    if (!item || !parent)
        return;
    Runtime::Object* row = Runtime::ObjectCloner::Clone(*item, &parent->GetObject());
    if (!row)
        return;
    row->SetActive(true);
    if (auto* rect = row->GetComponent<Runtime::RectTransform>()) {
        rect->localScale = {1.f, 1.f, 1.f};
        rect->localRotationZ = 0.f;
        rect->SetLocalPosition({0.f, 0.f});
        if (real_i != 0.f)
            rect->sizeDelta.y -= 80.f;
    }
    auto* text = row->GetComponentInChildren<Runtime::Text>(true);
    if (text && real_i != 0.f)
        text->color = normalColor;
    // A row without a text still takes a slot, because RefreshDateList derives a row's number from
    // its index.
    _rows.push_back(text ? text->WeakAs<Runtime::Text>() : Runtime::WeakRef<Runtime::Text>{});
}

std::string NumPicker::RowText(int number) const {
    if (!IsInRange(number))
        return "";
    // Only 0 to 9 get a leading zero, so a negative number never reads "0-1".
    return number >= 0 && number <= 9 ? "0" + std::to_string(number) : std::to_string(number);
}

void NumPicker::RefreshDateList() {
    // With five rows and value 3, rows 0 to 4 stand for 1 to 5.
    for (size_t k = 0; k < _rows.size(); ++k)
        if (auto* text = _rows[k].Get())
            text->text = RowText(static_cast<int>(k) + value - _itemNum / 2);
}

void NumPicker::ParentTo(float y) {
    if (auto* parent = _itemParent.Get())
        parent->SetLocalPosition({0.f, y});
}

void NumPicker::OnBeginDrag(Runtime::PointerEventData& eventData) {
    oldDragPos = {eventData.position.x, eventData.position.y, 0.f};
}

void NumPicker::OnDrag(Runtime::PointerEventData& eventData) {
    UpdateSelectDate(eventData);
}

void NumPicker::OnEndDrag(Runtime::PointerEventData&) {
    ParentTo(0.f);
}

void NumPicker::UpdateSelectDate(const Runtime::PointerEventData& eventData) {
    // The negated test refuses NaN as well as zero, before the division below.
    if (!(_updateLength > 0.f))
        return;
    const float dy = eventData.position.y - oldDragPos.y;
    if (std::fabs(dy) >= _updateLength) {
        const double raw = std::fabs(dy) / _updateLength;
        // Whole steps only: 100 units at a threshold of 40 give 2.5, so 2. The cap comes before
        // the cast because converting a double too large for int64_t is undefined.
        const int64_t steps = raw >= 4e9 ? int64_t{4000000000} : static_cast<int64_t>(raw);
        const int64_t candidate = dy > 0.f ? int64_t{value} + steps : int64_t{value} - steps;
        if (candidate >= minNum && candidate <= maxNum) {
            value = static_cast<int>(candidate);
            // Measuring restarts at the finger, so the leftover part of a step is dropped.
            oldDragPos = {eventData.position.x, eventData.position.y, 0.f};
        }
        RefreshDateList();
        if (onValueChange)
            onValueChange(value);
        ParentTo(0.f);
    } else {
        ParentTo(dy);
    }
}
