/*
 * Runs a table of date strings through DateTime::Parse and compares the ToString output with the
 * expected UTC text, or expects no value at all where the table holds a null.
 */
#include "Managers/DataBase/DateTime.h"

#include <gtest/gtest.h>

using Zove::Managers::DateTime;

struct DateCase {
    const char* text;
    const char* utc; // nullptr: refused
};

// An offset is taken off to reach UTC: 01:07 at -0130 becomes 02:37, and 00:30 on 1 March at +01
// moves back to 23:30 on 29 February.
const DateCase kDates[] = {
    {"2024-03-05T09:07:00Z", "2024-03-05T09:07:00Z"},
    {"2024-03-05T09:07:00", "2024-03-05T09:07:00Z"}, // no zone: UTC
    {"2024-03-05 09:07:00", "2024-03-05T09:07:00Z"},
    {"2024-03-05T09:07", "2024-03-05T09:07:00Z"},
    {"2024-03-05", "2024-03-05T00:00:00Z"},
    {"2024-03-05T09:07:00.5Z", "2024-03-05T09:07:00.500Z"},
    {"2024-03-05T09:07:00.1234567Z", "2024-03-05T09:07:00.123Z"},
    {"2024-03-05T09:07:00+08:00", "2024-03-05T01:07:00Z"},
    {"2024-03-05T01:07:00-0130", "2024-03-05T02:37:00Z"},
    {"2024-03-01T00:30:00+01", "2024-02-29T23:30:00Z"},
    {"2024-02-30T00:00:00", nullptr},
    {"2024-13-01", nullptr},
    {"2024-03-05T24:00:00", nullptr},
    {"2024-03-05T09:07:00.", nullptr},
    {"2024-03-05T09:07:00 trailing", nullptr},
    {"2024-3-5", nullptr},
    {"", nullptr},
    {"yesterday", nullptr},
};

TEST(DateTime, ReadsTheCloudsIsoFormsAsUtc) {
    for (const auto& c : kDates) {
        SCOPED_TRACE(c.text);
        const auto parsed = DateTime::Parse(c.text);
        if (c.utc == nullptr) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            // The value is dereferenced next, so an empty result has to end the test here.
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->ToString(), c.utc);
        }
    }
}
