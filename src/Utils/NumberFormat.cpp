#include "Utils/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace Zove::Utils {

std::string NumberFormat::Fixed(double value, int digits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "∞" : "-∞";
    if (digits < 0)
        digits = 0;
    // Every double has a finite decimal expansion of at most 1074 fraction digits; printing one
    // digit more than the double holds keeps the expansion exact, so the tie test below is too.
    constexpr int EXACT = 1075;
    std::vector<char> buffer(400 + EXACT);
    const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", EXACT, std::fabs(value));
    std::string exact(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    const size_t point = exact.find('.');
    std::string whole = exact.substr(0, point);
    std::string fraction = exact.substr(point + 1);
    std::string kept = whole + fraction.substr(0, static_cast<size_t>(digits));
    // Half away from zero: the first dropped digit decides alone.
    if (fraction[static_cast<size_t>(digits)] >= '5') {
        size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
            if (i == 0)
                kept.insert(kept.begin(), '1');
        }
    }
    std::string out = kept.substr(0, kept.size() - static_cast<size_t>(digits));
    if (digits > 0)
        out += "." + kept.substr(kept.size() - static_cast<size_t>(digits));
    // A negative value that rounds to zero keeps no sign, as the console's texts show it.
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return value < 0 && !zero ? "-" + out : out;
}

std::string NumberFormat::Padded(int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<uint64_t>(value));
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

int64_t NumberFormat::WholePart(double value) {
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (t <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(t);
}

} // namespace Zove::Utils
