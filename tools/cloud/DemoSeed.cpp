#include "cloud/DemoSeed.h"

#include "cloud/DemoAvatar.h"
#include "cloud/TimeText.h"

namespace ZoveCloud {

namespace {

// Earlier messages of the last days (times without zone, as the cloud keeps them: UTC), older
// ones already read, and a second announcement, so the message centre has something to page.
void AddDemoMessages(CloudState& state, const std::string& userId, long today) {
    struct Seeded {
        const char* type;
        const char* title;
        const char* content;
        int daysAgo, hour, minute;
        bool read;
    };
    const Seeded seeded[] = {
        {"device", "固件已更新", "客厅 Zove 已更新到 01.00.00.02。", 1, 20, 15, false},
        {"device", "定时任务已开始", "客厅 Zove 按计划在 19:00 进入扫描模式。", 2, 11, 0, true},
        {"device", "设备已离线", "Lin 的书房 已离线超过 30 分钟。", 3, 6, 42, true},
        {"warning", "激光已暂停", "检测到有人靠近，客厅 Zove 暂停了激光。", 1, 13, 5, false},
        {"warning", "摄像头被遮挡", "请擦拭客厅 Zove 的镜头。", 4, 9, 30, true},
    };
    state.With([&](CloudData& d) {
        for (const auto& m : seeded) {
            DateTime at = TimeText::FromDayNumber(today - m.daysAgo);
            at.hour = m.hour;
            at.minute = m.minute;
            // Listed newest first: the older ones go in ahead of those added at the present time.
            d.messages.insert(d.messages.begin(), {d.NewId("M"), userId, m.type, m.title, m.content,
                                                   TimeText::Format(at), m.read});
        }
        DateTime at = TimeText::FromDayNumber(today - 6);
        at.hour = 2;
        d.announcements.insert(d.announcements.begin(), {d.NewId("A"),
                                                         "春季灭蚊指南",
                                                         "天气转暖，建议把定时任务设在傍晚 18:00 到 23:00。",
                                                         TimeText::Format(at),
                                                         {}});
    });
}

} // namespace

std::string DemoSeed::Apply(CloudState& state) const {
    UserSeed user;
    user.email = EMAIL;
    user.username = "Alex";
    user.pin = pin;
    user.password = password;
    std::string userId = state.AddUser(user);
    // A picture for the user centre and the leaderboard; the country stays the seed's.
    const std::string avatar = state.PutFile("avatars/demo.bmp", DemoAvatarBmp(), "image/bmp");
    state.With([&](CloudData& d) {
        if (Account* a = d.FindAccount(userId)) {
            a->avatar = avatar;
        }
    });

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

    // A month of kills in the living room, most of them in the evening, spread over the half-circle;
    // the newest one earlier today, so the last-kill line, the charts and the heat map all have data.
    const DateTime now = TimeText::NowValue();
    const long today = TimeText::DayNumber(now);
    int kills = 0;
    for (long day = today - 30; day <= today; ++day) {
        const int perDay = static_cast<int>((day * 7) % 5) + 2;
        for (int k = 0; k < perDay; ++k) {
            DateTime at = TimeText::FromDayNumber(day);
            at.hour = 18 + (k * 3 + static_cast<int>(day % 4)) % 6;
            at.minute = static_cast<int>((day * 13 + k * 17) % 60);
            at.second = (k * 29) % 60;
            if (day == today && (at.hour > now.hour || (at.hour == now.hour && at.minute >= now.minute))) {
                at.hour = now.hour > 0 ? now.hour - 1 : 0;
            }
            const double angle = -80.0 + static_cast<double>((day * 31 + k * 47) % 160);
            const double distance = 0.6 + static_cast<double>((day * 11 + k * 23) % 48) / 10.0;
            state.AddKillRecord(HOME_DEVICE_MAC, TimeText::Format(at), angle, distance);
            ++kills;
        }
    }
    state.With([kills](CloudData& d) { d.FindDevice(HOME_DEVICE_MAC)->killCount = kills; });

    // A friend's device shared with the demo account, for the picker's shared section.
    UserSeed friendUser;
    friendUser.email = "lin@zove.test";
    friendUser.username = "lin";
    friendUser.pin = "135790";
    const std::string friendId = state.AddUser(friendUser);
    DeviceSeed shared;
    shared.bleMac = SHARED_DEVICE_MAC;
    shared.name = "Lin 的书房";
    shared.online = false;
    shared.ownerId = friendId;
    state.AddDevice(shared);
    state.ShareDevice(SHARED_DEVICE_MAC, userId);

    state.AddAnnouncement("欢迎使用 Zove", "Welcome to Zove.");
    state.AddMessage(userId, "device", "设备已上线", "Your device is online.");
    state.AddMessage(userId, "warning", "补光灯未连接", "The fill light of 客厅 Zove is not connected.");
    AddDemoMessages(state, userId, today);
    state.SetFirmwareRelease("01.00.00.02", std::string(4096, '\x5A'), "Stand-in release");
    return userId;
}

} // namespace ZoveCloud
