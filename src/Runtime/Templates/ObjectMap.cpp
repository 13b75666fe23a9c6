/*
 * Turns values from component settings into live objects, sprites, colours and numbers. A map made
 * with a root serves template instances through Resolve; one filled by AddCopy serves clones
 * through Remap. Sprites and style tokens depend on the resolver and table set beforehand.
 */
#include "Runtime/Templates/ObjectMap.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/StyleTable.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/Sprite.h"

namespace Runtime {

Object* ObjectMap::Resolve(const nlohmann::json& value) const {
    // The checks come first because reading a missing key of a const JSON object is undefined.
    if (!IsRef(value) || !value["ref"].is_string() || !_root)
        return nullptr;
    const auto& path = value["ref"].get_ref<const std::string&>();
    if (path.empty() || path == ".")
        return _root;
    return _root->Find(path);
}

std::shared_ptr<Sprite> ObjectMap::ResolveSprite(const nlohmann::json& value) const {
    if (!value.is_object() || !value.contains("sprite") || !value["sprite"].is_string() || !_sprites)
        return nullptr;
    return _sprites(value["sprite"].get_ref<const std::string&>());
}

std::optional<Color> ObjectMap::ResolveColor(std::string_view text) const {
    // A token of the table wins over a plain colour name of the same spelling; text with '#' skips
    // the table.
    if (_style && !text.starts_with('#'))
        if (auto c = _style->FindColor(text))
            return c;
    if (auto c = Color::Parse(text))
        return c;
    Log::Warning("[Template] unknown colour '" + std::string(text) + "'");
    return std::nullopt;
}

std::optional<float> ObjectMap::ResolveNumber(std::string_view token) const {
    if (_style)
        if (auto n = _style->FindNumber(token))
            return n;
    Log::Warning("[Template] unknown style number '" + std::string(token) + "'");
    return std::nullopt;
}

Object* ObjectMap::Remap(Object* original) const {
    if (!original)
        return nullptr;
    auto it = _copies.find(original);
    return it == _copies.end() ? original : it->second;
}

} // namespace Runtime
