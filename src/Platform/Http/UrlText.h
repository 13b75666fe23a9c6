#pragma once

#include "Platform/Http/HttpFields.h"

#include <string>
#include <string_view>

namespace Platform {

// URL text helpers for the HTTP client.
class UrlText {
public:
    // Percent-encodes only the bytes that may never stand in a URL (space, controls, DEL,
    // non-ASCII, and " < > \ ^ ` { | }), so reserved characters and existing escapes arrive as
    // the caller built them.
    static std::string ForTransport(std::string_view url);

    // One query or form component: UTF-8 bytes, A-Z a-z 0-9 - _ . ~ kept, space as "+",
    // everything else as %XX.
    static std::string EscapeComponent(std::string_view text);
    // One path segment: as a component, but space as "%20" ("+" means itself in a path).
    static std::string EscapeSegment(std::string_view text);

    // "k=v&k2=v2", every key and value escaped.
    static std::string EncodePairs(const HttpFields& pairs);

    // "scheme://host:port" in lower case with the default port filled in; empty for anything
    // that is not an http or https URL.
    static std::string Origin(std::string_view url);

    // True for an http or https URL (scheme compared without case).
    static bool IsHttp(std::string_view url);

    // The URL with the values of credential query parameters (names holding "token" or
    // "password") replaced by "***", for logs.
    static std::string Redact(std::string_view url);
};

} // namespace Platform
