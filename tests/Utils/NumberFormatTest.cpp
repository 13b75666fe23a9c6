/*
 * Pins down how numbers become text and integers: rounding in Fixed, the limits of WholePart and
 * the zero padding of Padded.
 */
#include "Utils/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Zove::Utils::NumberFormat;

TEST(NumberFormat, FixedRoundsHalfAwayFromZeroOnTheExactValue) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // A value is judged by what the double really holds, so decimals that look like ties can go
    // either way. -0.04 must lose its sign once it rounds to zero, and 1e20 is beyond int64_t, so
    // scaling through a 64-bit integer would not do.
    const Case cases[] = {
        {1.25, 1, "1.3"},   // exact tie: away from zero (printf would give 1.2)
        {0.125, 2, "0.13"}, // exact tie
        {2.675, 2, "2.67"}, // stored just below 2.675
        {1.05, 1, "1.1"},   // stored just above 1.05
        {9.95, 1, "9.9"},   // stored just below
        {9.96, 1, "10.0"},  // carries into a new digit
        {99.95, 1, "100.0"},
        {0.0, 1, "0.0"},
        {45.0, 1, "45.0"},
        {-1.25, 1, "-1.3"},
        {-0.04, 1, "0.0"},
        {100.0 / 3.0, 1, "33.3"},
        {1048576.0 / 1048576.0, 2, "1.00"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::Fixed(c.value, c.digits), c.text) << c.value << " with " << c.digits;
}

TEST(NumberFormat, NonFiniteValuesAreTextsAndNeverIntegers) {
    EXPECT_EQ(NumberFormat::Fixed(std::nan(""), 1), "NaN");
    EXPECT_EQ(NumberFormat::Fixed(std::numeric_limits<double>::infinity(), 2), "∞");
    EXPECT_EQ(NumberFormat::Fixed(-std::numeric_limits<double>::infinity(), 2), "-∞");
    EXPECT_EQ(NumberFormat::WholePart(std::nan("")), 0);
    EXPECT_EQ(NumberFormat::WholePart(std::numeric_limits<double>::infinity()), 0);
    // Finite values out of range stop at the nearest limit, unlike NaN and infinity, which give 0.
    // A plain cast would be undefined for all of them.
    EXPECT_EQ(NumberFormat::WholePart(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(NumberFormat::WholePart(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(NumberFormat::WholePart(1234.99), 1234);
}

// The width counts digits without the sign. The smallest int64_t is included because its magnitude
// does not fit the type, so simple negation would overflow.
TEST(NumberFormat, PaddedKeepsTheSignInFront) {
    EXPECT_EQ(NumberFormat::Padded(7, 2), "07");
    EXPECT_EQ(NumberFormat::Padded(123, 2), "123");
    EXPECT_EQ(NumberFormat::Padded(-7, 2), "-07");
    EXPECT_EQ(NumberFormat::Padded(std::numeric_limits<int64_t>::min(), 2), "-9223372036854775808");
}
