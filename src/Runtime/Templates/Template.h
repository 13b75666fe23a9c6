#pragma once

#include "Runtime/Templates/ComponentRegistry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

class Asset;
class AssetBundle;
class Object;
class Sprite;
class StyleTable;

// A tree of screen objects as data:
//   {"name", "active", "rect": {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale,
//    rotationZ}, "components": [{"type": "<registered>", "enabled", "<setting>": value |
//    {"ref": "path/in/template"} | {"sprite": "bundle:asset"}, ...}], "children": [...]}
// Reading checks the shape, that every component type and binding call is registered and that
// every reference leads to an object of the template; a failure names the culprit in the log and
// yields nothing. Instances get their settings before any of their components wakes.
//
// A node may place another template instead of spelling it out:
//   {"place": "TopBar" | "common:TopBar", "name": "Bar", "active": false,
//    "rect": {<keys that replace the placed root's>},
//    "set": {"<path in the placed template>" ("" for its root): {"<component type>" | "rect": {<settings>}}},
//    "components": [<added to its root>] | {"<path in the placed template>": [<added there>]},
//    "children": [<added under its root>] | {"<path in the placed template>": [<added there>]}}
// A plain name is looked for in the placing template's bundle. The placed tree's references,
// binding targets, sprites and own placements keep meaning what they meant in its own
// template; what the placing node writes is read in the placing template. A placement that
// is missing, names a path or component the placed template lacks, or places itself again
// further down fails the whole read, naming the placement.
//
// Colours, text styles and numbers may name the tokens of a style table (see StyleTable): the
// bundle's own "style.json", else that of the style bundle ("common").
class Template {
public:
    static constexpr size_t MAX_NODES = 20000;
    static constexpr size_t MAX_DEPTH = 64;
    static constexpr size_t MAX_BYTES = 8u << 20;

    struct Node {
        std::string name;
        bool active = true;
        nlohmann::json rect;                    // null: the object has no rectangle of its own
        std::vector<nlohmann::json> components; // each an object with "type"
        std::vector<Node> children;
    };

    static std::shared_ptr<Template> Parse(std::string_view json, std::string name,
                                           const ComponentRegistry& registry = ComponentRegistry::Default());
    // A template asset; sprites named without a bundle come from `bundle`. Read against the app's
    // registry, it is read once while its bundle stays loaded (see DecodedAssetCache).
    static std::shared_ptr<Template>
    FromAsset(const Asset& asset, const std::shared_ptr<AssetBundle>& bundle,
              const ComponentRegistry& registry = ComponentRegistry::Default());
    // The template of that name already read from the bundle, if any.
    static std::shared_ptr<Template> Cached(const AssetBundle& bundle, std::string_view name);

    // Builds the tree under `parent` (a root of the application when null).
    Object* Instantiate(Object* parent = nullptr,
                        const ComponentRegistry& registry = ComponentRegistry::Default()) const;

    const std::string& Name() const { return _name; }
    const Node& Root() const { return _root; }

    // Opens bundles for sprites named "bundle:asset"; set by whoever keeps the open bundles.
    using BundleLookup = std::function<std::shared_ptr<AssetBundle>(std::string_view)>;
    static void SetBundleLookup(BundleLookup lookup);
    // The bundle whose style table serves templates of bundles that have none.
    static constexpr const char* STYLE_BUNDLE = "common";
    // A sprite asset of a bundle, decoded once while the bundle stays loaded.
    static std::shared_ptr<Sprite> LoadSprite(AssetBundle& bundle, std::string_view asset);
    // The sprite of that name already decoded from the bundle, if any.
    static std::shared_ptr<Sprite> CachedSprite(const AssetBundle& bundle, std::string_view asset);

private:
    // The bundles one read or one instantiation has looked up: the lookup may open the file
    // anew each time, and a screen names a few bundles many times.
    using LookedUp = std::map<std::string, std::shared_ptr<AssetBundle>, std::less<>>;
    static std::shared_ptr<AssetBundle> LookUp(LookedUp& looked, std::string_view name);

    static std::shared_ptr<Template> Read(std::string_view json, std::string name,
                                          const ComponentRegistry& registry,
                                          const std::shared_ptr<AssetBundle>& bundle);
    std::shared_ptr<Sprite> ResolveSprite(std::string_view reference, LookedUp& looked) const;
    std::shared_ptr<const StyleTable> ResolveStyle(LookedUp& looked) const;

    std::string _name;
    Node _root;
    std::weak_ptr<AssetBundle> _bundle;
    mutable std::shared_ptr<const StyleTable> _style;
    mutable bool _styleResolved = false;
};

} // namespace Runtime
