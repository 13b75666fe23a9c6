#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/Templates/TemplateBinding.h"
#include "Runtime/UI/Events/UIEvent.h"

#include <cstdint>
#include <vector>

namespace Runtime {
class ScrollRect;
}

namespace Zove::UI::Components {

// The load-more trigger of a vertical list: when the list is scrolled at least triggerThreshold
// of the way down it fires onLoadTriggered once, and stays quiet until the owner reports the
// page (OnLoadComplete) or the end of the data (SetAllDataLoaded; then until ResetLoader).
class VerticalScrollLoader : public Runtime::Component {
public:
    float triggerThreshold = 0.8f;
    // Bound in the template.
    Runtime::UIEvent<> onLoadTriggered;
    Runtime::WeakRef<Runtime::ScrollRect> scrollRect;
    bool isLoading = false;
    bool allDataLoaded = false;

    void OnScrollValueChanged(Runtime::Vector2 normalizedPosition);
    void OnLoadComplete() { isLoading = false; }
    void SetAllDataLoaded() { allDataLoaded = true; }
    void ResetLoader() {
        isLoading = false;
        allDataLoaded = false;
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    uint64_t _listener = 0;
};

} // namespace Zove::UI::Components
