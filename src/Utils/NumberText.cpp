/*
 * Turns numbers into text and rounds them. Fixed rounds on the decimal digits of the exact value
 * instead of scaling the double, which could shift a tie. Values that are not finite give "0" in
 * Fixed and 0 in RoundHalfEven.
 */
#include "Utils/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Zove::Utils {

std::string NumberText::Fixed(double value, int digits) {
    if (!std::isfinite(value))
        return "0";
    digits = digits < 0 ? 0 : digits;
    // Every double has a finite decimal expansion; 1100 places hold all of it.
    std::array<char, 1500> buffer{};
    // Printed without its sign, which is added last; up to 309 whole digits, the point and 1100
    // places fit the buffer.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, 1100);
    std::string exact(buffer.data(), result.ptr);
    const size_t point = exact.find('.');
    std::string kept = exact.substr(0, point + 1 + digits);
    const bool roundUp = point + 1 + digits < exact.size() && exact[point + 1 + digits] >= '5';
    // Carries leftwards past the point: 99.75 with 0 digits keeps "99.", drops a 7, turns both
    // nines to 0, gains a leading 1 and ends as "100".
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[i] == '.')
                continue;
            if (kept[i] == '9') {
                kept[i] = '0';
                continue;
            }
            ++kept[i];
            break;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    if (digits == 0 && !kept.empty() && kept.back() == '.')
        kept.pop_back();
    // -0.25 with 0 digits gives "0", not "-0".
    const bool zero = kept.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + kept;
}

std::string NumberText::Shortest(float value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

long long NumberText::RoundHalfEven(double value) {
    // A cast of a value out of range is undefined; what has no nearest integer reads as 0.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    // Follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<long long>(std::nearbyint(value));
}

} // namespace Zove::Utils
