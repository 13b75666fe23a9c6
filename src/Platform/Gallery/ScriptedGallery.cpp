/*
 * Plays a gallery from a script. The setters and QueuePick store what later requests will get, all
 * under one mutex. RequestReadPermission and PickImage settle their result during the call and
 * wrap it with the callback for Answer. Answer queues that for a thread started on first use,
 * which posts it to Runtime::Dispatcher, so a callback never runs inside the call that asked.
 */
#include "Platform/Gallery/ScriptedGallery.h"

#include "Runtime/Dispatcher.h"

namespace Platform {

ScriptedGallery::~ScriptedGallery() {
    {
        // The lock must be gone before the join, because the thread needs the mutex to see _quit.
        // Answers still queued then are dropped.
        std::lock_guard lock(_mutex);
        _quit = true;
        _wake.notify_all();
    }
    if (_thread.joinable())
        _thread.join();
}

bool ScriptedGallery::HasReadPermission() const {
    std::lock_guard lock(_mutex);
    return _permission;
}

void ScriptedGallery::SetPermission(bool granted) {
    std::lock_guard lock(_mutex);
    _permission = granted;
}

void ScriptedGallery::SetPermissionAnswer(bool granted) {
    std::lock_guard lock(_mutex);
    _permissionAnswer = granted;
}

void ScriptedGallery::QueuePick(std::optional<std::string> path) {
    std::lock_guard lock(_mutex);
    _picks.push_back(std::move(path));
}

std::vector<ScriptedGallery::PickRequest> ScriptedGallery::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

int ScriptedGallery::PermissionRequests() const {
    std::lock_guard lock(_mutex);
    return _permissionRequests;
}

// Takes the mutex itself, so callers must have released it: std::mutex cannot be locked twice by
// one thread.
void ScriptedGallery::Answer(std::function<void()> action) {
    std::lock_guard lock(_mutex);
    // Counted before queueing and taken back after the action, so IsIdle stays false until the
    // callback has returned.
    ++*_unanswered;
    _answers.push_back([action = std::move(action), unanswered = _unanswered] {
        action();
        --*unanswered;
    });
    _wake.notify_all();
    if (_thread.joinable())
        return;
    _thread = std::thread([this] {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _quit || !_answers.empty(); });
            if (_quit)
                return;
            auto next = std::move(_answers.front());
            _answers.pop_front();
            lock.unlock();
            Runtime::Dispatcher::Post(std::move(next));
            lock.lock();
        }
    });
}

void ScriptedGallery::RequestReadPermission(PermissionCallback done) {
    bool granted = false;
    {
        std::lock_guard lock(_mutex);
        ++_permissionRequests;
        granted = _permission = _permissionAnswer;
    }
    Answer([done = std::move(done), granted] {
        if (done)
            done(granted);
    });
}

void ScriptedGallery::PickImage(std::string title, std::string mimeType, PickCallback done) {
    std::optional<std::string> answer;
    {
        std::lock_guard lock(_mutex);
        _requests.push_back({std::move(title), std::move(mimeType)});
        // With "a.png" as the only queued pick, the first request gets it and the second finds the
        // queue empty and gets nullopt.
        if (!_picks.empty()) {
            answer = std::move(_picks.front());
            _picks.pop_front();
        }
    }
    Answer([done = std::move(done), answer = std::move(answer)]() mutable {
        if (done)
            done(std::move(answer));
    });
}

} // namespace Platform
