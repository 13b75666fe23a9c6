#pragma once

#include <cstdint>
#include <string>

namespace Zove::Utils {

// Numbers as the console's texts show them. Fixed(v, n) gives n fraction digits rounded half away
// from zero on the exact binary value (1.25 gives "1.3", 2.675, stored just below, gives "2.67");
// a value that is not finite gives "NaN", "∞" or "-∞" and is never converted to an integer.
class NumberFormat {
public:
    static std::string Fixed(double value, int digits);
    // At least `width` digits, zero-padded ("{0:D2}": 7 gives "07", -7 gives "-07").
    static std::string Padded(int64_t value, int width);
    // Whole part of a finite value, clamped into int64; 0 for what is not finite.
    static int64_t WholePart(double value);
};

} // namespace Zove::Utils
