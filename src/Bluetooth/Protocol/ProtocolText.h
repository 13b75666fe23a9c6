#pragma once

#include <cstdint>
#include <string>

namespace Zove::Bluetooth::Protocol {

// The fixed words that several records' text forms share.
class ProtocolText {
public:
    // Work mode and schedule mode: "待机", "扫描", "消杀", else "未知".
    static std::string ModeName(uint8_t mode);
    // Intensity and sensitivity: "低", "中", "高", else "未知".
    static std::string LevelName(uint8_t level);
    // "开启" or "关闭".
    static std::string OnOff(bool on);
};

} // namespace Zove::Bluetooth::Protocol
