/*
 * Serves the device endpoints of the simulated cloud: ownership, sharing, pinning, settings,
 * stored lists, counters and relayed device frames. Register ties each route to a handler, which
 * reads its input and then passes a lambda to OnDevice, where the device lookup and the access
 * check come before the lambda runs. Bind and UserList enter the shared CloudData directly,
 * because they do not start from a device the caller may already use. Command also decodes the
 * frame and copies a write into the same config and scheduleTasks that the GET routes return.
 */
#include "cloud/DeviceApi.h"

#include <optional>
#include <span>
#include <vector>

#include "cloud/Records.h"
#include "cloud/TimeText.h"

#include <algorithm>
#include <cctype>

namespace ZoveCloud {

namespace {

// Codes for ApiReply::Error. INVALID_STATUS answers sharing with the owner or removing a share
// that is not there; RECORD_EXISTS answers binding a device that has an owner or sharing with
// someone who already has access.
constexpr int INVALID_STATUS = 608;
constexpr int RECORD_EXISTS = 610;

// Must hold before DecodeFrame is called, since std::stoi throws on a pair that does not start
// with a hex digit. The lambda takes unsigned char because std::isxdigit is undefined for negative
// char values. "AA55" passes; "AA5" and an empty text do not.
bool IsFrameHex(const std::string& text) {
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// A device frame from its hex text: AA 55, command, read/write, length, data, CRC-16/CCITT-FALSE
// of everything before it, low byte first. None when any part does not hold.
struct RelayFrame {
    int command = 0;
    int readWrite = 0;
    std::vector<uint8_t> data;
};

// Pairs of hex digits become bytes, then the framing is checked before the checksum. Expects text
// that has passed IsFrameHex.
std::optional<RelayFrame> DecodeFrame(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // Seven bytes is a frame without data: two header bytes, command, read/write, length and two
    // CRC bytes. The size test comes first so that bytes[4] exists when it is read. A length byte
    // of 2 requires exactly 9 bytes, so trailing bytes are refused too.
    if (bytes.size() < 7 || bytes[0] != 0xAA || bytes[1] != 0x55 || bytes.size() != 7u + bytes[4])
        return std::nullopt;
    uint16_t crc = 0xFFFF;
    // Stops two bytes before the end, so the stored CRC is not part of its own calculation. Each
    // byte enters at the top of the register and is shifted out bit by bit.
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    // A CRC of 0x1234 must appear as 34 12 at the end of the frame.
    if (bytes[bytes.size() - 2] != (crc & 0xFF) || bytes.back() != (crc >> 8))
        return std::nullopt;
    // The data starts after the five leading bytes and ends before the CRC, so offsets in
    // CopiedField count from the first data byte, not from AA.
    return RelayFrame{bytes[2], bytes[3], std::vector<uint8_t>(bytes.begin() + 5, bytes.end() - 2)};
}

// How a relayed write shows in the device's cloud copy: each field of its record at its offset,
// in the units and member names the pages read back in the cloud-only state.
struct CopiedField {
    enum class Kind { Flag, Byte, U16, Member };
    // Byte offset in the payload. A U16 also takes the byte after it.
    size_t at;
    const char* field;
    Kind kind;
    // Names indexed by the payload byte, used by Kind::Member only. The span does not own them, so
    // it must point at arrays that outlive the table, as the constants below do.
    std::span<const char* const> members = {};
};
struct CopiedWrite {
    int command;
    size_t length; // a shorter payload changes nothing
    std::vector<CopiedField> fields;
};

// The position in each of these arrays is the value in the payload, so reordering or inserting
// names changes what a relayed byte means. Work modes and task modes are kept apart because their
// third names differ.
constexpr const char* kModes[] = {"STANDBY", "SCAN", "ELIMINATE"};
constexpr const char* kTaskModes[] = {"STANDBY", "SCAN", "STERILIZE"};
constexpr const char* kLevels[] = {"LOW", "MEDIUM", "HIGH"};
constexpr const char* kLightTypes[] = {"INFRARED", "WHITE"};
constexpr const char* kEffects[] = {"BLINKING", "SOLID", "WARNING"};
constexpr const char* kSounds[] = {"ARC", "HARDLIGHT", "ION", "PLASMA", "QUANTUM", "SONIC"};

// Maps each command to the config keys it changes. The table is built on the first call and shared
// afterwards. A command missing here, other than the schedule command handled in ApplyRelayed,
// leaves the cloud copy unchanged.
const std::vector<CopiedWrite>& CopiedWrites() {
    using K = CopiedField::Kind;
    static const std::vector<CopiedWrite> writes = {
        {0xA0, 1, {{0, "work_mode", K::Member, kModes}}},
        {0x29, 1, {{0, "is_locked", K::Flag}}},
        {0x40, 2, {{0, "fov_angle", K::U16}}},                                       // tenths of a degree
        {0x41, 4, {{0, "detection_distance", K::U16}, {2, "aim_distance", K::U16}}}, // tenths of a metre
        {0x26,
         3,
         {{0, "fill_light_enable", K::Flag},
          {1, "fill_light_type", K::Member, kLightTypes},
          {2, "fill_light_intensity", K::Member, kLevels}}},
        {0x28, 1, {{0, "laser_visible_enable", K::Flag}}},
        {0x50,
         4,
         {{0, "radar_enable", K::Flag},
          {1, "radar_sensitivity", K::Member, kLevels},
          {2, "radar_safe_distance", K::U16}}},
        {0x51, 2, {{0, "visual_detect_enable", K::Flag}, {1, "visual_sensitivity", K::Member, kLevels}}},
        {0x20, 2, {{0, "lcd_sleep_enable", K::Flag}, {1, "lcd_sleep_time", K::Byte}}},
        {0x21, 2, {{0, "lcd_auto_brightness", K::Flag}, {1, "lcd_brightness", K::Byte}}},
        // Four bytes are a colour without its effect.
        {0x22,
         4,
         {{0, "rgb_enable", K::Flag},
          {1, "rgb_red", K::Byte},
          {2, "rgb_green", K::Byte},
          {3, "rgb_blue", K::Byte},
          {4, "rgb_effect", K::Member, kEffects}}},
        {0x25,
         5,
         {{0, "video_record_enable", K::Flag},
          {1, "record_duration", K::Byte},
          {2, "sound_enable", K::Flag},
          {3, "sound_type", K::Member, kSounds},
          {4, "volume", K::Byte}}},
    };
    return writes;
}

// A field past the payload's end, or a value the enum does not have, leaves the copy as it was.
void CopyField(const CopiedField& f, const std::vector<uint8_t>& d, nlohmann::json& config) {
    using K = CopiedField::Kind;
    // Lets a record list fields beyond its minimum length. With the colour command and 4 bytes,
    // rgb_effect at offset 4 needs 5, so the stored effect stays.
    if (f.at + (f.kind == K::U16 ? 2 : 1) > d.size())
        return;
    switch (f.kind) {
    case K::Flag:
        // Only the value 1 counts as on; 0 and anything above 1 store false.
        config[f.field] = d[f.at] == 1;
        break;
    case K::Byte:
        config[f.field] = d[f.at];
        break;
    case K::U16:
        // Low byte first: 2C 01 gives 0x2C + 0x01 * 256 = 300, which as fov_angle means 30.0
        // degrees.
        config[f.field] = d[f.at] | d[f.at + 1] << 8;
        break;
    case K::Member:
        // For the three names of kLevels, 2 stores "HIGH" and 3 is ignored. The test also keeps
        // the index inside the array.
        if (d[f.at] < f.members.size())
            config[f.field] = f.members[d[f.at]];
        break;
    }
}

// What the device does with a relayed write, as far as its cloud copy shows it.
void ApplyRelayed(const RelayFrame& frame, Device& device) {
    // Only frames with read/write equal to 1 change the copy. Command still reports success for a
    // well-formed frame that is stopped here.
    if (frame.readWrite != 1 || frame.data.empty())
        return;
    // A device may not have a config object yet. Starting from the defaults gives the pages a full
    // set of settings instead of only the fields this write carries.
    if (!device.config.is_object())
        device.config = Records::DefaultDeviceConfig(device.bleMac);
    const auto& d = frame.data;
    // The schedule is a list of 7-byte records kept in scheduleTasks, not in config, so it is
    // handled apart from the table.
    if (frame.command == 0x12) {
        // A partial record rejects the whole write and keeps the old schedule. This also
        // guarantees that t[0] to t[6] below stay inside the payload.
        if (d.size() % 7 != 0)
            return;
        nlohmann::json tasks = nlohmann::json::array();
        // The id is the record's position: 14 bytes give tasks 0 and 1. A mode byte of 3 or more
        // is stored as STANDBY, unlike CopyField, which keeps the old value; a new task has no old
        // value to keep.
        for (size_t i = 0; i * 7 < d.size(); ++i) {
            const uint8_t* t = &d[i * 7];
            tasks.push_back({{"task_id", i},
                             {"enabled", t[0] == 1},
                             {"start_hour", t[1]},
                             {"start_minute", t[2]},
                             {"end_hour", t[3]},
                             {"end_minute", t[4]},
                             {"mode", kTaskModes[t[5] < 3 ? t[5] : 0]},
                             {"repeat_mask", t[6]}});
        }
        // The write replaces the entire schedule, so tasks absent from the payload are gone.
        device.scheduleTasks = tasks;
        return;
    }
    for (const auto& write : CopiedWrites())
        if (write.command == frame.command && d.size() >= write.length)
            for (const auto& field : write.fields)
                CopyField(field, d, device.config);
}

// Folds a missing body and a value that ApiCall::Text does not give into an empty string, so
// handlers need one emptiness test. An empty device id can go straight to OnDevice, which answers
// BadParam.
std::string BodyText(const std::optional<nlohmann::json>& body, const char* key) {
    return body ? ApiCall::Text(*body, key).value_or("") : "";
}

} // namespace

// The handlers keep this pointer, so the DeviceApi must outlive the router's use of them. Each
// route asks for Access::Token, and the handlers compare call.userId with owners and shares.
void DeviceApi::Register(Router& router) {
    router.Add("POST", "/api/v1/device/bind", Access::Token, Router::Method(this, &DeviceApi::Bind));
    router.Add("POST", "/api/v1/device/command", Access::Token, Router::Method(this, &DeviceApi::Command));
    router.Add("GET", "/api/v1/device/config", Access::Token, Router::Method(this, &DeviceApi::GetConfig));
    router.Add("PUT", "/api/v1/device/config", Access::Token, Router::Method(this, &DeviceApi::PutConfig));
    // Fingerprints and schedule tasks share GetList and PutList; the member pointer picks the JSON
    // list.
    router.Add("GET", "/api/v1/device/fingerprints", Access::Token,
               [this](const ApiCall& call) { return GetList(call, &Device::fingerprints); });
    router.Add("PUT", "/api/v1/device/fingerprints", Access::Token,
               [this](const ApiCall& call) { return PutList(call, "fingerprints", &Device::fingerprints); });
    router.Add("GET", "/api/v1/device/schedule-tasks", Access::Token,
               [this](const ApiCall& call) { return GetList(call, &Device::scheduleTasks); });
    // The body key is "tasks", which differs from both the path and the member name.
    router.Add("PUT", "/api/v1/device/schedule-tasks", Access::Token,
               [this](const ApiCall& call) { return PutList(call, "tasks", &Device::scheduleTasks); });
    router.Add("GET", "/api/v1/device/online", Access::Token, Router::Method(this, &DeviceApi::Online));
    router.Add("PUT", "/api/v1/device/name", Access::Token, Router::Method(this, &DeviceApi::Rename));
    router.Add("POST", "/api/v1/device/reset", Access::Token, Router::Method(this, &DeviceApi::Reset));
    router.Add("POST", "/api/v1/device/share", Access::Token, Router::Method(this, &DeviceApi::Share));
    router.Add("POST", "/api/v1/device/unshare", Access::Token, Router::Method(this, &DeviceApi::Unshare));
    router.Add("GET", "/api/v1/device/shared-users", Access::Token,
               Router::Method(this, &DeviceApi::SharedUsers));
    router.Add("POST", "/api/v1/device/stats", Access::Token, Router::Method(this, &DeviceApi::Stats));
    router.Add("PUT", "/api/v1/device/top", Access::Token, Router::Method(this, &DeviceApi::Top));
    router.Add("GET", "/api/v1/device/user/list", Access::Token, Router::Method(this, &DeviceApi::UserList));
}

// Checks go in a fixed order: empty id, unknown device, then missing rights, so an unknown device
// gives NotFound to anyone. The check and the work run in one With call on the same Device
// reference; work must not keep that reference after it returns.
ApiReply DeviceApi::OnDevice(const ApiCall& call, const std::string& mac, Need need, const DeviceWork& work) {
    if (mac.empty()) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        Device* device = d.FindDevice(mac);
        if (!device) {
            return ApiReply::NotFound();
        }
        bool allowed = need == Need::Owner ? device->ownerId == call.userId : d.CanUse(*device, call.userId);
        if (!allowed) {
            return ApiReply::Forbidden();
        }
        return work(d, *device);
    });
}

// Does not use OnDevice, since the caller has no rights to an unbound device yet. The user id in
// the body must match the signed-in user, so nobody can bind a device for another account.
ApiReply DeviceApi::Bind(const ApiCall& call) {
    auto body = call.JsonObject();
    std::string mac = BodyText(body, "device_sn");
    std::string userId = BodyText(body, "user_id");
    if (mac.empty() || userId.empty()) {
        return ApiReply::BadParam();
    }
    if (userId != call.userId) {
        return ApiReply::Forbidden();
    }
    return _state.With([&](CloudData& d) {
        Device* device = d.FindDevice(mac);
        if (!device) {
            return ApiReply::NotFound();
        }
        // Any existing owner blocks the bind, even when it is the caller. Reset clears ownerId,
        // which makes the device bindable again.
        if (!device->ownerId.empty()) {
            return ApiReply::Error(RECORD_EXISTS, "访问对象已存在");
        }
        device->ownerId = call.userId;
        device->bindTime = TimeText::Now();
        return ApiReply::Ok();
    });
}

// Failures of the command itself come back as an Ok reply with success false; only a bad device id
// or missing rights give an error reply.
ApiReply DeviceApi::Command(const ApiCall& call) {
    auto body = call.JsonObject();
    std::string command = BodyText(body, "command");
    return OnDevice(call, BodyText(body, "device_sn"), Need::User, [&](CloudData& d, Device& device) {
        // Computed before the command is stored, so it equals the command's place in
        // relayedCommands: with 4 stored, this one gets 5. Text that is not hex is not stored, and
        // the next command gets the same number.
        nlohmann::json result{{"seq", static_cast<int>(d.relayedCommands.size()) + 1}};
        if (!IsFrameHex(command)) {
            result.update({{"success", false}, {"message", "invalid command"}});
            return ApiReply::Ok(result);
        }
        // Recorded before the online and frame checks, so relayedCommands also holds commands that
        // were answered with success false.
        d.relayedCommands.push_back({call.userId, device.bleMac, command});
        const auto frame = DecodeFrame(command);
        // Tested before the frame, so a malformed frame sent to an offline device is reported as
        // offline. The cloud copy changes only when the device is online and the frame decodes.
        if (!device.online) {
            result.update({{"success", false}, {"message", "device offline"}});
        } else if (!frame) {
            result.update({{"success", false}, {"message", "invalid command"}});
        } else {
            ApplyRelayed(*frame, device);
            result.update({{"success", true}, {"message", "ok"}});
        }
        return ApiReply::Ok(result);
    });
}

ApiReply DeviceApi::GetConfig(const ApiCall& call) {
    return OnDevice(call, call.Param("device_sn"), Need::User,
                    [](CloudData&, Device& device) { return ApiReply::Ok(device.config); });
}

// Merges the given keys into the stored config; keys left out keep their values. The update is
// checked before the device is looked up, so a refused one changes nothing.
ApiReply DeviceApi::PutConfig(const ApiCall& call) {
    auto body = call.JsonObject();
    if (!body) {
        return ApiReply::BadParam();
    }
    if (auto error = Records::CheckConfigUpdate(*body)) {
        return ApiReply::BadParam(*error);
    }
    return OnDevice(call, BodyText(body, "device_sn"), Need::User, [&](CloudData&, Device& device) {
        if (!device.config.is_object()) {
            device.config = Records::DefaultDeviceConfig(device.bleMac);
        }
        // The body also carries device_sn, so entries are filtered by IsConfigKey instead of being
        // copied as a whole. A null value leaves the stored setting alone.
        for (const auto& [key, value] : body->items()) {
            if (Records::IsConfigKey(key) && !value.is_null()) {
                device.config[key] = value;
            }
        }
        return ApiReply::Ok();
    });
}

ApiReply DeviceApi::GetList(const ApiCall& call, DeviceList list) {
    return OnDevice(call, call.Param("device_sn"), Need::User, [&](CloudData&, Device& device) {
        return ApiReply::Ok(Records::PagedList(device.*list));
    });
}

// Replaces the list as a whole, so an empty array clears it. One item that is not an object
// refuses the request before any device is touched.
ApiReply DeviceApi::PutList(const ApiCall& call, const char* bodyKey, DeviceList list) {
    auto body = call.JsonObject();
    if (!body || !body->contains(bodyKey) || !(*body)[bodyKey].is_array()) {
        return ApiReply::BadParam();
    }
    const auto& items = (*body)[bodyKey];
    if (!std::all_of(items.begin(), items.end(),
                     [](const nlohmann::json& item) { return item.is_object(); })) {
        return ApiReply::BadParam();
    }
    return OnDevice(call, BodyText(body, "device_sn"), Need::User, [&](CloudData&, Device& device) {
        device.*list = (*body)[bodyKey];
        return ApiReply::Ok();
    });
}

// The reply data is a bare boolean, the same flag that Command tests before it applies a frame.
ApiReply DeviceApi::Online(const ApiCall& call) {
    return OnDevice(call, call.Param("mac"), Need::User,
                    [](CloudData&, Device& device) { return ApiReply::Ok(device.online); });
}

// Only the owner may rename, so a user with a share gets Forbidden.
ApiReply DeviceApi::Rename(const ApiCall& call) {
    auto body = call.JsonObject();
    std::string name = BodyText(body, "device_name");
    if (name.empty()) {
        return ApiReply::BadParam();
    }
    return OnDevice(call, BodyText(body, "device_sn"), Need::Owner, [&](CloudData&, Device& device) {
        device.name = name;
        return ApiReply::Ok();
    });
}

// The device entry stays in CloudData with an empty owner, so Bind can find it and give it a new
// one.
ApiReply DeviceApi::Reset(const ApiCall& call) {
    auto body = call.JsonObject();
    return OnDevice(call, BodyText(body, "device_sn"), Need::Owner, [&](CloudData& d, Device& device) {
        // A factory reset leaves the device unbound with its settings at their defaults.
        device.ownerId.clear();
        device.bindTime.clear();
        device.shares.clear();
        device.config = Records::DefaultDeviceConfig(device.bleMac);
        device.fingerprints = nlohmann::json::array();
        device.scheduleTasks = nlohmann::json::array();
        // Pins are pairs of user id and device MAC. This drops the device's pins for all users,
        // since the former owner and the shared users have lost their access.
        std::erase_if(d.pinned, [&](const auto& p) { return p.second == device.bleMac; });
        return ApiReply::Ok();
    });
}

ApiReply DeviceApi::Share(const ApiCall& call) {
    auto body = call.JsonObject();
    std::string target = BodyText(body, "target_user_id");
    if (target.empty()) {
        return ApiReply::BadParam();
    }
    return OnDevice(call, BodyText(body, "device_sn"), Need::Owner, [&](CloudData& d, Device& device) {
        if (!d.FindAccount(target)) {
            return ApiReply::NotFound();
        }
        // Comes before the CanUse test, because the owner can use the device and would otherwise
        // be told that the share exists.
        if (target == device.ownerId) {
            return ApiReply::Error(INVALID_STATUS, "数据状态导致操作无效");
        }
        if (d.CanUse(device, target)) {
            return ApiReply::Error(RECORD_EXISTS, "访问对象已存在");
        }
        device.shares.push_back({target, TimeText::Now()});
        return ApiReply::Ok();
    });
}

ApiReply DeviceApi::Unshare(const ApiCall& call) {
    auto body = call.JsonObject();
    std::string target = BodyText(body, "target_user_id");
    if (target.empty()) {
        return ApiReply::BadParam();
    }
    // The owner may remove anyone; a user may only give back his own share. owner_id is not trusted.
    return OnDevice(call, BodyText(body, "device_sn"), Need::User, [&](CloudData& d, Device& device) {
        // OnDevice has let in both the owner and shared users; this narrows a shared user to his
        // own id.
        if (device.ownerId != call.userId && target != call.userId) {
            return ApiReply::Forbidden();
        }
        auto removed = std::erase_if(device.shares, [&](const DeviceShare& s) { return s.userId == target; });
        // Also the answer when the owner names himself, as Share never adds the owner to the list.
        if (removed == 0) {
            return ApiReply::Error(INVALID_STATUS, "数据状态导致操作无效");
        }
        // Removes the former user's pin along with the share, so that it does not return if the
        // device is shared with him again.
        d.pinned.erase({target, device.bleMac});
        return ApiReply::Ok();
    });
}

// Open to shared users as well as the owner. A share whose account is no longer found is still
// listed, with an empty name and avatar.
ApiReply DeviceApi::SharedUsers(const ApiCall& call) {
    return OnDevice(call, call.Param("mac"), Need::User, [](CloudData& d, Device& device) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& share : device.shares) {
            const Account* user = d.FindAccount(share.userId);
            list.push_back({{"user_id", share.userId},
                            {"user_name", user ? user->username : ""},
                            {"avatar", user ? user->avatar : ""},
                            {"share_time", share.shareTime}});
        }
        return ApiReply::Ok({{"list", list}});
    });
}

// The counts are totals that overwrite the stored ones, not amounts to add: sending 5 twice leaves
// 5. Both must be present and not negative; zero is accepted.
ApiReply DeviceApi::Stats(const ApiCall& call) {
    auto body = call.JsonObject();
    auto kills = body ? ApiCall::Integer(*body, "kill_count") : std::nullopt;
    auto seconds = body ? ApiCall::Integer(*body, "total_work_time") : std::nullopt;
    if (!kills || !seconds || *kills < 0 || *seconds < 0) {
        return ApiReply::BadParam();
    }
    return OnDevice(call, BodyText(body, "device_sn"), Need::User, [&](CloudData&, Device& device) {
        device.killCount = *kills;
        device.workSeconds = *seconds;
        return ApiReply::Ok();
    });
}

// Pinning is stored per user, so one user's choice does not change the list of another. A missing
// is_top is an error rather than false.
ApiReply DeviceApi::Top(const ApiCall& call) {
    auto body = call.JsonObject();
    auto isTop = body ? ApiCall::Bool(*body, "is_top") : std::nullopt;
    if (!isTop) {
        return ApiReply::BadParam();
    }
    return OnDevice(call, BodyText(body, "ble_mac"), Need::User, [&](CloudData& d, Device& device) {
        if (*isTop) {
            d.pinned.insert({call.userId, device.bleMac});
        } else {
            d.pinned.erase({call.userId, device.bleMac});
        }
        return ApiReply::Ok();
    });
}

// The user_id parameter must name the caller, so it cannot be used to list another account's
// devices.
ApiReply DeviceApi::UserList(const ApiCall& call) {
    if (call.Param("user_id") != call.userId) {
        return ApiReply::Forbidden();
    }
    return _state.With([&](CloudData& d) {
        nlohmann::json owned = nlohmann::json::array();
        nlohmann::json shared = nlohmann::json::array();
        int online = 0;
        for (const auto& device : d.devices) {
            if (!d.CanUse(device, call.userId)) {
                continue;
            }
            (device.ownerId == call.userId ? owned : shared)
                .push_back(Records::DeviceInfo(d, device, call.userId));
            // Counts owned and shared devices together. With 2 owned, 1 shared and 1 of them
            // online, total is 3 and offline_count is 2.
            online += device.online ? 1 : 0;
        }
        int total = static_cast<int>(owned.size() + shared.size());
        // The whole list is sent as a single page, so size equals total.
        return ApiReply::Ok({{"owned_devices", owned},
                             {"shared_devices", shared},
                             {"online_count", online},
                             {"offline_count", total - online},
                             {"fault_count", 0},
                             {"total", total},
                             {"page", 1},
                             {"size", total},
                             {"pages", 1}});
    });
}

} // namespace ZoveCloud
