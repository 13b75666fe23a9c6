/*
 * Turns a video's address into a local file name, falling back to a digest when the last path part
 * is not plain, and checks device addresses by length and character before they go into a query.
 */
#include "UI/Pages/VideoPage/VideoFileName.h"

#include "Platform/Digest.h"

#include <algorithm>
#include <cctype>

namespace Zove::UI::Pages {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" counts only with two hex digits after it: "%5F" gives 5 * 16 + 15 = 95, the
        // underscore, while "%5" at the end stays as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

bool VideoFileName::IsSafe(std::string_view name) {
    if (name.empty() || name.size() > MAX_LENGTH || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '.' || c == '_' || c == '-';
    });
}

std::string VideoFileName::For(std::string_view url) {
    // `find` gives npos when a mark is absent, so the smaller result is the first mark present, or
    // the whole address without either.
    std::string_view path = url.substr(0, std::min(url.find('?'), url.find('#')));
    const size_t slash = path.rfind('/');
    const std::string name = PercentDecoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // Checked after decoding, so a "%2F" that became "/" is refused.
    if (IsSafe(name))
        return name;
    return "video_" + Platform::Digest::Md5(url) + ".mp4";
}

bool IsPlainMac(std::string_view mac) {
    if (mac.empty() || mac.size() > 32)
        return false;
    return std::all_of(mac.begin(), mac.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':'; });
}

} // namespace Zove::UI::Pages
