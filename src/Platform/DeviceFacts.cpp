/*
 * Describes the machine in two texts, its model and its operating system. Each getter first looks
 * for an override under the shared mutex and otherwise asks the system anew, caching nothing. Both
 * fall back to "Linux" when the system yields no text.
 */
#include "Platform/DeviceFacts.h"

#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <string_view>

namespace Platform {

namespace {

std::mutex overrideMutex;
std::optional<std::string> modelOverride;
std::optional<std::string> osOverride;

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace has no first character to keep and gives an empty string.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A file that cannot be opened leaves the line empty, so the caller sees the same result as for a
// blank one.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trimmed(line);
}

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)" gives the text between the quotes.
std::string PrettyName() {
    std::ifstream in("/etc/os-release");
    constexpr std::string_view KEY = "PRETTY_NAME=";
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(KEY))
            continue;
        std::string value = Trimmed(line.substr(KEY.size()));
        // Quotes go only as a matching pair; the size check keeps a lone quote from counting as
        // both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::string DeviceFacts::PhoneModel() {
    {
        // The inner block releases the lock before the slower system reads.
        std::lock_guard lock(overrideMutex);
        if (modelOverride)
            return *modelOverride;
    }
    std::string name = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    return name.empty() ? std::string("Linux") : name;
}

std::string DeviceFacts::OsDescription() {
    {
        std::lock_guard lock(overrideMutex);
        if (osOverride)
            return *osOverride;
    }
    std::string text;
    utsname about{};
    if (uname(&about) == 0)
        text = std::string(about.sysname) + " " + about.release;
    const std::string pretty = PrettyName();
    // Release 6.1.0 on Debian gives "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))"; if uname
    // failed, the pretty name stands alone without parentheses.
    if (!pretty.empty())
        text += text.empty() ? pretty : " (" + pretty + ")";
    return text.empty() ? std::string("Linux") : text;
}

void DeviceFacts::Override(std::optional<std::string> model, std::optional<std::string> os) {
    // Both are replaced together, so passing none for one clears its earlier override.
    std::lock_guard lock(overrideMutex);
    modelOverride = std::move(model);
    osOverride = std::move(os);
}

} // namespace Platform
