#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct HttpHeader {
    std::string name;
    std::string value;
    // Sent only while the request's URL has this request's credentialOrigin (redirects included).
    bool originBound = false;
};

// What one request sends and where its reply goes.
struct HttpRequestSpec {
    // "GET", "POST", "PUT" or "DELETE".
    std::string method = "GET";
    std::string url;
    // Sent as is; absent means no body.
    std::optional<std::string> body;
    // In the order given; an empty value is sent as an empty header.
    std::vector<HttpHeader> headers;
    // "scheme://host:port" (UrlText::Origin) that origin-bound headers may go to.
    std::string credentialOrigin;

    // When set, the body of a successful reply goes to a temporary file beside this path,
    // renamed over it only once complete; missing folders are made.
    std::filesystem::path saveTo;
    // When set, the body of a successful reply is handed over in chunks of at most
    // STREAM_CHUNK_BYTES on the main thread, after the transport's pass; false stops the request.
    std::function<bool(std::string_view)> onChunk;

    // Safety nets in real time; the caller's own time limits run on the runtime clock.
    long connectTimeoutMs = 30000;
    // Aborts when less than 1 byte/s arrives for this many seconds; 0: never.
    long stallSeconds = 30;
    int maxRedirects = 10;
    // The body of a successful reply may be at most this long (0: no bound); a longer one stops
    // the transfer and fails the request, logging `limitName`.
    int64_t maxBodyBytes = 0;
    std::string limitName;
    // Certificate authorities to trust instead of the system's (a PEM file); empty: the system's.
    std::filesystem::path caFile;

    static constexpr size_t STREAM_CHUNK_BYTES = 16384;
};

} // namespace Platform
