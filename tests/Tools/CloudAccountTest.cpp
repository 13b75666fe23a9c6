/*
 * Drives the cloud server's account endpoints over HTTP: sessions, registration, login, password
 * changes and outside identities. CloudFixture supplies the server, the signed-in account and
 * Call, which returns the parsed JSON reply. Call sends the session's token unless a test passes
 * another, and an empty one stands for a caller without a session. Results are judged by the code
 * inside the reply, and server.State() lets a test prepare or inspect what the server holds. A
 * recurring rule is that changes to an account need proof of its email address, by a code or by a
 * signed identity token.
 */
#include "CloudFixture.h"
#include "IdentityProvider.h"

using namespace ZoveCloud;

namespace {

struct Guarded {
    const char* method;
    const char* path;
};

// One endpoint of every family that needs the session.
const Guarded kGuarded[] = {
    {"POST", "/api/v1/auth/token-login"},
    {"POST", "/api/v1/auth/password/verify"},
    {"GET", "/api/v1/device/user/list?user_id=U1"},
    {"GET", "/api/v1/device/config?device_sn=AA"},
    {"POST", "/api/v1/device/command"},
    {"GET", "/api/v1/stats/device/leaderboard?time_type=daily"},
    {"GET", "/api/v1/ota/latest"},
    {"GET", "/api/v1/notifications/unread-count"},
    {"GET", "/api/v1/exam/questions"},
    {"PUT", "/api/v1/user/unit-system"},
    {"GET", "/api/v1/ota/transfer/T1/progress"},
};

} // namespace

using CloudAccounts = CloudFixture;

// The failure is carried by the body alone: the HTTP status stays 200 and the code is 601. A
// client that looks only at the status would take it for a success.
TEST_F(CloudAccounts, EndpointsBehindTheSessionAnswer601AsHttp200WithoutAGoodToken) {
    // Signing in first means a good session exists, so each refusal in the loop comes from the
    // token that was sent.
    SignIn();
    for (const auto& g : kGuarded) {
        for (const std::string badToken : {"", "not-a-token"}) {
            SCOPED_TRACE(std::string(g.method) + " " + g.path + " token '" + badToken + "'");
            auto reply = Call(g.method, g.path, "{}", badToken);
            EXPECT_EQ(lastStatus, 200);
            EXPECT_EQ(reply["code"], 601);
        }
    }
    // A revoked session is refused too.
    server.State().RevokeTokens(userId);
    EXPECT_EQ(Call("POST", "/api/v1/auth/token-login")["code"], 601);
}

// Walks one address through the whole sequence: unknown, refused without proof, code sent, wrong
// code, right code, registered. The order matters, since each step relies on the state left by the
// one before.
TEST_F(CloudAccounts, RegistrationNeedsTheEmailCodeAndSignsIn) {
    const std::string email = R"({"email":"new@zove.test"})";
    EXPECT_EQ(Call("POST", "/api/v1/auth/email/check", email)["data"]["registered"], false);
    auto early = Call("POST", "/api/v1/auth/register",
                      R"({"email":"new@zove.test","password":"123456","password_type":0})");
    EXPECT_EQ(early["code"], 608); // no code proved yet

    // Set before the code is sent. The other tests set no code and use 123456, which makes that
    // value the wrong code here.
    server.State().SetVerificationCode("424242");
    EXPECT_EQ(Call("POST", "/api/v1/auth/email/code", email)["code"], 200);
    EXPECT_EQ(server.State().CodesSent("new@zove.test"), 1);
    // A wrong code is answered with 603 and does not spoil the right one, which is accepted in the
    // next call.
    EXPECT_EQ(
        Call("POST", "/api/v1/auth/email/verify", R"({"email":"new@zove.test","code":"123456"})")["code"],
        603);
    EXPECT_EQ(
        Call("POST", "/api/v1/auth/email/verify", R"({"email":"new@zove.test","code":"424242"})")["code"],
        200);

    // Five digits are too short for a PIN (password_type 0). The refusal leaves the proved code
    // usable, as the registration that follows succeeds without a new one.
    auto bad = Call("POST", "/api/v1/auth/register",
                    R"({"email":"new@zove.test","password":"12345","password_type":0})");
    EXPECT_EQ(bad["code"], 607);
    auto reply = Call("POST", "/api/v1/auth/register",
                      R"({"email":"new@zove.test","password":"135790","password_type":0})");
    ASSERT_EQ(reply["code"], 200);
    const auto& user = reply["data"]["user"];
    for (const char* key :
         {"id", "email", "avatar", "username", "role", "country_code", "exam_completed", "device_count",
          "total_kill_count", "unit_system", "has_simple_password", "has_complex_password"}) {
        EXPECT_TRUE(user.contains(key)) << key;
    }
    // password_type 0 stores the simple password only; type 1 sets the complex one, as the bind of
    // a new outside account shows further down.
    EXPECT_EQ(user["has_simple_password"], true);
    EXPECT_EQ(user["has_complex_password"], false);
    EXPECT_EQ(Call("POST", "/api/v1/auth/email/check", email)["data"]["registered"], true);

    // The session works for token login; a second registration of the address is refused.
    std::string newToken = reply["data"]["token"];
    // This test never signs in through the fixture, so the token from the registration reply is
    // passed by hand.
    EXPECT_EQ(Call("POST", "/api/v1/auth/token-login", "", newToken)["data"]["user"]["email"],
              "new@zove.test");
    // The address is taken, and that is the answer given (610), not the 608 for a missing code,
    // although no new code was proved.
    EXPECT_EQ(Call("POST", "/api/v1/auth/register",
                   R"({"email":"new@zove.test","password":"135790","password_type":0})")["code"],
              610);
}

// One account holds both a PIN and a password, and either opens it. A wrong or empty one gives
// 602.
TEST_F(CloudAccounts, LoginAcceptsThePinOrThePassword) {
    server.State().AddUser({"bob@zove.test", "111222", "Secret#2024", "bob"});
    struct Case {
        const char* password;
        int code;
    };
    const Case cases[] = {{"111222", 200}, {"Secret#2024", 200}, {"999999", 602}, {"", 602}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        nlohmann::json body{{"email", "BOB@zove.test"}, {"password", c.password}};
        auto reply = Call("POST", "/api/v1/auth/login", body.dump(), "");
        EXPECT_EQ(reply["code"], c.code);
        // The data part, which would carry the session, appears only in a successful reply.
        EXPECT_EQ(reply.contains("data"), c.code == 200);
    }
    // An unknown address gets 404, apart from the 602 for a wrong password, and a body that is not
    // JSON gets 603.
    EXPECT_EQ(
        Call("POST", "/api/v1/auth/login", R"({"email":"nobody@zove.test","password":"111222"})")["code"],
        404);
    EXPECT_EQ(Call("POST", "/api/v1/auth/login", "not json")["code"], 603);
}

TEST_F(CloudAccounts, PasswordVerifyChecksTheSignedInUsersPassword) {
    SignIn();
    // 246810 is the PIN of the account that SignIn uses.
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/verify", R"({"password":"246810"})")["code"], 200);
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/verify", R"({"password":"000000"})")["code"], 602);
}

TEST_F(CloudAccounts, PasswordResetNeedsTheCodeEvenFromTheAccountsOwnSession) {
    SignIn();
    const std::string reset = R"({"email":"ann@zove.test","password":"Fresh#2468","password_type":1})";
    // The first call has no session and the second has the account's own; both get 608, so being
    // signed in does not replace the email code.
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset, "")["code"], 608);
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset)["code"], 608) << "a session is no proof";
    // Read from the server's state and not from a reply, to show that neither refused call changed
    // the password.
    EXPECT_NE(server.State().User(userId)->password, "Fresh#2468");
    Call("POST", "/api/v1/auth/email/code", R"({"email":"ann@zove.test"})");
    ASSERT_EQ(
        Call("POST", "/api/v1/auth/email/verify", R"({"email":"ann@zove.test","code":"123456"})")["code"],
        200);
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset)["code"], 200);
    EXPECT_EQ(server.State().User(userId)->password, "Fresh#2468");
}

TEST_F(CloudAccounts, OutsideAccountBindsToAnExistingAccountOnlyAfterItsEmailCode) {
    ZoveIdp::IdentityProvider idp;
    ASSERT_GT(idp.Start(), 0);
    // The provider must be running first, as its issuer is read here. The server accepts identity
    // tokens only from an issuer and client id it was told to trust.
    server.State().TrustIdentityProvider(idp.Issuer(), idp.ClientId());
    SignIn();
    // The outside account's own address differs from the account it asks to join.
    const ZoveIdp::IdentityProvider::Account outside{"g-77", "g77@mail.test", "G", ""};
    const std::string idToken = idp.IssueIdToken(outside, 600);
    const nlohmann::json bind{
        {"email", "ann@zove.test"}, {"temp_token", idToken}, {"password", nullptr}, {"password_type", 0}};
    const nlohmann::json login{{"firebase_token", idToken}};
    // The token itself is good, but no account is bound to it yet, hence 404 and not 608.
    EXPECT_EQ(Call("POST", "/api/v1/auth/firebase/login", login.dump())["code"], 404);
    EXPECT_EQ(Call("POST", "/api/v1/auth/firebase/bind", bind.dump(), "")["code"], 608);

    Call("POST", "/api/v1/auth/email/code", R"({"email":"ann@zove.test"})");
    Call("POST", "/api/v1/auth/email/verify", R"({"email":"ann@zove.test","code":"123456"})");
    // The returned id is that of the existing account, so the bind joined it and did not create a
    // second one.
    EXPECT_EQ(Call("POST", "/api/v1/auth/firebase/bind", bind.dump(), "")["data"]["user"]["id"], userId);
    EXPECT_EQ(
        Call("POST", "/api/v1/auth/firebase/check", R"({"email":"ann@zove.test"})")["data"]["firebase_bind"],
        true);
    EXPECT_EQ(Call("POST", "/api/v1/auth/firebase/login", login.dump())["code"], 200);
    // The bare user id proves nothing.
    EXPECT_EQ(Call("POST", "/api/v1/auth/firebase/login", R"({"firebase_token":"g-77"})")["code"], 608);

    // The provider's own address becomes a new account with the chosen password, no code needed.
    const nlohmann::json created{{"email", "g78@mail.test"},
                                 {"temp_token", idp.IssueIdToken({"g-78", "g78@mail.test", "G", ""}, 600)},
                                 {"password", "Gmail#2468"},
                                 {"password_type", 1}};
    EXPECT_EQ(
        Call("POST", "/api/v1/auth/firebase/bind", created.dump())["data"]["user"]["has_complex_password"],
        true);
}

TEST_F(CloudAccounts, ForgedOrExpiredIdTokensAreRefused) {
    ZoveIdp::IdentityProvider idp;
    ASSERT_GT(idp.Start(), 0);
    server.State().TrustIdentityProvider(idp.Issuer(), idp.ClientId());
    SignIn();
    const ZoveIdp::IdentityProvider::Account ann{"g-1", "ann@zove.test", "Ann", ""};
    // No email code is proved in this test: the token's own address is the account's address, and
    // that is proof enough for the bind.
    const nlohmann::json bind{{"email", "ann@zove.test"},
                              {"temp_token", idp.IssueIdToken(ann, 600)},
                              {"password", nullptr},
                              {"password_type", 0}};
    ASSERT_EQ(Call("POST", "/api/v1/auth/firebase/bind", bind.dump())["code"], 200);

    ZoveIdp::IdentityProvider other; // another key, same claims
    ASSERT_GT(other.Start(), 0);
    const std::string good = idp.IssueIdToken(ann, 600);
    std::string tampered = good;
    // The payload follows the first dot, so this changes one character inside it. An A becomes a B
    // and anything else an A, which guarantees a difference while staying within the token's
    // alphabet.
    tampered[good.find('.') + 5] = tampered[good.find('.') + 5] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string token;
        int code;
    };
    // The good token comes first and must work, so the later refusals are due to the tokens and
    // not to a missing bind. The unsigned one keeps its last dot: a.b.c becomes a.b. with an empty
    // signature. The expired one ran out ten seconds before it was issued.
    const Case cases[] = {
        {"good", good, 200},
        {"expired", idp.IssueIdToken(ann, -10), 608},
        {"signed by another key", other.IssueIdToken(ann, 600), 608},
        {"payload changed", tampered, 608},
        {"not a token", "g-1", 608},
        {"unsigned", good.substr(0, good.rfind('.') + 1), 608},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("POST", "/api/v1/auth/firebase/login",
                       nlohmann::json{{"firebase_token", c.token}}.dump())["code"],
                  c.code);
    }
}

TEST_F(CloudAccounts, AVerifiedCodeServesOneRequestWithinItsValidity) {
    SignIn();
    server.State().SetCodeValidity(std::chrono::seconds(300));
    const std::string reset = R"({"email":"ann@zove.test","password":"Fresh#2468","password_type":1})";
    // Requests a fresh code and proves it, returning the code of the second reply. Each use gives
    // one new proof for the address.
    auto verify = [&] {
        Call("POST", "/api/v1/auth/email/code", R"({"email":"ann@zove.test"})");
        return Call("POST", "/api/v1/auth/email/verify",
                    R"({"email":"ann@zove.test","code":"123456"})")["code"];
    };
    // Never verified.
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset, "")["code"], 608);
    // Verified: once.
    ASSERT_EQ(verify(), 200);
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset, "")["code"], 200);
    // The same request again: the first reset used up the proof.
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset, "")["code"], 608);
    // Verified, then past the validity.
    ASSERT_EQ(verify(), 200);
    // One second past the 300 set above. Moving the server's clock avoids a real wait.
    server.State().AdvanceClock(std::chrono::seconds(301));
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset, "")["code"], 608);
    // Another address's code proves nothing for this one.
    Call("POST", "/api/v1/auth/email/code", R"({"email":"bob@zove.test"})");
    // By now the last proof for ann has expired, so only the one for bob is fresh, and it must not
    // count for her address.
    Call("POST", "/api/v1/auth/email/verify", R"({"email":"bob@zove.test","code":"123456"})");
    EXPECT_EQ(Call("POST", "/api/v1/auth/password/reset", reset, "")["code"], 608);
}
