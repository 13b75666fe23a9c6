/*
 * Drives one video player with a window view, an optional full-screen view, a seek slider and time
 * labels. Init sets the URL and starts preparing; VideoPrepared then creates the textures, lays
 * out the views and works out the total time. Update advances the player, while FixedUpdate moves
 * the slider as long as isplaying is set. ispause holds the wanted state and outlives a slider
 * drag, which clears just isplaying. Reaching the end leads to VideoOver, which rewinds and waits
 * for the next start.
 */
#include "UI/Components/VideoCtrl.h"

#include "Core/AndroidStatusBar.h"
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "Runtime/Tween/ClipPlayer.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Slider.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/ToastUI.h"
#include "UI/UIManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Zove::UI::Components {

namespace {

constexpr const char* APPEAR_CLIP = "视频出现";
constexpr double START_DELAY = 0.1;

// The static inside the function is created at the first call, so a factory can be set regardless
// of initialisation order.
VideoCtrl::PlayerFactory& Factory() {
    static VideoCtrl::PlayerFactory factory;
    return factory;
}

void SetActive(const Runtime::WeakRef<Runtime::Object>& o, bool active) {
    if (auto* object = o.Get())
        object->SetActive(active);
}

Runtime::RectTransform* RectOf(const Runtime::Component& c) {
    return c.GetObject().GetComponent<Runtime::RectTransform>();
}

// The size of the view's parent rectangle, or the screen's when it has none.
Runtime::Vector2 ParentSize(const Runtime::Component& view) {
    if (auto* parent = view.GetObject().Parent())
        if (auto* rect = parent->GetComponent<Runtime::RectTransform>())
            return rect->Size();
    return {static_cast<float>(Runtime::Input::ScreenWidth()),
            static_cast<float>(Runtime::Input::ScreenHeight())};
}

} // namespace

// Takes effect for components whose Awake runs later; an empty factory brings the default player
// back.
void VideoCtrl::SetPlayerFactory(PlayerFactory factory) {
    Factory() = std::move(factory);
}

void VideoCtrl::Awake() {
    if (!videoPlayer)
        videoPlayer = Factory() ? Factory()() : std::make_unique<Platform::FfmpegVideoPlayer>();
}

void VideoCtrl::Update() {
    if (videoPlayer)
        videoPlayer->Update(Runtime::Time::time());
}

void VideoCtrl::FixedUpdate() {
    if (isplaying)
        OnVideoPlaying();
}

void VideoCtrl::OnDestroy() {
    // The subscriptions go before the player whose events they listen to, and the textures after
    // the player that draws into them.
    _prepared.Reset();
    _over.Reset();
    // Still set if the component is destroyed in full screen; the back action must not outlive it.
    if (_backActionAdded)
        if (auto* ui = UIManager::Instance())
            ui->RecoverBackAction();
    videoPlayer.reset();
    renderTextures.clear();
}

std::string VideoCtrl::SecondToHour(float time) {
    // Fractions are dropped: 59.9 gives "00:59", 75 gives "01:15" and 3725 gives "1:02:05".
    // Negative times show "00:00".
    const int64_t s = static_cast<int64_t>(time);
    if (s < 60)
        return fmt::format("00:{:02}", std::max<int64_t>(s, 0));
    if (s > 3599)
        return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
    return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

void VideoCtrl::FitWindowAspect(Runtime::RawImage& image, float a) {
    auto* rect = RectOf(image);
    if (!rect)
        return;
    const auto parent = ParentSize(image);
    const float W = parent.x, H = parent.y;
    // With the anchors in one point, sizeDelta is the size itself.
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
    // Fits the whole picture inside the parent. In 1600 x 900, an aspect of 2 gives 1600 x 800 and
    // an aspect of 1 gives 900 x 900. The check on H avoids dividing by zero.
    rect->sizeDelta = H > 0 && a >= W / H ? Runtime::Vector2{W, W / a} : Runtime::Vector2{H * a, H};
    rect->anchoredPosition = {0, 0};
    image.uvRect = {0, 0, 1, 1};
}

void VideoCtrl::ResetPlayback() {
    isplaying = false;
    lastFrame = 0;
    totalTime = 0;
    if (auto* t = nowTime.Get())
        t->text = SecondToHour(0);
    if (auto* t = totalTimeText.Get())
        t->text = SecondToHour(0);
    // Set without notifying, so the slider's listeners do not take the reset for a seek.
    if (auto* s = slider.Get())
        s->SetValueWithoutNotify(0);
}

void VideoCtrl::Init(const std::string& videoUrl, std::function<void()> onPlayOver) {
    SetActive(loading, true);
    if (auto* view = windowImage.Get())
        view->GetObject().SetActive(false);
    ResetPlayback();
    playOver = std::move(onPlayOver);
    url = videoUrl;
    SetVideo(url);
    // SetVideo has just switched the play button on; it is hidden again until VideoPrepared shows
    // it.
    SetActive(playButton, false);
    SetActive(pauseButton, false);
    // Nothing plays yet, so entering full screen will start playback and releasing the slider will
    // not.
    ispause = true;
}

void VideoCtrl::SetVideo(const std::string& videoUrl) {
    if (!videoPlayer)
        return;
    videoPlayer->SetUrl(videoUrl);
    // One subscription however often Init runs before the video is ready.
    _prepared = videoPlayer->prepareCompleted.Subscribe(Guard([this] { VideoPrepared(); }));
    // Comes after subscribing, so that the completion event cannot be missed.
    videoPlayer->Prepare();
    SetActive(playButton, true);
}

void VideoCtrl::VideoPrepared() {
    const int w = videoPlayer->Width();
    const int h = videoPlayer->Height();
    // Index 0 is the window's texture and index 1 the full-screen one, which exists only with
    // needFullScreen.
    renderTextures.clear();
    renderTextures.push_back(std::make_shared<Runtime::RenderTexture>(w, h));
    videoPlayer->SetTargetTexture(renderTextures[0]);
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    if (auto* view = windowImage.Get()) {
        view->texture = renderTextures[0];
        view->GetObject().SetActive(true);
        FitWindowAspect(*view, aspect);
    }
    if (needFullScreen) {
        currentFullImage = (w < h && portraitFullImage) ? portraitFullImage : fullImage;
        renderTextures.push_back(std::make_shared<Runtime::RenderTexture>(w, h));
        if (auto* full = currentFullImage.Get()) {
            full->texture = renderTextures[1];
            LayOutFullScreen(*full);
        }
    }
    videoPlayer->SetFrame(0);
    if (auto* s = slider.Get())
        s->SetValueWithoutNotify(0);

    const double length = videoPlayer->Length();
    const auto frames = videoPlayer->FrameCount();
    const float fps = videoPlayer->FrameRate();
    // Rounded to the nearest second: a length of 12.5 gives 13. Without a length, 300 frames at 25
    // per second give 12; with neither, the total stays 0.
    totalTime = length > 0                ? static_cast<int32_t>(length + 0.5)
                : (frames > 0 && fps > 0) ? static_cast<int32_t>(static_cast<double>(frames) / fps + 0.5)
                                          : 0;
    if (auto* t = totalTimeText.Get())
        t->text = SecondToHour(static_cast<float>(totalTime));

    _prepared.Reset();
    // VideoOver drops this subscription and makes a new one when it has rewound.
    _over = videoPlayer->loopPointReached.Subscribe(Guard([this] { VideoOver(); }));
    SetActive(playButton, true);
    if (auto* t = nowTime.Get())
        t->text = SecondToHour(0);
    SetActive(loading, false);
}

// Fills the parent and crops the picture through uvRect instead of leaving bars. A view turned by
// about a quarter gets its sides swapped first, so that it covers the parent after the rotation.
void VideoCtrl::LayOutFullScreen(Runtime::RawImage& view) const {
    view.uvRect = {0, 0, 1, 1};
    auto* rect = RectOf(view);
    Runtime::Object* parentObject = view.GetObject().Parent();
    auto* parent = parentObject ? parentObject->GetComponent<Runtime::RectTransform>() : nullptr;
    if (!rect || !parent)
        return;
    const float W = parent->Size().x, H = parent->Size().y;
    if (W <= 0 || H <= 0)
        return;
    float z = std::fmod(std::fabs(rect->localRotationZ), 360.f);
    // Folds the angle into 0 to 180, so 270 degrees counts as 90 and takes the quarter-turn
    // branch.
    const float r = std::min(z, 360.f - z);
    float target;
    if (r >= 45.f && r <= 135.f) {
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
        // In a 1080 x 1920 parent the view becomes 1920 x 1080, and the turn brings it back to
        // 1080 x 1920.
        rect->sizeDelta = {H, W};
        target = H / W;
    } else {
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        // With stretched anchors a zero sizeDelta means exactly the parent's size.
        rect->sizeDelta = {0, 0};
        rect->pivot = {0.5f, 0.5f};
        target = W / H;
    }
    const float a =
        static_cast<float>(videoPlayer->Width()) / static_cast<float>(std::max(videoPlayer->Height(), 1));
    if (std::fabs(target - a) < 0.001f)
        return;
    // A picture that is too wide loses its sides: aspect 2 in a target of 1.6 gives f = 0.8,
    // starting at 0.1. One that is too tall loses top and bottom in the same way.
    if (a > target) {
        const float f = target / a;
        view.uvRect = {(1 - f) / 2, 0, f, 1};
    } else {
        const float f = a / target;
        view.uvRect = {0, (1 - f) / 2, 1, f};
    }
}

void VideoCtrl::ShowButtons(bool play) {
    SetActive(playButton, play);
    SetActive(pauseButton, !play);
}

Runtime::Task<> VideoCtrl::StartPlaybackLater() {
    // ispause and isplaying keep their values during the wait; StartPlayback changes them
    // afterwards.
    co_await Runtime::WaitSeconds(START_DELAY);
    StartPlayback();
}

void VideoCtrl::StartPlayback() {
    ispause = false;
    if (videoPlayer)
        videoPlayer->Play();
    ShowButtons(false);
    isplaying = true;
}

void VideoCtrl::PlayVideo() {
    StartRoutine(StartPlaybackLater());
}

void VideoCtrl::PauseVideo() {
    ispause = true;
    if (videoPlayer)
        videoPlayer->Pause();
    isplaying = false;
    ShowButtons(true);
}

void VideoCtrl::RePlay() {
    if (videoPlayer) {
        videoPlayer->Stop();
        videoPlayer->SetFrame(0);
    }
    StartRoutine(StartPlaybackLater());
}

void VideoCtrl::Stop() {
    if (videoPlayer) {
        videoPlayer->Stop();
        videoPlayer->SetUrl("");
    }
    // A preparation still under way no longer reaches VideoPrepared.
    _prepared.Reset();
    ResetPlayback();
}

void VideoCtrl::SetNowTime(float sliderValue) {
    if (auto* t = nowTime.Get())
        t->text = SecondToHour(
            static_cast<float>(static_cast<int64_t>(sliderValue * static_cast<float>(totalTime))));
}

void VideoCtrl::OnVideoPlaying() {
    auto* s = slider.Get();
    // A frame count of zero would be a division by zero below.
    if (!s || !videoPlayer || videoPlayer->FrameCount() == 0)
        return;
    const int64_t f = videoPlayer->Frame();
    // Fixed steps can come faster than video frames; an unchanged frame needs no update.
    if (std::llabs(f - lastFrame) < 1)
        return;
    // Frames count from 0, so the added 1 lets frame 299 of 300 reach exactly 1.
    s->SetValueWithoutNotify(static_cast<float>(f + 1) / static_cast<float>(videoPlayer->FrameCount()));
    lastFrame = f;
    SetNowTime(s->Value());
}

// Holds the video during a drag. ispause is left alone so that PointDownUp knows whether to
// resume.
void VideoCtrl::PointDown() {
    if (videoPlayer)
        videoPlayer->Pause();
    isplaying = false;
}

void VideoCtrl::Draging() {
    auto* s = slider.Get();
    if (!s || !videoPlayer)
        return;
    // The reverse of the formula in OnVideoPlaying: 0.5 of 300 frames seeks to frame 149.
    videoPlayer->SetFrame(static_cast<int64_t>(s->Value() * static_cast<float>(videoPlayer->FrameCount())) -
                          1);
    SetNowTime(s->Value());
}

void VideoCtrl::PointDownUp() {
    auto* s = slider.Get();
    if (!s || !videoPlayer)
        return;
    // Letting go in the last 2% counts as finishing the video, with the same steps as a normal
    // end.
    if (s->Value() >= 0.98f) {
        videoPlayer->Stop();
        VideoOver();
        return;
    }
    Draging();
    if (!ispause) {
        videoPlayer->Play();
        isplaying = true;
    }
}

void VideoCtrl::VideoOver() {
    // Dropped while the end is handled, so that an end event raised by the calls below cannot
    // enter here again.
    _over.Reset();
    isplaying = false;
    ShowButtons(true);
    if (isFullScreen)
        SetFullScreen(false);
    if (playOver) {
        // The callback may destroy this component. The token is taken before the call and checked
        // after it, because no member may be touched once it has expired.
        auto liveness = Liveness();
        playOver();
        if (liveness.expired())
            return;
    }
    if (videoPlayer) {
        videoPlayer->Stop();
        videoPlayer->SetFrame(0);
        _over = videoPlayer->loopPointReached.Subscribe(Guard([this] { VideoOver(); }));
    }
    lastFrame = 0;
    if (auto* t = nowTime.Get())
        t->text = SecondToHour(0);
    if (auto* s = slider.Get())
        s->SetValueWithoutNotify(0);
    // The next start has to come from a button or from entering full screen.
    ispause = true;
}

void VideoCtrl::SetFullScreen(bool on) {
    isFullScreen = on;
    // VideoPrepared normally picks the view; before that the landscape one stands in.
    if (!currentFullImage)
        currentFullImage = fullImage;
    auto* full = currentFullImage.Get();
    Runtime::Object* panel = full ? full->GetObject().Parent() : nullptr;
    if (on) {
        // The second texture is missing when needFullScreen was off at preparation; the user then
        // gets a toast.
        if (!videoPlayer || !videoPlayer->IsPrepared() || renderTextures.size() < 2) {
            ToastUI::Show("100332");
            return;
        }
        Core::AndroidStatusBar::statusBarState(Core::AndroidStatusBar::States::Hidden);
        // The same player just draws elsewhere, so the position in the video is kept.
        videoPlayer->SetTargetTexture(renderTextures[1]);
        if (panel)
            panel->SetActive(true);
        if (auto* ui = UIManager::Instance()) {
            ui->AddBackAction(
                UIManager::BackAction(Guard([this] { SetFullScreen(false); }), "VideoCtrl.SetFullScreen"));
            _backActionAdded = true;
        }
        // Entering full screen also starts a paused video.
        if (ispause)
            StartRoutine(StartPlaybackLater());
        return;
    }
    Core::AndroidStatusBar::statusBarState(Core::AndroidStatusBar::States::TranslucentOverContent);
    if (videoPlayer && !renderTextures.empty())
        videoPlayer->SetTargetTexture(renderTextures[0]);
    if (panel)
        panel->SetActive(false);
    if (_backActionAdded) {
        // Cleared first, so that neither a second exit nor OnDestroy takes back another screen's
        // back action.
        _backActionAdded = false;
        if (auto* ui = UIManager::Instance())
            ui->RecoverBackAction();
    }
}

void VideoCtrl::ShowAnimation(int dir) {
    auto* player = GetComponent<Runtime::ClipPlayer>();
    if (!player || !player->HasClip(APPEAR_CLIP))
        return;
    // Only -1 plays the clip backwards; other values play it forwards.
    player->speed = dir == -1 ? -1.f : 1.f;
    player->Play(APPEAR_CLIP);
}

} // namespace Zove::UI::Components
