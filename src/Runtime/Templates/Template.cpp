/*
 * Reads templates from JSON and builds live objects from them. While reading, Reader walks the
 * tree, replaces each "place" node with the tree of the template it names, and checks names,
 * types, methods and references. FromAsset puts the cache in front of this, and Instantiate
 * creates the objects, then the components, then applies the settings. Other bundles are reached
 * through one lookup function shared by all templates, which SetBundleLookup must set first.
 */
#include "Runtime/Templates/Template.h"

#include "Runtime/Bundles/Asset.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/DecodedAssetCache.h"
#include "Runtime/Templates/ObjectMap.h"
#include "Runtime/Templates/StyleTable.h"
#include "Runtime/UI/Sprite.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

namespace Runtime {

namespace {

const Logger log("Template");

// Empty until SetBundleLookup is called; LookUp then finds no bundle.
Template::BundleLookup& Lookup() {
    static Template::BundleLookup lookup;
    return lookup;
}

// A template placed by another: its tree, the bundle it came from and its full name.
struct Placed {
    nlohmann::json root;
    std::string bundle;
    // Always "bundle:asset", even for a reference without a bundle, so that one template has one
    // spelling when the chain is searched for it.
    std::string qualified;
};
// Finds "name" (in `context`, the bundle of the template that places it) or "bundle:name";
// on failure says why in `error`.
using PlacementSource = std::function<std::optional<Placed>(std::string_view reference,
                                                            const std::string& context, std::string& error)>;

// With the prefix "header", "title/icon" becomes "header/title/icon" and "." becomes "header".
// With an empty prefix the path stays as it is.
std::string Prefixed(const std::string& prefix, const std::string& path) {
    if (prefix.empty())
        return path;
    if (path.empty() || path == ".")
        return prefix;
    return prefix + "/" + path;
}

// Makes the values of a placed tree mean, inside the placing template, what they meant in
// their own: references and binding targets start at the placement, sprites and placements
// without a bundle come from the placed template's bundle.
void RewriteValues(nlohmann::json& v, const std::string& prefix, const std::string& bundle) {
    if (v.is_object()) {
        if (auto it = v.find("ref"); it != v.end() && it->is_string())
            *it = Prefixed(prefix, it->get<std::string>());
        // "target" is a path only beside "call"; elsewhere it is an ordinary setting and is left
        // alone.
        if (v.contains("call"))
            if (auto it = v.find("target"); it != v.end() && it->is_string())
                *it = Prefixed(prefix, it->get<std::string>());
        // In a template from the bundle "ui", "icon" becomes "ui:icon", while "common:icon"
        // already says where it comes from.
        if (auto it = v.find("sprite"); it != v.end() && it->is_string() && !bundle.empty() &&
                                        it->get_ref<const std::string&>().find(':') == std::string::npos)
            *it = bundle + ":" + it->get<std::string>();
        for (auto& [key, item] : v.items())
            if (item.is_structured())
                RewriteValues(item, prefix, bundle);
    } else if (v.is_array()) {
        for (auto& item : v)
            RewriteValues(item, prefix, bundle);
    }
}

// Rewrites the tree as it is written, without expanding placements inside it. The tree behind such
// a placement is rewritten in its turn, when Expand reaches it.
void RewriteTree(nlohmann::json& node, const std::string& prefix, const std::string& bundle) {
    if (!node.is_object())
        return;
    if (auto it = node.find("place"); it != node.end() && it->is_string() && !bundle.empty() &&
                                      it->get_ref<const std::string&>().find(':') == std::string::npos)
        *it = bundle + ":" + it->get<std::string>();
    for (const char* key : {"components", "set"})
        if (auto it = node.find(key); it != node.end())
            RewriteValues(*it, prefix, bundle);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (auto& child : *it)
            RewriteTree(child, prefix, bundle);
}

// Merges {"Type": {settings}} into the object at `segments` of a placed tree. A placement met
// on the way takes the rest as its own "set", checked when it is expanded.
bool ApplySet(nlohmann::json& node, std::span<const std::string> segments, const nlohmann::json& types,
              std::string& error) {
    // Leaves `error` empty, so Expand words the message itself.
    if (!node.is_object())
        return false;
    // The tree behind this placement is not loaded yet, so the settings wait in its "set" under
    // the remaining path: the segments "a" and "b" give the key "a/b", and no segments give "",
    // its root. For the same path and type, the outer template's values replace those already
    // there.
    if (node.contains("place")) {
        std::string rest;
        for (const auto& s : segments)
            rest += (rest.empty() ? "" : "/") + s;
        auto& entry = node["set"][rest];
        for (const auto& [type, values] : types.items())
            entry[type].update(values);
        return true;
    }
    if (!segments.empty()) {
        auto children = node.find("children");
        if (children != node.end() && children->is_array())
            for (auto& child : *children)
                if (child.is_object() && child.value("name", "") == segments.front())
                    return ApplySet(child, segments.subspan(1), types, error);
        error = "has no object '" + segments.front() + "'";
        return false;
    }
    for (const auto& [type, values] : types.items()) {
        if (!values.is_object()) {
            error = "sets '" + type + "' to something that is not an object";
            return false;
        }
        // "rect" is an object of the node itself, not an entry in "components", so it is made when
        // missing.
        if (type == "rect") {
            if (!node.contains("rect") || !node["rect"].is_object())
                node["rect"] = nlohmann::json::object();
            node["rect"].update(values);
            continue;
        }
        // Settings only change components that are there; adding one is the job of the placement's
        // "components".
        bool found = false;
        if (auto comps = node.find("components"); comps != node.end() && comps->is_array())
            for (auto& c : *comps)
                if (c.is_object() && c.value("type", "") == type) {
                    // The merge is one level deep: a nested object in `values` replaces the old
                    // one whole. Of several components of one type, the first is changed.
                    c.update(values);
                    found = true;
                    break;
                }
        if (!found) {
            error = "has no component '" + type + "' on '" + node.value("name", "") + "'";
            return false;
        }
    }
    return true;
}

// The spelled-out object at a path of a placed tree ("" is its root); none past a placement.
nlohmann::json* FindPlaced(nlohmann::json& root, const std::string& path) {
    nlohmann::json* node = &root;
    // For "a/b" the rounds give "a" and "b"; at the last one `slash` is the path's length, so
    // `start` passes the end and the loop stops. Empty parts and "." are skipped, so "a//b" is the
    // same path.
    for (size_t start = 0; start < path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".")
            continue;
        nlohmann::json* next = nullptr;
        if (auto children = node->find("children"); children != node->end() && children->is_array())
            for (auto& child : *children)
                if (child.is_object() && !child.contains("place") && child.value("name", "") == name) {
                    next = &child;
                    break;
                }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

// Reads nodes and checks what they name; the first problem ends the read.
class Reader {
public:
    explicit Reader(const ComponentRegistry& registry) : _registry(registry) {}

    // The template being read becomes the first link of the chain, so one that places itself
    // directly is caught too.
    void SetPlacements(PlacementSource source, std::string self, std::string bundle) {
        _source = std::move(source);
        _chain.push_back({std::move(self), std::move(bundle)});
    }

    // `path` is the parent's path with the root's name in front, empty for the root. On failure
    // `node` may be half filled and Error() tells why.
    bool ReadNode(const nlohmann::json& j, Template::Node& node, const std::string& path, size_t depth) {
        // Checked before anything else, as this bounds the recursion.
        if (depth > Template::MAX_DEPTH)
            return Fail("nesting deeper than " + std::to_string(Template::MAX_DEPTH), path);
        if (j.is_object() && j.contains("place")) {
            nlohmann::json expanded;
            if (!Expand(j, path, depth, expanded))
                return false;
            // The expanded tree takes the placement's own path and depth, so placing costs no
            // level. The link pushed by Expand is removed whether the read succeeds or not;
            // otherwise a sibling placing the same template would look like a cycle.
            const bool ok = ReadNode(expanded, node, path, depth);
            _chain.pop_back();
            return ok;
        }
        // Counts objects after expansion, so small templates that place each other many times over
        // still meet the limit.
        if (++_nodes > Template::MAX_NODES)
            return Fail("more than " + std::to_string(Template::MAX_NODES) + " objects", path);
        if (!j.is_object())
            return Fail("an object is not a JSON object", path);
        if (!j.contains("name") || !j["name"].is_string())
            return Fail("an object has no name", path);
        node.name = j["name"].get<std::string>();
        // '/' separates names in reference paths, so a name holding one could not be addressed.
        if (node.name.empty() || node.name.find('/') != std::string::npos)
            return Fail("object name '" + node.name + "' is empty or holds '/'", path);
        // Must be set before the children are read, since RelativeOf cuts this name off their
        // paths.
        if (depth == 0)
            _rootName = node.name;
        const std::string here = path.empty() ? node.name : path + "/" + node.name;
        if (j.contains("active")) {
            if (!j["active"].is_boolean())
                return Fail("'active' is not true or false", here);
            node.active = j["active"].get<bool>();
        }
        if (j.contains("rect")) {
            if (!j["rect"].is_object())
                return Fail("'rect' is not an object", here);
            node.rect = j["rect"];
        }
        if (j.contains("components")) {
            if (!j["components"].is_array())
                return Fail("'components' is not a list", here);
            for (const auto& c : j["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Fail("a component has no type", here);
                const auto& type = c["type"].get_ref<const std::string&>();
                if (!_registry.Find(type))
                    return Fail("unknown component type '" + type + "'", here);
                // Also collects the component's references, which CheckReferences tests after the
                // whole tree is read.
                if (!CheckValues(c, here))
                    return false;
                node.components.push_back(c);
            }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array())
                return Fail("'children' is not a list", here);
            for (const auto& child : j["children"]) {
                // The reference to the new child stays valid during the recursion, because this
                // list grows again only after the child is read.
                node.children.emplace_back();
                if (!ReadNode(child, node.children.back(), here, depth + 1))
                    return false;
            }
        }
        _paths.insert(RelativeOf(here));
        return true;
    }

    // References are checked once every path is known.
    bool CheckReferences() {
        // Paths are compared as text, so "a//b" does not match an object recorded as "a/b".
        for (const auto& [ref, where] : _refs)
            if (ref != "" && ref != "." && !_paths.contains(ref))
                return Fail("reference '" + ref + "' leads to no object of the template", where);
        return true;
    }

    const std::string& Error() const { return _error; }

private:
    // The placed tree with the placing node's changes, its chain entry pushed.
    bool Expand(const nlohmann::json& j, const std::string& path, size_t depth, nlohmann::json& out) {
        if (!j["place"].is_string())
            return Fail("'place' is not a template name", path);
        const auto& reference = j["place"].get_ref<const std::string&>();
        const std::string where = path.empty() ? reference : path + "/" + j.value("name", reference);
        std::string error;
        // The last link is the template whose tree is being read, and its bundle is where a
        // reference without a bundle is looked for.
        auto placed =
            _source ? _source(reference, _chain.empty() ? "" : _chain.back().bundle, error) : std::nullopt;
        if (!placed)
            return Fail("placed template '" + reference + "' " + (error.empty() ? "not found" : error),
                        where);
        // Only templates still being expanded are in the chain, so the same one may be placed many
        // times side by side. If "ui:a" places "ui:b" and that places "ui:a", the message shows
        // "ui:a > ui:b > ui:a".
        auto again = std::find_if(_chain.begin(), _chain.end(),
                                  [&](const auto& e) { return e.self == placed->qualified; });
        if (again != _chain.end()) {
            std::string chain;
            for (auto it = again; it != _chain.end(); ++it)
                chain += it->self + " > ";
            return Fail("placed template '" + placed->qualified + "' places itself (" + chain +
                            placed->qualified + ")",
                        where);
        }
        nlohmann::json root = std::move(placed->root);
        if (!root.is_object() || !root.contains("name") || !root["name"].is_string())
            return Fail("placed template '" + placed->qualified + "' has no named root", where);
        if (j.contains("name") && !j["name"].is_string())
            return Fail("a placement's name is not a text", where);
        // The placement's name wins over the placed root's own, so one template can be placed
        // several times under different names.
        const std::string name = j.value("name", root["name"].get<std::string>());
        const std::string here = path.empty() ? name : path + "/" + name;
        // Comes before the placement's own changes are merged, as those are already written in the
        // placing template's terms and must not be prefixed again. At depth 0 the prefix is empty,
        // because the root's name is not recorded yet; a placement at "Page/header" gives
        // "header".
        RewriteTree(root, depth == 0 ? "" : RelativeOf(here), placed->bundle);
        root["name"] = name;
        // Copied unchecked; ReadNode tests it when it reads the expanded tree.
        if (j.contains("active"))
            root["active"] = j["active"];
        if (auto it = j.find("rect"); it != j.end()) {
            if (!it->is_object())
                return Fail("'rect' is not an object", here);
            if (!root.contains("rect") || !root["rect"].is_object())
                root["rect"] = nlohmann::json::object();
            // Only the keys the placement gives are replaced; the rest of the placed rect stays.
            root["rect"].update(*it);
        }
        if (auto it = j.find("set"); it != j.end()) {
            if (!it->is_object())
                return Fail("a placement's 'set' is not an object", here);
            for (const auto& [target, types] : it->items()) {
                // "./title//icon" gives "title" and "icon"; "" and "." give no segments, which
                // means the placed root.
                std::vector<std::string> segments;
                for (size_t start = 0; start < target.size();) {
                    const size_t slash = std::min(target.find('/', start), target.size());
                    if (slash > start && target.substr(start, slash - start) != ".")
                        segments.push_back(target.substr(start, slash - start));
                    start = slash + 1;
                }
                if (!types.is_object() || !ApplySet(root, segments, types, error))
                    return Fail("placed template '" + placed->qualified + "' " +
                                    (error.empty() ? "takes no settings for '" + target + "'" : error),
                                here);
            }
        }
        // A list goes to the placed root; {"path": [...]} to objects inside it.
        for (const char* key : {"components", "children"}) {
            auto it = j.find(key);
            if (it == j.end())
                continue;
            // A plain list becomes {"": list}, so both forms share the loop below and "" leads
            // FindPlaced to the root.
            nlohmann::json byPath = it->is_array() ? nlohmann::json{{"", *it}} : *it;
            if (!byPath.is_object())
                return Fail(std::string("a placement's '") + key + "' is neither a list nor an object", here);
            for (const auto& [target, list] : byPath.items()) {
                if (!list.is_array())
                    return Fail(std::string("a placement's ") + key + " for '" + target + "' are not a list",
                                here);
                nlohmann::json* node = FindPlaced(root, target);
                if (!node)
                    return Fail("placed template '" + placed->qualified + "' has no object '" + target +
                                    "' to add " + key + " to",
                                here);
                auto& added = (*node)[key];
                if (!added.is_array())
                    added = nlohmann::json::array();
                // New entries go after the placed template's own, whose order stays.
                for (const auto& item : list)
                    added.push_back(item);
            }
        }
        root.erase("place");
        root.erase("set");
        // Pushed only once everything has succeeded, as ReadNode removes the link only after a
        // successful Expand.
        _chain.push_back({placed->qualified, placed->bundle});
        out = std::move(root);
        return true;
    }

    // With the root "Page", "Page/header/title" becomes "header/title" and "Page" becomes "". The
    // path must start with the root's name, as the cut goes by length alone.
    std::string RelativeOf(const std::string& path) const {
        if (path == _rootName)
            return "";
        return path.substr(_rootName.size() + 1);
    }

    // Walks all nested values of a component. An object with a "ref" key counts as a reference
    // wherever it sits, so a component's settings cannot use that key for anything else.
    bool CheckValues(const nlohmann::json& v, const std::string& here) {
        if (v.is_object()) {
            if (v.contains("ref")) {
                if (!v["ref"].is_string())
                    return Fail("a reference is not a path", here);
                _refs.emplace_back(v["ref"].get<std::string>(), here);
            }
            if (v.contains("call")) {
                if (!v["call"].is_string())
                    return Fail("a binding's call is not a name", here);
                const auto& call = v["call"].get_ref<const std::string&>();
                if (!_registry.FindMethod(call))
                    return Fail("unknown method '" + call + "'", here);
                if (v.contains("target")) {
                    if (!v["target"].is_string())
                        return Fail("a binding's target is not a path", here);
                    // A binding's target is a path like a reference, so it is collected for the
                    // same check.
                    _refs.emplace_back(v["target"].get<std::string>(), here);
                }
            }
            for (const auto& [key, item] : v.items())
                if (!CheckValues(item, here))
                    return false;
        } else if (v.is_array()) {
            for (const auto& item : v)
                if (!CheckValues(item, here))
                    return false;
        }
        return true;
    }

    // Keeps the first message only and returns false, so that a caller can fail and return in one
    // statement.
    bool Fail(std::string what, const std::string& where) {
        if (_error.empty())
            _error = where.empty() ? what : what + " (at " + where + ")";
        return false;
    }

    struct Link {
        std::string self;
        std::string bundle;
    };

    const ComponentRegistry& _registry;
    PlacementSource _source;
    // The templates being expanded, outermost first; the first link is the one being read.
    std::vector<Link> _chain;
    size_t _nodes = 0;
    std::string _rootName;
    // Paths relative to the root, which is stored as "".
    std::set<std::string> _paths;
    // Each path referred to, with the place that names it for the error message.
    std::vector<std::pair<std::string, std::string>> _refs;
    std::string _error;
};

// `node` points into the template's own tree, so the list must not outlive the template.
struct Built {
    const Template::Node* node;
    Object* object;
};

// Adds parents to `out` before their children. A child that cannot be created is left out with
// everything below it, and the others are still built.
Object* Build(const Template::Node& node, Object* parent, std::vector<Built>& out) {
    Object* o = Object::Create(node.name, parent);
    if (!o)
        return nullptr;
    if (!node.active)
        o->SetActive(false);
    out.push_back({&node, o});
    for (const auto& child : node.children)
        Build(child, o, out);
    return o;
}

} // namespace

std::shared_ptr<Template> Template::Parse(std::string_view json, std::string name,
                                          const ComponentRegistry& registry) {
    // Without a bundle, a placement has to name its own, as in "ui:header"; a plain "header" fails
    // with "has no bundle to come from".
    return Read(json, std::move(name), registry, nullptr);
}

std::shared_ptr<Template> Template::Read(std::string_view json, std::string name,
                                         const ComponentRegistry& registry,
                                         const std::shared_ptr<AssetBundle>& bundle) {
    // Tested before parsing, so an oversized text costs no parse.
    if (json.size() > MAX_BYTES) {
        log.Error("{}: the template is larger than {} bytes", name, MAX_BYTES);
        return nullptr;
    }
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded()) {
        log.Error("{}: the template is not valid JSON", name);
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->_name = std::move(name);
    Reader reader(registry);
    const std::string own = bundle ? bundle->Name() : "";
    // Holds the bundles found during this read, so each is looked up once and stays open until the
    // read ends.
    LookedUp looked;
    reader.SetPlacements(
        [bundle, &looked](std::string_view reference, const std::string& context,
                          std::string& error) -> std::optional<Placed> {
            const auto colon = reference.find(':');
            // "ui:header" gives the bundle "ui" and the asset "header"; "header" alone takes the
            // bundle from `context`.
            const std::string bundleName(colon == std::string_view::npos ? std::string_view(context)
                                                                         : reference.substr(0, colon));
            const std::string assetName(colon == std::string_view::npos ? reference
                                                                        : reference.substr(colon + 1));
            if (bundleName.empty()) {
                error = "has no bundle to come from";
                return std::nullopt;
            }
            // The template's own bundle is used directly and needs no lookup.
            std::shared_ptr<AssetBundle> from = bundle && bundle->Name() == bundleName ? bundle : nullptr;
            if (!from)
                from = LookUp(looked, bundleName);
            auto asset = from ? from->LoadAsset(assetName, AssetType::Template) : nullptr;
            if (!asset) {
                error = from ? "not found" : "not found: bundle '" + bundleName + "' is not open";
                return std::nullopt;
            }
            if (asset->Text().size() > MAX_BYTES) {
                error = "is larger than " + std::to_string(MAX_BYTES) + " bytes";
                return std::nullopt;
            }
            auto root = nlohmann::json::parse(asset->Text(), nullptr, false);
            if (root.is_discarded()) {
                error = "is not valid JSON";
                return std::nullopt;
            }
            return Placed{std::move(root), bundleName, bundleName + ":" + assetName};
        },
        own.empty() ? t->_name : own + ":" + t->_name, own);
    // References are tested only after a complete read, as one may point to an object further on
    // in the tree.
    if (!reader.ReadNode(j, t->_root, "", 0) || !reader.CheckReferences()) {
        log.Error("{}: {}", t->_name, reader.Error());
        return nullptr;
    }
    return t;
}

std::shared_ptr<Template> Template::FromAsset(const Asset& asset, const std::shared_ptr<AssetBundle>& bundle,
                                              const ComponentRegistry& registry) {
    // Only the app's registry: a template read against another may name types it lacks.
    const bool cached = bundle && &registry == &ComponentRegistry::Default();
    if (cached)
        if (auto t = DecodedAssetCache::FindTemplate(*bundle, asset.Name()))
            return t;
    auto t = Read(asset.Text(), asset.Name(), registry, bundle);
    // Held weakly: the cache keeps the template for its bundle, and the template does not keep the
    // bundle open in return.
    if (t)
        t->_bundle = bundle;
    // A failed read gives null, which the cache ignores, so the next call reads the asset again.
    if (cached)
        DecodedAssetCache::KeepTemplate(*bundle, asset.Name(), t);
    return t;
}

std::shared_ptr<Template> Template::Cached(const AssetBundle& bundle, std::string_view name) {
    return DecodedAssetCache::FindTemplate(bundle, name);
}

Object* Template::Instantiate(Object* parent, const ComponentRegistry& registry) const {
    // Stays in scope until all settings are applied, as components must not wake before that.
    AwakeBatch batch;
    std::vector<Built> built;
    Object* root = Build(_root, parent, built);
    if (!root)
        return nullptr;
    ObjectMap map(root);
    // Shared with the sprite resolver, so a bundle found for the style or for one sprite is not
    // looked up again for the next.
    auto looked = std::make_shared<LookedUp>();
    // The resolver holds `this`, so a copy of the map must not be used after the template is gone.
    map.SetSpriteResolver(
        [this, looked](std::string_view reference) { return ResolveSprite(reference, *looked); });
    map.SetStyle(ResolveStyle(*looked));

    // Every component exists before any setting is read, so references to components resolve.
    const auto* rectType = registry.Find("RectTransform");
    std::vector<std::pair<const nlohmann::json*, Component*>> settings;
    for (const auto& [node, object] : built) {
        // "rect" is turned into a RectTransform ahead of the node's listed components; with a
        // registry that lacks the type it is passed over.
        if (!node->rect.is_null() && rectType)
            settings.emplace_back(&node->rect, rectType->factory(*object));
        for (const auto& c : node->components) {
            const auto* type = registry.Find(c["type"].get_ref<const std::string&>());
            if (!type)
                continue; // checked when read; a different registry may lack it
            Component* component = type->factory(*object);
            if (c.contains("enabled") && c["enabled"].is_boolean())
                component->SetEnabled(c["enabled"].get<bool>());
            settings.emplace_back(&c, component);
        }
    }
    // Settings are applied in the order the components were made, parents before children. The
    // type comes from the component itself, because a "rect" object need not name one.
    for (const auto& [json, component] : settings) {
        const auto* type = registry.TypeOf(*component);
        if (type && type->apply)
            type->apply(*component, *json, map);
    }
    return root;
}

void Template::SetBundleLookup(BundleLookup lookup) {
    Lookup() = std::move(lookup);
}

std::shared_ptr<AssetBundle> Template::LookUp(LookedUp& looked, std::string_view name) {
    if (auto it = looked.find(name); it != looked.end())
        return it->second;
    auto bundle = Lookup() ? Lookup()(name) : nullptr;
    // Only bundles that were found are remembered; a missing one is asked for again at the next
    // reference.
    if (bundle)
        looked.emplace(std::string(name), bundle);
    return bundle;
}

std::shared_ptr<Sprite> Template::CachedSprite(const AssetBundle& bundle, std::string_view name) {
    return DecodedAssetCache::FindSprite(bundle, name);
}

std::shared_ptr<Sprite> Template::LoadSprite(AssetBundle& bundle, std::string_view name) {
    if (auto sprite = DecodedAssetCache::FindSprite(bundle, name))
        return sprite;
    auto asset = bundle.LoadAsset(name, AssetType::Sprite);
    if (!asset)
        return nullptr;
    auto sprite = Sprite::FromAsset(*asset);
    // A null sprite is not stored, so an asset that gave none is tried again next time.
    DecodedAssetCache::KeepSprite(bundle, name, sprite);
    return sprite;
}

std::shared_ptr<const StyleTable> Template::ResolveStyle(LookedUp& looked) const {
    if (_styleResolved)
        return _style;
    // The first answer is final for this template, even when it is no table, so a style bundle
    // opened later is not asked.
    _styleResolved = true;
    // The template's own table is used alone when there is one: a token missing from it is not
    // sought in the common table. A missing or malformed one falls through to STYLE_BUNDLE.
    if (auto own = _bundle.lock())
        if ((_style = StyleTable::OfBundle(*own)))
            return _style;
    if (auto common = LookUp(looked, STYLE_BUNDLE))
        _style = StyleTable::OfBundle(*common);
    return _style;
}

std::shared_ptr<Sprite> Template::ResolveSprite(std::string_view reference, LookedUp& looked) const {
    const auto colon = reference.find(':');
    std::shared_ptr<AssetBundle> bundle;
    std::string_view asset = reference;
    if (colon == std::string_view::npos) {
        // Null when the template has no bundle or the bundle is gone; a reference without a bundle
        // then ends in the warning below.
        bundle = _bundle.lock();
    } else {
        asset = reference.substr(colon + 1);
        const auto bundleName = reference.substr(0, colon);
        // The own bundle is tried by name first, so "ui:icon" in a template from "ui" needs no
        // lookup.
        if (auto own = _bundle.lock(); own && own->Name() == bundleName)
            bundle = own;
        else
            bundle = LookUp(looked, bundleName);
    }
    auto sprite = bundle ? LoadSprite(*bundle, asset) : nullptr;
    if (!sprite)
        log.Warning("{}: sprite '{}' not found", _name, std::string(reference));
    return sprite;
}

} // namespace Runtime
