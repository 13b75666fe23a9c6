/*
 * Converts the Wi-Fi and BLE name settings to and from payload bytes. The Wi-Fi record is packed
 * when written but read from fixed positions, so FromBytes does not undo ToBytes.
 */
#include "Bluetooth/Protocol/ConnectivityRecords.h"

#include <algorithm>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

Bytes WIFIControl::ToBytes() const {
    const std::string ssid = W::ToAscii(SSID);
    const std::string password = W::ToAscii(Password);
    size_t length = 1;
    if (!ssid.empty())
        length += ssid.size() + 1;
    if (!password.empty())
        length += password.size() + 1;

    // Zero-filled, so terminators and leftovers need no writing. A 40-character SSID with password
    // "abc" gives 1 + 41 + 4 = 46 bytes: the SSID fills 1-32, the password 34-36, and 37-45 stay
    // zero.
    Bytes out(length, 0);
    out[0] = W::Flag(Enable);
    size_t at = 1;
    for (const std::string* text : {&ssid, &password}) {
        if (text->empty())
            continue;
        const size_t n = std::min(text->size(), TEXT_FIELD_LENGTH);
        std::copy_n(text->begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at));
        at += n + 1; // the zero byte is already there
    }
    return out;
}

WIFIControl WIFIControl::FromBytes(std::span<const uint8_t> data) {
    WIFIControl record;
    if (data.empty())
        return record;
    record.Enable = W::ReadFlag(data[0]);
    if (data.size() > TEXT_FIELD_LENGTH)
        record.SSID = W::ReadAscii(data.subspan(1, TEXT_FIELD_LENGTH));
    // The password needs all 65 bytes; a shorter payload can still yield Enable and SSID.
    if (data.size() >= READ_LENGTH) {
        record.Password = W::ReadAscii(data.subspan(1 + TEXT_FIELD_LENGTH, TEXT_FIELD_LENGTH));
    }
    return record;
}

Bytes BLEControl::ToBytes() const {
    const std::string name = W::ToAscii(DeviceName);
    Bytes out(name.begin(), name.end());
    out.push_back(0);
    return out;
}

BLEControl BLEControl::FromBytes(std::span<const uint8_t> data) {
    return {W::ReadAscii(data)};
}

} // namespace Zove::Bluetooth::Protocol
