#include "cloud/DemoSeed.h"

namespace ZoveCloud {

std::string DemoSeed::Apply(CloudState& state) const {
    UserSeed user;
    user.email = EMAIL;
    user.username = "demo";
    user.pin = pin;
    user.password = password;
    std::string userId = state.AddUser(user);

    DeviceSeed device;
    device.bleMac = DEVICE_MAC;
    device.name = "Zove";
    device.online = true;
    device.ownerId = bindDevice ? userId : "";
    state.AddDevice(device);

    state.AddAnnouncement("欢迎使用 Zove", "Welcome to Zove.");
    state.AddMessage(userId, "device", "设备已上线", "Your device is online.");
    state.SetFirmwareRelease("01.00.00.02", std::string(4096, '\x5A'), "Stand-in release");
    return userId;
}

} // namespace ZoveCloud
