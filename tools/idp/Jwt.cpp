/*
 * Makes RS256 ID tokens and checks them, leaving the RSA and SHA-256 work to OpenSSL. Base64Url
 * and its decoder carry the binary data through text: token parts, key ids, modulus and exponent.
 * A SigningKey signs claims with its private half and publishes the public half as a JWKS.
 * VerifyIdToken rebuilds a public key from such a set, picking it by the kid that Sign put in the
 * header, so it needs no SigningKey.
 */
#include "Jwt.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace ZoveIdp {

// Pending bits sit at the low end of acc, at most 12 at a time, so older bits may fall off the
// top. No '=' padding is written, as JWT requires.
std::string Base64Url(const std::string& bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += a[(acc >> bits) & 63];
        }
    }
    // The byte 'M' (77, 01001101) gives 19, 'T', and leaves the bits 01; shifted to 010000 they
    // give 16, 'Q', so the text is "TQ".
    if (bits > 0)
        out += a[(acc << (6 - bits)) & 63];
    return out;
}

// Takes the unpadded URL alphabet alone: one '=', '+', '/' or space makes the whole result
// nullopt, while empty text gives an empty string.
std::optional<std::string> Base64UrlDecode(const std::string& text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        else
            return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        // For "TQ", 19 and 16 make 1232 in twelve bits; dropping the low four gives 77, 'M'. Those
        // four are the encoder's fill and are never output.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

namespace {

// Gives big-endian bytes without leading zeros, as a JWK wants them: an exponent of 65537 becomes
// 01 00 01, then "AQAB".
std::string BigNumber(EVP_PKEY* key, const char* name) {
    // Null on entry makes OpenSSL allocate the number, so it has to be freed here.
    BIGNUM* bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn))
        return {};
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return bytes;
}

// The reverse of BigNumber for a whole key. The caller owns the result and must free it; null
// means OpenSSL refused the numbers.
EVP_PKEY* PublicKey(const std::string& n, const std::string& e) {
    BIGNUM* bn =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr);
    BIGNUM* be =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    // The builder holds pointers to bn and be, not copies, so both must live until to_param has
    // run.
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(bn);
    BN_free(be);
    return key;
}

} // namespace

SigningKey::SigningKey() {
    _key = EVP_RSA_gen(2048);
    unsigned char id[8];
    RAND_bytes(id, sizeof id);
    // Eight random bytes become an 11-character id. Each SigningKey gets a fresh one, so a token
    // from an earlier run fails as "unknown key".
    _kid = Base64Url(std::string(reinterpret_cast<char*>(id), sizeof id));
}

SigningKey::~SigningKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(_key));
}

std::string SigningKey::Sign(const nlohmann::json& claims) const {
    const nlohmann::json header{{"alg", "RS256"}, {"typ", "JWT"}, {"kid", _kid}};
    const std::string input = Base64Url(header.dump()) + "." + Base64Url(claims.dump());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    std::string signature;
    // The call with a null buffer asks just for the largest signature size; the second call signs
    // and sets length to the bytes really written, hence the second resize.
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(_key)) == 1 &&
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size()) == 1) {
        signature.resize(length);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        signature.resize(length);
    }
    EVP_MD_CTX_free(ctx);
    return input + "." + Base64Url(signature);
}

nlohmann::json SigningKey::Jwks() const {
    auto* key = static_cast<EVP_PKEY*>(_key);
    // The extra braces make "keys" an array holding one object, the shape VerifyIdToken loops
    // over.
    return {{"keys",
             {{{"kty", "RSA"},
               {"use", "sig"},
               {"alg", "RS256"},
               {"kid", _kid},
               {"n", Base64Url(BigNumber(key, OSSL_PKEY_PARAM_RSA_N))},
               {"e", Base64Url(BigNumber(key, OSSL_PKEY_PARAM_RSA_E))}}}}};
}

std::optional<nlohmann::json> VerifyIdToken(const std::string& token, const nlohmann::json& jwks,
                                            const std::string& issuer, const std::string& audience,
                                            long long nowSeconds, std::string* why) {
    // Lets each check give its reason and return in one step; why may be null, and is left
    // untouched on success.
    auto fail = [why](const char* reason) -> std::optional<nlohmann::json> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const auto first = token.find('.');
    const auto second = first == std::string::npos ? first : token.find('.', first + 1);
    // Exactly two dots are required, so "a.b" and "a.b.c.d" both stop here.
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return fail("not a signed token");
    auto headerText = Base64UrlDecode(token.substr(0, first));
    auto payloadText = Base64UrlDecode(token.substr(first + 1, second - first - 1));
    auto signature = Base64UrlDecode(token.substr(second + 1));
    if (!headerText || !payloadText || !signature)
        return fail("not base64url");
    // With exceptions off, bad JSON yields a discarded value, which is_object then turns down.
    auto header = nlohmann::json::parse(*headerText, nullptr, false);
    auto claims = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!header.is_object() || !claims.is_object())
        return fail("not JSON");
    // The algorithm is fixed here and not taken from the token, so "none" or HS256 is refused
    // before a key is looked up.
    if (header.value("alg", "") != "RS256")
        return fail("not RS256");
    const std::string kid = header.value("kid", "");
    const nlohmann::json* jwk = nullptr;
    if (jwks.contains("keys") && jwks["keys"].is_array())
        for (const auto& k : jwks["keys"])
            if (k.is_object() && k.value("kid", "") == kid)
                jwk = &k;
    if (!jwk)
        return fail("unknown key");
    auto n = Base64UrlDecode(jwk->value("n", ""));
    auto e = Base64UrlDecode(jwk->value("e", ""));
    if (!n || !e)
        return fail("bad key");
    EVP_PKEY* key = PublicKey(*n, *e);
    if (!key)
        return fail("bad key");
    // The signature covers the text as received; dumping the parsed JSON again could change
    // spacing or key order and break the match.
    const std::string input = token.substr(0, second);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool good =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                         reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!good)
        return fail("bad signature");
    // Claims are judged only after the signature holds, so a reason from here on concerns a token
    // the key really signed.
    if (claims.value("iss", "") != issuer)
        return fail("wrong issuer");
    if (claims.value("aud", "") != audience)
        return fail("wrong audience");
    // The expiry second itself is already too late: with exp 1000, a token passes at 999 and fails
    // at 1000.
    if (!claims.contains("exp") || !claims["exp"].is_number_integer() ||
        claims["exp"].get<long long>() <= nowSeconds)
        return fail("expired");
    if (!claims.contains("sub") || !claims["sub"].is_string() || claims["sub"].get<std::string>().empty())
        return fail("no subject");
    return claims;
}

} // namespace ZoveIdp
