/*
 * Parses one kill record from fixed offsets and formats it for logs, with the angle in degrees and
 * the year in full.
 */
#include "Bluetooth/Protocol/MosquitoData.h"

#include <fmt/format.h>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

std::string MosquitoData::GetTimeString() const {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", GetFullYear(), Month, Day, Hour, Minute,
                       Second);
}

MosquitoData MosquitoData::FromBytes(std::span<const uint8_t> data) {
    // The last byte used is 18, yet 20 are required.
    if (data.size() < MIN_DATA_LENGTH)
        return {};
    // Byte 0, the kind, is skipped. Values are matched by position, so this order must follow the
    // struct's fields.
    return {W::ReadU32(data, 1),
            W::ReadI32(data, 5),
            W::ReadU16(data, 9),
            W::ReadU16(data, 11),
            data[13],
            data[14],
            data[15],
            data[16],
            data[17],
            data[18]};
}

std::string MosquitoData::ToString() const {
    // One pass: the device sends thousands of these, each logged.
    return fmt::format("[{}] 角度={:.3f}°, 距离={}mm, 大小={}mm, 时间={:04}-{:02}-{:02} {:02}:{:02}:{:02}",
                       Index, GetActualAngle(), Distance, Size, GetFullYear(), Month, Day, Hour, Minute,
                       Second);
}

} // namespace Zove::Bluetooth::Protocol
