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

    DeviceSeed home;
    home.bleMac = HOME_DEVICE_MAC;
    home.name = "客厅 Zove";
    home.online = true;
    home.ownerId = userId;
    state.AddDevice(home);
    state.With([](CloudData& d) {
        Device* device = d.FindDevice(HOME_DEVICE_MAC);
        device->config["work_mode"] = "SCAN";
        device->config["fov_angle"] = 1200;
        device->config["detection_distance"] = 50;
        device->killCount = 128;
        device->scheduleTasks = nlohmann::json::array({{{"task_id", 0},
                                                        {"enabled", true},
                                                        {"start_hour", 19},
                                                        {"start_minute", 0},
                                                        {"end_hour", 23},
                                                        {"end_minute", 30},
                                                        {"mode", "SCAN"},
                                                        {"repeat_mask", 127}}});
    });

    state.AddAnnouncement("欢迎使用 Zove", "Welcome to Zove.");
    state.AddMessage(userId, "device", "设备已上线", "Your device is online.");
    state.SetFirmwareRelease("01.00.00.02", std::string(4096, '\x5A'), "Stand-in release");
    return userId;
}

} // namespace ZoveCloud
