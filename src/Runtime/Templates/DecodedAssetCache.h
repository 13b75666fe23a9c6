#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace Runtime {

class AssetBundle;
class Sprite;
class Template;

// The parsed templates and decoded sprites of each bundle, kept while the bundle stays loaded,
// so that a page opened again is neither parsed nor decoded again. A bundle that is unloaded or
// gone takes its entries with it. Past SPRITE_BUDGET bytes of pixels, further sprites are only
// shared while something holds them. Main thread only, as bundles are.
class DecodedAssetCache {
public:
    static constexpr size_t SPRITE_BUDGET = 32u << 20;

    static std::shared_ptr<Template> FindTemplate(const AssetBundle& bundle, std::string_view name);
    static void KeepTemplate(const AssetBundle& bundle, std::string_view name, std::shared_ptr<Template> t);
    static std::shared_ptr<Sprite> FindSprite(const AssetBundle& bundle, std::string_view name);
    static void KeepSprite(const AssetBundle& bundle, std::string_view name,
                           const std::shared_ptr<Sprite>& s);

    // Pixel bytes of the sprites kept for their bundles.
    static size_t SpriteBytes();
    static void Clear();
};

} // namespace Runtime
