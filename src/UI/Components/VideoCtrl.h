#pragma once

#include "Platform/Video/VideoPlayer.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Render/RenderTexture.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Object;
class RawImage;
class Slider;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// The app's video widget: one video from a URL, letterboxed in its page, with play, pause,
// replay, a position slider with the current and total time, an end report to its owner, and a
// full-screen view that covers the screen (cropping) with the status bar hidden.
class VideoCtrl : public Runtime::Component {
public:
    using PlayerFactory = std::function<std::unique_ptr<Platform::VideoPlayer>()>;
    // Makes the player of every new widget (the FFmpeg player unless a test puts another in).
    static void SetPlayerFactory(PlayerFactory factory);

    std::unique_ptr<Platform::VideoPlayer> videoPlayer;
    bool needFullScreen = false;
    bool isFullScreen = false;
    std::vector<std::shared_ptr<Runtime::RenderTexture>> renderTextures;
    Runtime::WeakRef<Runtime::RawImage> windowImage;
    Runtime::WeakRef<Runtime::RawImage> fullImage;
    Runtime::WeakRef<Runtime::RawImage> portraitFullImage;
    Runtime::WeakRef<Runtime::RawImage> currentFullImage;
    Runtime::WeakRef<Runtime::Object> playButton;
    Runtime::WeakRef<Runtime::Object> pauseButton;
    Runtime::WeakRef<Runtime::Text> totalTimeText;
    Runtime::WeakRef<Runtime::Text> nowTime;
    Runtime::WeakRef<Runtime::Slider> slider;
    bool isplaying = false;
    bool ispause = true;
    std::function<void()> playOver;
    std::string url;
    Runtime::WeakRef<Runtime::Object> loading;
    int32_t totalTime = 0;
    int64_t lastFrame = 0;

    void Init(const std::string& videoUrl, std::function<void()> onPlayOver);
    void Stop();
    void PlayVideo();
    void PauseVideo();
    void RePlay();
    void PointDown();
    void Draging();
    void PointDownUp();
    void SetFullScreen(bool on);
    void ShowAnimation(int dir);

    static std::string SecondToHour(float time);
    static void FitWindowAspect(Runtime::RawImage& image, float videoAspect);

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    // Not playing, at 0:00 of 0:00, the slider at its start.
    void ResetPlayback();
    void SetVideo(const std::string& videoUrl);
    void VideoPrepared();
    void VideoOver();
    void OnVideoPlaying();
    void LayOutFullScreen(Runtime::RawImage& view) const;
    void StartPlayback();
    Runtime::Task<> StartPlaybackLater();
    void ShowButtons(bool play);
    void SetNowTime(float sliderValue);

    Runtime::Subscription _prepared;
    Runtime::Subscription _over;
    bool _backActionAdded = false;
};

} // namespace Zove::UI::Components
