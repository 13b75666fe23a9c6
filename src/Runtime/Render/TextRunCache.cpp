/*
 * Renders text through SDL_ttf and remembers the results: textures of whole runs in a
 * least-recently-used cache, and plain widths in a separate map. Both use the same key of size,
 * weight and text. All calls share one static Cache without a lock, so they must not overlap on
 * different threads.
 */
#include "Runtime/Render/TextRunCache.h"

#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Render/SdlImage.h"

#include <SDL_ttf.h>

namespace Runtime {

namespace {

struct Cache {
    using Order = std::list<std::string>;
    struct Entry {
        std::shared_ptr<const Texture2D> texture;
        // The run's node in the order list. List iterators survive splicing, so a hit can move its
        // node to the front without touching the map.
        Order::iterator place;
    };
    std::unordered_map<std::string, Entry> entries;
    Order order; // most recent first
    // Widths of measured pieces: laying out a page measures every word and CJK character of
    // every label, and shaping them again each time reads the font file anew.
    std::unordered_map<std::string, int> widths;
};

// Past this many measured pieces the widths are forgotten and gathered again.
constexpr size_t MAX_WIDTHS = 1u << 16;

Cache& C() {
    static Cache cache;
    return cache;
}

// Size 16, bold, "Hi" gives "16b|Hi". The text comes last, so a '|' inside it cannot make two keys
// alike.
std::string Key(std::string_view text, int size, bool bold) {
    std::string key = std::to_string(size);
    key += bold ? 'b' : 'r';
    key += '|';
    key += text;
    return key;
}

} // namespace

std::shared_ptr<const Texture2D> TextRunCache::Get(std::string_view text, int size, bool bold) {
    if (text.empty())
        return nullptr;
    auto& c = C();
    const std::string key = Key(text, size, bold);
    if (auto it = c.entries.find(key); it != c.entries.end()) {
        c.order.splice(c.order.begin(), c.order, it->second.place);
        return it->second.texture;
    }
    TTF_Font* font = FontLibrary::Get(size, bold);
    if (!font)
        return nullptr;
    // SDL_ttf wants a terminated string, which a string_view does not promise.
    const std::string copy(text);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, copy.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return nullptr;
    std::shared_ptr<const Texture2D> texture = SdlImage::FromSurface(surface);
    SDL_FreeSurface(surface);
    if (!texture)
        return nullptr;
    c.order.push_front(key);
    c.entries[key] = {texture, c.order.begin()};
    // The key is read from the list's last node, so the map entry goes before the node does.
    // Textures already handed out stay alive through their shared pointers.
    while (c.entries.size() > CAPACITY) {
        c.entries.erase(c.order.back());
        c.order.pop_back();
    }
    return texture;
}

int TextRunCache::Measure(std::string_view text, int size, bool bold) {
    if (text.empty())
        return 0;
    auto& c = C();
    std::string key = Key(text, size, bold);
    if (auto it = c.widths.find(key); it != c.widths.end())
        return it->second;
    TTF_Font* font = FontLibrary::Get(size, bold);
    if (!font)
        return 0;
    const std::string copy(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0)
        return 0;
    // Failed measurements return earlier and are not stored, so they are tried again on the next
    // call.
    if (c.widths.size() >= MAX_WIDTHS)
        c.widths.clear();
    c.widths.emplace(std::move(key), w);
    return w;
}

int TextRunCache::Ascent(int size, bool bold) {
    TTF_Font* font = FontLibrary::Get(size, bold);
    return font ? TTF_FontAscent(font) : 0;
}

int TextRunCache::LineHeight(int size, bool bold) {
    TTF_Font* font = FontLibrary::Get(size, bold);
    return font ? TTF_FontHeight(font) : 0;
}

// Entries hold iterators into the order list, so the two are emptied together.
void TextRunCache::Clear() {
    C().entries.clear();
    C().order.clear();
    C().widths.clear();
}

// Counts rendered runs only, not measured widths.
size_t TextRunCache::Count() {
    return C().entries.size();
}

} // namespace Runtime
