/*
 * Writes progress into a label as a whole percentage and starts or stops the animation together
 * with the panel. SetPrecent takes a fraction and GetDownloadProcess a percentage; both check the
 * value with Showable before converting it to an integer. References that are gone are skipped.
 */
#include "UI/Components/UpdateLoadingUI.h"

#include "Core/DownloadProgress.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/PlayFlash.h"

#include <cmath>

namespace Zove::UI::Components {

namespace {

const Runtime::Logger log("UpdateLoadingUI");

// Callers hand in 0..1; anything that is no sensible percentage shows 0.
bool Showable(float percent) {
    // Also keeps the value within a 32-bit long, since converting an out-of-range float has no
    // defined result. Negative values pass: -5 shows as "-5%".
    return std::isfinite(percent) && std::fabs(percent) < 1e9f;
}

} // namespace

void UpdateLoadingUI::Awake() {
    if (!RegisterInstance(this))
        Runtime::Object::Destroy(&GetObject());
}

void UpdateLoadingUI::Start() {
    // A duplicate rejected in Awake must not hide the panel.
    if (Instance() == this)
        Hide();
}

void UpdateLoadingUI::Show() {
    SetText(PercentText(0));
    if (auto* panel = loadingPanel.Get())
        panel->SetActive(true);
    if (auto* ani = loadingAni.Get())
        ani->Play();
}

void UpdateLoadingUI::Hide() {
    if (auto* ani = loadingAni.Get())
        ani->Stop();
    if (auto* panel = loadingPanel.Get())
        panel->SetActive(false);
}

void UpdateLoadingUI::SetPrecent(float p) {
    // 0.125 gives 12.5, which shows as 12%.
    const float percent = p * 100.0f;
    // lrint rounds to nearest with ties to even under the default rounding mode.
    SetText(PercentText(Showable(percent) ? std::lrint(percent) : 0));
}

void UpdateLoadingUI::GetDownloadProcess(const Network::DownloadProgress& progress) {
    const float percent = progress.ProgressPercentage();
    log.Info("下载进度: {}%", percent);
    // 99.9 shows as 99%, so 100% waits for the full value.
    SetText(PercentText(Showable(percent) ? static_cast<long>(std::trunc(percent)) : 0));
}

std::string UpdateLoadingUI::PercentText(long percent) {
    return std::to_string(percent) + "%";
}

void UpdateLoadingUI::SetText(const std::string& text) {
    if (auto* label = precent.Get())
        label->text = text;
}

} // namespace Zove::UI::Components
