/*
 * Packs commands into CRC-checked frames and recovers such frames from a byte stream cut at any
 * point. Build and Feed run the same checksum over all that precedes the two CRC bytes, header
 * included. Feed keeps an unfinished tail in _pending between calls, so separate streams need
 * separate instances.
 */
#include "Platform/Ble/DeviceFrameCodec.h"

#include <array>
#include <stdexcept>

namespace Platform {

namespace {

// One entry per byte value, built bit by bit from the polynomial.
std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        // The byte enters at the top of the register: for v = 1, seven shifts reach 0x8000 and the
        // eighth gives 0x1021, which is table[1].
        uint16_t crc = static_cast<uint16_t>(v << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        table[v] = crc;
    }
    return table;
}

} // namespace

uint16_t DeviceFrameCodec::Crc(std::span<const uint8_t> bytes) {
    static const std::array<uint16_t, 256> table = MakeTable();
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

std::vector<uint8_t> DeviceFrameCodec::Build(uint8_t command, uint8_t readWrite,
                                             std::span<const uint8_t> data) {
    // The length field is one byte, so 256 would wrap to 0.
    if (data.size() > 255)
        throw std::length_error("device frame data over 255 bytes");
    std::vector<uint8_t> out(data.size() + 7);
    out[0] = 0xAA;
    out[1] = 0x55;
    out[2] = command;
    out[3] = readWrite;
    out[4] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), out.begin() + 5);
    const uint16_t crc = Crc(std::span(out).first(data.size() + 5));
    out[data.size() + 5] = static_cast<uint8_t>(crc & 0xFF);
    out[data.size() + 6] = static_cast<uint8_t>(crc >> 8);
    return out;
}

std::vector<DeviceFrameCodec::Frame> DeviceFrameCodec::Feed(std::span<const uint8_t> bytes) {
    _pending.insert(_pending.end(), bytes.begin(), bytes.end());
    std::vector<Frame> frames;
    size_t pos = 0;
    for (;;) {
        // Skips junk up to the next AA 55. It stops on the last byte, so an AA whose 55 has yet to
        // arrive stays pending.
        while (pos + 1 < _pending.size() && !(_pending[pos] == 0xAA && _pending[pos + 1] == 0x55))
            ++pos;
        if (pos + 5 > _pending.size())
            break;
        const size_t length = _pending[pos + 4];
        // With 3 data bytes a frame takes 10 bytes; until they are there it waits for a later
        // call.
        if (pos + length + 7 > _pending.size())
            break;
        Frame frame;
        frame.command = _pending[pos + 2];
        frame.readWrite = _pending[pos + 3];
        frame.data.assign(_pending.begin() + static_cast<std::ptrdiff_t>(pos + 5),
                          _pending.begin() + static_cast<std::ptrdiff_t>(pos + 5 + length));
        const uint16_t got =
            static_cast<uint16_t>(_pending[pos + 5 + length] | (_pending[pos + 6 + length] << 8));
        frame.crcOk = got == Crc(std::span(_pending).subspan(pos, length + 5));
        frames.push_back(std::move(frame));
        // A frame with a bad CRC is stepped over whole too, so its data is not searched for a
        // header.
        pos += length + 7;
    }
    _pending.erase(_pending.begin(),
                   _pending.begin() + static_cast<std::ptrdiff_t>(std::min(pos, _pending.size())));
    return frames;
}

} // namespace Platform
