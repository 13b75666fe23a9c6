#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/Tween/Easing.h"
#include "Runtime/Tween/Sequence.h"

#include <vector>

namespace Runtime {
class CanvasGroup;
class RectTransform;
} // namespace Runtime

// Plays a list of steps (move, scale, rotate, fade) one after another on its own rectangle,
// forwards or backwards. A new play stops the old one where it stands.
class UIAnimator : public Runtime::Component {
public:
    enum class UIAnimationType { Move = 0, Scale = 1, Rotate = 2, Alpha = 3 };

    struct UIAnimationStep {
        UIAnimationType type = UIAnimationType::Move;
        float delay = 0.f;
        float duration = 0.5f;
        Runtime::Ease ease = Runtime::Ease::OutQuad;
        Runtime::Vector3 moveOffset{0, 0, 0};
        Runtime::Vector3 targetScale{1, 1, 1};
        float targetRotation = 0.f;
        float targetAlpha = 1.f;
    };

    std::vector<UIAnimationStep> steps;
    bool playOnAwake = false;
    bool autoAddCanvasGroup = true;
    Runtime::WeakRef<Runtime::RectTransform> rectTransform;
    Runtime::WeakRef<Runtime::CanvasGroup> canvasGroup;
    Runtime::SequencePtr sequence;

    Runtime::Vector3 InitialAnchoredPosition3D;
    Runtime::Vector3 InitialLocalScale{1, 1, 1};
    float InitialRotationZ = 0.f;
    float InitialAlpha = 1.f;

    float TotalDuration() const;
    void Play() { PlaySequence(false); }
    void PlayReverse() { PlaySequence(true); }
    void PlaySequence(bool reverse);
    void Stop();
    void SaveInitialState();

    void Awake() override;
    void OnDestroy() override { Stop(); }

private:
    Runtime::TweenPtr StepTween(const UIAnimationStep& step, bool reverse);
};
