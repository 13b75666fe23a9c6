// The firmware version record and its text: always "NN.NN.NN.NN".
#include "common.h"

#include "Bluetooth/OTAVersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>

using Zove::Bluetooth::OTAVersionInfo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    // An input of any length is handed over, empty or too short included.
    const auto info = OTAVersionInfo::FromBytes(std::span<const uint8_t>(data, size));
    for (uint32_t version : {info.FirmwareVersion, info.HardwareVersion, info.OTAVersion}) {
        const std::string text = OTAVersionInfo::GetVersionString(version);
        // Four groups of two characters and three dots make 11, with the dots at 2, 5 and 8; the
        // other characters are not checked.
        Fuzz::Check(text.size() == 11 && text[2] == '.' && text[5] == '.' && text[8] == '.');
    }
    (void)info.ToString();
    return 0;
}
