#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Runtime {

class Object;
class Sprite;
class StyleTable;
struct Color;

// How settings find the objects they refer to. In a template instance, {"ref": "a/b"} names an
// object by its path from the template's root ("" or "." is the root itself). In a clone of a
// live object, an object inside the original maps to its copy; one outside stays as it is.
class ObjectMap {
public:
    explicit ObjectMap(Object* root) : _root(root) {}

    void AddCopy(const Object* original, Object* copy) { _copies[original] = copy; }

    // The object named by a {"ref": path} value; nullptr for null, for another value or a path
    // that leads nowhere.
    Object* Resolve(const nlohmann::json& value) const;
    Object* Remap(Object* original) const;

    static bool IsRef(const nlohmann::json& value) { return value.is_object() && value.contains("ref"); }

    // {"sprite": "bundle:asset"} (or "asset" in the template's own bundle).
    using SpriteResolver = std::function<std::shared_ptr<Sprite>(std::string_view)>;
    void SetSpriteResolver(SpriteResolver resolver) { _sprites = std::move(resolver); }
    std::shared_ptr<Sprite> ResolveSprite(const nlohmann::json& value) const;

    // Style tokens ("primary", "body", "-margin"), read from the table of the template's bundle.
    // A colour may also be written "#RRGGBB[AA]" or a plain name; an unknown one is logged and
    // yields nothing.
    void SetStyle(std::shared_ptr<const StyleTable> style) { _style = std::move(style); }
    const StyleTable* Style() const { return _style.get(); }
    std::optional<Color> ResolveColor(std::string_view text) const;
    std::optional<float> ResolveNumber(std::string_view token) const;

private:
    Object* _root;
    std::map<const Object*, Object*> _copies;
    SpriteResolver _sprites;
    std::shared_ptr<const StyleTable> _style;
};

} // namespace Runtime
