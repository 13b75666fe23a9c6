/*
 * Checks how ReplyEnvelope draws one integer code and an optional message from replies of many
 * shapes: integer codes, text codes, optional text codes, types without a code, empty optionals
 * and null pointers. The two fallbacks differ: a reply that is present but has no usable code
 * gives 200, while a missing reply gives -1.
 */
#include "Network/ReplyEnvelope.h"
#include "Managers/DataBase/DataBase.h"
#include "Network/ResponseCode.h"

#include <gtest/gtest.h>

using namespace Zove::Managers;
using namespace Zove::Managers::ResponseModels;
using Zove::Network::ReplyEnvelope;
using Zove::Network::ResponseCode;

namespace {

// Page-local reply shapes that carry their envelope differently.
struct TextCodeReply {
    std::string code;
    std::string message;
};
struct OptionalTextCodeReply {
    std::optional<std::string> code;
};
struct NoEnvelope {
    int value = 0;
};

} // namespace

TEST(ReplyEnvelope, CodeIsFoundByMemberName) {
    NoDataResponse failed{603, "参数错误"};
    EXPECT_EQ(ReplyEnvelope::Code(failed), 603);
    EXPECT_EQ(ReplyEnvelope::Message(failed), "参数错误");

    LoginResponse login;
    login.code = static_cast<int>(ResponseCode::UNAUTHORIZED);
    EXPECT_EQ(ReplyEnvelope::Code(login), 601);
    EXPECT_FALSE(ReplyEnvelope::Message(login).has_value());
}

struct TextCodeCase {
    const char* code;
    int judged;
};

// The text must be an integer from end to end and fit the int. "5x", " 500" with its leading space
// and "99999999999", which is above 2147483647, are therefore judged as 200, while "-1" is kept.
const TextCodeCase kTextCodes[] = {
    {"500", 500}, {"200", 200}, {"-1", -1},  {"601", 601}, // text holding an integer is that integer
    {"abc", 200}, {"", 200},    {"5x", 200}, {" 500", 200}, {"99999999999", 200},
};

TEST(ReplyEnvelope, TextCodeHoldingAnIntegerIsJudgedAsThatInteger) {
    for (const auto& c : kTextCodes) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReplyEnvelope::Code(TextCodeReply{c.code, ""}), c.judged);
    }
    EXPECT_EQ(ReplyEnvelope::Code(OptionalTextCodeReply{"404"}), 404);
    EXPECT_EQ(ReplyEnvelope::Code(OptionalTextCodeReply{}), 200);
}

TEST(ReplyEnvelope, RecordsWithoutACodeSucceedAndMissingRecordsDoNot) {
    EXPECT_EQ(ReplyEnvelope::Code(NoEnvelope{}), 200);
    EXPECT_EQ(ReplyEnvelope::Code(std::string("plain text reply")), 200);
    EXPECT_FALSE(ReplyEnvelope::Message(NoEnvelope{}).has_value());

    EXPECT_EQ(ReplyEnvelope::Code(std::optional<NoDataResponse>()), -1);
    // The cast gives the null pointer its record type, which a bare nullptr would lack.
    EXPECT_EQ(ReplyEnvelope::Code(static_cast<const NoDataResponse*>(nullptr)), -1);
    EXPECT_FALSE(ReplyEnvelope::Message(std::optional<NoDataResponse>()).has_value());
    EXPECT_EQ(ReplyEnvelope::Message(TextCodeReply{"1", "hi"}), "hi");
}

// Here parsing has already turned the text into a number before Code looks at it.
TEST(ReplyEnvelope, CodeReadFromTextOnTheWireIsJudgedAsItsInteger) {
    NoDataResponse reply;
    ASSERT_TRUE(JsonRecord::Parse(R"({"code":"603","message":"bad"})", reply));
    EXPECT_EQ(ReplyEnvelope::Code(reply), 603);
}
