#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Platform {

// The simulated device's own frame code: AA 55 cmd rw len data crcLo crcHi, CRC-16/CCITT-FALSE.
// Written apart from the app's codec on purpose, so that each checks the other.
class DeviceFrameCodec {
public:
    struct Frame {
        uint8_t command = 0;
        uint8_t readWrite = 0;
        std::vector<uint8_t> data;
        bool crcOk = true;
    };

    static uint16_t Crc(std::span<const uint8_t> bytes);
    static std::vector<uint8_t> Build(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data);

    // Takes written bytes and returns the frames they complete, bad-CRC frames included (crcOk false).
    std::vector<Frame> Feed(std::span<const uint8_t> bytes);

private:
    std::vector<uint8_t> _pending;
};

} // namespace Platform
