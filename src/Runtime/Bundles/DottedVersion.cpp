/*
 * Converts between dotted text and an array of numbers filled from the left. Parse wants every
 * part to be digits only, so "1..2", "1.2." and "-1.2" give nothing, as does a fifth part. Leading
 * zeros are lost: "1.02" prints as "1.2".
 */
#include "Runtime/Bundles/DottedVersion.h"

#include <limits>

namespace Runtime {

std::optional<DottedVersion> DottedVersion::Parse(std::string_view text) {
    DottedVersion version;
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (part.empty() || count == version._parts.size())
            return std::nullopt;
        int64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
            // Checked after each digit, so the 64-bit value cannot overflow however long the part
            // is.
            if (value > std::numeric_limits<int32_t>::max())
                return std::nullopt;
        }
        version._parts[count++] = value;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (count < 2)
        return std::nullopt;
    return version;
}

std::string DottedVersion::ToString() const {
    std::string text;
    for (int64_t part : _parts) {
        if (part < 0)
            break;
        if (!text.empty())
            text += '.';
        text += std::to_string(part);
    }
    return text;
}

} // namespace Runtime
