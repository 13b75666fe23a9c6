#include "Bluetooth/BLECommunicationManager.h"

#include "Bluetooth/Protocol/BLEConstants.h"

#include <fmt/format.h>

namespace Zove::Bluetooth {

using Protocol::BLEConstants;
using Protocol::BLEFrame;
using Protocol::Bytes;

std::string BLECommunicationManager::GetStatusMessage(uint8_t status) {
    switch (status) {
    case BLEConstants::STATUS_SUCCESS: return "成功";
    case BLEConstants::STATUS_PARAM_ERROR: return "参数错误";
    case BLEConstants::STATUS_PERMISSION_ERROR: return "权限错误";
    case BLEConstants::STATUS_DEVICE_BUSY: return "设备忙";
    case BLEConstants::STATUS_CMD_NOT_SUPPORT: return "命令不支持";
    case BLEConstants::STATUS_DATA_CHECK_FAIL: return "数据校验失败";
    case BLEConstants::STATUS_TIMEOUT: return "超时";
    case BLEConstants::STATUS_DEVICE_ERROR: return "设备错误";
    default: return fmt::format("未知错误 (0x{:02X})", status);
    }
}

Bytes BLECommunicationManager::GetCommandBytes(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data) {
    BLEFrame frame;
    frame.Header1 = BLEConstants::FRAME_HEADER_1;
    frame.Header2 = BLEConstants::FRAME_HEADER_2;
    frame.Command = command;
    frame.ReadWrite = readWrite;
    frame.Data.assign(data.begin(), data.end());
    return frame.ToBytes();
}

Bytes BLECommunicationManager::GetCommandBytes(uint8_t command, std::span<const uint8_t> data) {
    return GetCommandBytes(command, BLEConstants::RW_WRITE, data);
}

Bytes BLECommunicationManager::GetReadCommandBytes(uint8_t command) {
    return GetCommandBytes(command, BLEConstants::RW_READ, {});
}

std::string BLECommunicationManager::GetCommandHexString(uint8_t command, uint8_t readWrite,
                                                         std::span<const uint8_t> data) {
    return Protocol::WireFormat::ToHex(GetCommandBytes(command, readWrite, data), "-");
}

Bytes BLECommunicationManager::GetFrameBytes(const BLEFrame& frame) { return frame.ToBytes(); }

} // namespace Zove::Bluetooth
