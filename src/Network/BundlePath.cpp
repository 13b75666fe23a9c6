/*
 * Checks a bundle name purely as text and joins it to the folder only if it passes.
 */
#include "Network/BundlePath.h"

namespace Zove::Network {

bool BundlePath::IsSafeName(std::string_view name) {
    // A bare ".ab" fails too: its 3 characters do not exceed the extension's length.
    if (name.size() <= EXTENSION.size() || !name.ends_with(EXTENSION) || name.front() == '/')
        return false;
    for (const char c : name) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\')
            return false;
    }
    size_t start = 0;
    while (true) {
        const size_t end = name.find('/', start);
        const std::string_view segment =
            name.substr(start, end == std::string_view::npos ? end : end - start);
        // In "a//b.ab" the second segment is empty, so the name is refused.
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::optional<std::filesystem::path> BundlePath::Resolve(const std::filesystem::path& folder,
                                                         std::string_view name) {
    if (!IsSafeName(name))
        return std::nullopt;
    return folder / std::filesystem::path(std::string(name));
}

} // namespace Zove::Network
