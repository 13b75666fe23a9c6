/*
 * Turns scroll positions of the ScrollRect on its own object into single load requests, held back
 * by two flags.
 */
#include "UI/Components/VerticalScrollLoader.h"

#include "Runtime/UI/ScrollRect.h"

namespace Zove::UI::Components {

void VerticalScrollLoader::Awake() {
    auto* scroll = GetComponent<Runtime::ScrollRect>();
    scrollRect = scroll ? scroll->WeakAs<Runtime::ScrollRect>() : Runtime::WeakRef<Runtime::ScrollRect>{};
    if (scroll)
        _listener = scroll->onValueChanged.AddListener(
            Guard([this](Runtime::Vector2 p) { OnScrollValueChanged(p); }));
    allDataLoaded = false;
}

void VerticalScrollLoader::OnDestroy() {
    if (auto* scroll = scrollRect.Get())
        scroll->onValueChanged.RemoveListener(_listener);
}

void VerticalScrollLoader::OnScrollValueChanged(Runtime::Vector2 normalizedPosition) {
    if (isLoading || allDataLoaded)
        return;
    // At the default 0.8, y = 0.3 is 0.7 of the way down and too early; y = 0.1 gives 0.9 and
    // loads.
    if (1.f - normalizedPosition.y < triggerThreshold)
        return;
    // Set before the call, so a handler that calls OnLoadComplete at once leaves it cleared.
    isLoading = true;
    onLoadTriggered.Invoke();
}

} // namespace Zove::UI::Components
