/*
 * Checks digests against known values and GUIDs against their fixed form. Each input is hashed as
 * text, as bytes and as a file, and the three ways must agree with the same expected value. The
 * GUID test draws many values in both formats and looks for repeats.
 */
#include "Platform/Digest.h"
#include "Platform/Files.h"
#include "Platform/Guid.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace Platform;

TEST(Digest, KnownDigestsOfTextBytesAndFiles) {
    struct Case {
        std::string input;
        const char* md5;
        const char* sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Longer than one read buffer, so the file digest is fed in pieces.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(Digest::Md5(c.input), c.md5);
        EXPECT_EQ(Digest::Sha256(c.input), c.sha256);
        const Bytes bytes(c.input.begin(), c.input.end());
        EXPECT_EQ(Digest::Md5(bytes), c.md5);
        EXPECT_EQ(Digest::Sha256(bytes), c.sha256);
        // Each round writes over the same file, so the earlier content must be gone for the digest
        // to match.
        ASSERT_TRUE(Files::Write(dir / "f", c.input));
        EXPECT_EQ(Digest::Md5OfFile(dir / "f"), c.md5);
        EXPECT_EQ(Digest::Sha256OfFile(dir / "f"), c.sha256);
    }
    // A missing file gives no digest at all, which keeps it apart from an empty file, whose digest
    // is the first case above.
    EXPECT_FALSE(Digest::Md5OfFile(dir / "missing"));
    EXPECT_FALSE(Digest::Sha256OfFile(dir / "missing"));
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
    // The third group starts with the version, 4, and the fourth with the variant, one of 8, 9, a
    // or b.
    const std::regex dashed("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // The same digits without dashes: 12 + 1 + 3 + 1 + 15 = 32.
    const std::regex digits("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        auto a = Guid::NewV4();
        auto b = Guid::NewV4(Guid::Format::Digits);
        ASSERT_TRUE(std::regex_match(a, dashed)) << a;
        ASSERT_TRUE(std::regex_match(b, digits)) << b;
        seen.insert(a);
        seen.insert(b);
    }
    // 500 rounds of two GUIDs each; a repeat would leave the set smaller.
    EXPECT_EQ(seen.size(), 1000u);
}
