#pragma once

#include "Platform/Http/HttpFields.h"
#include "Platform/Http/HttpRequestSpec.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace Platform {

// The state of one request across its redirect hops: one libcurl easy handle at a time,
// the reply's status and headers, and where its body goes. Owned by HttpClient while in flight.
class HttpTransfer {
public:
    enum class HopEnd { Done, Redirected };

    explicit HttpTransfer(HttpRequestSpec spec);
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
    // Ends an unfinished transfer with this error text.
    void Abort(const std::string& reason);

    bool done = false;
    bool succeeded = false;
    bool fileError = false;
    bool limitPassed = false;
    int64_t status = 0;
    // The status line of the reply that arrived, even when its body did not arrive whole.
    int64_t receivedStatus = 0;
    int64_t bytesReceived = 0;
    std::string errorText;
    HttpFields responseHeaders;
    std::string body;

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);

    void ApplyBody();
    void ApplyHeaders();
    bool HeaderLine(std::string_view line);
    HopEnd Refuse(const std::string& reason);
    bool WriteToFile(const char* data, size_t length);
    void Finish(CURLcode code);
    void FinishFile();
    void DropFile();
    void CloseEasy();

    HttpRequestSpec _spec;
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
    std::string _streamPending;
    std::filesystem::path _tempPath;
    std::FILE* _file = nullptr;
};

} // namespace Platform
