/*
 * Serves the app bundle and stored files to clients without a token. BundleVersion tells a client
 * the bundle's version and base address, and BundleFile then delivers list.json and the files
 * below that address. Both get the manifest from Manifest, so version and list agree. Values set
 * in CloudData take precedence over what lies in bundleDir on disk.
 */
#include "cloud/ResourceApi.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ZoveCloud {

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::error_code error;
    // With the error code a failing lookup gives false instead of throwing; a directory is turned
    // away here too.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file gives an empty string, which callers can tell from nullopt for a file that
    // can't be read.
    return content.str();
}

ApiReply HttpNotFound() {
    return ApiReply::Raw(404, "not found", "text/plain");
}

} // namespace

bool ResourceApi::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // Takes one segment per turn: "a/b" gives "a", then "b". The <= matters for "a/": start
    // reaches 2, the size, and the empty last segment is still seen and refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        std::string_view segment = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

void ResourceApi::Register(Router& router) {
    router.Add("GET", "/api/v1/app/version/bundle", Access::Public,
               [this](const ApiCall& call) { return BundleVersion(call); });
    // The group also matches slashes, so files in subfolders reach the same handler.
    router.Add("GET", "/bundles/(.+)", Access::Public,
               [this](const ApiCall& call) { return BundleFile(call); });
    router.Add("GET", "/files/(.+)", Access::Public, [this](const ApiCall& call) { return PlainFile(call); });
}

std::optional<std::string> ResourceApi::Manifest(const CloudData& d) const {
    if (d.bundleManifest) {
        return d.bundleManifest;
    }
    if (d.bundleDir.empty()) {
        return std::nullopt;
    }
    // Read from disk on each call, so a changed list.json shows up in the next reply.
    return ReadFile(std::filesystem::path(d.bundleDir) / "list.json");
}

ApiReply ResourceApi::BundleVersion(const ApiCall& call) {
    // Both parameters must be present, but their values do not affect the reply.
    if (call.Param("version").empty() || call.Param("platform").empty()) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        std::string version = "0.0.0";
        if (d.bundleVersion) {
            version = *d.bundleVersion;
        } else if (auto manifest = Manifest(d)) {
            // The false makes broken JSON yield a discarded value instead of an exception.
            auto parsed = nlohmann::json::parse(*manifest, nullptr, false);
            if (auto v = ApiCall::Text(parsed, "version")) {
                version = *v;
            }
        }
        return ApiReply::Ok(
            {{"bundle_version", version}, {"bundle_url", d.bundleUrl.value_or(call.baseUrl + "/bundles")}});
    });
}

ApiReply ResourceApi::BundleFile(const ApiCall& call) {
    const std::string& name = call.groups.at(0);
    // Must come before the name is joined to bundleDir, since ".." would climb out of it and an
    // absolute path would replace it.
    if (!IsSafeName(name)) {
        return HttpNotFound();
    }
    return _state.With([&](CloudData& d) {
        // Handled before bundleFiles, so an entry of that name there is not used.
        if (name == "list.json") {
            auto manifest = Manifest(d);
            return manifest ? ApiReply::Raw(200, *manifest, "application/json") : HttpNotFound();
        }
        if (auto it = d.bundleFiles.find(name); it != d.bundleFiles.end()) {
            return ApiReply::Raw(200, it->second, "application/octet-stream");
        }
        if (d.bundleDir.empty()) {
            return HttpNotFound();
        }
        auto bytes = ReadFile(std::filesystem::path(d.bundleDir) / name);
        return bytes ? ApiReply::Raw(200, std::move(*bytes), "application/octet-stream") : HttpNotFound();
    });
}

ApiReply ResourceApi::PlainFile(const ApiCall& call) {
    // Looks the name up in the state, not on disk; the download_url from OtaApi leads here.
    auto file = _state.File(call.groups.at(0));
    if (!file) {
        return HttpNotFound();
    }
    return ApiReply::Raw(200, std::move(file->bytes), file->contentType);
}

} // namespace ZoveCloud
