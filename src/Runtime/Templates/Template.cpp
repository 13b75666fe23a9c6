#include "Runtime/Templates/Template.h"

#include "Runtime/Bundles/Asset.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectMap.h"
#include "Runtime/UI/Sprite.h"

#include <map>
#include <set>

namespace Runtime {

namespace {

const Logger log("Template");

Template::BundleLookup& Lookup() {
    static Template::BundleLookup lookup;
    return lookup;
}

// Reads nodes and checks what they name; the first problem ends the read.
class Reader {
public:
    explicit Reader(const ComponentRegistry& registry) : _registry(registry) {}

    bool ReadNode(const nlohmann::json& j, Template::Node& node, const std::string& path, size_t depth) {
        if (depth > Template::MAX_DEPTH) return Fail("nesting deeper than " + std::to_string(Template::MAX_DEPTH), path);
        if (++_nodes > Template::MAX_NODES) return Fail("more than " + std::to_string(Template::MAX_NODES) + " objects", path);
        if (!j.is_object()) return Fail("an object is not a JSON object", path);
        if (!j.contains("name") || !j["name"].is_string()) return Fail("an object has no name", path);
        node.name = j["name"].get<std::string>();
        if (node.name.empty() || node.name.find('/') != std::string::npos)
            return Fail("object name '" + node.name + "' is empty or holds '/'", path);
        const std::string here = path.empty() ? node.name : path + "/" + node.name;
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return Fail("'active' is not true or false", here);
            node.active = j["active"].get<bool>();
        }
        if (j.contains("rect")) {
            if (!j["rect"].is_object()) return Fail("'rect' is not an object", here);
            node.rect = j["rect"];
        }
        if (j.contains("components")) {
            if (!j["components"].is_array()) return Fail("'components' is not a list", here);
            for (const auto& c : j["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Fail("a component has no type", here);
                const auto& type = c["type"].get_ref<const std::string&>();
                if (!_registry.Find(type)) return Fail("unknown component type '" + type + "'", here);
                if (!CheckValues(c, here)) return false;
                node.components.push_back(c);
            }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) return Fail("'children' is not a list", here);
            for (const auto& child : j["children"]) {
                node.children.emplace_back();
                if (!ReadNode(child, node.children.back(), here, depth + 1)) return false;
            }
        }
        _paths.insert(RelativeOf(here));
        return true;
    }

    // References are checked once every path is known.
    bool CheckReferences() {
        for (const auto& [ref, where] : _refs)
            if (ref != "" && ref != "." && !_paths.contains(ref))
                return Fail("reference '" + ref + "' leads to no object of the template", where);
        return true;
    }

    void SetRoot(const std::string& rootName) { _rootName = rootName; }
    const std::string& Error() const { return _error; }

private:
    std::string RelativeOf(const std::string& path) const {
        if (path == _rootName) return "";
        return path.substr(_rootName.size() + 1);
    }

    bool CheckValues(const nlohmann::json& v, const std::string& here) {
        if (v.is_object()) {
            if (v.contains("ref")) {
                if (!v["ref"].is_string()) return Fail("a reference is not a path", here);
                _refs.emplace_back(v["ref"].get<std::string>(), here);
            }
            if (v.contains("call")) {
                if (!v["call"].is_string()) return Fail("a binding's call is not a name", here);
                const auto& call = v["call"].get_ref<const std::string&>();
                if (!_registry.FindMethod(call)) return Fail("unknown method '" + call + "'", here);
                if (v.contains("target")) {
                    if (!v["target"].is_string()) return Fail("a binding's target is not a path", here);
                    _refs.emplace_back(v["target"].get<std::string>(), here);
                }
            }
            for (const auto& [key, item] : v.items())
                if (!CheckValues(item, here)) return false;
        } else if (v.is_array()) {
            for (const auto& item : v)
                if (!CheckValues(item, here)) return false;
        }
        return true;
    }

    bool Fail(std::string what, const std::string& where) {
        if (_error.empty()) _error = where.empty() ? what : what + " (at " + where + ")";
        return false;
    }

    const ComponentRegistry& _registry;
    size_t _nodes = 0;
    std::string _rootName;
    std::set<std::string> _paths;
    std::vector<std::pair<std::string, std::string>> _refs;
    std::string _error;
};

struct Built {
    const Template::Node* node;
    Object* object;
};

Object* Build(const Template::Node& node, Object* parent, std::vector<Built>& out) {
    Object* o = Object::Create(node.name, parent);
    if (!o) return nullptr;
    if (!node.active) o->SetActive(false);
    out.push_back({&node, o});
    for (const auto& child : node.children) Build(child, o, out);
    return o;
}

} // namespace

std::shared_ptr<Template> Template::Parse(std::string_view json, std::string name, const ComponentRegistry& registry) {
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
    if (j.is_object() && j.contains("name") && j["name"].is_string()) reader.SetRoot(j["name"].get<std::string>());
    if (!reader.ReadNode(j, t->_root, "", 0) || !reader.CheckReferences()) {
        log.Error("{}: {}", t->_name, reader.Error());
        return nullptr;
    }
    return t;
}

std::shared_ptr<Template> Template::FromAsset(const Asset& asset, const std::shared_ptr<AssetBundle>& bundle,
                                              const ComponentRegistry& registry) {
    auto t = Parse(asset.Text(), asset.Name(), registry);
    if (t) t->_bundle = bundle;
    return t;
}

Object* Template::Instantiate(Object* parent, const ComponentRegistry& registry) const {
    AwakeBatch batch;
    std::vector<Built> built;
    Object* root = Build(_root, parent, built);
    if (!root) return nullptr;
    ObjectMap map(root);
    map.SetSpriteResolver([this](std::string_view reference) { return ResolveSprite(reference); });

    // Every component exists before any setting is read, so references to components resolve.
    const auto* rectType = registry.Find("RectTransform");
    std::vector<std::pair<const nlohmann::json*, Component*>> settings;
    for (const auto& [node, object] : built) {
        if (!node->rect.is_null() && rectType) settings.emplace_back(&node->rect, rectType->factory(*object));
        for (const auto& c : node->components) {
            const auto* type = registry.Find(c["type"].get_ref<const std::string&>());
            if (!type) continue; // checked when read; a different registry may lack it
            Component* component = type->factory(*object);
            if (c.contains("enabled") && c["enabled"].is_boolean()) component->SetEnabled(c["enabled"].get<bool>());
            settings.emplace_back(&c, component);
        }
    }
    for (const auto& [json, component] : settings) {
        const auto* type = registry.TypeOf(*component);
        if (type && type->apply) type->apply(*component, *json, map);
    }
    return root;
}

void Template::SetBundleLookup(BundleLookup lookup) { Lookup() = std::move(lookup); }

std::shared_ptr<Sprite> Template::LoadSprite(AssetBundle& bundle, std::string_view name) {
    static std::map<const Asset*, std::pair<std::weak_ptr<Asset>, std::weak_ptr<Sprite>>> decoded;
    auto asset = bundle.LoadAsset(name, AssetType::Sprite);
    if (!asset) return nullptr;
    auto& slot = decoded[asset.get()];
    if (auto sprite = slot.second.lock(); sprite && slot.first.lock() == asset) return sprite;
    auto sprite = Sprite::FromAsset(*asset);
    slot = {asset, sprite};
    std::erase_if(decoded, [](const auto& e) { return e.second.first.expired() || e.second.second.expired(); });
    return sprite;
}

std::shared_ptr<Sprite> Template::ResolveSprite(std::string_view reference) const {
    const auto colon = reference.find(':');
    std::shared_ptr<AssetBundle> bundle;
    std::string_view asset = reference;
    if (colon == std::string_view::npos) {
        bundle = _bundle.lock();
    } else {
        asset = reference.substr(colon + 1);
        const auto bundleName = reference.substr(0, colon);
        if (auto own = _bundle.lock(); own && own->Name() == bundleName) bundle = own;
        else if (Lookup()) bundle = Lookup()(bundleName);
    }
    auto sprite = bundle ? LoadSprite(*bundle, asset) : nullptr;
    if (!sprite) log.Warning("{}: sprite '{}' not found", _name, std::string(reference));
    return sprite;
}

} // namespace Runtime
