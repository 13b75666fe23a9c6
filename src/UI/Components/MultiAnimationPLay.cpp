/*
 * Reveals and starts the listed clip players in turn from one stored routine, which a replay or a
 * stop ends first.
 */
#include "UI/Components/MultiAnimationPLay.h"

#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Tween/ClipPlayer.h"

namespace Zove::UI::Components {

void MultiAnimationPLay::OnEnable() {
    if (autoPlay)
        PlayAni();
}

void MultiAnimationPLay::PlayAni() {
    if (_routine)
        StopRoutine(*_routine);
    _routine = StartRoutine(PlayInTurn());
}

Runtime::Task<> MultiAnimationPLay::PlayInTurn() {
    for (size_t i = 0; i < animations.size(); ++i) {
        if (auto* player = animations[i].Get()) {
            player->GetObject().SetActive(true);
            player->Play();
        }
        // The pause also follows an empty reference, so the players after it keep their start
        // times.
        co_await Runtime::WaitSeconds(waitTime);
    }
}

void MultiAnimationPLay::StopAni() {
    if (_routine) {
        // Ended before the loop below, so the sequence cannot show another player after the
        // hiding.
        StopRoutine(*_routine);
        _routine.reset();
    }
    for (auto& a : animations)
        if (auto* player = a.Get()) {
            player->GetObject().SetActive(false);
            player->Stop();
        }
}

} // namespace Zove::UI::Components
