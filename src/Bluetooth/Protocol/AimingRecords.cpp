/*
 * Converts the angle and distance settings between their fields, their payload bytes and readable
 * text, with rounding and limits applied when an angle is set.
 */
#include "Bluetooth/Protocol/AimingRecords.h"

#include <fmt/format.h>

#include <cmath>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

void AngleControl::SetAngle(double degrees) {
    const double tenths = degrees * 10.0;
    // An angle of 0.05 degrees is 0.5 tenths and becomes 1.
    if (!(tenths > MIN_ANGLE_RANGE)) { // also NaN
        AngleRange = MIN_ANGLE_RANGE;
        return;
    }
    if (tenths >= MAX_ANGLE_RANGE) {
        AngleRange = MAX_ANGLE_RANGE;
        return;
    }
    // 12.25 degrees gives 122.5 tenths and stays at the even 122; 12.75 gives 127.5 and rises to
    // 128.
    double whole = std::floor(tenths);
    const double fraction = tenths - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    AngleRange = static_cast<uint16_t>(whole);
}

Bytes AngleControl::ToBytes() const {
    Bytes out;
    W::PutU16(out, AngleRange);
    return out;
}

AngleControl AngleControl::FromBytes(std::span<const uint8_t> data) {
    // A short payload gives 0, a value SetAngle never produces. Received values are not clamped.
    if (data.size() < 2)
        return {};
    return {W::ReadU16(data, 0)};
}

std::string AngleControl::ToString() const {
    return fmt::format("{:.1f}度 ({})", ActualAngle(), AngleRange);
}

Bytes DistanceControl::ToBytes() const {
    Bytes out;
    W::PutU16(out, DetectionDistance);
    W::PutU16(out, AimDistance);
    return out;
}

DistanceControl DistanceControl::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 4)
        return {};
    return {W::ReadU16(data, 0), W::ReadU16(data, 2)};
}

std::string DistanceControl::ToString() const {
    return fmt::format("检测距离={}米, 瞄准距离={}米", DetectionDistance, AimDistance);
}

} // namespace Zove::Bluetooth::Protocol
