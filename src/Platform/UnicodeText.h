#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

// UTF-8 text by code points and Unicode categories (ICU). Ill-formed bytes count as one code
// point each and are kept as they are where text is kept.
class UnicodeText {
public:
    static size_t CodePointCount(std::string_view text);
    // The first `count` code points.
    static std::string Prefix(std::string_view text, size_t count);
    // Code point `index` as UTF-8; empty past the end.
    static std::string CodePointAt(std::string_view text, size_t index);
    // Only the code points of the decimal-digit category (any script's digits), in order.
    static std::string DecimalDigits(std::string_view text);
    // Full Unicode lower-casing.
    static std::string Lower(std::string_view text);
};

} // namespace Platform
