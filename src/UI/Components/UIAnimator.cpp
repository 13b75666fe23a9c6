/*
 * Turns a list of steps into one sequence of tweens on the component's rectangle and canvas group.
 * Awake looks up missing references, records the starting pose and may then play; each play builds
 * a fresh sequence through StepTween. Backwards, the list is read from its end: moves are relative
 * and get a negated offset, while scale, rotation and alpha head for the recorded pose.
 */
#include "UI/Components/UIAnimator.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Tween/Tweens.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/RectTransform.h"

namespace {
const Runtime::Logger kLog("UIAnimator");
}

void UIAnimator::Awake() {
    if (!rectTransform)
        if (auto* own = GetComponent<Runtime::RectTransform>())
            rectTransform = own->WeakAs<Runtime::RectTransform>();
    if (!canvasGroup) {
        auto* group = GetComponent<Runtime::CanvasGroup>();
        if (!group && autoAddCanvasGroup)
            group = GetObject().AddComponent<Runtime::CanvasGroup>();
        if (group)
            canvasGroup = group->WeakAs<Runtime::CanvasGroup>();
    }
    // Must follow the lookups it reads from and precede Play, whose tweens change the pose being
    // recorded.
    SaveInitialState();
    if (playOnAwake)
        Play();
}

void UIAnimator::SaveInitialState() {
    if (auto* rect = rectTransform.Get()) {
        InitialAnchoredPosition3D = {rect->anchoredPosition.x, rect->anchoredPosition.y, 0.f};
        InitialLocalScale = rect->localScale;
        InitialRotationZ = rect->localRotationZ;
    }
    InitialAlpha = canvasGroup ? canvasGroup->alpha : 1.f;
}

float UIAnimator::TotalDuration() const {
    float total = 0.f;
    for (const auto& s : steps)
        total += s.delay + s.duration;
    return total;
}

void UIAnimator::Stop() {
    if (sequence)
        sequence->Kill();
    sequence.reset();
}

Runtime::TweenPtr UIAnimator::StepTween(const UIAnimationStep& step, bool reverse) {
    auto* rect = rectTransform.Get();
    Runtime::TweenPtr tween;
    switch (step.type) {
    case UIAnimationType::Move: {
        const Runtime::Vector2 offset{step.moveOffset.x, step.moveOffset.y};
        // Relative to where the rectangle stands: an offset of (50, 0) becomes (-50, 0) in
        // reverse. The z part is not used.
        tween = Runtime::Tweens::AnchorPosBy(*rect, reverse ? offset * -1.f : offset, step.duration);
        break;
    }
    case UIAnimationType::Scale:
        tween = Runtime::Tweens::Scale(*rect, reverse ? InitialLocalScale : step.targetScale, step.duration);
        break;
    case UIAnimationType::Rotate:
        tween =
            Runtime::Tweens::RotateZ(*rect, reverse ? InitialRotationZ : step.targetRotation, step.duration);
        break;
    case UIAnimationType::Alpha:
        if (!canvasGroup) {
            kLog.Warning("Alpha动画需要CanvasGroup，请手动添加或开启autoAddCanvasGroup");
            // PlaySequence leaves a null tween out, so the other steps still run.
            return nullptr;
        }
        tween = Runtime::Tweens::Fade(*canvasGroup, reverse ? InitialAlpha : step.targetAlpha, step.duration);
        break;
    }
    if (tween) {
        tween->SetEase(step.ease);
        if (step.delay > 0.f)
            tween->SetDelay(step.delay);
    }
    return tween;
}

void UIAnimator::PlaySequence(bool reverse) {
    // Comes before the checks, so playing an empty list still ends the running sequence.
    Stop();
    if (!rectTransform || steps.empty())
        return;
    auto built = Runtime::Tweens::NewSequence();
    const size_t n = steps.size();
    // With three steps, reverse takes the indexes 2, 1, 0.
    for (size_t i = 0; i < n; ++i)
        if (auto tween = StepTween(steps[reverse ? n - 1 - i : i], reverse))
            built->Append(tween);
    built->Link(Liveness());
    sequence = built;
}
