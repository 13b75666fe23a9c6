#pragma once

#include "Platform/Http/Curl.h"
#include "Platform/Http/EasyHandlePool.h"
#include "Platform/Http/HttpFields.h"
#include "Platform/Http/HttpRequestSpec.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace Platform {

// The state of one request across its redirect hops: one libcurl easy handle at a time,
// the reply's status and headers, and where its body goes. Owned by HttpClient while in flight.
// `own` belongs to the transfer thread until it hands the transfer back and the main thread
// publishes it; the main thread reads `published` (and the progress so far) only.
class HttpTransfer {
public:
    enum class HopEnd { Done, Redirected };

    // What the request's owner sees: filled when the transfer is handed back or aborted.
    struct Result {
        bool done = false;
        bool succeeded = false;
        bool fileError = false;
        bool limitPassed = false;
        int64_t status = 0;
        int64_t receivedStatus = 0;
        int64_t bytesReceived = 0;
        std::string errorText;
        HttpFields responseHeaders;
        std::string body;
    };
    Result published;

    // Easy handles come from and go back to `handles`.
    HttpTransfer(HttpRequestSpec spec, std::shared_ptr<EasyHandlePool> handles);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Makes the easy handle for the current URL; false (and done) when it cannot be made.
    bool Open();
    CURL* Easy() const { return _easy; }
    // The current hop ended; a redirect opens the next hop in its place.
    HopEnd EndHop(CURLcode code);
    // Hands buffered stream bytes to the receiver; false when it asked to stop.
    bool DeliverStream();
    // Ends an unfinished transfer with this error text (on the thread that moves it).
    void Abort(const std::string& reason);
    // One reply header line as libcurl hands it over; false stops the transfer (a body announced
    // past the limit).
    bool HeaderLine(std::string_view line);

    // Main thread: takes the finished transfer's outcome as the published one.
    void Publish();
    // Main thread: publishes an abort at once, with what arrived so far.
    void AbortPublished(const std::string& reason);
    // Readable from any thread while in flight.
    int64_t BytesSoFar() const { return _bytesSoFar.load(std::memory_order_relaxed); }
    int64_t ReceivedStatusSoFar() const { return _statusSoFar.load(std::memory_order_relaxed); }
    // Transfer thread: true once for stream bytes that wait for the main thread.
    bool TakeStreamSignal();

    // The transfer thread's own outcome until it hands the transfer back.
    Result own;

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);

    void ApplyBody();
    void ApplyHeaders();
    HopEnd Refuse(const std::string& reason);
    bool WriteToFile(const char* data, size_t length);
    void Finish(CURLcode code);
    void FinishFile();
    void DropFile();
    void CloseEasy();

    HttpRequestSpec _spec;
    const Curl* _curl = Curl::Api();
    std::shared_ptr<EasyHandlePool> _handles;
    CURL* _easy = nullptr;
    curl_slist* _headerList = nullptr;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
    std::string _transportUrl;
    std::string _statusLine;
    int64_t _hopStatus = 0;
    bool _headersDone = false;
    bool _bodyWanted = false;
    bool _redirectPending = false;
    int _hops = 0;
    std::mutex _streamLock;
    std::string _streamPending;
    bool _streamSignalled = false;
    std::atomic<int64_t> _bytesSoFar{0};
    std::atomic<int64_t> _statusSoFar{0};
    std::filesystem::path _tempPath;
    std::FILE* _file = nullptr;
};

} // namespace Platform
