/*
 * Serves still pictures through the camera interface. The camera and the feeds opened from it
 * share one Script: Show puts a new frame there, playing feeds hand that frame out, and Open and
 * the feeds record there what was asked of them. Because the Script is held by shared_ptr, a feed
 * stays usable after its camera is gone.
 */
#include "Platform/Camera/ScriptedCamera.h"

#include "Platform/Files.h"
#include "Runtime/Log.h"
#include "Runtime/Render/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace Platform {

namespace {

const Runtime::Logger kLog("ScriptedCamera");

class ScriptedFeed : public CameraFeed {
public:
    // The number of empty frames is copied here, so each feed counts down on its own and a later
    // change to the script affects only feeds opened afterwards.
    explicit ScriptedFeed(std::shared_ptr<ScriptedCamera::Script> script)
        : _script(std::move(script)), _emptyLeft(_script->emptyFrames) {}

    bool IsPlaying() const override { return _playing; }
    void Play() override { _playing = true; }
    void Stop() override { _playing = false; }
    std::shared_ptr<const CameraFrame> Frame() const override {
        if (!_playing)
            return nullptr;
        // With emptyFrames at 2, the first two calls while playing give null and the third gives
        // the picture. Width and Height call Frame too, so each of them uses up one.
        if (_emptyLeft > 0) {
            --_emptyLeft;
            return nullptr;
        }
        return _script->frame;
    }
    void SetAutoFocusPoint(float x, float y) override { _script->focusPoints.emplace_back(x, y); }

private:
    std::shared_ptr<ScriptedCamera::Script> _script;
    bool _playing = false;
    mutable int _emptyLeft;
};

} // namespace

std::unique_ptr<ScriptedCamera> ScriptedCamera::FromFolder(const std::string& folder) {
    auto camera = std::make_unique<ScriptedCamera>();
    std::vector<std::filesystem::path> pictures;
    std::error_code error;
    if (!folder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const auto ext = entry.path().extension().string();
            if (ext == ".png" || ext == ".jpg" || ext == ".jpeg")
                pictures.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order; sorting makes the choice of picture repeatable.
    std::sort(pictures.begin(), pictures.end());
    for (const auto& path : pictures) {
        auto bytes = Files::Read(path);
        auto texture = bytes ? Runtime::Texture2D::Decode(*bytes) : nullptr;
        // A file that cannot be read or decoded is passed over and the next one is tried.
        if (!texture)
            continue;
        std::vector<uint8_t> rgba(texture->GetPixels32().size() * 4);
        std::memcpy(rgba.data(), texture->GetPixels32().data(), rgba.size());
        camera->Show(texture->Width(), texture->Height(), std::move(rgba));
        kLog.Info("showing {}", path.filename().string());
        return camera;
    }
    kLog.Info("no picture in '{}': the camera shows grey", folder);
    // Every byte is 128, alpha included.
    camera->Show(1280, 720, std::vector<uint8_t>(1280u * 720u * 4, 128));
    return camera;
}

void ScriptedCamera::Show(int width, int height, std::vector<uint8_t> rgba) {
    auto frame = std::make_shared<CameraFrame>();
    frame->width = width;
    frame->height = height;
    // A fresh frame object is built instead of changing the old one, so callers still holding the
    // former picture keep it intact. Numbering goes on from it, starting at 1.
    frame->sequence = _script->frame ? _script->frame->sequence + 1 : 1;
    frame->rgba = std::move(rgba);
    _script->frame = std::move(frame);
}

std::unique_ptr<CameraFeed> ScriptedCamera::Open(const std::string& name, int width, int height, int fps) {
    const auto& devices = _script->devices;
    // Only a listed name opens. The asked size and rate are merely recorded: the picture keeps its
    // own size.
    if (std::none_of(devices.begin(), devices.end(), [&](const CameraDevice& d) { return d.name == name; }))
        return nullptr;
    ++_script->opened;
    _script->requestedWidth = width;
    _script->requestedHeight = height;
    _script->requestedFps = fps;
    return std::make_unique<ScriptedFeed>(_script);
}

} // namespace Platform
