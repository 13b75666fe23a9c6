#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/SingleInstance.h"

#include <string>

namespace Runtime {
class Object;
class Text;
} // namespace Runtime

namespace Zove::Network {
class DownloadProgress;
}

namespace Zove::UI::Components {

class PlayFlash;

// The progress overlay: a panel with an animation and a whole percentage "N%".
class UpdateLoadingUI : public Runtime::Component, public Runtime::SingleInstance<UpdateLoadingUI> {
public:
    Runtime::WeakRef<Runtime::Object> loadingPanel;
    Runtime::WeakRef<PlayFlash> loadingAni;
    Runtime::WeakRef<Runtime::Text> precent;

    // Starts again at "0%".
    void Show();
    // Keeps the text.
    void Hide();
    // `p` is the fraction done; shown rounded to the nearest percent, ties to even.
    void SetPrecent(float p);
    // The progress of a file download; shown truncated to the whole percent.
    void GetDownloadProcess(const Network::DownloadProgress& progress);

    static std::string PercentText(long percent);

protected:
    void Awake() override;
    void Start() override;

private:
    void SetText(const std::string& text);
};

} // namespace Zove::UI::Components
