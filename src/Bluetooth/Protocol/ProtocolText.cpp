/*
 * Turns raw mode and level bytes and on/off flags into fixed Chinese words; taking bytes instead
 * of enums lets a value without a member fall through to "未知".
 */
#include "Bluetooth/Protocol/ProtocolText.h"

namespace Zove::Bluetooth::Protocol {

std::string ProtocolText::ModeName(uint8_t mode) {
    switch (mode) {
    case 0:
        return "待机";
    case 1:
        return "扫描";
    case 2:
        return "消杀";
    default:
        return "未知";
    }
}

std::string ProtocolText::LevelName(uint8_t level) {
    switch (level) {
    case 0:
        return "低";
    case 1:
        return "中";
    case 2:
        return "高";
    default:
        return "未知";
    }
}

std::string ProtocolText::OnOff(bool on) {
    return on ? "开启" : "关闭";
}

} // namespace Zove::Bluetooth::Protocol
