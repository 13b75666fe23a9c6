// No using-directives here: the calls below must find the records' reader and writer by
// argument-dependent lookup alone, as the request pipeline does.
#include "Managers/DataBase/DataBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads the text into a T and writes it back, so that one string comparison covers both
// directions. FromJson and ToJson are unqualified and depend on T, so they are looked up in the
// namespaces of their arguments when the template is instantiated.
template <typename T> std::string ReadAndWrite(const std::string& text) {
    T record;
    std::string error;
    if (!FromJson(nlohmann::json::parse(text), record, &error)) {
        return "read failed: " + error;
    }
    return ToJson(record).dump();
}

} // namespace

TEST(CloudRecords, RecordsAndTheirEnvelopesAreFoundByArgumentLookup) {
    namespace RM = Zove::Managers::ResponseModels;
    const std::string login = R"({"code":200,"message":"ok","data":{"token":"t","user":null}})";
    EXPECT_EQ(ReadAndWrite<RM::LoginResponse>(login), login);
    EXPECT_EQ(ReadAndWrite<RM::DeviceOnlineResponse>(R"({"code":200,"message":null,"data":true})"),
              R"({"code":200,"message":null,"data":true})");
    // The way back normalizes: the text "404" becomes the number 404, and the missing message is
    // written as null.
    EXPECT_EQ(ReadAndWrite<RM::NoDataResponse>(R"({"code":"404"})"), R"({"code":404,"message":null})");
    EXPECT_EQ(ReadAndWrite<Zove::Managers::LoginRequest>(R"({"email":"a@b.cn"})"),
              R"({"email":"a@b.cn","password":null})");
    EXPECT_EQ(ReadAndWrite<Zove::Managers::LoginRequest>(R"({"email":7})"),
              R"({"email":"7","password":null})");
    // A number can become text, as 7 does above, but an array cannot.
    EXPECT_EQ(ReadAndWrite<Zove::Managers::LoginRequest>(R"({"email":[]})"),
              "read failed: .email: expected text");
}
