/*
 * Steps a list of sprites on the object's own image, with an optional delay before the start and
 * an optional limit on the playing time. Play sets isplaying directly or by way of DelayThenPlay,
 * and FixedUpdate does the work while it is set. Of the ways to end, only the natural one runs the
 * callback.
 */
#include "UI/Components/PlayFlash.h"

#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Image.h"

namespace Zove::UI::Components {

namespace {

// Stepped clocks add up 0.02 s steps; a frame is due when its time is reached up to rounding.
constexpr double DUE_SLACK = 1e-6;

} // namespace

void PlayFlash::Start() {
    if (testPlay)
        Play();
}

void PlayFlash::Play(std::function<void()> cb) {
    GetObject().SetActive(true);
    if (auto* image = OwnImage())
        image->SetEnabled(true);
    callback = std::move(cb);
    // DelayThenPlay sets hasdelay and calls Play again, which skips this branch and clears the
    // flag, so the next outside call waits again.
    if (useDelay && !hasdelay) {
        StartRoutine(DelayThenPlay(callback));
        return;
    }
    hasdelay = false;
    isplaying = true;
}

Runtime::Task<> PlayFlash::DelayThenPlay(std::function<void()> cb) {
    co_await Runtime::WaitSeconds(PlayTime);
    hasdelay = true;
    Play(std::move(cb));
}

void PlayFlash::Stop() {
    if (isplayFlash)
        isplaying = false;
    if (hideWhenOver)
        HideOver(true);
    if (defaultSprite)
        ShowFrame(defaultSprite);
}

void PlayFlash::FixedUpdate() {
    if (!isplaying)
        return;
    const double step = Runtime::Time::fixedDeltaTime();
    time += step;
    hasplaytime += step;
    if (isplayFlash && !flashTextures.empty() && fps > 0.f) {
        // The index and the list are both public, so the index may no longer fit the list.
        if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= flashTextures.size())
            currentIndex = 0;
        ShowFrame(flashTextures[static_cast<size_t>(currentIndex)]);
        // At 25 fps a frame is due after 0.04 s, two steps of 0.02 s. The time then restarts at
        // zero, so any excess is dropped and at most one frame passes per step.
        if (time + DUE_SLACK >= 1.0 / fps) {
            time = 0.0;
            if (static_cast<size_t>(++currentIndex) >= flashTextures.size()) {
                if (loop)
                    currentIndex = 0;
                else
                    FinishNaturally();
            }
        }
    }
    if (useTimeControl && hasplaytime + DUE_SLACK >= PlayTime) {
        isplaying = false;
        hasplaytime = 0.0;
        if (auto* image = OwnImage())
            image->SetEnabled(false);
    }
}

void PlayFlash::FinishNaturally() {
    isplaying = false;
    currentIndex = 0;
    if (playonce)
        isplayFlash = false;
    if (hideWhenOver)
        HideOver(false);
    if (defaultSprite)
        ShowFrame(defaultSprite);
    // Called last and from a copy, since the callback may call Play, which sets isplaying and
    // replaces callback.
    if (auto done = callback)
        done();
}

void PlayFlash::HideOver(bool wholeObject) {
    // Listed objects replace the default target; without them Stop hides the whole object and a
    // natural end only its image.
    if (!overHideObjs.empty()) {
        for (const auto& ref : overHideObjs)
            if (auto* object = ref.Get())
                object->SetActive(false);
        return;
    }
    if (wholeObject)
        GetObject().SetActive(false);
    else if (auto* image = OwnImage())
        image->SetEnabled(false);
}

Runtime::Image* PlayFlash::OwnImage() const {
    return GetObject().GetComponent<Runtime::Image>();
}

void PlayFlash::ShowFrame(const std::shared_ptr<Runtime::Sprite>& sprite) {
    if (auto* image = OwnImage())
        image->sprite = sprite;
}

} // namespace Zove::UI::Components
