#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Task.h"

#include <optional>
#include <vector>

namespace Runtime {
class ClipPlayer;
}

namespace Zove::UI::Components {

// Starts several clip players one after another, `waitTime` seconds apart.
class MultiAnimationPLay : public Runtime::Component {
public:
    bool autoPlay = false;
    std::vector<Runtime::WeakRef<Runtime::ClipPlayer>> animations;
    float waitTime = 0.f;

    void PlayAni();
    // Hides and stops every player and ends a sequence that is running.
    void StopAni();

    void OnEnable() override;

private:
    Runtime::Task<> PlayInTurn();
    std::optional<Runtime::Task<>> _routine;
};

} // namespace Zove::UI::Components
