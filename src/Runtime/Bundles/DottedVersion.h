#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Runtime {

// A resource version: two to four non-negative decimal integers separated by ".". Numbers
// compare from the left; a number the text does not give is lower than any it gives, so
// 1.2 < 1.2.0 and 1.9 < 1.10.
class DottedVersion {
public:
    static std::optional<DottedVersion> Parse(std::string_view text);

    std::string ToString() const;
    auto operator<=>(const DottedVersion&) const = default;

private:
    std::array<int64_t, 4> _parts{-1, -1, -1, -1}; // -1: not given
};

} // namespace Runtime
