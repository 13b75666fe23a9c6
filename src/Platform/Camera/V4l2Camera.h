#pragma once

#include "Platform/Camera/CameraFeed.h"

namespace Platform {

// The machine's V4L2 cameras through FFmpeg's video4linux2 input; pictures are decoded on a
// thread of the feed and converted to RGBA with libswscale. Desktop cameras do not say which
// way they face, so none counts as front-facing.
class V4l2Camera : public CameraService {
public:
    std::vector<CameraDevice> Devices() override;
    std::unique_ptr<CameraFeed> Open(const std::string& name, int width, int height, int fps) override;
};

} // namespace Platform
