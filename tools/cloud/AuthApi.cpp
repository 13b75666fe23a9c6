/*
 * Answers the account requests from the shared CloudState. Handlers with a body check its shape
 * first and then do their lookups and changes in one With call, so nothing changes between a check
 * and the write that rests on it. EmailCode, then EmailVerify, leaves a timed proof for an
 * address, which registration, reset or binding uses up on success. A sign-in ends in SignIn,
 * whose new token the client sends back in the "token" header for TokenLogin and VerifyPassword.
 */
#include "cloud/AuthApi.h"

#include "cloud/Records.h"

#include "Jwt.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace ZoveCloud {

namespace {

// Codes for the reply envelope; the HTTP status of these replies stays 200.
constexpr int ERROR_PASSWORD = 602;
constexpr int RECORD_EXISTS = 610;
constexpr int INVALID_FORMAT = 607;
constexpr int INVALID_STATUS = 608;

bool IsEmail(const std::string& email) {
    auto at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos &&
           email.find(' ') == std::string::npos;
}

bool IsPin(const std::string& pin) {
    return pin.size() == 6 &&
           std::all_of(pin.begin(), pin.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsComplexPassword(const std::string& password) {
    // The length is in bytes, 8 to 16 inclusive, so a non-ASCII character counts as more than one.
    return password.size() >= 8 && password.size() <= 16 && password.find(' ') == std::string::npos;
}

// Sets the PIN or the complex password by kind; gives an error reply for a bad one.
std::optional<ApiReply> SetPassword(Account& account, const std::string& password, long long type) {
    // Type 0 is the PIN and 1 the password; any other type falls through to the format error. The
    // other secret is left as it is, and a refused one changes nothing, so callers may pass an
    // account that is already stored.
    if (type == 0 && IsPin(password)) {
        account.pin = password;
        return std::nullopt;
    }
    if (type == 1 && IsComplexPassword(password)) {
        account.password = password;
        return std::nullopt;
    }
    return ApiReply::Error(INVALID_FORMAT, "格式错误");
}

bool Matches(const Account& account, const std::string& password) {
    // The empty check has to stay: an account with only a PIN has an empty password, which an
    // empty input would otherwise match.
    return !password.empty() && (password == account.pin || password == account.password);
}

// Takes CloudData directly, so it must be called from inside With. The new token is added beside
// the account's earlier ones, which keep working.
ApiReply SignIn(CloudData& d, const Account& account) {
    std::string token = d.NewToken();
    d.tokens[token] = account.id;
    return ApiReply::Ok(Records::LoginData(d, account, token));
}

// The claims of a good ID token of the trusted provider, or none. The keys are fetched once
// from the provider when they were not given.
std::optional<nlohmann::json> VerifiedClaims(CloudState& state, const std::string& token) {
    // Plain variables, not a structured binding: the lambda below captures the keys.
    std::string issuer, audience;
    nlohmann::json keys;
    // Copies the settings out, so that the key request below runs without holding the state's
    // lock.
    std::tie(issuer, audience, keys) =
        state.With([](CloudData& d) { return std::tuple(d.idpIssuer, d.idpAudience, d.idpKeys); });
    // An empty issuer means that no provider is set up, so no token can be good.
    if (issuer.empty() || token.empty())
        return std::nullopt;
    if (keys.is_null()) {
        httplib::Client client(issuer);
        client.set_connection_timeout(5);
        // Unparsable text becomes a discarded value, which fails the object check like a failed
        // request does. Neither is stored, so the next call tries the fetch again.
        if (auto reply = client.Get("/keys"); reply && reply->status == 200)
            keys = nlohmann::json::parse(reply->body, nullptr, false);
        if (!keys.is_object())
            return std::nullopt;
        state.With([&](CloudData& d) { d.idpKeys = keys; });
    }
    // Unix seconds from the system clock, since the steady clock has no tie to calendar time.
    // clockOffset is added so that tests moving the cloud's clock move this time along with Now().
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch() +
                              state.With([](CloudData& d) { return d.clockOffset; }))
                              .count();
    return ZoveIdp::VerifyIdToken(token, keys, issuer, audience, now);
}

std::string Lower(std::string text) {
    // The inner cast keeps non-ASCII bytes from reaching tolower as negative values.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The handlers are bound to this object, so it must live as long as the router may call them. Only
// the two Access::Token handlers, VerifyPassword and TokenLogin, use call.userId; a handler that
// starts to read it needs that access as well.
void AuthApi::Register(Router& router) {
    router.Add("POST", "/api/v1/auth/email/check", Access::Public,
               Router::Method(this, &AuthApi::EmailCheck));
    router.Add("POST", "/api/v1/auth/email/code", Access::Public, Router::Method(this, &AuthApi::EmailCode));
    router.Add("POST", "/api/v1/auth/email/verify", Access::Public,
               Router::Method(this, &AuthApi::EmailVerify));
    router.Add("POST", "/api/v1/auth/register", Access::Public,
               Router::Method(this, &AuthApi::RegisterAccount));
    router.Add("POST", "/api/v1/auth/login", Access::Public, Router::Method(this, &AuthApi::Login));
    router.Add("POST", "/api/v1/auth/password/reset", Access::Public,
               Router::Method(this, &AuthApi::ResetPassword));
    router.Add("POST", "/api/v1/auth/password/verify", Access::Token,
               Router::Method(this, &AuthApi::VerifyPassword));
    router.Add("POST", "/api/v1/auth/token-login", Access::Token, Router::Method(this, &AuthApi::TokenLogin));
    router.Add("POST", "/api/v1/auth/firebase/login", Access::Public,
               Router::Method(this, &AuthApi::FirebaseLogin));
    router.Add("POST", "/api/v1/auth/firebase/check", Access::Public,
               Router::Method(this, &AuthApi::FirebaseCheck));
    router.Add("POST", "/api/v1/auth/firebase/bind", Access::Public,
               Router::Method(this, &AuthApi::FirebaseBind));
}

ApiReply AuthApi::EmailCheck(const ApiCall& call) {
    auto body = call.JsonObject();
    // A body that is no object leaves email empty, so the one check below covers a bad body, a
    // missing member and a wrong type. The other handlers rely on the same form.
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    if (!email || !IsEmail(*email)) {
        return ApiReply::BadParam();
    }
    bool registered = _state.With([&](CloudData& d) { return d.FindAccountByEmail(*email) != nullptr; });
    return ApiReply::Ok({{"registered", registered}});
}

ApiReply AuthApi::EmailCode(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    if (!email || !IsEmail(*email)) {
        return ApiReply::BadParam();
    }
    // Nothing is mailed: the stand-in accepts its one fixed code for every address.
    _state.With([&](CloudData& d) { ++d.codesSent[NormalisedMac(*email)]; });
    return ApiReply::Ok();
}

ApiReply AuthApi::EmailVerify(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    auto code = body ? ApiCall::Text(*body, "code") : std::nullopt;
    if (!email || !code) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        std::string key = NormalisedMac(*email);
        // The right code is still refused for an address that never asked for one. Indexing adds a
        // zero entry for such an address, which reads the same as none.
        if (d.codesSent[key] == 0 || *code != d.verificationCode) {
            return ApiReply::Error(603, "验证码错误");
        }
        // Proving the code again overwrites the time and so restarts the validity.
        d.verifiedEmails[key] = d.Now();
        return ApiReply::Ok();
    });
}

ApiReply AuthApi::RegisterAccount(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    auto password = body ? ApiCall::Text(*body, "password") : std::nullopt;
    auto type = body ? ApiCall::Integer(*body, "password_type") : std::nullopt;
    // The type must be a JSON integer: "0" as text is a bad parameter, while the number 2 gets as
    // far as SetPassword and gives the format error.
    if (!email || !IsEmail(*email) || !password || !type) {
        return ApiReply::BadParam();
    }
    // The search for an existing account and the insertion share this call, so two requests for
    // one address cannot both register it.
    return _state.With([&](CloudData& d) {
        if (d.FindAccountByEmail(*email)) {
            return ApiReply::Error(RECORD_EXISTS, "访问对象已存在");
        }
        std::string key = NormalisedMac(*email);
        if (!d.Verified(key)) {
            return ApiReply::Error(INVALID_STATUS, "邮箱未验证");
        }
        Account account;
        account.email = *email;
        account.username = email->substr(0, email->find('@'));
        // Runs before the id, the erase and the insertion, so a refused password adds no account
        // and leaves the proof for another try.
        if (auto error = SetPassword(account, *password, *type)) {
            return *error;
        }
        account.id = d.NewId("U");
        d.verifiedEmails.erase(key);
        d.accounts.push_back(account);
        return SignIn(d, d.accounts.back());
    });
}

ApiReply AuthApi::Login(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    auto password = body ? ApiCall::Text(*body, "password") : std::nullopt;
    if (!email || !password) {
        return ApiReply::BadParam();
    }
    // The request names no password type; Matches tries the text against both the PIN and the
    // password.
    return _state.With([&](CloudData& d) {
        const Account* account = d.FindAccountByEmail(*email);
        if (!account) {
            return ApiReply::NotFound();
        }
        if (!Matches(*account, *password)) {
            return ApiReply::Error(ERROR_PASSWORD, "密码错误");
        }
        return SignIn(d, *account);
    });
}

ApiReply AuthApi::ResetPassword(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    auto password = body ? ApiCall::Text(*body, "password") : std::nullopt;
    auto type = body ? ApiCall::Integer(*body, "password_type") : std::nullopt;
    if (!email || !password || !type) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        Account* account = d.FindAccountByEmail(*email);
        if (!account) {
            return ApiReply::NotFound();
        }
        // Only a code just proved for this address allows it: a session alone is no proof, as
        // the user centre's change proves the account's code first too.
        std::string key = NormalisedMac(*email);
        if (!d.Verified(key)) {
            return ApiReply::Error(INVALID_STATUS, "邮箱未验证");
        }
        // Changes the stored account in place, and only the secret of the given type: a new PIN
        // leaves the password as it was.
        if (auto error = SetPassword(*account, *password, *type)) {
            return *error;
        }
        // Reached only on success, so a badly formed password does not cost the user the proof.
        d.verifiedEmails.erase(key);
        return ApiReply::Ok();
    });
}

ApiReply AuthApi::VerifyPassword(const ApiCall& call) {
    auto body = call.JsonObject();
    auto password = body ? ApiCall::Text(*body, "password") : std::nullopt;
    if (!password) {
        return ApiReply::BadParam();
    }
    // Goes back in the login data: checking a password makes no new token.
    std::string token = call.request.Header("token");
    return _state.With([&](CloudData& d) {
        const Account* account = d.FindAccount(call.userId);
        // A token may still name an account that is not in the list; that counts as signed out,
        // not as a missing record.
        if (!account) {
            return ApiReply::Unauthorized();
        }
        if (!Matches(*account, *password)) {
            return ApiReply::Error(ERROR_PASSWORD, "密码错误");
        }
        return ApiReply::Ok(Records::LoginData(d, *account, token));
    });
}

// Resumes a session: the reply carries the account's login data with the same token it was called
// with.
ApiReply AuthApi::TokenLogin(const ApiCall& call) {
    std::string token = call.request.Header("token");
    return _state.With([&](CloudData& d) {
        const Account* account = d.FindAccount(call.userId);
        if (!account) {
            return ApiReply::Unauthorized();
        }
        return ApiReply::Ok(Records::LoginData(d, *account, token));
    });
}

ApiReply AuthApi::FirebaseLogin(const ApiCall& call) {
    auto body = call.JsonObject();
    auto token = body ? ApiCall::Text(*body, "firebase_token") : std::nullopt;
    if (!token || token->empty()) {
        return ApiReply::BadParam();
    }
    // Only the provider's signature proves the sign-in; the uid comes from the token.
    auto claims = VerifiedClaims(_state, *token);
    // A bad token, no provider and keys that could not be fetched all give this one answer.
    if (!claims) {
        return ApiReply::Error(INVALID_STATUS, "身份令牌无效");
    }
    // Read without a check, so this relies on VerifyIdToken returning only claims whose "sub" is
    // text.
    const std::string uid = (*claims)["sub"].get<std::string>();
    return _state.With([&](CloudData& d) {
        auto it = std::find_if(d.accounts.begin(), d.accounts.end(),
                               [&](const Account& a) { return a.firebaseId == uid; });
        // An unknown identity does not create an account here; FirebaseBind does that or links an
        // existing one.
        if (it == d.accounts.end()) {
            return ApiReply::NotFound();
        }
        return SignIn(d, *it);
    });
}

ApiReply AuthApi::FirebaseCheck(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    if (!email) {
        return ApiReply::BadParam();
    }
    bool bound = _state.With([&](CloudData& d) {
        const Account* account = d.FindAccountByEmail(*email);
        // An unknown address and an account without a link both answer false.
        return account && !account->firebaseId.empty();
    });
    return ApiReply::Ok({{"firebase_bind", bound}});
}

// Links an outside identity to the account with the given address, creating the account when there
// is none, and signs it in.
ApiReply AuthApi::FirebaseBind(const ApiCall& call) {
    auto body = call.JsonObject();
    auto email = body ? ApiCall::Text(*body, "email") : std::nullopt;
    auto token = body ? ApiCall::Text(*body, "temp_token") : std::nullopt;
    auto password = body ? ApiCall::Text(*body, "password") : std::nullopt;
    // Without a type the password is taken as a PIN.
    long long type = body ? ApiCall::Integer(*body, "password_type").value_or(0) : 0;
    // The password may be missing at this point, since only a new account needs one.
    if (!email || !IsEmail(*email) || !token || token->empty()) {
        return ApiReply::BadParam();
    }
    auto claims = VerifiedClaims(_state, *token);
    if (!claims) {
        return ApiReply::Error(INVALID_STATUS, "身份令牌无效");
    }
    const std::string uid = (*claims)["sub"].get<std::string>();
    // A missing or non-text claim becomes "", which cannot equal an address that passed IsEmail,
    // so a proved code is then required.
    const std::string tokenEmail = (*claims).contains("email") && (*claims)["email"].is_string()
                                       ? (*claims)["email"].get<std::string>()
                                       : "";
    return _state.With([&](CloudData& d) {
        // The provider proved its own address; any other address must have proved a code.
        std::string key = NormalisedMac(*email);
        if (Lower(tokenEmail) != Lower(*email) && !d.Verified(key)) {
            return ApiReply::Error(INVALID_STATUS, "邮箱未验证");
        }
        Account* account = d.FindAccountByEmail(*email);
        if (!account) {
            // A new account made from the outside identity; it needs a password of its own.
            Account created;
            created.email = *email;
            created.username = email->substr(0, email->find('@'));
            if (!password) {
                return ApiReply::BadParam();
            }
            // The account is built apart and stored only once its password is accepted, so a
            // refusal leaves no half-made account.
            if (auto error = SetPassword(created, *password, type)) {
                return *error;
            }
            created.id = d.NewId("U");
            d.accounts.push_back(created);
            // Taken after the push_back, which may move the whole vector.
            account = &d.accounts.back();
        } else if (password && !password->empty()) {
            // A refused password returns before the link is written, so the account keeps its old
            // link and secrets.
            if (auto error = SetPassword(*account, *password, type)) {
                return *error;
            }
        }
        // Replaces any identity linked before.
        account->firebaseId = uid;
        // Does nothing when the token's own address was used and no code was proved.
        d.verifiedEmails.erase(key);
        return SignIn(d, *account);
    });
}

} // namespace ZoveCloud
