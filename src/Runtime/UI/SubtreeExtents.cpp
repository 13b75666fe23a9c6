#include "Runtime/UI/SubtreeExtents.h"

#include "Runtime/Object.h"

namespace Runtime {

const Rect* SubtreeExtents::Find(const Object& root, const Rect& rect) const {
    const auto it = _entries.find(&root);
    return it != _entries.end() && it->second.rect == rect ? &it->second.extent : nullptr;
}

void SubtreeExtents::Store(const Object& root, const Rect& rect, const Rect& extent) {
    _entries.insert_or_assign(&root, Entry{rect, extent});
}

void SubtreeExtents::Invalidate(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent())
        _entries.erase(o);
}

} // namespace Runtime
