#pragma once

#include "Platform/Camera/CameraFeed.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Cameras that show given pictures: for tests and for machines without a camera. Each opened
// feed shows the current picture of the shared script; a new picture replaces it.
class ScriptedCamera : public CameraService {
public:
    struct Script {
        std::vector<CameraDevice> devices{{"scripted-rear", false}};
        std::shared_ptr<const CameraFrame> frame;
        // Pictures that read as not yet arrived after opening (size 0 x 0).
        int emptyFrames = 0;
        // Every autofocus point set on any feed, in order.
        std::vector<std::pair<float, float>> focusPoints;
        int opened = 0;
        int requestedWidth = 0, requestedHeight = 0, requestedFps = 0;
    };

    ScriptedCamera() : _script(std::make_shared<Script>()) {}
    // The pictures of a folder (PNG or JPEG, the first in name order is shown).
    static std::unique_ptr<ScriptedCamera> FromFolder(const std::string& folder);

    Script& script() { return *_script; }
    std::shared_ptr<Script> Shared() const { return _script; }
    // A picture of the given RGBA bytes (rows from the bottom) becomes the current one.
    void Show(int width, int height, std::vector<uint8_t> rgba);

    std::vector<CameraDevice> Devices() override { return _script->devices; }
    std::unique_ptr<CameraFeed> Open(const std::string& name, int width, int height, int fps) override;

private:
    std::shared_ptr<Script> _script;
};

// Whether the camera may be used, as a test says: granted, refused, or granted after some requests.
class ScriptedCameraPermission : public CameraPermission {
public:
    bool granted = true;
    int grantAfterRequests = -1; // >= 0: granted once this many requests were made
    int requests = 0;

    bool Has() override { return granted; }
    void Request() override {
        ++requests;
        if (grantAfterRequests >= 0 && requests >= grantAfterRequests)
            granted = true;
    }
};

} // namespace Platform
