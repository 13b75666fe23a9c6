#pragma once

#include "Platform/Identity/IdentityService.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace Platform {

// Outside sign-in on a desktop, as OpenID Connect asks of native apps: the authorization-code
// flow with PKCE (S256), the provider's page opened in the system browser, and the redirect
// taken by a listener on a free loopback port. The token exchange yields the provider's signed
// ID token; the user's fields are read from it (its signature is the cloud's to check).
class OidcIdentityService : public IdentityService {
public:
    struct Options {
        std::string authorizeUrl;
        std::string tokenUrl;
        std::string clientId;
        // Opens the address in the user's browser; the default runs xdg-open.
        std::function<bool(const std::string& url)> openBrowser;
        // How long a sign-in waits for the browser to come back.
        std::chrono::seconds browserLimit{300};
    };

    explicit OidcIdentityService(Options options);
    ~OidcIdentityService() override;

    static bool OpenWithXdgOpen(const std::string& url);

    void CheckDependencies(DependencyDone done) override;
    bool SignInWithProvider(const std::string& providerId, const std::vector<std::string>& scopes,
                            SignInDone done, std::string& startError) override;
    std::optional<IdentityUser> CurrentUser() const override;
    void SignOut() override;

    // Helpers of the flow, public for their tests.
    static std::string Base64Url(const std::string& bytes);
    static std::optional<std::string> Base64UrlDecode(const std::string& text);
    static std::string RandomToken(size_t bytes);
    static std::string S256(const std::string& verifier);

private:
    struct Flow;
    void Run(std::shared_ptr<Flow> flow);
    void Finish(Flow& flow, IdentitySignIn outcome);

    Options _options;
    mutable std::mutex _mutex;
    std::optional<IdentityUser> _current;
    std::list<std::shared_ptr<Flow>> _flows;
    bool _closing = false;
};

} // namespace Platform
