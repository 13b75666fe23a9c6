#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// One camera as the system lists it.
struct CameraDevice {
    std::string name;
    bool isFrontFacing = false;
};

// The newest picture of a feed: RGBA, 4 bytes a pixel, rows from the bottom (as textures hold
// them). `sequence` grows with every new picture.
struct CameraFrame {
    int width = 0;
    int height = 0;
    uint64_t sequence = 0;
    std::vector<uint8_t> rgba;
};

// An opened camera. The size is 0 x 0 until the first picture has arrived. Main thread only;
// a backend may fill frames on a thread of its own.
class CameraFeed {
public:
    virtual ~CameraFeed() = default;
    // The size of the newest picture.
    int Width() const;
    int Height() const;
    virtual bool IsPlaying() const = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // The newest picture, or none before the first.
    virtual std::shared_ptr<const CameraFrame> Frame() const = 0;
    // Normalised (0..1) point the camera should focus on; a camera without the control ignores it.
    virtual void SetAutoFocusPoint(float x, float y) = 0;
};

// The cameras of the machine.
class CameraService {
public:
    virtual ~CameraService() = default;
    virtual std::vector<CameraDevice> Devices() = 0;
    // None when the camera cannot be opened (logged).
    virtual std::unique_ptr<CameraFeed> Open(const std::string& name, int width, int height, int fps) = 0;

    // "v4l2" (the machine's cameras) or "scripted" (pictures of `folder`, for machines without
    // one); anything else falls back to v4l2 with a log line.
    static std::unique_ptr<CameraService> Create(const std::string& backend, const std::string& folder);
    // The app's cameras (v4l2 until the installation or a test puts another in).
    static CameraService& Instance();
    static void ReplaceInstance(std::unique_ptr<CameraService> service);
};

// Whether the app may use the camera. Granted on a desktop; tests script it.
class CameraPermission {
public:
    virtual ~CameraPermission() = default;
    virtual bool Has() = 0;
    virtual void Request() = 0;

    static CameraPermission& Instance();
    static void ReplaceInstance(std::unique_ptr<CameraPermission> permission);
};

} // namespace Platform
