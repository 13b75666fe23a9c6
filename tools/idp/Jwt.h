#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ZoveIdp {

std::string Base64Url(const std::string& bytes);
std::optional<std::string> Base64UrlDecode(const std::string& text);

// An RS256 key pair made at start; it signs ID tokens and publishes its public half as a JWKS.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool Valid() const { return _key != nullptr; }
    const std::string& Kid() const { return _kid; }
    // header.payload.signature of the claims.
    std::string Sign(const nlohmann::json& claims) const;
    nlohmann::json Jwks() const;

private:
    void* _key = nullptr; // EVP_PKEY
    std::string _kid;
};

// Checks an RS256 token against a JWKS: signature, issuer, audience and expiry. Gives the claims,
// or none with the reason.
std::optional<nlohmann::json> VerifyIdToken(const std::string& token, const nlohmann::json& jwks,
                                            const std::string& issuer, const std::string& audience,
                                            long long nowSeconds, std::string* why = nullptr);

} // namespace ZoveIdp
