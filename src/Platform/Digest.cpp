/*
 * Computes MD5 and SHA-256 through OpenSSL's EVP interface, for memory in one piece and for files
 * in chunks. Both ways run through a Hasher: construct, Update any number of times, then HexResult
 * once. A failure at any step is kept in its flag and shows up only in the result, as an empty
 * string for memory and as no value for files.
 */
#include "Platform/Digest.h"

#include "Platform/Hex.h"
#include "Runtime/Log.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace Platform {

namespace {

const Runtime::Logger log("Digest");

struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct MdFree {
    void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};

// One running digest; the update function is fed in pieces.
class Hasher {
public:
    // The algorithm is fetched by name and may be missing from the loaded providers; then the
    // later calls do nothing and HexResult returns no value.
    explicit Hasher(const char* algorithm)
        : _md(EVP_MD_fetch(nullptr, algorithm, nullptr)), _ctx(EVP_MD_CTX_new()) {
        _ok = _md && _ctx && EVP_DigestInit_ex(_ctx.get(), _md.get(), nullptr) == 1;
        if (!_ok)
            log.Error("digest {} is not available", algorithm);
    }
    void Update(const void* data, size_t size) {
        if (_ok && size > 0)
            _ok = EVP_DigestUpdate(_ctx.get(), data, size) == 1;
    }
    // Finalising ends the digest, so this is called once, after the last Update. MD5's 16 bytes
    // become 32 digits, SHA-256's 32 bytes become 64.
    std::optional<std::string> HexResult() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!_ok || EVP_DigestFinal_ex(_ctx.get(), digest, &length) != 1)
            return std::nullopt;
        return Hex::Lower(std::span<const uint8_t>(digest, length));
    }

private:
    std::unique_ptr<EVP_MD, MdFree> _md;
    std::unique_ptr<EVP_MD_CTX, ContextFree> _ctx;
    bool _ok = false;
};

std::string OfBytes(const char* algorithm, const void* data, size_t size) {
    Hasher hasher(algorithm);
    hasher.Update(data, size);
    return hasher.HexResult().value_or("");
}

std::optional<std::string> OfFile(const char* algorithm, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    Hasher hasher(algorithm);
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and fails the stream, yet its bytes still count: a
        // file of 100000 bytes is fed as 65536 and then 34464. An empty file feeds nothing and
        // gives the digest of empty input.
        hasher.Update(buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end also sets the fail state, so only bad tells a real read error, which must
    // not pass as the digest of a partial file.
    if (in.bad())
        return std::nullopt;
    return hasher.HexResult();
}

} // namespace

std::string Digest::Md5(std::span<const uint8_t> data) {
    return OfBytes("MD5", data.data(), data.size());
}
std::string Digest::Md5(std::string_view text) {
    return OfBytes("MD5", text.data(), text.size());
}
std::string Digest::Sha256(std::span<const uint8_t> data) {
    return OfBytes("SHA256", data.data(), data.size());
}
std::string Digest::Sha256(std::string_view text) {
    return OfBytes("SHA256", text.data(), text.size());
}

std::optional<std::string> Digest::Md5OfFile(const std::filesystem::path& file) {
    return OfFile("MD5", file);
}
std::optional<std::string> Digest::Sha256OfFile(const std::filesystem::path& file) {
    return OfFile("SHA256", file);
}

} // namespace Platform
