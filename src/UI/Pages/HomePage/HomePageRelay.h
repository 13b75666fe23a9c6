#pragma once

#include "Managers/DataBase/DeviceRecords.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zove::UI::Pages {

// The cloud command relay and the device it addresses. It outlives every home page: pages that
// relay while the home page is not shown (device information and its panels) still reach the
// device the last home page selected, and nothing here points into a page.
class HomePageRelay {
public:
    static constexpr const char* FAILED_TOAST = "100292";

    static const std::optional<Managers::DeviceInfo>& SelectedDevice();
    static void SetSelectedDevice(std::optional<Managers::DeviceInfo> device);

    // The frame BLE would carry for this write, as upper-case hexadecimal without separators;
    // empty when the payload does not fit a frame.
    static std::string CommandText(uint8_t command, std::span<const uint8_t> payload);

    // True only when the cloud says it relayed the frame to the device. On false the user has
    // seen toast "100292". Refused without a request when no device is selected or the payload
    // is over 255 bytes (its one-byte length would wrap).
    static Runtime::Task<bool> SendBleCommandByWifiAsync(uint8_t command, std::vector<uint8_t> payload);

    // Forgets the device (tests).
    static void Reset();
};

} // namespace Zove::UI::Pages
