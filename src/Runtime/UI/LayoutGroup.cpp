/*
 * Picks the children a layout group arranges, and turns places counted from the top-left corner
 * into the anchors, size and pivot position of their rectangles.
 */
#include "Runtime/UI/LayoutGroup.h"

#include "Runtime/Object.h"
#include "Runtime/UI/LayoutElement.h"
#include "Runtime/UI/RectTransform.h"

namespace Runtime {

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> children;
    const Object& self = GetObject();
    for (size_t i = 0; i < self.ChildCount(); ++i) {
        Object* child = self.Child(i);
        if (!child->ActiveSelf() || child->IsDestroying())
            continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt)
            continue;
        if (auto* element = child->GetComponent<LayoutElement>(); element && element->ignoreLayout)
            continue;
        children.push_back(rt);
    }
    return children;
}

void LayoutGroup::Place(RectTransform& child, float left, float top, float width, float height) {
    child.anchorMin = {0.f, 1.f};
    child.anchorMax = {0.f, 1.f};
    child.sizeDelta = {width, height};
    // The pivot's y counts from the bottom, so its distance from the top is 1 - pivot.y: left 10,
    // top 20, size 100 by 40 and a centred pivot give (60, -40).
    child.anchoredPosition = {left + child.pivot.x * width, -(top + (1.f - child.pivot.y) * height)};
}

} // namespace Runtime
