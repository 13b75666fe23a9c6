// The device MAC in advertisement bytes: when one is found it is six upper-case pairs.
#include "common.h"

#include "Bluetooth/BluetoothDevice.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    const auto mac =
        Zove::Bluetooth::BluetoothDevice::ParseMacFromBytes(std::span<const uint8_t>(data, size));
    if (mac) {
        Fuzz::Check(mac->size() == 17);
        for (size_t i = 0; i < mac->size(); ++i) {
            const char c = (*mac)[i];
            Fuzz::Check(i % 3 == 2 ? c == ':' : std::isxdigit(static_cast<unsigned char>(c)) != 0);
        }
    }
    return 0;
}
