#pragma once

#include "Runtime/Event.h"
#include "Runtime/Render/RenderTexture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// Plays one video into a texture. Main thread only; opening and decoding run elsewhere and
// their results reach the main thread through Update(), which the owner calls once a frame with
// the runtime clock: the prepared and end-reached events are raised from there.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // An empty address closes the video.
    virtual void SetUrl(std::string url) = 0;
    virtual const std::string& Url() const = 0;
    // Opens the address; prepareCompleted follows when the first frame can be shown. A refused
    // or broken address is logged and never completes.
    virtual void Prepare() = 0;
    virtual bool IsPrepared() const = 0;

    // Play prepares first when needed.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Stops and goes back to the first frame; the video stays open.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;

    // The frame on show, counted from 0.
    virtual int64_t Frame() const = 0;
    // Below 0 means the first frame, past the end the last one.
    virtual void SetFrame(int64_t frame) = 0;
    virtual uint64_t FrameCount() const = 0;
    virtual float FrameRate() const = 0;
    // Seconds; 0 when unknown.
    virtual double Length() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Where the frames go; the frame on show is drawn into a new target at once. Frames are scaled
    // to the target's size: one the size the picture is drawn at spares the drawing a scaling.
    virtual void SetTargetTexture(std::shared_ptr<Runtime::RenderTexture> target) = 0;
    virtual const std::shared_ptr<Runtime::RenderTexture>& TargetTexture() const = 0;

    virtual void Update(double now) = 0;

    Runtime::Event<> prepareCompleted;
    Runtime::Event<> loopPointReached;
};

} // namespace Platform
