/*
 * Runs one HTTP request through libcurl, from preparing an easy handle to a final result, and
 * follows redirects itself. Open sets up a handle for the current URL; while it runs, HeaderLine
 * judges the reply and OnWrite passes wanted body bytes to a stream buffer, a temporary file or
 * memory. EndHop then either calls Open again for a redirect target or ends the transfer, mostly
 * through Finish, which fills `own`. Publish moves that outcome into `published`. The stream
 * buffer is shared under a lock and two progress values are atomic; `own` has no guard and depends
 * on the hand-over between threads.
 */
#include "Platform/Http/HttpTransfer.h"

#include "Platform/Files.h"
#include "Platform/Guid.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

#include <unistd.h>

namespace Platform {

namespace {

const Runtime::Logger log("HttpTransfer");

// Sizes are compared first because std::equal reads as many characters from b as a holds. The
// lambda takes unsigned char since std::tolower is undefined for negative values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Header text from outside must not be able to add lines of its own.
bool SafeHeaderText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Other 3xx codes, such as 304, count as final replies, and being below 400 they end as succeeded.
bool IsRedirectStatus(int64_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Headers that prove who is asking; a bound one is already kept to its own origin.
bool IsCredentialHeader(std::string_view name) {
    return SameName(name, "Authorization") || SameName(name, "Cookie") ||
           SameName(name, "Proxy-Authorization");
}

bool HasHeader(const HttpFields& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameName(h.first, name); });
}

// Gives the first value that parses to its very end; "10abc" is passed over. Without a result only
// the early check in HeaderLine is skipped, as OnWrite still counts the bytes that arrive.
std::optional<int64_t> ContentLength(const HttpFields& headers) {
    for (const auto& [name, value] : headers) {
        if (!SameName(name, "Content-Length"))
            continue;
        int64_t length = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (ec == std::errc() && end == value.data() + value.size())
            return length;
    }
    return std::nullopt;
}

} // namespace

HttpTransfer::HttpTransfer(HttpRequestSpec spec, std::shared_ptr<EasyHandlePool> handles)
    : _spec(std::move(spec)), _handles(std::move(handles)) {}

HttpTransfer::~HttpTransfer() {
    CloseEasy();
    DropFile();
}

// Both pointers are nulled, so Open, Finish, Abort and the destructor can call this in any
// sequence without freeing twice. The handle goes back before the list is freed because libcurl
// uses the header list by pointer and does not copy it.
void HttpTransfer::CloseEasy() {
    if (_easy) {
        _handles->Give(_easy);
        _easy = nullptr;
    }
    if (_headerList) {
        _curl->slist_free_all(_headerList);
        _headerList = nullptr;
    }
}

bool HttpTransfer::Open() {
    // Only the state of a single hop is reset here. _hops keeps counting across the chain;
    // otherwise a redirect loop would never reach maxRedirects.
    CloseEasy();
    _errorBuffer[0] = '\0';
    _statusLine.clear();
    _hopStatus = 0;
    _headersDone = false;
    _bodyWanted = false;
    _redirectPending = false;
    own.responseHeaders.clear();

    _easy = _handles->Take();
    if (!_easy) {
        Finish(CURLE_FAILED_INIT);
        return false;
    }
    _transportUrl = UrlText::ForTransport(_spec.url);
    _curl->easy_setopt(_easy, CURLOPT_URL, _transportUrl.c_str());
    // Lets the code that drives the handle get back to this object through CURLINFO_PRIVATE.
    _curl->easy_setopt(_easy, CURLOPT_PRIVATE, this);
    // Keeps libcurl from using signals for its timeouts, which does not work well in a program
    // with several threads.
    _curl->easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    // Addresses come from cloud records: nothing but the web protocols, for the first request
    // and for any redirect. Redirects are followed by hand so headers can be re-judged per hop.
    _curl->easy_setopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    _curl->easy_setopt(_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    _curl->easy_setopt(_easy, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl writes into this member while the handle runs; Finish prefers its text to the
    // general one for the error code.
    _curl->easy_setopt(_easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    _curl->easy_setopt(_easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    _curl->easy_setopt(_easy, CURLOPT_HEADERDATA, this);
    _curl->easy_setopt(_easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
    _curl->easy_setopt(_easy, CURLOPT_WRITEDATA, this);
    _curl->easy_setopt(_easy, CURLOPT_CONNECTTIMEOUT_MS, _spec.connectTimeoutMs);
    if (!_spec.caFile.empty())
        _curl->easy_setopt(_easy, CURLOPT_CAINFO, _spec.caFile.c_str());
    // The transfer fails once it stays below 1 byte per second for stallSeconds. With 30, half a
    // minute of silence ends it, while a slow reply that keeps moving may take as long as it
    // needs.
    if (_spec.stallSeconds > 0) {
        _curl->easy_setopt(_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        _curl->easy_setopt(_easy, CURLOPT_LOW_SPEED_TIME, _spec.stallSeconds);
    }
    ApplyBody();
    ApplyHeaders();
    return true;
}

void HttpTransfer::ApplyBody() {
    const std::string& method = _spec.method;
    if (method == "POST") {
        _curl->easy_setopt(_easy, CURLOPT_POST, 1L);
    } else if (method == "GET") {
        _curl->easy_setopt(_easy, CURLOPT_HTTPGET, 1L);
    } else {
        // This replaces only the verb. When there is a body, POSTFIELDS below makes libcurl send
        // it, so a PUT takes the same path as a POST.
        _curl->easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (_spec.body || method == "POST") {
        // libcurl keeps the pointer and does not copy the bytes, so both candidates are members of
        // _spec that stay unchanged while the hop runs. A null pointer would make it ask a read
        // callback for the body, hence a real one even for size 0.
        const std::string& bytes = _spec.body ? *_spec.body : _spec.method; // never read when size is 0
        const curl_off_t size = _spec.body ? static_cast<curl_off_t>(_spec.body->size()) : 0;
        _curl->easy_setopt(_easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
        _curl->easy_setopt(_easy, CURLOPT_POSTFIELDS, bytes.data());
    }
}

void HttpTransfer::ApplyHeaders() {
    // No "100-continue" round trip for larger bodies.
    _headerList = _curl->slist_append(_headerList, "Expect:");
    // Parsing the URL costs more than the rest of the request's setup: only for a bound header.
    std::optional<bool> sameOrigin;
    for (const auto& h : _spec.headers) {
        // Runs again for each hop, since Open calls this method with the new URL. The check for an
        // empty credentialOrigin matters because Origin returns an empty string for a URL it
        // cannot parse, and two empty strings would compare equal.
        if (h.originBound && !sameOrigin)
            sameOrigin =
                !_spec.credentialOrigin.empty() && UrlText::Origin(_spec.url) == _spec.credentialOrigin;
        if (h.originBound && !*sameOrigin)
            continue;
        // A header that fails this test is left out without an error, and the request goes on.
        if (h.name.empty() || !SafeHeaderText(h.name) || !SafeHeaderText(h.value))
            continue;
        // "Name;" is libcurl's form of a header with an empty value ("Name:" would remove it).
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        _headerList = _curl->slist_append(_headerList, line.c_str());
    }
    _curl->easy_setopt(_easy, CURLOPT_HTTPHEADER, _headerList);
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    const size_t length = size * count;
    // Any other count than the one given stops the transfer.
    return static_cast<HttpTransfer*>(self)->HeaderLine(std::string_view(data, length)) ? length : 0;
}

bool HttpTransfer::HeaderLine(std::string_view line) {
    // The blank line that closes the headers becomes empty here, which is what the check for the
    // end of the headers looks for.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new reply begins (after a 100 Continue, for one): its headers replace the earlier ones.
        own.responseHeaders.clear();
        _statusLine = std::string(line);
        _headersDone = false;
        _hopStatus = 0;
        // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404 and
        // "HTTP/2 200" gives 200. If they are not digits, _hopStatus stays 0, which Finish treats
        // as no reply.
        const auto space = line.find(' ');
        const std::string_view code =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 3);
        // Three digits or no status at all ("-12" would otherwise parse).
        if (code.size() == 3 &&
            std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); })) {
            std::from_chars(code.data(), code.data() + code.size(), _hopStatus);
        }
        return true;
    }
    if (line.empty()) {
        if (_hopStatus >= 100 && _hopStatus < 200)
            return true; // an interim reply; the real one follows
        _headersDone = true;
        // A 302 with a Location is a hop and its body is dropped; a 302 without one is handled as
        // the reply itself, so its body is kept. A 404 is final too, but its body is not wanted.
        _redirectPending = IsRedirectStatus(_hopStatus) && HasHeader(own.responseHeaders, "Location");
        _bodyWanted = _hopStatus > 0 && _hopStatus < 400 && !_redirectPending;
        // A pending redirect leaves receivedStatus and the shared progress value alone, so the
        // owner does not see a 302 that is about to be followed.
        if (!_redirectPending) {
            own.receivedStatus = _hopStatus;
            _statusSoFar.store(own.receivedStatus, std::memory_order_relaxed);
        }
        // A reply that announces a body past the limit is stopped before any of it arrives.
        if (_bodyWanted && _spec.maxBodyBytes > 0) {
            const auto announced = ContentLength(own.responseHeaders);
            // A length equal to the limit still passes. The false return makes OnHeader report 0
            // bytes, libcurl fails the transfer, and Finish words the error from limitPassed.
            if (announced && *announced > _spec.maxBodyBytes) {
                own.limitPassed = true;
                return false;
            }
        }
        return true;
    }
    // The split is at the first colon, so a value with colons of its own, such as a time, stays
    // whole. Lines without a colon are ignored.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return true;
    own.responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                     std::string(Trim(line.substr(colon + 1))));
    return true;
}

size_t HttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t length = size * count;
    // The body of an error status or of a redirect is not the reply's.
    if (!t->_bodyWanted)
        return length;
    // Checked before anything is stored: with a limit of 100 and 90 bytes received, a block of 20
    // would make 110, so none of it is kept and the count stays at 90.
    if (t->_spec.maxBodyBytes > 0 &&
        t->own.bytesReceived + static_cast<int64_t>(length) > t->_spec.maxBodyBytes) {
        t->own.limitPassed = true;
        return 0;
    }
    t->own.bytesReceived += static_cast<int64_t>(length);
    t->_bytesSoFar.store(t->own.bytesReceived, std::memory_order_relaxed);
    // The receiver comes first: streamed bytes go neither to a file nor into own.body.
    if (t->_spec.onChunk) {
        std::lock_guard lock(t->_streamLock);
        t->_streamPending.append(data, length);
    } else if (!t->_spec.saveTo.empty()) {
        if (!t->WriteToFile(data, length))
            return 0;
    } else {
        t->own.body.append(data, length);
    }
    return length;
}

bool HttpTransfer::WriteToFile(const char* data, size_t length) {
    // Opened only when the first bytes arrive, so a request that fails earlier creates nothing on
    // disk.
    if (!_file) {
        std::error_code ec;
        const auto folder = _spec.saveTo.parent_path();
        // The error code is not looked at, because a missing folder makes fopen fail just below.
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        _tempPath = _spec.saveTo;
        // The temporary file sits beside its target, so the rename stays within one folder. The
        // random part keeps two transfers to the same target apart.
        _tempPath += ".part-" + Guid::NewV4(Guid::Format::Digits).substr(0, 12);
        _file = std::fopen(_tempPath.c_str(), "wb");
        if (!_file) {
            own.fileError = true;
            own.errorText = fmt::format("cannot write {}: {}", _spec.saveTo.string(), std::strerror(errno));
            // No file was created, so DropFile must not find a name to remove.
            _tempPath.clear();
            return false;
        }
    }
    if (length > 0 && std::fwrite(data, 1, length, _file) != length) {
        own.fileError = true;
        own.errorText = fmt::format("cannot write {}: {}", _spec.saveTo.string(), std::strerror(errno));
        return false;
    }
    return true;
}

void HttpTransfer::FinishFile() {
    if (!_file && !WriteToFile(nullptr, 0))
        return; // an empty reply still gives an (empty) file
    // On disk before the rename: a power cut leaves the old file or the new one, never a torn one.
    const bool flushed = std::fflush(_file) == 0 && ::fsync(::fileno(_file)) == 0;
    // fclose stands first so that it runs even after a failed flush; with the operands swapped, &&
    // would skip it and leave the file open.
    const bool closed = std::fclose(_file) == 0 && flushed;
    _file = nullptr;
    std::error_code ec;
    if (closed)
        std::filesystem::rename(_tempPath, _spec.saveTo, ec);
    // The rename changes the folder and not the file, so the fsync above does not cover it.
    if (closed && !ec)
        Files::SyncFolder(_spec.saveTo.parent_path());
    if (!closed || ec) {
        own.fileError = true;
        own.errorText = fmt::format("cannot write {}: {}", _spec.saveTo.string(),
                                    closed ? ec.message() : std::string(std::strerror(errno)));
        DropFile();
        return;
    }
    _tempPath.clear();
}

// Removes the unfinished temporary file and leaves the target untouched. Repeated calls do
// nothing, and the error code overload keeps a failed removal from throwing, which matters in the
// destructor.
void HttpTransfer::DropFile() {
    if (_file) {
        std::fclose(_file);
        _file = nullptr;
    }
    if (!_tempPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(_tempPath, ec);
        _tempPath.clear();
    }
}

HttpTransfer::HopEnd HttpTransfer::EndHop(CURLcode code) {
    if (code == CURLE_OK && _redirectPending) {
        char* location = nullptr;
        // With automatic following off, libcurl gives here the absolute address it would have gone
        // to, already resolved against the current URL.
        _curl->easy_getinfo(_easy, CURLINFO_REDIRECT_URL, &location);
        if (location) {
            // Counted before the comparison: with maxRedirects at 5 the fifth redirect is followed
            // and the sixth ends the transfer.
            if (++_hops > _spec.maxRedirects) {
                Finish(CURLE_TOO_MANY_REDIRECTS);
                return HopEnd::Done;
            }
            if (!UrlText::IsHttp(location)) {
                Finish(CURLE_UNSUPPORTED_PROTOCOL);
                return HopEnd::Done;
            }
            const std::string from = UrlText::Origin(_spec.url);
            const std::string to = UrlText::Origin(location);
            // An address that Origin cannot parse gives an empty string, so coming from https it
            // is refused here as well.
            if (from.starts_with("https:") && !to.starts_with("https:")) {
                return Refuse("redirect from https to http refused");
            }
            // As browsers do: 303, and 301/302 after a POST, continue as a GET without body.
            if (_hopStatus == 303 || (_spec.method == "POST" && (_hopStatus == 301 || _hopStatus == 302))) {
                // Happens before the origin check below, so a POST answered with 303 may lead to
                // another origin, as its body is already gone. A 307 or 308 keeps method and body.
                _spec.method = "GET";
                _spec.body.reset();
                std::erase_if(_spec.headers,
                              [](const HttpHeader& h) { return SameName(h.name, "Content-Type"); });
            }
            // A body (a sign-in's password, say) is meant for the origin it was sent to; our calls
            // all go to the cloud's own origin, so one sent elsewhere is an error, not a hop.
            if (from != to && (_spec.body || std::any_of(_spec.headers.begin(), _spec.headers.end(),
                                                         [](const HttpHeader& h) {
                                                             // Bound headers do not block the hop, because
                                                             // ApplyHeaders judges them again for the new URL.
                                                             return !h.originBound &&
                                                                    IsCredentialHeader(h.name);
                                                         }))) {
                return Refuse("redirect to another origin would carry the request's body or credentials");
            }
            // The text belongs to the easy handle, so it must be copied before Open gives that
            // handle back.
            _spec.url = location;
            return Open() ? HopEnd::Redirected : HopEnd::Done;
        }
        own.receivedStatus = _hopStatus; // a redirect status without a target is the reply itself
        _statusSoFar.store(own.receivedStatus, std::memory_order_relaxed);
    }
    Finish(code);
    return HopEnd::Done;
}

// Ends through Abort and not Finish, so the reason is kept as the error text.
HttpTransfer::HopEnd HttpTransfer::Refuse(const std::string& reason) {
    log.Warning("{}: {}", UrlText::Redact(_spec.url), reason);
    Abort(reason);
    return HopEnd::Done;
}

// The first ending wins; later calls change nothing. If a connection breaks in the middle of a 200
// reply's body, status becomes 0 while receivedStatus still says 200.
void HttpTransfer::Finish(CURLcode code) {
    if (own.done)
        return;
    if (code == CURLE_OK && _hopStatus > 0) {
        own.status = _hopStatus;
        own.succeeded = own.status < 400;
        if (!own.succeeded)
            own.errorText = _statusLine.empty() ? fmt::format("HTTP {}", own.status) : _statusLine;
    } else {
        // No whole reply: counted as none, whatever status line may have come first.
        own.status = 0;
        own.succeeded = false;
        // WriteToFile has already named the path and the cause, which says more than libcurl's
        // plain write error.
        if (!own.fileError) {
            own.errorText = _errorBuffer[0] ? std::string(_errorBuffer)
                            : _curl         ? std::string(_curl->easy_strerror(code))
                                            : std::string("the HTTP library cannot be opened");
            if (code == CURLE_TOO_MANY_REDIRECTS)
                own.errorText = "too many redirects";
            if (code == CURLE_UNSUPPORTED_PROTOCOL && _hops > 0)
                own.errorText = "redirect to an unsupported address";
        }
        if (own.limitPassed) {
            own.errorText =
                fmt::format("reply larger than the {} limit of {} bytes",
                            _spec.limitName.empty() ? "reply" : _spec.limitName, _spec.maxBodyBytes);
            log.Warning("{}: {}, transfer stopped", UrlText::Redact(_spec.url), own.errorText);
        }
    }
    if (!_spec.saveTo.empty()) {
        // The target is replaced only for a successful reply. If that fails, succeeded is taken
        // back although status keeps the server's code.
        if (own.succeeded) {
            FinishFile();
            if (own.fileError)
                own.succeeded = false;
        } else {
            DropFile();
        }
    }
    own.done = true;
    CloseEasy();
}

// Leaves receivedStatus and bytesReceived as they are, so what had arrived by then can still be
// read.
void HttpTransfer::Abort(const std::string& reason) {
    if (own.done)
        return;
    DropFile();
    own.status = 0;
    own.succeeded = false;
    own.errorText = reason;
    own.done = true;
    CloseEasy();
}

// `own` is moved from, so its contents must not be relied on afterwards.
void HttpTransfer::Publish() {
    published = std::move(own);
    published.done = true;
}

// Reads the atomic progress values and not `own`, which the transfer thread may still be writing.
// The transfer itself is not stopped here.
void HttpTransfer::AbortPublished(const std::string& reason) {
    if (published.done)
        return;
    published.done = true;
    published.succeeded = false;
    published.status = 0;
    published.receivedStatus = ReceivedStatusSoFar();
    published.bytesReceived = BytesSoFar();
    published.errorText = reason;
}

// Three blocks that arrive before a delivery raise one signal, not three.
bool HttpTransfer::TakeStreamSignal() {
    std::lock_guard lock(_streamLock);
    if (_streamPending.empty() || _streamSignalled)
        return false;
    _streamSignalled = true;
    return true;
}

bool HttpTransfer::DeliverStream() {
    if (!_spec.onChunk)
        return true;
    std::string pending;
    {
        std::lock_guard lock(_streamLock);
        // The buffer is emptied and the signal reset under one lock, so bytes that arrive later
        // raise a new signal. The receiver runs after the lock is released and does not hold up
        // OnWrite.
        pending = std::move(_streamPending);
        // A moved-from string has unspecified contents, so it is cleared before OnWrite appends
        // again.
        _streamPending.clear();
        _streamSignalled = false;
    }
    if (pending.empty())
        return true;
    // With a chunk size of 4 and 10 bytes pending, the receiver gets 4, 4 and 2 bytes. If it
    // returns false, the rest of this batch is dropped.
    for (size_t at = 0; at < pending.size(); at += HttpRequestSpec::STREAM_CHUNK_BYTES) {
        const size_t n = std::min(HttpRequestSpec::STREAM_CHUNK_BYTES, pending.size() - at);
        if (!_spec.onChunk(std::string_view(pending).substr(at, n)))
            return false;
    }
    return true;
}

} // namespace Platform
