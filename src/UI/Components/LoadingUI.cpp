/*
 * Runs one shared overlay through static calls that act on the registered instance. showCount
 * decides when the panel and its clip start and stop, while Update times how long the count stays
 * above zero.
 */
#include "UI/Components/LoadingUI.h"

#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "Runtime/Tween/ClipPlayer.h"

#include <algorithm>

namespace Zove::UI::Components {

void LoadingUI::Awake() {
    // A second copy fails to register and removes itself, so the first keeps its count.
    if (!RegisterInstance(this))
        Runtime::Object::Destroy(&GetObject());
}

void LoadingUI::Start() {
    if (Instance() == this)
        Hide();
}

void LoadingUI::Update() {
    if (Instance() != this)
        return;
    if (showCount >= 1) {
        waitTime += Runtime::Time::deltaTime();
        if (waitTime + Runtime::Time::EPSILON >= FORCE_HIDE_SECONDS) {
            ForceHide();
            waitTime = 0.0;
        }
    } else {
        waitTime = 0.0;
    }
}

void LoadingUI::Show() {
    auto* self = Instance();
    if (!self)
        return;
    // Only the step from 0 to 1 starts the clip; nested calls just raise the count.
    if (self->showCount++ == 0) {
        self->SetPanelActive(true);
        if (auto* ani = self->loadingAni.Get())
            ani->Play();
    }
}

void LoadingUI::Hide() {
    auto* self = Instance();
    if (!self)
        return;
    const int32_t before = self->showCount;
    // Stops at 0, so a Hide arriving after ForceHide cannot make the count negative and swallow
    // the next Show.
    self->showCount = std::max(0, before - 1);
    if (before <= 1) {
        if (auto* ani = self->loadingAni.Get())
            ani->Stop();
        self->SetPanelActive(false);
    }
}

void LoadingUI::ForceHide() {
    auto* self = Instance();
    if (!self)
        return;
    self->showCount = 0;
    self->SetPanelActive(false);
}

bool LoadingUI::IsShowing() {
    auto* self = Instance();
    auto* panel = self ? self->loadingPanel.Get() : nullptr;
    return panel && panel->ActiveSelf();
}

void LoadingUI::OnHideAnimationComplete() {
    // A Show made while the animation was running keeps the panel up.
    if (showCount == 0)
        SetPanelActive(false);
}

void LoadingUI::SetPanelActive(bool active) {
    if (auto* panel = loadingPanel.Get())
        panel->SetActive(active);
}

} // namespace Zove::UI::Components
