/*
 * Hashes bundles and writes the manifest that lists them. Write checks the version first, then
 * measures and hashes each bundle in the order given, and stops at the first one it cannot read.
 * The output is touched only after that: the JSON goes to a temporary path, and the commit follows
 * once it is flushed and closed.
 */
#include "ManifestBuilder.h"

#include "AtomicOutput.h"

#include "Runtime/Bundles/BundleManifest.h"
#include "Runtime/Bundles/DottedVersion.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace Zove::Tools {

namespace fs = std::filesystem;

std::optional<std::string> ManifestBuilder::Md5OfFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return std::nullopt;
    char buffer[1 << 16];
    // The last read of a file usually comes up short and fails, yet gcount still holds bytes that
    // must be hashed: 70000 bytes arrive as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(in.gcount())) != 1)
            return std::nullopt;
    }
    // Reaching the end sets eofbit and failbit only; badbit means the read broke off, and the
    // digest would cover just part of the file.
    if (in.bad())
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

bool ManifestBuilder::Write(const fs::path& output, const std::string& version,
                            const std::vector<fs::path>& bundles, std::string& error) {
    if (!Runtime::DottedVersion::Parse(version)) {
        error = fmt::format("'{}' is not a version of two to four dotted numbers", version);
        return false;
    }
    Runtime::BundleManifest manifest;
    manifest.version = version;
    for (const auto& bundle : bundles) {
        std::error_code ec;
        auto size = fs::file_size(bundle, ec);
        auto md5 = ec ? std::nullopt : Md5OfFile(bundle);
        if (!md5) {
            error = fmt::format("cannot read {}", bundle.string());
            return false;
        }
        manifest.assetbundles.push_back({bundle.filename().string(), static_cast<int64_t>(size), *md5});
    }
    fs::path temporary = AtomicOutput::TemporaryFor(output);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << manifest.ToJson() << '\n';
        // Flushing here brings a write error out before the commit, which runs after the inner
        // scope has closed the stream.
        if (!out.flush()) {
            error = fmt::format("cannot write {}", temporary.string());
            return false;
        }
    }
    return AtomicOutput::Commit(output, error);
}

} // namespace Zove::Tools
