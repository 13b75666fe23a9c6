#pragma once

#include <string>

namespace Zove::Utils {

// Numbers as the pages show them.
struct NumberText {
    // `digits` decimals, halves rounded away from zero on the exact value (1.25 gives "1.3").
    static std::string Fixed(double value, int digits);
    // The shortest text that reads back as the same float.
    static std::string Shortest(float value);
    // The nearest integer, halves to the even neighbour.
    static long long RoundHalfEven(double value);
};

} // namespace Zove::Utils
