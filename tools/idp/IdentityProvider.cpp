#include "IdentityProvider.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>

namespace ZoveIdp {

namespace {

// 24 bytes divide evenly by three, so the text is 32 characters long and needs no padding.
std::string Random() {
    unsigned char bytes[24];
    RAND_bytes(bytes, sizeof bytes);
    return Base64Url(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// Hashing the verifier yields the challenge the client sent to /authorize, so the two can be
// compared as text.
std::string S256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return Base64Url(std::string(reinterpret_cast<char*>(digest), length));
}

bool IsLoopbackRedirect(const std::string& uri) {
    return uri.rfind("http://127.0.0.1:", 0) == 0 || uri.rfind("http://localhost:", 0) == 0;
}

long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

IdentityProvider::IdentityProvider() = default;

IdentityProvider::~IdentityProvider() {
    Stop();
}

std::string IdentityProvider::Issuer() const {
    return "http://127.0.0.1:" + std::to_string(_port);
}

void IdentityProvider::SetClientId(std::string clientId) {
    _clientId = std::move(clientId);
}

void IdentityProvider::SetAccount(Account account) {
    std::lock_guard lock(_mutex);
    _account = std::move(account);
}

void IdentityProvider::SetDenying(bool deny) {
    std::lock_guard lock(_mutex);
    _deny = deny;
}

// Counts successful /token exchanges; direct calls of IssueIdToken do not add to it.
int IdentityProvider::TokensIssued() const {
    std::lock_guard lock(_mutex);
    return _issued;
}

// Start must have bound a port first, because iss carries it. A negative lifetime makes a token
// that has already expired.
std::string IdentityProvider::IssueIdToken(const Account& account, long long lifetimeSeconds,
                                           const std::string& nonce) const {
    const long long now = Now();
    nlohmann::json claims{{"iss", Issuer()},
                          {"aud", _clientId},
                          {"sub", account.sub},
                          {"email", account.email},
                          {"email_verified", true},
                          {"name", account.name},
                          {"iat", now},
                          {"exp", now + lifetimeSeconds}};
    if (!account.picture.empty())
        claims["picture"] = account.picture;
    if (!nonce.empty())
        claims["nonce"] = nonce;
    return _key.Sign(claims);
}

int IdentityProvider::Start(int port) {
    _server = std::make_unique<httplib::Server>();
    _server->Get("/authorize", [this](const httplib::Request& q, httplib::Response& r) {
        const std::string redirect = q.get_param_value("redirect_uri");
        // A bad request is answered directly with 400, since the redirect address itself may be
        // the bad part.
        if (q.get_param_value("client_id") != _clientId || !IsLoopbackRedirect(redirect) ||
            q.get_param_value("response_type") != "code" ||
            q.get_param_value("code_challenge_method") != "S256" ||
            q.get_param_value("code_challenge").empty()) {
            r.status = 400;
            r.set_content("invalid_request", "text/plain");
            return;
        }
        // Encoding keeps a state such as "a&b" from splitting into two query parameters: it
        // becomes "a%26b".
        const std::string state = httplib::detail::encode_query_param(q.get_param_value("state"));
        std::lock_guard lock(_mutex);
        if (_deny) {
            r.set_redirect(redirect + "?error=access_denied&state=" + state);
            return;
        }
        const std::string code = Random();
        // Copies the account, so a later SetAccount does not change whom this code stands for.
        _grants[code] = {_account, q.get_param_value("code_challenge"), redirect, q.get_param_value("nonce")};
        r.set_redirect(redirect + "?code=" + code + "&state=" + state);
    });
    _server->Post("/token", [this](const httplib::Request& q, httplib::Response& r) {
        Grant grant;
        {
            std::lock_guard lock(_mutex);
            auto it = _grants.find(q.get_param_value("code"));
            // The end test comes first because the later ones read it->second. A wrong verifier
            // uses the code up too, so repeating the call with the right one fails.
            if (it == _grants.end() || q.get_param_value("grant_type") != "authorization_code" ||
                q.get_param_value("client_id") != _clientId ||
                q.get_param_value("redirect_uri") != it->second.redirectUri ||
                S256(q.get_param_value("code_verifier")) != it->second.challenge) {
                if (it != _grants.end())
                    _grants.erase(it); // a code is tried once
                r.status = 400;
                r.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            // Copied out before the erase destroys it, so that signing can run without the lock.
            grant = it->second;
            _grants.erase(it);
            ++_issued;
        }
        nlohmann::json reply{{"token_type", "Bearer"},
                             {"expires_in", 3600},
                             {"access_token", Random()},
                             {"id_token", IssueIdToken(grant.account, 3600, grant.nonce)}};
        r.set_content(reply.dump(), "application/json");
    });
    _server->Get("/keys", [this](const httplib::Request&, httplib::Response& r) {
        r.set_content(_key.Jwks().dump(), "application/json");
    });
    // Binding here and not in the thread lets Start return the real port or report a failure.
    _port = port == 0 ? _server->bind_to_any_port("127.0.0.1")
                      : (_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (_port <= 0) {
        _port = 0;
        return 0;
    }
    _thread = std::thread([this] { _server->listen_after_bind(); });
    return _port;
}

// stop has to come first, because join waits for listen_after_bind to return. A second call, or
// one without Start, finds no thread to join, so the destructor can call this at any stage.
void IdentityProvider::Stop() {
    if (_server)
        _server->stop();
    if (_thread.joinable())
        _thread.join();
}

} // namespace ZoveIdp
