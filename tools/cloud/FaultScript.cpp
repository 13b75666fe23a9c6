/*
 * Holds queues of scripted replies and connection faults, one queue per method and path, for a
 * server to consult on each request. The FaultAction factories fill only the fields their kind
 * needs, Add appends actions, and Next takes them out in order until the queue is empty. One mutex
 * guards the queues, so scripts can be added while requests are served on other threads.
 */
#include "cloud/FaultScript.h"

namespace ZoveCloud {

FaultAction FaultAction::Reply(int status, std::string body, std::string contentType) {
    FaultAction a;
    a.kind = Kind::Reply;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

FaultAction FaultAction::Delay(std::chrono::milliseconds wait) {
    FaultAction a;
    a.kind = Kind::Delay;
    a.wait = wait;
    return a;
}

// The limit is kept in wait, the field Delay also uses; kind tells the two apart.
FaultAction FaultAction::Silence(std::chrono::milliseconds limit) {
    FaultAction a;
    a.kind = Kind::Silence;
    a.wait = limit;
    return a;
}

FaultAction FaultAction::Drop() {
    FaultAction a;
    a.kind = Kind::Drop;
    return a;
}

FaultAction FaultAction::Truncate(std::size_t sentBytes) {
    FaultAction a;
    a.kind = Kind::Truncate;
    a.sentBytes = sentBytes;
    return a;
}

FaultAction FaultAction::Stream(std::vector<StreamPiece> pieces) {
    FaultAction a;
    a.kind = Kind::Stream;
    a.contentType = "text/event-stream";
    a.pieces = std::move(pieces);
    return a;
}

// Add, Next and Remaining must build the same key, for example "GET /api/v1/device/config". The
// match is exact.
std::string FaultScript::Key(std::string_view method, std::string_view path) {
    std::string key(method);
    key += ' ';
    key += path;
    return key;
}

void FaultScript::Add(std::string_view method, std::string_view path, std::vector<FaultAction> actions) {
    std::lock_guard lock(_mutex);
    auto& queue = _scripts[Key(method, path)];
    for (auto& a : actions) {
        queue.push_back(std::move(a));
    }
}

// Takes no lock itself: the overload it calls locks _mutex, which is not recursive.
void FaultScript::Add(std::string_view method, std::string_view path, FaultAction action) {
    Add(method, path, std::vector<FaultAction>{std::move(action)});
}

void FaultScript::Clear() {
    std::lock_guard lock(_mutex);
    _scripts.clear();
}

std::optional<FaultAction> FaultScript::Next(std::string_view method, std::string_view path) {
    std::lock_guard lock(_mutex);
    auto it = _scripts.find(Key(method, path));
    // A used-up queue stays in the map, so an entry may exist and be empty; front() on it would be
    // undefined.
    if (it == _scripts.end() || it->second.empty()) {
        return std::nullopt;
    }
    FaultAction action = std::move(it->second.front());
    it->second.pop_front();
    return action;
}

std::size_t FaultScript::Remaining(std::string_view method, std::string_view path) const {
    std::lock_guard lock(_mutex);
    auto it = _scripts.find(Key(method, path));
    return it == _scripts.end() ? 0 : it->second.size();
}

} // namespace ZoveCloud
