#pragma once

#include "Runtime/Tween/Tween.h"

#include <memory>
#include <vector>

namespace Runtime {

class Application;

// Plays the tweens of one application: once per frame, at frame start, every tween that plays
// on its own advances by the frame's duration, in the order they were created (so the later of
// two tweens on one property wins). A tween does not advance in the frame it was created in.
class TweenRunner {
public:
    // Starts `tween` on the current application's runner; nothing without an application.
    static void Play(const TweenPtr& tween);
    // Tweens playing on their own (sequences count once) in the current application.
    static size_t PlayingCount();

    void Update();

private:
    static std::shared_ptr<TweenRunner> ForCurrent(bool create);

    std::vector<TweenPtr> _playing;
};

} // namespace Runtime
