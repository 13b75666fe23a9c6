/*
 * Binds a native picker by class name, starts picks on it and brings its answers back to the main
 * thread as events. Each pick gets a proxy holding the shared Channel, not the component, so a
 * late answer never touches a destroyed bridge. An answer passes from proxy through Channel::Hand
 * and the Loom queue to the event. Awake must have made the Channel before a pick, and OnDestroy
 * closes it before releasing the native picker.
 */
#include "Core/Utils/AndroidFilePicker.h"

#include "Core/Loom.h"
#include "Runtime/Object.h"

#include <fmt/format.h>

#include <exception>

namespace Zove::Core {

namespace {

AndroidFilePicker*& Live() {
    static AndroidFilePicker* live = nullptr;
    return live;
}

} // namespace

struct AndroidFilePicker::Channel {
    std::mutex mutex;
    AndroidFilePicker* bridge = nullptr; // read on the main thread; cleared when the bridge goes
    bool alive = true;
    Runtime::Logger log{"AndroidFilePicker"};

    bool Alive() {
        std::lock_guard lock(mutex);
        return alive;
    }
    // Runs `raise` on the main thread at the next frame, while the bridge still lives.
    void Hand(std::function<void(AndroidFilePicker&)> raise, std::shared_ptr<Channel> self) {
        // The captured self keeps the channel alive until the action runs. The delay of 0 selects
        // Loom's immediate queue, not the timed one.
        Loom::QueueOnMainThread(
            [self = std::move(self), raise = std::move(raise)] {
                AndroidFilePicker* bridge = nullptr;
                {
                    std::lock_guard lock(self->mutex);
                    // Checked again here because the bridge may go between queueing and this
                    // frame. The lock ends before raise, since a handler that destroys the bridge
                    // would reach OnDestroy, which takes the same non-recursive mutex.
                    bridge = self->alive ? self->bridge : nullptr;
                }
                if (bridge)
                    raise(*bridge);
            },
            0);
    }
};

AndroidFilePicker* AndroidFilePicker::Instance() {
    return Live();
}

void AndroidFilePicker::Awake() {
    if (Live() && Live() != this) {
        // A rejected duplicate has no channel; this flag makes PickFile ignore calls on it.
        _inactive = true;
        _log.Warning("已有一个文件选择器，新的一个移除自身");
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    Live() = this;
    _channel = std::make_shared<Channel>();
    _channel->bridge = this;
    // The hand-over queue must exist before an answer arrives from another thread.
    Loom::Initialize();
}

void AndroidFilePicker::OnDestroy() {
    if (_channel) {
        std::lock_guard lock(_channel->mutex);
        _channel->alive = false;
        _channel->bridge = nullptr;
    }
    if (Live() == this)
        Live() = nullptr;
    // Released last and outside the channel lock: destroying a picker can join its worker, whose
    // pending answers need that mutex. They find the channel closed and drop out.
    _native.reset();
}

void AndroidFilePicker::PickFile(std::vector<std::string> mimeTypes) {
    if (_inactive)
        return;
    try {
        // Bound once, so later changes to nativeClassName have no effect. If Bind throws, _native
        // stays empty and the next pick tries again.
        if (!_native) {
            _log.Info("绑定原生文件选择器类: {}", nativeClassName);
            _native = FilePickerRegistry::Bind(nativeClassName);
        }
        auto proxy = std::make_shared<FilePickerCallbackProxy>(_channel);
        _log.Info("调用 pickFile ({} 种类型)", mimeTypes.size());
        _native->pickFile(std::move(mimeTypes), proxy);
    } catch (const std::exception& e) {
        _log.Error("打开文件选择器失败: {}", e.what());
        // Raised directly in the caller, before PickFile returns, unlike answers that arrive
        // through the proxy.
        OnError.Raise(std::string("打开文件选择器失败: ") + e.what());
    }
}

void FilePickerCallbackProxy::onFileSelected(std::string filePath, std::string fileName,
                                             std::vector<uint8_t> fileData) {
    if (!picker || !picker->Alive())
        return;
    picker->log.Info("已选择文件: {}, {} 字节", fileName, fileData.size());
    picker->Hand(
        [filePath = std::move(filePath), fileName = std::move(fileName),
         fileData = std::move(fileData)](AndroidFilePicker& bridge) {
            // Raise takes its arguments by value, so this check spares a copy of the file's bytes
            // when nobody listens.
            if (bridge.OnFileSelected.HasSubscribers())
                bridge.OnFileSelected.Raise(filePath, fileName, fileData);
        },
        picker);
}

void FilePickerCallbackProxy::onFileSelectCanceled() {
    if (!picker || !picker->Alive())
        return;
    picker->log.Info("用户取消了文件选择");
    picker->Hand(
        [](AndroidFilePicker& bridge) {
            if (bridge.OnFileSelectCanceled.HasSubscribers())
                bridge.OnFileSelectCanceled.Raise();
        },
        picker);
}

void FilePickerCallbackProxy::onError(std::string error) {
    if (!picker || !picker->Alive())
        return;
    picker->log.Error("文件选择错误: {}", error);
    picker->Hand(
        [error = std::move(error)](AndroidFilePicker& bridge) {
            if (bridge.OnError.HasSubscribers())
                bridge.OnError.Raise(error);
        },
        picker);
}

} // namespace Zove::Core
