/*
 * Escapes, compares and masks URL text for HTTP requests. Escaping works byte by byte on plain
 * strings, with one light form for whole URLs and a strict one for single components. Origin
 * relies on libcurl's URL parser and returns an empty string on any failure, so callers must not
 * take two empty results for a match. Redact works on the raw query text without parsing the URL.
 */
#include "Platform/Http/UrlText.h"

#include "Platform/Http/Curl.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace Platform {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// The high four bits come first: 0x2F gives "%2F".
void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 0x0F];
}

bool IllegalInUrl(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

struct UrlHandleDeleter {
    const Curl* curl;
    void operator()(CURLU* h) const { curl->url_cleanup(h); }
};
// The text is allocated by libcurl and has to be released with its own free function.
struct CurlTextDeleter {
    const Curl* curl;
    void operator()(char* p) const { curl->free(p); }
};

// An error and a missing part both give an empty string, which Origin takes as failure.
std::string Part(const Curl& curl, CURLU* url, CURLUPart part, unsigned int flags) {
    char* raw = nullptr;
    if (curl.url_get(url, part, &raw, flags) != CURLUE_OK || !raw)
        return {};
    std::unique_ptr<char, CurlTextDeleter> owned(raw, {&curl});
    return std::string(raw);
}

// Matches anywhere in the name and in any case, so "access_token" and "newPassword" both count.
bool IsCredentialName(std::string_view name) {
    const std::string lower = Lower(name);
    return lower.find("token") != std::string::npos || lower.find("password") != std::string::npos;
}

// Unreserved bytes kept, everything else as %XX; space as "+" in form components.
std::string Escape(std::string_view text, bool spaceAsPlus) {
    std::string out;
    out.reserve(text.size());
    // Multi-byte characters are escaped one byte at a time. "a b/c" becomes "a+b%2Fc" as a form
    // component and "a%20b%2Fc" as a path segment.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

} // namespace

std::string UrlText::ForTransport(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (IllegalInUrl(c)) {
            AppendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string UrlText::EscapeComponent(std::string_view text) {
    return Escape(text, true);
}

std::string UrlText::EscapeSegment(std::string_view text) {
    return Escape(text, false);
}

std::string UrlText::EncodePairs(const HttpFields& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Even an empty key and value leave "=", so out is empty only before the first pair.
        if (!out.empty())
            out += '&';
        out += EscapeComponent(key);
        out += '=';
        out += EscapeComponent(value);
    }
    return out;
}

bool UrlText::IsHttp(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos)
        return false;
    const std::string scheme = Lower(url.substr(0, colon));
    return scheme == "http" || scheme == "https";
}

std::string UrlText::Origin(std::string_view url) {
    if (!IsHttp(url))
        return {};
    const Curl* curl = Curl::Api();
    if (!curl)
        return {};
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl->url(), {curl});
    if (!handle)
        return {};
    // The parser rejects raw spaces and control bytes, so the text is escaped in the same way as
    // for the request itself.
    const std::string text = ForTransport(url);
    if (curl->url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return {};
    const std::string scheme = Lower(Part(*curl, handle.get(), CURLUPART_SCHEME, 0));
    const std::string host = Lower(Part(*curl, handle.get(), CURLUPART_HOST, 0));
    // The flag supplies the scheme's usual port when the URL names none, so an https URL with and
    // without ":443" gives the same origin.
    const std::string port = Part(*curl, handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme.empty() || host.empty() || port.empty())
        return {};
    return scheme + "://" + host + ":" + port;
}

std::string UrlText::Redact(std::string_view url) {
    const auto question = url.find('?');
    if (question == std::string_view::npos)
        return std::string(url);
    const auto hash = url.find('#', question);
    const std::string_view query = url.substr(
        question + 1, hash == std::string_view::npos ? std::string_view::npos : hash - question - 1);
    std::string out(url.substr(0, question + 1));
    size_t start = 0;
    // The bound includes query.size() so that an empty last pair, as after a trailing "&", is
    // handled too. For "id=1&token=x" the first pair ends at 4, the next starts at 5, and the
    // result is "id=1&token=***".
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && IsCredentialName(pair.substr(0, eq))) {
            out += pair.substr(0, eq + 1);
            out += "***";
        } else {
            out += pair;
        }
        // Leaving before the "&" is added keeps the output from gaining a separator the input did
        // not have.
        if (end == query.size())
            break;
        out += '&';
        start = end + 1;
    }
    if (hash != std::string_view::npos)
        out += url.substr(hash);
    return out;
}

} // namespace Platform
