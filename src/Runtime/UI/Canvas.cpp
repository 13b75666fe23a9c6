/*
 * Flattens UI trees into lists of graphics to draw, and answers from those lists which graphics
 * lie under a screen point. Collect carries transform, alpha and clip down from parent to child
 * and hands the reach of subtrees back up. Given a SubtreeExtents, it stores that reach and uses
 * it on later walks to skip what a mask hides. RootCanvases picks the trees and their order, which
 * raycasts and forced layout both follow.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Application.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/LayoutRebuilder.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/SubtreeExtents.h"

#include <algorithm>
#include <cmath>

namespace Runtime {

namespace {

// The descent stops at the first enabled canvas, because canvases nested in it draw as part of it.
// A disabled canvas doesn't stop it, so an enabled one further down is still found.
void FindCanvases(const Object& object, std::vector<Canvas*>& out) {
    if (!object.ActiveInHierarchy() || object.IsDestroying())
        return;
    if (auto* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsActiveAndEnabled()) {
        out.push_back(canvas);
        return;
    }
    for (size_t i = 0; i < object.ChildCount(); ++i)
        FindCanvases(*object.Child(i), out);
}

// Maps all four corners, since a turned rectangle's extremes can come from any of them: a 100 x 20
// rectangle turned by 90 degrees gets bounds of 20 x 100.
Rect WorldBounds(const Affine2& world, const Rect& r) {
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vector2 p : {r.min(), r.max(), Vector2{r.xMin(), r.yMax()}, Vector2{r.xMax(), r.yMin()}}) {
        const Vector2 s = world.Apply(p);
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
    }
    return Rect::MinMax(lo, hi);
}

// Touching edges count as overlapping, so a rectangle of zero width or height on the clip's edge
// is kept.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

Rect Screen() {
    return {0.f, 0.f, static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
}

// Rounding apart, an extent holds every rectangle of its subtree; this much more makes sure.
constexpr float EXTENT_MARGIN = 0.5f;

// Where a subtree reaches in its parent's space.
struct Extent {
    Rect rect;
    bool any = false;
    bool bounded = true; // false when an object in it has no rectangle of its own

    // An empty extent (an inactive child) adds no area, but one unbounded child makes the whole
    // sum unbounded.
    void Add(const Extent& e) {
        bounded = bounded && e.bounded;
        if (!e.any)
            return;
        rect =
            any ? Rect::MinMax({std::min(rect.xMin(), e.rect.xMin()), std::min(rect.yMin(), e.rect.yMin())},
                               {std::max(rect.xMax(), e.rect.xMax()), std::max(rect.yMax(), e.rect.yMax())})
                : e.rect;
        any = true;
    }
};

// `parentRect`: the parent's rectangle in its own space (the screen when it has none).
// `extents`: what earlier walks learnt of subtrees, taken and kept up to date when given.
Extent Collect(const Object& object, const Affine2& parentWorld, const Rect& parentRect, float alpha,
               std::optional<Rect> clip, std::vector<Canvas::DrawItem>& out, SubtreeExtents* extents) {
    if (!object.ActiveInHierarchy() || object.IsDestroying())
        return {};
    auto* rt = object.GetComponent<RectTransform>();
    const auto placed = rt ? std::optional(rt->PlaceIn(parentRect)) : std::nullopt;
    const Affine2 world = placed ? parentWorld * placed->local : parentWorld;
    const Rect rect = placed ? placed->rect : Screen();
    // Extents are looked up only under a clip, as without one there is nothing to skip. The entry
    // holds for this rectangle size and is in the object's own space, so it goes through `world`
    // to be compared with the clip and through `local` to be returned to the parent.
    const SubtreeExtents::Entry* known = extents && clip && placed ? extents->Find(object, rect) : nullptr;
    // A subtree wholly outside its mask draws nothing, however many rows it holds.
    if (known && clip && !Overlaps(*clip, WorldBounds(world, known->extent)))
        return {WorldBounds(placed->local, known->extent), true, true};
    if (auto* group = object.GetComponent<CanvasGroup>(); group && group->IsActiveAndEnabled())
        alpha *= std::clamp(group->alpha, 0.f, 1.f);
    auto* mask = object.GetComponent<Mask>();
    const bool masking = mask && mask->IsActiveAndEnabled() && rt;
    // A graphic wholly outside its mask is left out: long masked lists and rulers would
    // otherwise cost a draw and a ray test for every row out of sight.
    if (auto* graphic = object.GetComponent<Graphic>();
        graphic && graphic->IsActiveAndEnabled() && !(masking && !mask->showMaskGraphic) &&
        !(clip && rt && !Overlaps(*clip, WorldBounds(world, rect))))
        out.push_back({graphic, world, placed ? rect : Rect{}, alpha, clip});
    // The clip narrows only after the object's own graphic was added, so a mask's graphic is cut
    // by outer masks but not by itself. Nested masks intersect.
    if (masking) {
        const Rect bounds = WorldBounds(world, rect);
        clip = clip ? Rect::Intersect(*clip, bounds) : bounds;
    }
    // Stacked children known to be unchanged: only those level with the clip are visited.
    if (known && clip && !known->stacked.empty() && known->stacked.size() == object.ChildCount() &&
        world.b == 0.f && world.c == 0.f && world.d > 0.f) {
        // The clip's vertical range is taken back into this object's space, which needs no
        // rotation and a positive scale. With clip y 0 to 100, ty 50 and d 2, the slack is 0.51
        // and the range asked for is -25.255 to 25.255. The slack grows with the coordinates
        // because float rounding does.
        const float slack = EXTENT_MARGIN + 1e-4f * (std::fabs(clip->yMin()) + std::fabs(clip->yMax()));
        const auto [first, last] = known->StackedWithin((clip->yMin() - slack - world.ty) / world.d,
                                                        (clip->yMax() + slack - world.ty) / world.d);
        for (size_t i = first; i < last; ++i)
            Collect(*object.Child(i), world, rect, alpha, clip, out, extents);
        return {WorldBounds(placed->local, known->extent), true, true};
    }
    // Own rectangle first, then the children's reach, all in this object's space.
    Extent reach{rect, true, placed.has_value()};
    std::vector<Rect> children;
    const bool index = extents && object.ChildCount() >= SubtreeExtents::STACK_MIN_CHILDREN;
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        const Extent child = Collect(*object.Child(i), world, rect, alpha, clip, out, extents);
        reach.Add(child);
        // A child that draws nothing still gets an entry, so that positions in the list match
        // child indices.
        if (index)
            children.push_back(child.any ? child.rect : Rect{});
    }
    // Not stored and not mapped to the parent's space: the unbounded flag spreads to the
    // ancestors, so none of them stores this rectangle either.
    if (!reach.bounded)
        return reach;
    const Rect extent{reach.rect.x - EXTENT_MARGIN, reach.rect.y - EXTENT_MARGIN,
                      reach.rect.width + 2 * EXTENT_MARGIN, reach.rect.height + 2 * EXTENT_MARGIN};
    if (extents)
        extents->Store(object, rect, extent, std::move(children));
    return {WorldBounds(placed->local, extent), true, true};
}

} // namespace

void Canvas::Awake() {
    RectTransform::Ensure(GetObject());
}

// Blends the two ratios by their logarithms, so that opposite changes cancel out. For a 1080 x
// 1920 reference on a 2160 x 1920 screen, match 0 gives 2, match 1 gives 1 and match 0.5 gives
// about 1.414.
float Canvas::ScaleFactor() const {
    const float w = static_cast<float>(Input::ScreenWidth()), h = static_cast<float>(Input::ScreenHeight());
    // A zero size has no usable ratio or logarithm, so the scale falls back to 1.
    if (w <= 0.f || h <= 0.f || referenceResolution.x <= 0.f || referenceResolution.y <= 0.f)
        return 1.f;
    const float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    const float logW = std::log2(w / referenceResolution.x), logH = std::log2(h / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * match);
}

bool Canvas::IsRootCanvas() const {
    for (const Object* o = GetObject().Parent(); o; o = o->Parent())
        if (o->GetComponent<Canvas>())
            return false;
    return true;
}

std::vector<Canvas::DrawItem> Canvas::CollectDrawItems(SubtreeExtents* extents) const {
    std::vector<DrawItem> items;
    const auto* rt = GetComponent<RectTransform>();
    const Rect parent = rt ? rt->ParentRectInParentSpace() : Screen();
    Collect(GetObject(), Affine2::Identity(), parent, 1.f, std::nullopt, items, extents);
    return items;
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> canvases;
    auto* app = Application::Current();
    if (!app)
        return canvases;
    for (size_t i = 0; i < app->RootCount(); ++i)
        FindCanvases(*app->Root(i), canvases);
    // Must stay a stable sort: canvases with the same sortingOrder keep their tree order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

std::vector<Graphic*> Canvas::RaycastAll(Vector2 screenPoint) {
    std::vector<Graphic*> hits;
    for (auto* canvas : RootCanvases()) {
        // Walks without extents, so it neither reads nor changes what a drawing walk has stored.
        for (const auto& item : canvas->CollectDrawItems()) {
            if (!item.graphic->raycastTarget)
                continue;
            if (item.clip && !item.clip->Contains(screenPoint))
                continue;
            if (item.graphic->Raycast(screenPoint))
                hits.push_back(item.graphic);
        }
    }
    // Hits were gathered in draw order, where the last one drawn lies on top.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

void Canvas::ForceUpdateCanvases() {
    for (auto* canvas : RootCanvases())
        LayoutRebuilder::Rebuild(canvas->GetObject());
}

} // namespace Runtime
