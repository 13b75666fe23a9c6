#pragma once

#include "Runtime/UI/Color.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Runtime {

class AssetBundle;

// The named look of the app: colours, type styles and spacing numbers, kept in one text asset
// ("style.json") so that templates name a token ("color": "primary", "textStyle": "body",
// "sizeDelta": [0, "buttonHeight"]) instead of repeating its value:
//   {"colors": {"primary": "#1F4FD1", ...},
//    "textStyles": {"body": {"size": 38, "bold": false}, ...}, "lineHeight": 1.3,
//    "numbers": {"margin": 48, ...}}
class StyleTable {
public:
    static constexpr const char* ASSET = "style.json";

    struct TextStyle {
        int size = 0;
        bool bold = false;
        // Line height as a multiple of the size.
        float lineHeight = 1.3f;
    };

    // Nothing, with the reason logged under `name`, for a malformed table.
    static std::shared_ptr<const StyleTable> Parse(std::string_view json, std::string_view name);
    // The table of a bundle's style asset, read once while the bundle is open; nothing when the
    // bundle has none.
    static std::shared_ptr<const StyleTable> OfBundle(AssetBundle& bundle);

    std::optional<Color> FindColor(std::string_view token) const;
    std::optional<TextStyle> FindTextStyle(std::string_view token) const;
    // "name" or "-name".
    std::optional<float> FindNumber(std::string_view token) const;

    size_t ColorCount() const { return _colors.size(); }

private:
    std::map<std::string, Color, std::less<>> _colors;
    std::map<std::string, TextStyle, std::less<>> _textStyles;
    std::map<std::string, float, std::less<>> _numbers;
};

} // namespace Runtime
