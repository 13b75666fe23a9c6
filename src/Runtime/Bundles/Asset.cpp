/*
 * Keeps an asset's bytes, viewed as text without a copy, until Release drops them.
 */
#include "Runtime/Bundles/Asset.h"

namespace Runtime {

Asset::Asset(std::string name, AssetType type, std::vector<uint8_t> bytes, SpriteMetadata sprite)
    : _name(std::move(name)), _type(type), _bytes(std::move(bytes)), _sprite(sprite) {}

std::string_view Asset::Text() const {
    return {reinterpret_cast<const char*>(_bytes.data()), _bytes.size()};
}

void Asset::Release() {
    _released = true;
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(_bytes);
}

} // namespace Runtime
