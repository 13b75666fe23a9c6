#include "Runtime/Tween/TweenRunner.h"

#include "Runtime/Application.h"
#include "Runtime/Time.h"

#include <algorithm>
#include <utility>

namespace Runtime {

namespace {

struct RunnerSlot {
    const Application* app;
    std::weak_ptr<TweenRunner> runner;
};

std::vector<RunnerSlot>& Slots() {
    static std::vector<RunnerSlot> slots;
    return slots;
}

} // namespace

std::shared_ptr<TweenRunner> TweenRunner::ForCurrent(bool create) {
    Application* app = Application::Current();
    if (!app)
        return nullptr;
    auto& slots = Slots();
    // The application's frame hook owns its runner; a slot whose runner is gone belonged to an
    // application that ended (possibly at the same address).
    std::erase_if(slots, [](const RunnerSlot& s) { return s.runner.expired(); });
    for (const auto& s : slots)
        if (s.app == app)
            return s.runner.lock();
    if (!create)
        return nullptr;
    auto runner = std::make_shared<TweenRunner>();
    app->AddFrameStartHook([runner] { runner->Update(); });
    slots.push_back({app, runner});
    return runner;
}

void TweenRunner::Play(const TweenPtr& tween) {
    if (!tween)
        return;
    if (auto runner = ForCurrent(true))
        runner->_playing.push_back(tween);
}

size_t TweenRunner::PlayingCount() {
    auto runner = ForCurrent(false);
    if (!runner)
        return 0;
    return static_cast<size_t>(
        std::count_if(runner->_playing.begin(), runner->_playing.end(),
                      [](const TweenPtr& t) { return t->IsRunning() && !t->_inSequence; }));
}

void TweenRunner::Update() {
    const double delta = Time::deltaTime();
    const int64_t frame = Time::frameCount();
    // Tweens started by a callback during this pass wait for the next frame.
    const auto playing = _playing;
    for (const auto& tween : playing) {
        if (tween->_inSequence || !tween->IsRunning() || tween->_createdFrame >= frame)
            continue;
        tween->Advance(delta);
    }
    std::erase_if(_playing, [](const TweenPtr& t) { return t->_inSequence || !t->IsRunning(); });
}

} // namespace Runtime
