/*
 * Shows a page of teaching videos whose tiles load their own preview pictures and open a shared
 * player panel when clicked. Init has to run to connect the tiles, the back button and the
 * system's back action. Pictures and videos both pass through Address, so records may hold either
 * full or server-relative addresses.
 */
#include "UI/Pages/SelfPage/DeviceTeachingPage.h"

#include "Network/NetworkCtrl.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

// ---------------------------------------------------------------- tile

std::string DeviceTeachingVideo::Address(std::string_view url) {
    // Empty and absolute addresses pass through unchanged. Others are joined with exactly one
    // slash: "base/" and "/a/b.png" give "base/a/b.png".
    if (url.empty() || url.starts_with("http://") || url.starts_with("https://"))
        return std::string(url);
    auto* network = Network::NetworkCtrl::Instance();
    std::string base = network ? network->BaseServerUrl() : std::string();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    while (!url.empty() && url.front() == '/')
        url.remove_prefix(1);
    return base + "/" + std::string(url);
}

void DeviceTeachingVideo::Start() {
    auto* network = Network::NetworkCtrl::Instance();
    auto* picture = image.Get();
    if (!network || !picture || imageUrl.empty())
        return;
    _load = network->LoadImageToUIImageAsync(Address(imageUrl), picture);
}

// ---------------------------------------------------------------- page

void DeviceTeachingPage::Init(std::function<void()> onClose) {
    callback = std::move(onClose);
    if (auto* b = back.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Back(); }));
    }
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "DeviceTeachingPage.Back"});
    for (auto& weak : deviceTeachingVideos) {
        auto* tile = weak.Get();
        auto* button = tile ? tile->GetObject().GetComponent<Runtime::Button>() : nullptr;
        if (!button)
            continue;
        button->onClick.RemoveAllListeners();
        // The address is copied at Init, so a tile's videoUrl must be set before then.
        button->onClick.AddListener(Guard([this, url = tile->videoUrl] { ClickVideo(url); }));
    }
}

void DeviceTeachingPage::ClickVideo(const std::string& url) {
    if (auto* panel = videoPlane.Get())
        panel->SetActive(true);
    if (auto* video = videoCtrl.Get())
        video->Init(DeviceTeachingVideo::Address(url), nullptr);
    _log.Info("播放教学视频");
}

void DeviceTeachingPage::CloseVideo() {
    if (auto* video = videoCtrl.Get())
        video->Stop();
    if (auto* panel = videoPlane.Get())
        panel->SetActive(false);
}

void DeviceTeachingPage::Back() {
    // The callback runs first, while the page still exists; nothing may use the page after the
    // destroy.
    if (callback)
        callback();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
