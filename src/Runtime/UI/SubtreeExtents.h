#pragma once

#include "Runtime/UI/Rect.h"

#include <unordered_map>

namespace Runtime {

class Object;

// How far each subtree reaches (every rectangle in it, in its root's own space), remembered
// between walks of the tree so that a walk can pass over a subtree that lies wholly outside its
// mask: the rows of a long list out of sight. Whoever keeps one must invalidate what changed
// (any rectangle in the subtree, or the tree itself) before the next walk.
class SubtreeExtents {
public:
    struct Entry {
        Rect rect;   // the root's own rectangle when the extent was taken
        Rect extent; // in the root's space
    };

    // None when unknown or when the subtree's root was placed differently.
    const Rect* Find(const Object& root, const Rect& rect) const;
    void Store(const Object& root, const Rect& rect, const Rect& extent);
    // The extents of the subtrees holding `object` (its own included) no longer hold.
    void Invalidate(const Object& object);
    void Clear() { _entries.clear(); }

private:
    std::unordered_map<const Object*, Entry> _entries;
};

} // namespace Runtime
