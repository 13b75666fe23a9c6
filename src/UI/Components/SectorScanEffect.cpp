/*
 * Turns an angle and a distance into linear tweens: the angle drives the sector's fill, its
 * rotation and both edge lines, the distance the scale of the widget's own rect. Each target is
 * looked up separately, so one that is gone does not keep the others from moving.
 */
#include "UI/Components/SectorScanEffect.h"

#include "Runtime/Object.h"
#include "Runtime/Tween/Easing.h"
#include "Runtime/Tween/Tweens.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

namespace Zove::UI::Components {

namespace {
constexpr double DURATION = 1.0;

void Linear(const Runtime::TweenPtr& tween, const Runtime::Component& owner) {
    if (tween)
        tween->SetEase(Runtime::Ease::Linear).Link(owner.Liveness());
}
} // namespace

void SectorScanEffect::SetAngle(float angle) {
    if (auto* sector = image.Get()) {
        Linear(Runtime::Tweens::Fill(*sector, angle / 360.f, DURATION), *this);
        // The sector turns by half its opening: 90 degrees fill 0.25, turn it by 45 and send the
        // lines to 45 and -45.
        if (auto* rect = sector->GetObject().GetComponent<Runtime::RectTransform>())
            Linear(Runtime::Tweens::RotateZ(*rect, angle * 0.5f, DURATION), *this);
    }
    if (auto* edge = line1.Get())
        Linear(Runtime::Tweens::RotateZ(*edge, angle * 0.5f, DURATION), *this);
    if (auto* edge = line2.Get())
        Linear(Runtime::Tweens::RotateZ(*edge, angle * -0.5f, DURATION), *this);
}

void SectorScanEffect::SetDis(float dis) {
    if (auto* rect = GetComponent<Runtime::RectTransform>())
        Linear(Runtime::Tweens::Scale(*rect, ScaleForDistance(dis), DURATION), *this);
}

} // namespace Zove::UI::Components
