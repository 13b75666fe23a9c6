#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Object;
} // namespace Runtime
namespace Zove::UI::Components {
class VideoCtrl;
}

namespace Zove::UI::Pages {

// One tile of the teaching page: its picture and the video it plays. Addresses without a scheme
// are paths on the app's cloud.
class DeviceTeachingVideo : public Runtime::Component {
public:
    std::string videoUrl;
    std::string imageUrl;
    Runtime::WeakRef<Runtime::Image> image;

    // The address as fetched: absolute ones unchanged, paths joined to the cloud's base address.
    static std::string Address(std::string_view url);

protected:
    void Start() override;

private:
    Runtime::Task<> _load;
};

// Teaching videos of one language as tiles; a tile plays its video in an overlay.
class DeviceTeachingPage : public Runtime::Component {
public:
    // Per language: 0 Chinese, 1 English.
    static constexpr const char* TEMPLATES[2] = {"deviceTeachingPageZh", "deviceTeachingPageEn"};

    std::vector<Runtime::WeakRef<DeviceTeachingVideo>> deviceTeachingVideos;
    Runtime::WeakRef<Runtime::Object> videoPlane;
    Runtime::WeakRef<Components::VideoCtrl> videoCtrl;
    Runtime::WeakRef<Runtime::Button> back;
    std::function<void()> callback;

    void Init(std::function<void()> onClose);
    void ClickVideo(const std::string& url);
    void CloseVideo();
    void Back();

private:
    Runtime::Logger _log{"DeviceTeachingPage"};
};

} // namespace Zove::UI::Pages
