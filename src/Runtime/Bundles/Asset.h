#pragma once

#include "Runtime/Bundles/AssetType.h"
#include "Runtime/Bundles/SpriteMetadata.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

// One asset taken from a bundle: its bytes as stored (JSON text of a template, PNG of a sprite,
// UTF-8 of a text, font file) and, for sprites, the index's cut and slicing. Main thread only.
class Asset {
public:
    Asset(std::string name, AssetType type, std::vector<uint8_t> bytes, SpriteMetadata sprite = {});

    const std::string& Name() const { return _name; }
    AssetType Type() const { return _type; }
    // Empty once released. The span lives as long as the asset and its release.
    std::span<const uint8_t> Bytes() const { return _bytes; }
    std::string_view Text() const;
    const SpriteMetadata& Sprite() const { return _sprite; }

    // Set when its bundle was unloaded together with the assets taken from it.
    bool IsReleased() const { return _released; }
    void Release();

private:
    std::string _name;
    AssetType _type;
    std::vector<uint8_t> _bytes;
    SpriteMetadata _sprite;
    bool _released = false;
};

} // namespace Runtime
