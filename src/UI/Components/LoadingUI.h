#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/SingleInstance.h"

#include <cstdint>

namespace Runtime {
class ClipPlayer;
class Object;
} // namespace Runtime

namespace Zove::UI::Components {

// The busy overlay. It is counted: every Show is paired with a Hide and the panel goes when the
// last holder lets go. A watchdog hides it after 30 s of unbroken showing, so a caller that never
// hides it cannot lock the screen for good.
class LoadingUI : public Runtime::Component, public Runtime::SingleInstance<LoadingUI> {
public:
    static constexpr double FORCE_HIDE_SECONDS = 30.0;

    // Its active state is what others read as "the busy overlay shows".
    Runtime::WeakRef<Runtime::Object> loadingPanel;
    Runtime::WeakRef<Runtime::ClipPlayer> loadingAni;
    // Seconds the count has stayed above zero, as seen at frame boundaries.
    double waitTime = 0.0;
    int32_t showCount = 0;

    // Each does nothing without an instance.
    static void Show();
    static void Hide();
    static void ForceHide();
    // True while the panel is active.
    static bool IsShowing();

    // For an animation event of the template.
    void OnHideAnimationComplete();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void SetPanelActive(bool active);
};

// One holder of the busy overlay for one request: hidden exactly once, also when the request's page
// goes mid-request.
class LoadingScope {
public:
    LoadingScope() { LoadingUI::Show(); }
    ~LoadingScope() { End(); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
    void End() {
        if (!_ended)
            LoadingUI::Hide();
        _ended = true;
    }

private:
    bool _ended = false;
};

} // namespace Zove::UI::Components
