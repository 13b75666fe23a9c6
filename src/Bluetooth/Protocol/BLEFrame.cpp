/*
 * Turns a frame into wire bytes and back. The layout is two header bytes, command, direction, a
 * one-byte payload length, the payload, and a CRC with its low byte first. The CRC covers
 * everything before it, so ToBytes computes it last and TryParse compares it once the length is
 * known to fit.
 */
#include "Bluetooth/Protocol/BLEFrame.h"

#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/CRC16.h"
#include "Runtime/Log.h"

#include <algorithm>

namespace Zove::Bluetooth::Protocol {

namespace {

const Runtime::Logger log("BLEFrame");

// WiFi frames carry the password: the debug dump shows no more than their first five bytes.
constexpr size_t CREDENTIAL_DUMP_BYTES = 5;

#ifdef NDEBUG
constexpr bool DEBUG_LINES = false;
#else
constexpr bool DEBUG_LINES = true;
#endif

} // namespace

Bytes BLEFrame::ToBytes() const {
    const size_t n = Data.size();
    // The length travels in one byte, so a longer payload could not be described. The result is
    // then empty, and callers must treat that as no frame.
    if (n > MAX_DATA_LENGTH) {
        log.Error("数据过长: 命令=0x{:02X}, 数据长度={}, 最多{}字节, 不生成帧", Command, n, MAX_DATA_LENGTH);
        return {};
    }
    Bytes out;
    out.reserve(n + OVERHEAD);
    out.push_back(Header1);
    out.push_back(Header2);
    out.push_back(Command);
    out.push_back(ReadWrite);
    // Taken from the payload itself; the Length field is not consulted when sending.
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), Data.begin(), Data.end());
    uint16_t crc = CRC16::Calculate(out);
    out.push_back(static_cast<uint8_t>(crc & 0xFF));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    if (DEBUG_LINES) {
        Runtime::Log::Info(
            fmt::format("[CRC-SEND] 命令=0x{:02X}, 数据长度={}, CRC=0x{:04X}, CRC字节={:02X}-{:02X}", Command,
                        n, crc, crc & 0xFF, crc >> 8));
    }
    return out;
}

// The frame is meaningful only when this returns true: a failed length or CRC check leaves it
// partly or fully filled. Bytes after the CRC are ignored.
bool BLEFrame::TryParse(std::span<const uint8_t> bytes, BLEFrame& frame) {
    frame = BLEFrame{};
    if (bytes.size() < OVERHEAD || bytes[0] != BLEConstants::FRAME_HEADER_1 ||
        bytes[1] != BLEConstants::FRAME_HEADER_2) {
        return false;
    }
    frame.Header1 = bytes[0];
    frame.Header2 = bytes[1];
    frame.Command = bytes[2];
    frame.ReadWrite = bytes[3];
    frame.Length = bytes[4];

    const size_t n = frame.Length;
    // A payload of 3 bytes needs 10: five before it and two for the CRC, which then sits at
    // offsets 8 and 9.
    const size_t needed = n + OVERHEAD;
    if (bytes.size() < needed) {
        log.Warning("数据长度不足: 需要 {} 字节, 实际 {} 字节", needed, bytes.size());
        return false;
    }
    if (n > 0)
        frame.Data.assign(bytes.begin() + 5, bytes.begin() + 5 + static_cast<std::ptrdiff_t>(n));

    const uint8_t receivedLow = bytes[n + 5];
    const uint8_t receivedHigh = bytes[n + 6];
    frame.Crc16 = static_cast<uint16_t>(receivedLow | (receivedHigh << 8));
    const auto covered = bytes.first(n + 5);
    const uint16_t computed = CRC16::Calculate(covered);

    if (DEBUG_LINES) {
        Runtime::Log::Info(fmt::format("[CRC调试] 计算值={:04X}, 接收值={:04X}", computed, frame.Crc16));
        // Five bytes reach just to the length byte, so no payload of a WiFi frame enters this
        // dump.
        const auto shown = frame.Command == BLEConstants::CMD_WIFI_CONTROL
                               ? covered.first(std::min(covered.size(), CREDENTIAL_DUMP_BYTES))
                               : covered;
        Runtime::Log::Info("[CRC调试] 计算数据: " + WireFormat::ToHex(shown, "-"));
        Runtime::Log::Info(fmt::format("[CRC调试] 接收CRC字节: {:02X}-{:02X}", receivedLow, receivedHigh));
    }

    if (computed == frame.Crc16)
        return true;
    log.Warning("CRC校验失败: 计算值={:04X} ({:02X}-{:02X}), 接收值={:04X} ({:02X}-{:02X})", computed,
                computed & 0xFF, computed >> 8, frame.Crc16, receivedLow, receivedHigh);
    return false;
}

} // namespace Zove::Bluetooth::Protocol
