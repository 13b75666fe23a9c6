#include "Platform/Video/VideoSource.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace Platform {

namespace {

// Containers a phone app plays; playlists (hls) only over the network, where every segment is
// held to http and https too. Names as FFmpeg spells its demuxers.
constexpr const char* NETWORK_FORMATS =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpegts,hls,flv,avi,mp3,aac,wav,ogg";
constexpr const char* FILE_FORMATS = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpegts,flv,avi,mp3,aac,wav,ogg";
constexpr const char* NETWORK_PROTOCOLS = "http,https,tcp,tls,crypto,httpproxy";

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<VideoSource> Refuse(std::string* why, const char* reason) {
    if (why)
        *why = reason;
    return std::nullopt;
}

bool InsideFolder(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty())
            continue; // a trailing separator
        if (f == file.end() || *f != *d)
            return false;
    }
    return f != file.end();
}

} // namespace

std::optional<VideoSource> VideoSource::Check(std::string_view url, const fs::path& dataFolder,
                                              std::string* why) {
    if (url.empty())
        return Refuse(why, "empty address");
    if (url.find('\0') != std::string_view::npos ||
        std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20; }))
        return Refuse(why, "control characters in the address");

    const std::string lower = Lower(url.substr(0, 8));
    if (lower.starts_with("http://") || lower.starts_with("https://")) {
        // The host part must exist: "http://" alone, or "https:///etc", is not an address.
        const size_t hostAt = lower.starts_with("https") ? 8 : 7;
        if (url.size() <= hostAt || url[hostAt] == '/')
            return Refuse(why, "no host");
        return VideoSource{std::string(url), NETWORK_PROTOCOLS, NETWORK_FORMATS, false};
    }

    // Anything else with a scheme ("file:", "concat:", "subfile:", "pipe:", "data:" ...) is refused;
    // only plain absolute paths are files.
    if (url.front() != '/')
        return Refuse(why, "only http, https or a file of the app's data folder");
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(dataFolder, ec);
    if (ec || folder.empty())
        return Refuse(why, "no data folder");
    // Resolves "..", and symbolic links that point out of the folder.
    const fs::path file = fs::canonical(fs::path(std::string(url)), ec);
    if (ec)
        return Refuse(why, "no such file");
    if (!InsideFolder(file, folder))
        return Refuse(why, "outside the app's data folder");
    if (!fs::is_regular_file(file, ec))
        return Refuse(why, "not a file");
    return VideoSource{"file:" + file.string(), "file", FILE_FORMATS, true};
}

} // namespace Platform
