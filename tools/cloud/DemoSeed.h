#pragma once

#include "cloud/CloudState.h"

#include <string>

namespace ZoveCloud {

// The demo account and the device that the simulated BLE device stands for, so that one
// machine can sign in, add the device and open every page.
struct DemoSeed {
    static constexpr const char* EMAIL = "demo@zove.test";
    // Known to the cloud and bound to nobody (unless bindDevice): the simulated BLE backend's second
    // device answers for it, so the add-device flow can be walked.
    static constexpr const char* DEVICE_MAC = "AA:BB:CC:DD:EE:01";
    // Bound to the demo account and online: the device the simulated BLE device answers for.
    static constexpr const char* HOME_DEVICE_MAC = "A4:C1:38:0F:22:9B";
    // A friend's device shared with the demo account.
    static constexpr const char* SHARED_DEVICE_MAC = "A4:C1:38:0F:22:B7";

    std::string password = "Zove#2468"; // complex password
    std::string pin = "135790";         // six-digit PIN
    bool bindDevice = false;            // false: the device waits to be added through onboarding

    // Gives the demo user's id.
    std::string Apply(CloudState& state) const;
};

} // namespace ZoveCloud
