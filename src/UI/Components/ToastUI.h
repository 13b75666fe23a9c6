#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Tween/Easing.h"
#include "Runtime/Tween/Sequence.h"

#include <string>
#include <string_view>

namespace Runtime {
class RectTransform;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// The one-line message that slides in, stays and slides out. A new message cuts the one on
// screen off and slides from wherever the panel is. The panel rests at hidePosition, active.
class ToastUI : public Runtime::Component, public Runtime::SingleInstance<ToastUI> {
public:
    Runtime::WeakRef<Runtime::RectTransform> toastPanel;
    Runtime::WeakRef<Runtime::Text> messageText;
    Runtime::Vector2 showPosition{0.f, -100.f};
    Runtime::Vector2 hidePosition{0.f, -200.f};
    float slideInDuration = 0.3f;
    float stayDuration = 2.f;
    float slideOutDuration = 0.3f;
    // Of the slide-in only; the slide-out always draws back first (in-back).
    Runtime::Ease easeType = Runtime::Ease::OutBack;
    // The animation in progress (the toast's sequence, or a hide).
    Runtime::TweenPtr currentTween;

    // The text of a language key (the key itself without a language manager).
    static void Show(const std::string& languageKey);
    // A ready text, shown exactly as given: markup in it is not interpreted.
    static void ShowText(const std::string& text);
    static void Hide();

    void ShowInternal(const std::string& keyOrText, bool isLanguageKey);
    std::string GetLanguageText(const std::string& key) const;
    void HideInternal();
    void Initialize();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void KillTween();

    bool _templateRichText = false;
};

} // namespace Zove::UI::Components
