#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

namespace Runtime {
class Image;
class RectTransform;
} // namespace Runtime

namespace Zove::UI::Components {

// The sector that shows the device's aim angle, opened between two edge lines, and through the
// widget's scale the detection distance. Every change runs 1 s, linear; calls do not cancel
// each other.
class SectorScanEffect : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Image> image;
    Runtime::WeakRef<Runtime::RectTransform> line1;
    Runtime::WeakRef<Runtime::RectTransform> line2;

    void SetAngle(float angle);
    // Metres: 2 m is 0.8 of the drawn size, 4 m 1.0, 6 m 1.2.
    void SetDis(float dis);
    static float ScaleForDistance(float dis) { return (dis - 2.f) * 0.25f * 0.4f + 0.8f; }
};

} // namespace Zove::UI::Components
