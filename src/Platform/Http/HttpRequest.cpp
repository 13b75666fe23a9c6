/*
 * Gives one owner a movable handle on a transfer run by HttpClient::Main(). Start hands the spec
 * to that client, the getters read what the transfer has published, and Release aborts what is
 * unfinished. A handle without a transfer answers with zeros and empty values.
 */
#include "Platform/Http/HttpRequest.h"

#include "Platform/Http/HttpClient.h"
#include "Platform/Http/HttpTransfer.h"

#include <algorithm>
#include <cctype>

namespace Platform {

namespace {
const std::string EMPTY;
const HttpFields NO_FIELDS;
} // namespace

HttpRequest HttpRequest::Start(HttpRequestSpec spec) {
    return HttpRequest(HttpClient::Main().Start(std::move(spec)));
}

HttpRequest::~HttpRequest() {
    Release();
}

// The source is left without a transfer, so its destructor aborts nothing.
HttpRequest::HttpRequest(HttpRequest&& other) noexcept : _transfer(std::move(other._transfer)) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    // Without this check, moving a request onto itself would cancel it.
    if (this != &other) {
        Release();
        _transfer = std::move(other._transfer);
    }
    return *this;
}

void HttpRequest::Release() {
    if (_transfer && !_transfer->published.done)
        HttpClient::Main().Abort(_transfer, "cancelled");
    _transfer.reset();
}

// An empty handle counts as done but not as succeeded, so a loop polling it ends.
bool HttpRequest::IsDone() const {
    return !_transfer || _transfer->published.done;
}
bool HttpRequest::Succeeded() const {
    return _transfer && _transfer->published.done && _transfer->published.succeeded;
}
int64_t HttpRequest::Status() const {
    return _transfer ? _transfer->published.status : 0;
}
int64_t HttpRequest::ReceivedStatus() const {
    if (!_transfer)
        return 0;
    // Before the end this asks the transfer for its live value, since the published one is filled
    // in later; BytesReceived does the same.
    return _transfer->published.done ? _transfer->published.receivedStatus : _transfer->ReceivedStatusSoFar();
}
bool HttpRequest::FileError() const {
    return _transfer && _transfer->published.fileError;
}
bool HttpRequest::LimitPassed() const {
    return _transfer && _transfer->published.limitPassed;
}
const std::string& HttpRequest::ErrorText() const {
    return _transfer ? _transfer->published.errorText : EMPTY;
}
const HttpFields& HttpRequest::ResponseHeaders() const {
    return _transfer ? _transfer->published.responseHeaders : NO_FIELDS;
}
const std::string& HttpRequest::Body() const {
    return _transfer ? _transfer->published.body : EMPTY;
}
int64_t HttpRequest::BytesReceived() const {
    if (!_transfer)
        return 0;
    return _transfer->published.done ? _transfer->published.bytesReceived : _transfer->BytesSoFar();
}

// The view points into the transfer's stored headers, so it must not outlive them. Equal sizes are
// checked first because std::equal is given no end for name.
std::string_view HttpRequest::ResponseHeader(std::string_view name) const {
    for (const auto& [key, value] : ResponseHeaders()) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            return value;
        }
    }
    return {};
}

// Keeps the transfer, unlike Release, so the owner can still read the error text.
void HttpRequest::Abort(const std::string& reason) {
    if (_transfer)
        HttpClient::Main().Abort(_transfer, reason);
}

} // namespace Platform
