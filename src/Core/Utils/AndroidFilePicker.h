#pragma once

#include "Core/Utils/FilePickerNative.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Log.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zove::Core {

// An event whose handler list is replaced in one locked step, so subscribing and unsubscribing
// are safe from any thread; it is raised on the main thread only.
template <typename... Args> class CrossThreadEvent {
public:
    using Handler = std::function<void(Args...)>;

    [[nodiscard]] Runtime::Subscription Subscribe(Handler handler) {
        const uint64_t id = ++_state->nextId;
        {
            std::lock_guard lock(_state->mutex);
            auto next = std::make_shared<List>(*_state->handlers);
            next->push_back({id, std::make_shared<Handler>(std::move(handler))});
            _state->handlers = std::move(next);
        }
        std::weak_ptr<State> weak = _state;
        return Runtime::Subscription([weak, id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                auto next = std::make_shared<List>(*state->handlers);
                std::erase_if(*next, [id](const auto& entry) { return entry.first == id; });
                state->handlers = std::move(next);
            }
        });
    }
    bool HasSubscribers() const { return !Snapshot()->empty(); }
    size_t SubscriberCount() const { return Snapshot()->size(); }
    void Raise(Args... args) const {
        for (const auto& [id, handler] : *Snapshot())
            if (IsStill(id))
                (*handler)(args...);
    }

private:
    using List = std::vector<std::pair<uint64_t, std::shared_ptr<Handler>>>;
    struct State {
        std::mutex mutex;
        std::shared_ptr<const List> handlers = std::make_shared<List>();
        std::atomic<uint64_t> nextId{0};
    };
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(_state->mutex);
        return _state->handlers;
    }
    // A handler removed by an earlier one of the same raise is skipped.
    bool IsStill(uint64_t id) const {
        auto now = Snapshot();
        for (const auto& entry : *now)
            if (entry.first == id)
                return true;
        return false;
    }
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// The bridge to the native file picker: asks the user for one file and raises its answer on the
// main thread. One per app; a second one removes itself.
class AndroidFilePicker : public Runtime::Component {
public:
    static AndroidFilePicker* Instance();

    // The native picker's fully qualified class name (a setting of the installation).
    std::string nativeClassName = FilePickerRegistry::DESKTOP_CLASS;

    CrossThreadEvent<std::string, std::string, std::vector<uint8_t>> OnFileSelected;
    CrossThreadEvent<> OnFileSelectCanceled;
    CrossThreadEvent<std::string> OnError;

    void PickFile(std::vector<std::string> mimeTypes);

    // The shared state the callback proxies report through; it outlives the bridge.
    struct Channel;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Runtime::Logger _log{"AndroidFilePicker"};
    std::shared_ptr<Channel> _channel;
    std::shared_ptr<FilePickerNative> _native; // bound on the first pick, kept afterwards
    bool _inactive = false;
};

// Implements the native callback for one pick and forwards to its bridge while it lives.
class FilePickerCallbackProxy : public FilePickerCallback {
public:
    explicit FilePickerCallbackProxy(std::shared_ptr<AndroidFilePicker::Channel> picker)
        : picker(std::move(picker)) {}

    void onFileSelected(std::string filePath, std::string fileName, std::vector<uint8_t> fileData) override;
    void onFileSelectCanceled() override;
    void onError(std::string error) override;

    std::shared_ptr<AndroidFilePicker::Channel> picker;
};

} // namespace Zove::Core
