/*
 * Keeps the requests it is given and lets other threads read, count or wait for them. Add stores
 * under _mutex and then wakes the waiters on _added; the readers take the same mutex and hand out
 * copies, which stay valid after Clear. The lookups of LoggedRequest take no lock and work on the
 * one request.
 */
#include "cloud/RequestLog.h"

#include <algorithm>
#include <cctype>

namespace ZoveCloud {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The size test must come first, because equal reads as many characters from b as a has. The
    // casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool LoggedRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameName(h.first, name); });
}

std::string LoggedRequest::Header(std::string_view name) const {
    // The first of several headers with the same name wins. A header sent empty also gives "",
    // which HasHeader can tell from an absent one.
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) {
            return value;
        }
    }
    return {};
}

bool LoggedRequest::HasParam(std::string_view name) const {
    return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
}

std::string LoggedRequest::Param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// The pointer leads into parts, so the request must outlive its use; null means no such part.
const FormPart* LoggedRequest::Part(std::string_view name) const {
    for (const auto& part : parts) {
        if (part.name == name) {
            return &part;
        }
    }
    return nullptr;
}

void RequestLog::Add(LoggedRequest request) {
    {
        std::lock_guard lock(_mutex);
        _requests.push_back(std::move(request));
    }
    // Called after the lock is released, so a woken waiter need not block on it. All are woken
    // because each may wait for a different count.
    _added.notify_all();
}

void RequestLog::Clear() {
    std::lock_guard lock(_mutex);
    _requests.clear();
}

std::vector<LoggedRequest> RequestLog::All() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

std::vector<LoggedRequest> RequestLog::Matching(std::string_view method, std::string_view path) const {
    std::lock_guard lock(_mutex);
    std::vector<LoggedRequest> found;
    for (const auto& r : _requests) {
        if (r.method == method && r.path == path) {
            found.push_back(r);
        }
    }
    return found;
}

std::size_t RequestLog::Count() const {
    std::lock_guard lock(_mutex);
    return _requests.size();
}

std::size_t RequestLog::Count(std::string_view method, std::string_view path) const {
    std::lock_guard lock(_mutex);
    return CountLocked(method, path);
}

// The caller must hold _mutex; it can't be locked again here, since std::mutex is not recursive.
std::size_t RequestLog::CountLocked(std::string_view method, std::string_view path) const {
    return static_cast<std::size_t>(std::count_if(_requests.begin(), _requests.end(), [&](const auto& r) {
        return r.method == method && r.path == path;
    }));
}

bool RequestLog::WaitForCount(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(_mutex);
    // Tested before the first wait, so requests already stored count and may end the call at once.
    // False means the limit passed with too few.
    return _added.wait_for(lock, limit, [&] { return _requests.size() >= count; });
}

bool RequestLog::WaitForCount(std::string_view method, std::string_view path, std::size_t count,
                              std::chrono::milliseconds limit) const {
    std::unique_lock lock(_mutex);
    return _added.wait_for(lock, limit, [&] { return CountLocked(method, path) >= count; });
}

} // namespace ZoveCloud
