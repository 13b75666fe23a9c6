#pragma once

#include "Platform/Gallery/Gallery.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// The gallery where no desktop portal runs, and in tests: it answers from a thread of its own
// with what it was told; an unscripted pick is a cancel.
class ScriptedGallery : public Gallery {
public:
    ScriptedGallery() = default;
    ~ScriptedGallery() override;

    bool HasReadPermission() const override;
    void RequestReadPermission(PermissionCallback done) override;
    void PickImage(std::string title, std::string mimeType, PickCallback done) override;

    void SetPermission(bool granted);
    // The answer a permission request gets (and the permission from then on).
    void SetPermissionAnswer(bool granted);
    void QueuePick(std::optional<std::string> path);

    struct PickRequest {
        std::string title;
        std::string mimeType;
    };
    std::vector<PickRequest> Requests() const;
    int PermissionRequests() const;
    // No answer is on its way to the main thread (tests hold their clock until then).
    bool IsIdle() const { return *_unanswered == 0; }

private:
    void Answer(std::function<void()> action);

    mutable std::mutex _mutex;
    bool _permission = true;
    bool _permissionAnswer = true;
    int _permissionRequests = 0;
    std::deque<std::optional<std::string>> _picks;
    std::vector<PickRequest> _requests;
    // One answering thread, so that answers keep the order of the requests.
    std::condition_variable _wake;
    std::deque<std::function<void()>> _answers;
    bool _quit = false;
    // Shared with the answers posted: one may run after the gallery is replaced.
    std::shared_ptr<std::atomic<int>> _unanswered = std::make_shared<std::atomic<int>>(0);
    std::thread _thread;
};

} // namespace Platform
