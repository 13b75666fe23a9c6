/*
 * Checks how user requests are turned into bytes and how the device's replies are turned back into
 * records, without any link or simulator. Small helpers build the expected 16-byte name fields and
 * 18-byte list entries, so tables of cases can state payloads piece by piece. Requests are
 * compared byte for byte. Replies are parsed with FromBytes, some from payload data, some from the
 * frame status alone, and the user list from both.
 */
#include "Bluetooth/Protocol/DeviceUserRecords.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zove::Bluetooth::Protocol;

namespace {

// resize both pads with zeros and would cut, so the result is 16 bytes whatever the input. A
// 16-character name fills the field and leaves no terminating zero.
Bytes NameField(std::string_view name) {
    Bytes out(name.begin(), name.end());
    out.resize(16, 0);
    return out;
}

// One list entry as the device sends it: 16 name bytes, the fingerprint id, then the flag, 18
// bytes in all. The flag is a raw byte so that values other than 0 and 1 can be tested.
Bytes Entry(std::string_view name, uint8_t fingerprintId, uint8_t hasFingerprint) {
    Bytes out = NameField(name);
    out.push_back(fingerprintId);
    out.push_back(hasFingerprint);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Three requests share the same name encoding, so each case is run through all of them.
TEST(DeviceUserRecords, NameFieldIsSixteenAsciiBytes) {
    struct NameCase {
        const char* what;
        std::string name;
        Bytes field;
    };
    const NameCase cases[] = {
        {"short name zero-padded", "bob", NameField("bob")},
        {"exactly sixteen, no zero byte", "abcdefghijklmnop", NameField("abcdefghijklmnop")},
        {"longer names are cut", "abcdefghijklmnopqrst", NameField("abcdefghijklmnop")},
        {"empty name", "", NameField("")},
        {"one '?' per non-ASCII character", "Zoë王1", NameField("Zo??1")},
        {"stray bytes become '?'",
         std::string("a\x80\xFF"
                     "b"),
         NameField("a??b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeviceRegisterRequest{c.name}.ToBytes(), c.field);
        EXPECT_EQ(FingerprintRecordRequest{c.name}.ToBytes(), c.field);
        EXPECT_EQ(UnregisterUserRequest{c.name}.ToBytes(), c.field);
    }
}

// Both requests are the 16-byte name plus one byte, 17 in total. For login that byte is 0x01; for
// the other it follows the enable argument.
TEST(DeviceUserRecords, LoginAndFingerprintEnableAppendOneByte) {
    Bytes login = UserLoginRequest{"alice"}.ToBytes();
    ASSERT_EQ(login.size(), 17u);
    EXPECT_EQ(login.back(), 0x01);

    Bytes off = FingerprintEnableRequest{"alice", false}.ToBytes();
    ASSERT_EQ(off.size(), 17u);
    EXPECT_EQ(off.back(), 0x00);
    EXPECT_EQ((FingerprintEnableRequest{"alice", true}.ToBytes().back()), 0x01);
    EXPECT_EQ((Bytes(off.begin(), off.begin() + 16)), NameField("alice"));
}

// The length picks the layout: a single byte is the state, while two or more are status and then
// state. So 01 means state 1 with status 0, and 02 01 means status 2 with state 1.
TEST(DeviceUserRecords, RegistrationStatusComesInTwoShapes) {
    struct StatusCase {
        const char* what;
        Bytes data;
        uint8_t status;
        uint8_t state;
    };
    const StatusCase cases[] = {
        {"empty", {}, 0, 0},
        {"state alone", {0x01}, 0, 1},
        {"status then state", {0x02, 0x01}, 2, 1},
        {"extra bytes ignored", {0x00, 0x01, 0x07}, 0, 1},
        {"state 2 is not registered", {0x00, 0x02}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = DeviceRegistrationStatus::FromBytes(c.data);
        EXPECT_EQ(record.Status, c.status);
        EXPECT_EQ(record.RegistrationState, c.state);
        // Depends on the state alone; the case with status 2 and state 1 still counts as
        // registered.
        EXPECT_EQ(record.IsRegistered(), c.state == 1);
    }
}

// These records are built from the status of the frame and take no payload. Zero is the success
// value.
TEST(DeviceUserRecords, StatusOnlyRepliesCarryTheFrameStatus) {
    EXPECT_TRUE(UserLoginResponse::FromBytes(0).IsSuccess());
    EXPECT_FALSE(UserLoginResponse::FromBytes(2).IsSuccess());
    EXPECT_EQ(FingerprintEnableResponse::FromBytes(6).Status, 6);
    EXPECT_EQ(FingerprintRecordResponse::FromBytes(1).Status, 1);
    EXPECT_TRUE(UnregisterUserResponse::FromBytes(0).IsSuccess());
}

// The count may be one byte or a little-endian 16-bit value, and nothing in the payload says
// which, so the parser judges by whether the length fits 18 bytes per entry.
TEST(DeviceUserRecords, UserListChoosesItsCountByLength) {
    struct ListCase {
        const char* what;
        Bytes data;
        uint16_t count;
        std::vector<std::string> names;
    };
    const Bytes alice = Entry("alice", 3, 1);
    const Bytes bob = Entry("bob", 0, 0);
    // With the 16-bit count for two users the payload has 38 bytes. A one-byte count of 2 needs 37
    // and would also fit with one to spare, yet the exact 16-bit fit has to win, or the names
    // would shift by a byte. If the entries are incomplete the count is kept but no user is
    // returned, not even the complete ones.
    const ListCase cases[] = {
        {"empty payload", {}, 0, {}},
        {"zero users", {0x00}, 0, {}},
        {"one-byte count, entries from 1", Concat({{0x02}, alice, bob}), 2, {"alice", "bob"}},
        {"16-bit count, entries from 2", Concat({{0x02, 0x00}, alice, bob}), 2, {"alice", "bob"}},
        {"count larger than the entries", Concat({{0x03}, alice}), 3, {}},
        {"neither length fits: one-byte count", Concat({{0x2C, 0x01}, alice}), 0x2C, {}},
        {"bytes after the entries ignored", Concat({{0x01}, alice, {0xEE, 0xEE}}), 1, {"alice"}},
        {"short by one byte", Concat({{0x02}, alice, Bytes(bob.begin(), bob.end() - 1)}), 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = UserListResponse::FromBytes(0, c.data);
        EXPECT_EQ(list.UserCount, c.count);
        ASSERT_EQ(list.Users.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(list.Users[i].Username, c.names[i]);
    }

    // 00 01 is 256 in little-endian order. Read as a one-byte count it would mean no users, so
    // this also guards the choice made for 2 + 256 * 18 = 4610 bytes.
    Bytes many{0x00, 0x01};
    for (int i = 0; i < 256; ++i)
        many = Concat({many, Entry("u" + std::to_string(i), 0, 0)});
    auto list = UserListResponse::FromBytes(0, many);
    EXPECT_EQ(list.UserCount, 256);
    ASSERT_EQ(list.Users.size(), 256u);
    EXPECT_EQ(list.Users[255].Username, "u255");
}

// Looks at the single fields of an entry, including a name without a terminator, leftovers behind
// the terminator and a flag value of 2.
TEST(DeviceUserRecords, UserEntryFields) {
    Bytes full = Entry("abcdefghijklmnop", 9, 1);
    Bytes odd = Entry("x", 4, 2);
    odd[2] = 0xC3; // bytes after the first zero are not part of the name
    Bytes high = Entry("", 0, 1);
    high[0] = 'a';
    high[1] = 0xE9;
    // A failing status of 5 does not stop the entries from being decoded, so callers must check
    // IsSuccess as well as the list.
    auto list = UserListResponse::FromBytes(5, Concat({{0x03}, full, odd, high}));
    EXPECT_EQ(list.Status, 5);
    EXPECT_FALSE(list.IsSuccess());
    ASSERT_EQ(list.Users.size(), 3u);
    EXPECT_EQ(list.Users[0].Username, "abcdefghijklmnop");
    EXPECT_EQ(list.Users[0].FingerprintId, 9);
    EXPECT_TRUE(list.Users[0].HasFingerprint);
    EXPECT_EQ(list.Users[1].Username, "x");
    EXPECT_EQ(list.Users[1].FingerprintId, 4);
    EXPECT_FALSE(list.Users[1].HasFingerprint); // only 0x01 is set
    EXPECT_EQ(list.Users[2].Username, "a?");
}
