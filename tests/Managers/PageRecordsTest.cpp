/*
 * Checks how page records turn into JSON text and back, and how replies whose code differs in type
 * are judged. Requests are serialized and compared as exact text. Replies are parsed with
 * JsonRecord::Parse, then either handed to ResponseCodeHandler, which picks the success or the
 * error callback, or read field by field.
 */
#include "Managers/DataBase/PageRecords.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Network/ResponseCodeHandler.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zove::Managers;
using namespace Zove::Managers::ResponseModels;
using Zove::Network::HttpResponse;
using Zove::Network::ResponseCodeHandler;

// The written text is compared whole, so key order and the absence of spaces count as much as the
// values. An absent device_sn must stay in the text as null and not be left out.
TEST(PageRecords, RequestsAreWrittenWithTheirKeysAndNullsForAbsentValues) {
    struct Case {
        const char* what;
        std::string written;
        const char* expected;
    };
    const Case cases[] = {
        {"device name", JsonRecord::Serialize(DeviceNameRequest{"Kitchen", "u1", std::nullopt}),
         R"({"device_name":"Kitchen","user_id":"u1","device_sn":null})"},
        {"user name", JsonRecord::Serialize(UserNameRequest{"Ann"}), R"({"username":"Ann"})"},
        {"pin to top", JsonRecord::Serialize(DeviceTopRequest{"AA:01", true}),
         R"({"ble_mac":"AA:01","is_top":true})"},
        {"read by type", JsonRecord::Serialize(ReadByTypeRequest{"warning"}), R"({"type":"warning"})"},
        {"e-mail setting", JsonRecord::Serialize(EmailEnabledRequest{false}), R"({"enabled":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.written, c.expected);
    }
}

// The text-code replies of the avatar upload, the feedback and the e-mail setting must not take
// an error for success.
TEST(PageRecords, TextCodeRepliesAreJudgedByTheNumberTheyHold) {
    struct Case {
        const char* body;
        bool success;
        int errorCode;
    };
    // The code comes as text, as a number or not at all. The text "610" must reach the error
    // callback as the integer 610, and a body without a code counts as success.
    const Case cases[] = {
        {R"({"code":"200","message":"https://cdn/avatar.jpg"})", true, 0},
        {R"({"code":603,"message":"参数错误"})", false, 603},
        {R"({"code":"610","message":"访问对象已存在"})", false, 610},
        {R"({"message":"no code at all"})", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ImageResponse image;
        FeedbackResponse feedback;
        EmailEnabledResponse email;
        ASSERT_TRUE(JsonRecord::Parse(c.body, image));
        ASSERT_TRUE(JsonRecord::Parse(c.body, feedback));
        ASSERT_TRUE(JsonRecord::Parse(c.body, email));

        // All three records share these counters. A success must leave 3 successes and no errors,
        // while the body with "610" must leave 0 successes and the errors 610, 610, 610, so a
        // reply that fires both callbacks fails too.
        int successes = 0;
        std::vector<int> errors;
        auto onError = [&](int code, const std::string&) { errors.push_back(code); };
        ResponseCodeHandler::HandleResponse(
            HttpResponse<ImageResponse>::Success(image), [&](const ImageResponse&) { ++successes; }, onError);
        ResponseCodeHandler::HandleResponse(
            HttpResponse<FeedbackResponse>::Success(feedback), [&](const FeedbackResponse&) { ++successes; },
            onError);
        ResponseCodeHandler::HandleResponse(
            HttpResponse<EmailEnabledResponse>::Success(email),
            [&](const EmailEnabledResponse&) { ++successes; }, onError);
        EXPECT_EQ(successes, c.success ? 3 : 0);
        EXPECT_EQ(errors, c.success ? std::vector<int>{} : std::vector<int>(3, c.errorCode));
    }
}

TEST(PageRecords, MessageAndAnnouncementPagesShareOneShape) {
    MessageListResponse page;
    ASSERT_TRUE(JsonRecord::Parse(
        R"({"code":200,"data":{"total":1,"page":1,"limit":20,"list":[{"id":"m1","title":"t","is_read":true}]}})",
        page));
    // Both levels are asserted before they are dereferenced, and the size before index 0 is read.
    ASSERT_TRUE(page.data && page.data->list);
    ASSERT_EQ(page.data->list->size(), 1u);
    EXPECT_EQ((*page.data->list)[0].id, "m1");
    EXPECT_TRUE((*page.data->list)[0].is_read);
    // Checked at compile time: giving either name a type of its own stops the build here.
    static_assert(std::is_same_v<MessageListResponse, AnnouncementListResponse>);
}
