/*
 * Runs the OIDC sign-in over real local HTTP and then spends the resulting ID token at a local
 * cloud server. SignInWithGoogle hands an authorization URL to the scripted browser, which follows
 * the redirect back to the app's loopback listener; the outcome lands in results or errors while
 * the driver runs. Provider and cloud must be started before the service is built and used,
 * because its options carry the provider's URLs. The last test covers a denied request and a
 * browser that does not open.
 */
#include "Core/MainThread.h"
#include "IdentityProvider.h"
#include "Managers/FirebaseAuthManager.h"
#include "Platform/Identity/OidcIdentityService.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

using Zove::Managers::FirebaseAuthManager;
using Zove::Managers::GoogleLoginResult;

namespace {

// A browser that follows the provider's page as a person approving it would: the authorization
// request, then its redirect to the app's loopback listener.
bool ScriptedBrowser(const std::string& url, std::vector<std::string>* visited) {
    // The list ends up holding the authorization request at index 0 and the redirect at index 1,
    // which the tests rely on.
    visited->push_back(url);
    const auto path = url.find('/', url.find("//") + 2);
    httplib::Client provider(url.substr(0, path));
    auto reply = provider.Get(url.substr(path));
    // httplib does not follow redirects unless told to, so the 302 and its Location are visible
    // here and the second hop is made by hand.
    if (!reply || reply->status != 302)
        return false;
    const std::string location = reply->get_header_value("Location");
    visited->push_back(location);
    const auto back = location.find('/', location.find("//") + 2);
    httplib::Client app(location.substr(0, back));
    auto answer = app.Get(location.substr(back));
    return answer && answer->status == 200;
}

// Holds one provider, cloud and manager per test. The sign-in callbacks capture the fixture and
// append to its lists, so a test that signs in twice has to clear them in between.
class OidcRig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(idp.Start(), 0);
        ASSERT_GT(cloud.Start(), 0);
        cloud.State().TrustIdentityProvider(idp.Issuer(), idp.ClientId());
        Zove::Core::MainThread::Initialize();
        service = std::make_shared<Platform::OidcIdentityService>(Platform::OidcIdentityService::Options{
            idp.AuthorizeUrl(), idp.TokenUrl(), idp.ClientId(),
            [this](const std::string& url) { return ScriptedBrowser(url, &visited); },
            std::chrono::seconds(20)});
        // The service is set before the component is created; the second test keeps the same order
        // when it swaps services.
        FirebaseAuthManager::UseService(service);
        auto* holder = Runtime::Object::Create("Auth");
        manager = holder->AddComponent<FirebaseAuthManager>();
        ASSERT_TRUE(driver.WaitFor([&] { return manager->IsReady(); }));
    }
    void TearDown() override {
        FirebaseAuthManager::UseService(nullptr);
        cloud.Stop();
        idp.Stop();
    }
    void SignIn() {
        manager->SignInWithGoogle([this](const GoogleLoginResult& r) { results.push_back(r); },
                                  [this](const std::string& e) { errors.push_back(e); });
        // Entries left from an earlier attempt would end this wait at once.
        ASSERT_TRUE(driver.WaitFor([&] { return !results.empty() || !errors.empty(); }));
    }
    nlohmann::json Post(const std::string& path, const nlohmann::json& body) {
        httplib::Client client("127.0.0.1", cloud.Port());
        auto reply = client.Post(path, body.dump(), "application/json");
        // No reply becomes code -1, and parse is told not to throw, so a malformed body becomes a
        // discarded value.
        return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json{{"code", -1}};
    }

    ZoveIdp::IdentityProvider idp;
    ZoveCloud::CloudServer cloud;
    Runtime::HeadlessDriver driver{0.0};
    std::shared_ptr<Platform::OidcIdentityService> service;
    FirebaseAuthManager* manager = nullptr;
    std::vector<std::string> visited;
    std::vector<GoogleLoginResult> results;
    std::vector<std::string> errors;
};

} // namespace

TEST_F(OidcRig, CodeFlowWithPkceYieldsASignedIdTokenTheCloudTakes) {
    idp.SetAccount({"G-42", "garden@zove.test", "Garden User", "http://127.0.0.1/p.png"});
    SignIn();
    // Checked before results because SignIn returns on either outcome; the streamed errors[0] is
    // evaluated only when the list is not empty.
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].FirebaseUserId, "G-42");
    EXPECT_EQ(results[0].Email, "garden@zove.test");
    EXPECT_EQ(results[0].DisplayName, "Garden User");
    EXPECT_FALSE(results[0].IdToken.empty());
    // The authorization asked for PKCE with S256 and came back to a loopback port.
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_NE(visited[0].find("code_challenge_method=S256"), std::string::npos);
    // The redirect address is percent-encoded inside the query: %3A is a colon and %2F a slash,
    // with the port following the last colon.
    EXPECT_NE(visited[0].find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
    // rfind from position 0 can only match at the start, which makes it a prefix test.
    EXPECT_EQ(visited[1].rfind("http://127.0.0.1:", 0), 0u);

    const std::string token = results[0].IdToken;
    // The token is valid but no account is bound to it yet, hence 404. After the bind below the
    // same token gets 200.
    EXPECT_EQ(Post("/api/v1/auth/firebase/login", {{"firebase_token", token}})["code"], 404);
    auto bound = Post(
        "/api/v1/auth/firebase/bind",
        {{"email", "garden@zove.test"}, {"temp_token", token}, {"password", "135790"}, {"password_type", 0}});
    ASSERT_EQ(bound["code"], 200);
    EXPECT_EQ(Post("/api/v1/auth/firebase/login", {{"firebase_token", token}})["code"], 200);
    // What the user id alone is worth.
    EXPECT_NE(Post("/api/v1/auth/firebase/login", {{"firebase_token", "G-42"}})["code"], 200);
    for (const auto& e : driver.Logs().Entries())
        EXPECT_EQ(e.text.find(token), std::string::npos) << e.text;
}

TEST_F(OidcRig, DenyingAtTheProviderIsACancelAndNoBrowserIsAFailureToStart) {
    idp.SetDenying(true);
    SignIn();
    EXPECT_EQ(errors, std::vector<std::string>{"google.com 登录被取消"});

    // The final comparison expects exactly one message, so the cancel message has to go.
    errors.clear();
    service = std::make_shared<Platform::OidcIdentityService>(Platform::OidcIdentityService::Options{
        idp.AuthorizeUrl(), idp.TokenUrl(), idp.ClientId(), [](const std::string&) { return false; },
        std::chrono::seconds(20)});
    FirebaseAuthManager::UseService(service);
    auto* holder = Runtime::Object::Create("Auth2");
    // The new component works with the new service, and manager now points to it instead of the
    // one from SetUp.
    manager = holder->AddComponent<FirebaseAuthManager>();
    ASSERT_TRUE(driver.WaitFor([&] { return manager->IsReady(); }));
    // There is no wait after this call: a browser that does not open must report through the error
    // callback before SignInWithGoogle returns.
    manager->SignInWithGoogle(nullptr, [this](const std::string& e) { errors.push_back(e); });
    EXPECT_EQ(errors, std::vector<std::string>{"google.com 登录失败"}); // at once
}
