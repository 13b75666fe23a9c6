#pragma once

#include "Jwt.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace ZoveIdp {

// The stand-in OpenID provider on loopback: /authorize approves at once for the account it is
// told to sign in (or refuses, as a person cancelling would) and redirects with a code;
// /token swaps the code, with the PKCE verifier, for an RS256 ID token; /keys publishes the key.
class IdentityProvider {
public:
    struct Account {
        std::string sub;
        std::string email;
        std::string name;
        std::string picture;
    };

    IdentityProvider();
    ~IdentityProvider();

    int Start(int port = 0); // the port, 0 when it cannot listen
    void Stop();
    std::string Issuer() const; // "http://127.0.0.1:<port>"
    std::string AuthorizeUrl() const { return Issuer() + "/authorize"; }
    std::string TokenUrl() const { return Issuer() + "/token"; }
    std::string KeysUrl() const { return Issuer() + "/keys"; }

    void SetClientId(std::string clientId);
    const std::string& ClientId() const { return _clientId; }
    void SetAccount(Account account);
    // The next authorizations are refused with error=access_denied.
    void SetDenying(bool deny);

    const SigningKey& Key() const { return _key; }
    nlohmann::json Jwks() const { return _key.Jwks(); }
    // An ID token of this provider for the account, valid for `lifetime` seconds from now
    // (negative: already expired).
    std::string IssueIdToken(const Account& account, long long lifetimeSeconds,
                             const std::string& nonce = "") const;
    int TokensIssued() const;

private:
    struct Grant {
        Account account;
        std::string challenge;
        std::string redirectUri;
        std::string nonce;
    };

    SigningKey _key;
    std::string _clientId = "zove-desktop";
    mutable std::mutex _mutex;
    Account _account{"G-1001", "garden@zove.test", "Garden User", ""};
    bool _deny = false;
    std::map<std::string, Grant> _grants;
    int _issued = 0;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
};

} // namespace ZoveIdp
