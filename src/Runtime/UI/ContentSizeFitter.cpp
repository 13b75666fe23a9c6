#include "Runtime/UI/ContentSizeFitter.h"

#include "Runtime/Object.h"
#include "Runtime/UI/LayoutRebuilder.h"
#include "Runtime/UI/RectTransform.h"

namespace Runtime {

void ContentSizeFitter::Fit() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt)
        return;
    // Width first: a text's height depends on the width it wraps in.
    if (horizontalFit == FitMode::PreferredSize)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, LayoutRebuilder::ContentSize(*rt, 0));
    if (verticalFit == FitMode::PreferredSize)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, LayoutRebuilder::ContentSize(*rt, 1));
}

} // namespace Runtime
