/*
 * Stores parsed templates and decoded sprites per bundle in one static State, keyed by the
 * bundle's address. As an address can be reused, each entry also holds a weak pointer that must
 * still lead to the same bundle. Find calls only read; Keep calls go through EntryOf, which first
 * drops entries of dead or unloaded bundles.
 */
#include "Runtime/Templates/DecodedAssetCache.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Sprite.h"

#include <map>
#include <string>

namespace Runtime {

namespace {

// `kept` keeps the sprite alive for the cache, while `shared` finds it again as long as anyone
// holds it. `bytes` is what the slot adds to State::spriteBytes, 0 when nothing is kept.
struct SpriteSlot {
    std::shared_ptr<Sprite> kept; // none past the budget
    std::weak_ptr<Sprite> shared;
    size_t bytes = 0;
};

struct BundleEntry {
    std::weak_ptr<const AssetBundle> bundle;
    std::map<std::string, std::shared_ptr<Template>, std::less<>> templates;
    std::map<std::string, SpriteSlot, std::less<>> sprites;
};

struct State {
    std::map<const AssetBundle*, BundleEntry> bundles;
    size_t spriteBytes = 0;
};

State& S() {
    static State state;
    return state;
}

bool Current(const BundleEntry& entry, const AssetBundle& bundle) {
    auto held = entry.bundle.lock();
    return held.get() == &bundle && bundle.IsLoaded();
}

// Gives back the bytes of the entry's sprites before erasing it, so that State::spriteBytes stays
// the sum over all slots.
void Forget(std::map<const AssetBundle*, BundleEntry>::iterator it) {
    for (const auto& [name, slot] : it->second.sprites)
        S().spriteBytes -= slot.bytes;
    S().bundles.erase(it);
}

// The entry of a loaded bundle; entries of bundles that are gone or unloaded go first, as the
// address of one may now be another's.
BundleEntry& EntryOf(const AssetBundle& bundle) {
    auto& bundles = S().bundles;
    for (auto it = bundles.begin(); it != bundles.end();) {
        auto held = it->second.bundle.lock();
        // The iterator moves on before Forget erases the element it pointed to.
        if (!held || !held->IsLoaded() || (it->first == &bundle && held.get() != &bundle))
            Forget(it++);
        else
            ++it;
    }
    auto& entry = bundles[&bundle];
    // A new entry starts with an empty weak pointer, which counts as expired, so this also binds
    // it to its bundle.
    if (entry.bundle.expired())
        entry.bundle = bundle.weak_from_this();
    return entry;
}

const BundleEntry* Lookup(const AssetBundle& bundle) {
    auto it = S().bundles.find(&bundle);
    return it != S().bundles.end() && Current(it->second, bundle) ? &it->second : nullptr;
}

} // namespace

std::shared_ptr<Template> DecodedAssetCache::FindTemplate(const AssetBundle& bundle, std::string_view name) {
    const auto* entry = Lookup(bundle);
    if (!entry)
        return nullptr;
    auto it = entry->templates.find(name);
    return it == entry->templates.end() ? nullptr : it->second;
}

void DecodedAssetCache::KeepTemplate(const AssetBundle& bundle, std::string_view name,
                                     std::shared_ptr<Template> t) {
    if (!t || !bundle.IsLoaded())
        return;
    EntryOf(bundle).templates.insert_or_assign(std::string(name), std::move(t));
}

std::shared_ptr<Sprite> DecodedAssetCache::FindSprite(const AssetBundle& bundle, std::string_view name) {
    const auto* entry = Lookup(bundle);
    if (!entry)
        return nullptr;
    auto it = entry->sprites.find(name);
    return it == entry->sprites.end() ? nullptr : it->second.shared.lock();
}

void DecodedAssetCache::KeepSprite(const AssetBundle& bundle, std::string_view name,
                                   const std::shared_ptr<Sprite>& s) {
    if (!s || !bundle.IsLoaded())
        return;
    auto& slot = EntryOf(bundle).sprites[std::string(name)];
    // The slot's old share goes first, so replacing a sprite does not count it twice.
    S().spriteBytes -= slot.bytes;
    const auto& texture = s->texture();
    // Four bytes a pixel: a 1024x1024 texture counts as 4,194,304 bytes, so eight of them fill the
    // budget exactly and a ninth is only shared. A sprite without a texture counts as 0.
    const size_t bytes =
        texture ? static_cast<size_t>(texture->Width()) * static_cast<size_t>(texture->Height()) * 4u : 0u;
    const bool fits = S().spriteBytes + bytes <= SPRITE_BUDGET;
    slot = {fits ? s : nullptr, s, fits ? bytes : 0u};
    S().spriteBytes += slot.bytes;
}

size_t DecodedAssetCache::SpriteBytes() {
    return S().spriteBytes;
}

void DecodedAssetCache::Clear() {
    S().bundles.clear();
    S().spriteBytes = 0;
}

} // namespace Runtime
