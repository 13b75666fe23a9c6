#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZoveCloud {

// One part of a multipart body, in the order it arrived.
struct FormPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// A request as the server received it: path without query, the raw query, the decoded parameters.
struct LoggedRequest {
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<FormPart> parts;

    bool HasHeader(std::string_view name) const;
    std::string Header(std::string_view name) const; // case-insensitive name, "" when absent
    bool HasParam(std::string_view name) const;
    std::string Param(std::string_view name) const;
    const FormPart* Part(std::string_view name) const;
};

// Every request received, for tests to read; waits are bounded by the caller's limit.
class RequestLog {
public:
    void Add(LoggedRequest request);
    void Clear();

    std::vector<LoggedRequest> All() const;
    std::vector<LoggedRequest> Matching(std::string_view method, std::string_view path) const;
    std::size_t Count() const;
    std::size_t Count(std::string_view method, std::string_view path) const;

    bool WaitForCount(std::size_t count, std::chrono::milliseconds limit) const;
    bool WaitForCount(std::string_view method, std::string_view path, std::size_t count,
                      std::chrono::milliseconds limit) const;

private:
    std::size_t CountLocked(std::string_view method, std::string_view path) const;

    mutable std::mutex _mutex;
    mutable std::condition_variable _added;
    std::vector<LoggedRequest> _requests;
};

} // namespace ZoveCloud
