/*
 * Hit-tests a graphic by its own rectangle first and then by the rectangles of the enabled masks
 * among its ancestors.
 */
#include "Runtime/UI/Graphic.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"

namespace Runtime {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

void Graphic::Awake() {
    RectTransform::Ensure(GetObject());
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    auto* rt = rectTransform();
    if (!rt || !rt->ContainsScreenPoint(screenPoint))
        return false;
    // The walk starts at the parent, so a mask on the graphic's own object does not clip its hits.
    for (const Object* o = GetObject().Parent(); o; o = o->Parent()) {
        auto* mask = o->GetComponent<Mask>();
        if (!mask || !mask->IsActiveAndEnabled())
            continue;
        auto* maskRect = o->GetComponent<RectTransform>();
        if (maskRect && !maskRect->ContainsScreenPoint(screenPoint))
            return false;
    }
    return true;
}

} // namespace Runtime
