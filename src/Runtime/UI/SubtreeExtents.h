#pragma once

#include "Runtime/UI/Rect.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Runtime {

class Object;

// How far each subtree reaches (every rectangle in it, in its root's own space), remembered
// between walks of the tree so that a walk can pass over a subtree that lies wholly outside its
// mask: the rows of a long list out of sight. Whoever keeps one must invalidate what changed
// (any rectangle in the subtree, or the tree itself) before the next walk.
class SubtreeExtents {
public:
    // Children kept in order of their extents: those of a stacked list (each below the one
    // before it), at least this many, so that a walk finds the few in sight without visiting
    // the rest.
    static constexpr size_t STACK_MIN_CHILDREN = 32;

    struct Entry {
        Rect rect;   // the root's own rectangle when the extent was taken
        Rect extent; // in the root's space
        // Each child's extent in the root's space, in child order, when they are stacked
        // downwards (tops and bottoms both falling); empty otherwise.
        std::vector<Rect> stacked;

        // The children whose extents may reach the band between `bottom` and `top` (root
        // space): a range of child indices.
        std::pair<size_t, size_t> StackedWithin(float bottom, float top) const;
    };

    // None when unknown or when the subtree's root was placed differently.
    const Entry* Find(const Object& root, const Rect& rect) const;
    void Store(const Object& root, const Rect& rect, const Rect& extent, std::vector<Rect> children = {});
    // The extents of the subtrees holding `object` (its own included) no longer hold.
    void Invalidate(const Object& object);
    void Clear() { _entries.clear(); }

private:
    std::unordered_map<const Object*, Entry> _entries;
};

} // namespace Runtime
