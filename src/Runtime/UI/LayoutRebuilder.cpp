/*
 * Runs layout in two walks over a tree: FitUp finishes the children before their parent,
 * ArrangeDown the parent before its children. Both leave out a subtree whose top object is
 * inactive or being destroyed, and use only groups and fitters that are active and enabled. The
 * size queries apply the same enabled rule to elements, groups and graphics.
 */
#include "Runtime/UI/LayoutRebuilder.h"

#include "Runtime/Object.h"
#include "Runtime/UI/ContentSizeFitter.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/LayoutElement.h"
#include "Runtime/UI/LayoutGroup.h"
#include "Runtime/UI/RectTransform.h"

namespace Runtime {

namespace {

bool Live(const Object& o) {
    return o.ActiveInHierarchy() && !o.IsDestroying();
}

template <typename T> T* Enabled(const Object& o) {
    auto* c = o.GetComponent<T>();
    return c && c->IsActiveAndEnabled() ? c : nullptr;
}

} // namespace

void LayoutRebuilder::Rebuild(Object& root) {
    FitUp(root);
    ArrangeDown(root);
}

Object& LayoutRebuilder::LayoutRoot(Object& object) {
    Object* root = &object;
    while (Object* parent = root->Parent()) {
        // The climb ends at the first parent without an enabled group, so in nested groups the
        // outermost of the unbroken chain is the root.
        if (!Enabled<LayoutGroup>(*parent))
            break;
        root = parent;
    }
    return *root;
}

void LayoutRebuilder::FitUp(Object& object) {
    if (!Live(object))
        return;
    for (size_t i = 0; i < object.ChildCount(); ++i)
        FitUp(*object.Child(i));
    if (auto* group = Enabled<LayoutGroup>(object))
        group->Arrange();
    if (auto* fitter = Enabled<ContentSizeFitter>(object))
        fitter->Fit();
}

void LayoutRebuilder::ArrangeDown(Object& object) {
    if (!Live(object))
        return;
    // The object's own size is settled before Arrange places children inside it; FitUp does it the
    // other way round.
    if (auto* fitter = Enabled<ContentSizeFitter>(object))
        fitter->Fit();
    if (auto* group = Enabled<LayoutGroup>(object))
        group->Arrange();
    for (size_t i = 0; i < object.ChildCount(); ++i)
        ArrangeDown(*object.Child(i));
}

float LayoutRebuilder::PreferredSize(const RectTransform& rect, int axis) {
    if (auto* element = Enabled<LayoutElement>(rect.GetObject())) {
        const float v = axis == 0 ? element->preferredWidth : element->preferredHeight;
        // Zero is a real preference; only a negative value falls through to the content.
        if (v >= 0.f)
            return v;
    }
    return ContentSize(rect, axis);
}

float LayoutRebuilder::ContentSize(const RectTransform& rect, int axis) {
    const Object& o = rect.GetObject();
    if (auto* group = Enabled<LayoutGroup>(o))
        return group->PreferredSize(axis);
    if (auto* graphic = Enabled<Graphic>(o))
        if (auto v = graphic->PreferredSize(axis))
            return *v;
    const Vector2 size = rect.Size();
    return axis == 0 ? size.x : size.y;
}

} // namespace Runtime
