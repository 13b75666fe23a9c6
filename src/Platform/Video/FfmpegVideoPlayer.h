#pragma once

#include "Platform/Video/VideoPlayer.h"

#include <filesystem>
#include <memory>

namespace Platform {

// The video player on FFmpeg. A worker thread opens the address (only what VideoSource allows),
// decodes a few frames ahead into pictures scaled to the target's size in the screen's pixel words
// (BGRA, rows from the bottom, as textures hold them) and hands them over; the frame that is due
// becomes the target's pixels, swapped in rather than copied. The sound, when the file has some, goes to
// SDL audio from the worker.
class FfmpegVideoPlayer : public VideoPlayer {
public:
    struct Options {
        // Files of this folder may be opened; the app's data folder when empty.
        std::filesystem::path dataFolder;
        bool playSound = true;
        // Frames decoded ahead of the one on show.
        int bufferedFrames = 6;
    };

    FfmpegVideoPlayer();
    explicit FfmpegVideoPlayer(Options options);
    ~FfmpegVideoPlayer() override;

    void SetUrl(std::string url) override;
    const std::string& Url() const override { return _url; }
    void Prepare() override;
    bool IsPrepared() const override { return _prepared; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override { return _playing; }
    int64_t Frame() const override { return _frame; }
    void SetFrame(int64_t frame) override;
    uint64_t FrameCount() const override { return _frameCount; }
    float FrameRate() const override { return _frameRate; }
    double Length() const override { return _length; }
    int Width() const override { return _width; }
    int Height() const override { return _height; }
    void SetTargetTexture(std::shared_ptr<Runtime::RenderTexture> target) override;
    const std::shared_ptr<Runtime::RenderTexture>& TargetTexture() const override { return _target; }
    void Update(double now) override;

    // Frames that were decoded but came due together with a later one and were never shown.
    uint64_t DroppedFrames() const { return _dropped; }
    bool HasSound() const;
    // Blocks (at most `limitSeconds`) until the worker has its read-ahead full, has reached the end
    // or has failed; for tests and benchmarks that step a manual clock.
    bool WaitUntilBuffered(double limitSeconds) const;

    struct Shared;

private:
    void Close();
    void Show(int64_t index, std::shared_ptr<std::vector<Runtime::Color32>> pixels, int width, int height);
    void Draw();

    Options _options;
    std::string _url;
    std::shared_ptr<Shared> _shared;
    std::shared_ptr<Runtime::RenderTexture> _target;
    // BGRA words, as the screen holds them, _shownWidth x _shownHeight.
    std::shared_ptr<std::vector<Runtime::Color32>> _shown;
    int _shownWidth = 0;
    int _shownHeight = 0;
    // The shown frame's pixels were swapped into _target (_shown holds the target's old ones).
    bool _shownInTarget = false;

    bool _prepared = false;
    bool _playing = false;
    bool _playWhenPrepared = false;
    int64_t _frame = 0;
    uint64_t _frameCount = 0;
    float _frameRate = 0.f;
    double _length = 0.0;
    int _width = 0;
    int _height = 0;
    // Playing runs from frame _startFrame at clock _startTime, taken at the first Update after Play.
    int64_t _startFrame = 0;
    double _startTime = 0.0;
    bool _clockPending = false;
    // A seek's frame is shown when it arrives, also while paused.
    bool _showSeek = false;
    double _lastNow = 0.0;
    uint64_t _dropped = 0;
};

} // namespace Platform
