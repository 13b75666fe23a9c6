#pragma once

#include "Platform/Http/HttpFields.h"
#include "Platform/Http/HttpRequestSpec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

class HttpTransfer;

// A request in flight on HttpClient::Main(), polled by its owner (once a frame). Dropping an
// unfinished request aborts it and releases its handle.
class HttpRequest {
public:
    HttpRequest() = default;
    static HttpRequest Start(HttpRequestSpec spec);

    ~HttpRequest();
    HttpRequest(HttpRequest&& other) noexcept;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool IsValid() const { return _transfer != nullptr; }
    bool IsDone() const;
    // A whole reply with a status below 400 (and, for a download, the file in place).
    bool Succeeded() const;
    // The reply's status; 0 when no whole reply arrived.
    int64_t Status() const;
    // The status line that arrived, even when the body was then cut off; 0 when none did.
    int64_t ReceivedStatus() const;
    // Saving the body to its file failed.
    bool FileError() const;
    // The reply was stopped for passing its maxBodyBytes; asking again gets the same one.
    bool LimitPassed() const;
    const std::string& ErrorText() const;
    const HttpFields& ResponseHeaders() const;
    // The first header of that name (any case); empty when absent.
    std::string_view ResponseHeader(std::string_view name) const;
    const std::string& Body() const;
    int64_t BytesReceived() const;

    void Abort(const std::string& reason);

private:
    explicit HttpRequest(std::shared_ptr<HttpTransfer> transfer) : _transfer(std::move(transfer)) {}
    void Release();

    std::shared_ptr<HttpTransfer> _transfer;
};

} // namespace Platform
