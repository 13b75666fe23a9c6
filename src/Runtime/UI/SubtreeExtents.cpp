/*
 * Remembers subtree extents by the address of their root, and finds the children of a stacked list
 * that touch a band. Store keeps child extents only if neither edge rises from one child to the
 * next, since StackedWithin relies on that order for its binary searches.
 */
#include "Runtime/UI/SubtreeExtents.h"

#include "Runtime/Object.h"

#include <algorithm>

namespace Runtime {

namespace {

bool Stacked(const std::vector<Rect>& children) {
    for (size_t i = 1; i < children.size(); ++i)
        if (children[i].yMax() > children[i - 1].yMax() || children[i].yMin() > children[i - 1].yMin())
            return false;
    return true;
}

} // namespace

// The range is half-open and includes children that only touch the band. With children at 90..100,
// 80..90 and 70..80, the band 75..85 gives {1, 3}.
std::pair<size_t, size_t> SubtreeExtents::Entry::StackedWithin(float bottom, float top) const {
    // Bottoms fall, so those above the band's top come first; tops fall, so those below its
    // bottom come last.
    const auto first =
        std::partition_point(stacked.begin(), stacked.end(), [&](const Rect& r) { return r.yMin() > top; });
    const auto last =
        std::partition_point(first, stacked.end(), [&](const Rect& r) { return r.yMax() >= bottom; });
    return {static_cast<size_t>(first - stacked.begin()), static_cast<size_t>(last - stacked.begin())};
}

const SubtreeExtents::Entry* SubtreeExtents::Find(const Object& root, const Rect& rect) const {
    const auto it = _entries.find(&root);
    return it != _entries.end() && it->second.rect == rect ? &it->second : nullptr;
}

void SubtreeExtents::Store(const Object& root, const Rect& rect, const Rect& extent,
                           std::vector<Rect> children) {
    if (children.size() < STACK_MIN_CHILDREN || !Stacked(children))
        children.clear();
    _entries.insert_or_assign(&root, Entry{rect, extent, std::move(children)});
}

// Each ancestor's extent includes this subtree, so the walk goes up to the root. Entries below the
// object stay.
void SubtreeExtents::Invalidate(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent())
        _entries.erase(o);
}

} // namespace Runtime
