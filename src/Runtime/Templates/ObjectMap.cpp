#include "Runtime/Templates/ObjectMap.h"

#include "Runtime/Object.h"
#include "Runtime/UI/Sprite.h"

namespace Runtime {

Object* ObjectMap::Resolve(const nlohmann::json& value) const {
    if (!IsRef(value) || !value["ref"].is_string() || !_root) return nullptr;
    const auto& path = value["ref"].get_ref<const std::string&>();
    if (path.empty() || path == ".") return _root;
    return _root->Find(path);
}

std::shared_ptr<Sprite> ObjectMap::ResolveSprite(const nlohmann::json& value) const {
    if (!value.is_object() || !value.contains("sprite") || !value["sprite"].is_string() || !_sprites) return nullptr;
    return _sprites(value["sprite"].get_ref<const std::string&>());
}

Object* ObjectMap::Remap(Object* original) const {
    if (!original) return nullptr;
    auto it = _copies.find(original);
    return it == _copies.end() ? original : it->second;
}

} // namespace Runtime
