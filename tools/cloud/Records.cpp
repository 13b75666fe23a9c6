/*
 * Turns the cloud's data into the JSON records that the API handlers send, and checks device
 * settings that come in. The functions keep no state between calls: they work from their arguments
 * and the fixed table in ConfigFields. That table drives both IsConfigKey, which tells whether a
 * key is known, and CheckConfigUpdate, which tests values by the Kind of their field.
 * DefaultDeviceConfig lists the same settings with starting values, so a new setting belongs in
 * both places.
 */
#include "cloud/Records.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace ZoveCloud {

namespace {

// Decides how Fits tests a value. An Enum arrives as text, even when that text is a number.
enum class Kind { Int, Byte, Bool, Text, Enum };

struct ConfigField {
    const char* key;
    Kind kind;
    std::vector<const char*> names; // members of an enum field
};

const std::vector<const char*> LEVELS{"LOW", "MEDIUM", "HIGH"};

const std::vector<ConfigField>& ConfigFields() {
    // Built once, on the first call. CheckConfigUpdate reports the first bad field in this order.
    // device_sn is not a field though DefaultDeviceConfig writes it, so IsConfigKey answers false
    // for it.
    static const std::vector<ConfigField> fields{
        {"language", Kind::Int, {}},
        {"is_locked", Kind::Bool, {}},
        {"fov_angle", Kind::Int, {}},
        {"detection_distance", Kind::Int, {}},
        {"aim_distance", Kind::Int, {}},
        {"work_mode", Kind::Enum, {"STANDBY", "SCAN", "ELIMINATE"}},
        {"fill_light_enable", Kind::Bool, {}},
        {"fill_light_type", Kind::Enum, {"INFRARED", "WHITE"}},
        {"fill_light_intensity", Kind::Enum, LEVELS},
        {"laser_visible_enable", Kind::Bool, {}},
        {"visual_detect_enable", Kind::Bool, {}},
        {"visual_sensitivity", Kind::Enum, LEVELS},
        {"radar_enable", Kind::Bool, {}},
        {"radar_sensitivity", Kind::Enum, LEVELS},
        {"radar_safe_distance", Kind::Int, {}},
        {"rgb_enable", Kind::Bool, {}},
        {"rgb_red", Kind::Byte, {}},
        {"rgb_green", Kind::Byte, {}},
        {"rgb_blue", Kind::Byte, {}},
        {"rgb_effect", Kind::Enum, {"BLINKING", "SOLID", "WARNING"}},
        {"lcd_auto_brightness", Kind::Bool, {}},
        {"lcd_brightness", Kind::Byte, {}},
        {"lcd_sleep_enable", Kind::Bool, {}},
        {"lcd_sleep_time", Kind::Byte, {}},
        {"wifi_enable", Kind::Bool, {}},
        {"wifi_ssid", Kind::Text, {}},
        {"wifi_password", Kind::Text, {}},
        {"video_record_enable", Kind::Bool, {}},
        {"record_duration", Kind::Byte, {}},
        {"sound_enable", Kind::Bool, {}},
        {"sound_type", Kind::Enum, {"ARC", "HARDLIGHT", "ION", "PLASMA", "QUANTUM", "SONIC"}},
        {"volume", Kind::Byte, {}},
    };
    return fields;
}

bool IsEnumText(const ConfigField& field, const std::string& text) {
    // A decimal number such as "2" passes without a look at the names. The empty test is needed
    // because all_of is true for an empty range.
    if (!text.empty() &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return true;
    }
    // The text is compared in the form NormalisedMac gives it, so the names in the table have to
    // be written in that form.
    std::string upper = NormalisedMac(text);
    return std::any_of(field.names.begin(), field.names.end(), [&](const char* n) { return upper == n; });
}

bool Fits(const ConfigField& field, const nlohmann::json& value) {
    switch (field.kind) {
    case Kind::Int:
        // Compared as long long, so 3000000000 is refused instead of being narrowed to an int
        // first. 5.0 is parsed as a float and fails is_number_integer.
        return value.is_number_integer() && value.get<long long>() >= INT32_MIN &&
               value.get<long long>() <= INT32_MAX;
    case Kind::Byte:
        return value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() <= 255;
    case Kind::Bool:
        return value.is_boolean();
    case Kind::Text:
        return value.is_string();
    case Kind::Enum:
        return value.is_string() && IsEnumText(field, value.get<std::string>());
    }
    return false;
}

} // namespace

nlohmann::json Records::UserInfo(const CloudData& data, const Account& account) {
    int deviceCount = 0;
    long long kills = 0;
    for (const auto& d : data.devices) {
        // The two totals cover different sets: usable devices are counted, but only owned ones add
        // their kills. One owned device with 40 kills and another usable one with 100 give a count
        // of 2 and 40 kills.
        if (data.CanUse(d, account.id)) {
            ++deviceCount;
        }
        if (d.ownerId == account.id) {
            kills += d.killCount.value_or(0);
        }
    }
    // The pin and the password leave only as two flags that say whether each is set.
    return {
        {"id", account.id},
        {"email", account.email},
        {"avatar", account.avatar},
        {"username", account.username},
        {"role", account.role},
        {"country_code", account.countryCode},
        {"exam_completed", account.examCompleted},
        {"device_count", deviceCount},
        {"total_kill_count", kills},
        {"unit_system", account.unitSystem},
        {"has_simple_password", !account.pin.empty()},
        {"has_complex_password", !account.password.empty()},
    };
}

nlohmann::json Records::LoginData(const CloudData& data, const Account& account, const std::string& token) {
    return {{"token", token}, {"user", UserInfo(data, account)}};
}

nlohmann::json Records::DeviceInfo(const CloudData& data, const Device& device, std::string_view forUser) {
    // Starts with every key present, so a client finds them even when the data is missing; the
    // steps below replace the null and "" entries they have values for. Only is_top and share_time
    // depend on forUser.
    nlohmann::json info{
        {"device_sn", device.bleMac},
        {"ble_mac", device.bleMac},
        {"wifi_mac", device.wifiMac},
        {"device_name", device.name},
        {"product_id", device.productId},
        {"status", device.online ? "online" : "offline"},
        {"bind_time", device.bindTime},
        {"device_model", device.model},
        {"firmware_version", device.firmwareVersion},
        {"total_work_hours", nullptr},
        {"total_mosquitoes_killed", nullptr},
        {"location", device.location},
        {"last_online_time", device.lastOnlineTime},
        {"owner_id", device.ownerId},
        {"owner_name", ""},
        {"owner_username", ""},
        {"share_time", ""},
        {"is_top", data.pinned.count({std::string(forUser), device.bleMac}) > 0},
    };
    if (device.workSeconds) {
        // The cast keeps the fraction: 5400 seconds become 1.5 hours, where integer division would
        // give 1.
        info["total_work_hours"] = static_cast<double>(*device.workSeconds) / 3600.0;
    }
    if (device.killCount) {
        info["total_mosquitoes_killed"] = *device.killCount;
    }
    if (const Account* owner = data.FindAccount(device.ownerId)) {
        info["owner_name"] = owner->email;
        info["owner_username"] = owner->username;
    }
    for (const auto& share : device.shares) {
        if (share.userId == forUser) {
            info["share_time"] = share.shareTime;
        }
    }
    return info;
}

// Each value has the kind its field has in ConfigFields, with enum settings given by name; keep
// that when changing one.
nlohmann::json Records::DefaultDeviceConfig(std::string_view mac) {
    return {
        {"device_sn", std::string(mac)},
        {"language", 0},
        {"is_locked", false},
        {"fov_angle", 1200},
        {"detection_distance", 50},
        {"aim_distance", 30},
        {"work_mode", "STANDBY"},
        {"fill_light_enable", false},
        {"fill_light_type", "INFRARED"},
        {"fill_light_intensity", "MEDIUM"},
        {"laser_visible_enable", true},
        {"visual_detect_enable", true},
        {"visual_sensitivity", "MEDIUM"},
        {"radar_enable", true},
        {"radar_sensitivity", "MEDIUM"},
        {"radar_safe_distance", 10},
        {"rgb_enable", true},
        {"rgb_red", 0},
        {"rgb_green", 255},
        {"rgb_blue", 0},
        {"rgb_effect", "SOLID"},
        {"lcd_auto_brightness", true},
        {"lcd_brightness", 80},
        {"lcd_sleep_enable", true},
        {"lcd_sleep_time", 5},
        {"wifi_enable", false},
        {"wifi_ssid", ""},
        {"wifi_password", ""},
        {"video_record_enable", true},
        {"record_duration", 10},
        {"sound_enable", true},
        {"sound_type", "ARC"},
        {"volume", 50},
    };
}

nlohmann::json Records::PagedList(const nlohmann::json& all, int page, int size) {
    int total = static_cast<int>(all.size());
    if (size <= 0) {
        // The floor of 1 keeps the pages calculation from dividing by zero when the list is empty.
        size = std::max(total, 1);
    }
    nlohmann::json list = nlohmann::json::array();
    // With 45 items and size 20, page 3 runs from 40 to 44 and pages is (45 + 19) / 20 = 3. Page 4
    // starts at 60 and page 0 at -20, so both give an empty list.
    for (int i = (page - 1) * size; i >= 0 && i < total && i < page * size; ++i) {
        list.push_back(all[static_cast<std::size_t>(i)]);
    }
    return {{"total", total},
            {"pages", (total + size - 1) / size},
            {"limit", size},
            {"page", page},
            {"list", list}};
}

nlohmann::json Records::OtaTransferInfo(const OtaTransfer& transfer, int percentage,
                                        const std::string& status) {
    constexpr int TOTAL_CHUNKS = 100;
    // The chunk count is clamped while percentage is reported as given. chunk_index counts from 0:
    // 40 percent means 40 chunks done and index 39, and at 0 percent max holds the index at 0.
    int done = std::clamp(percentage, 0, 100) * TOTAL_CHUNKS / 100;
    return {
        {"transfer_id", transfer.id},
        {"device_id", transfer.deviceSn},
        {"filename", fmt::format("firmware_{}.bin", transfer.version)},
        {"file_size", transfer.fileSize},
        {"percentage", percentage},
        {"completed_chunks", done},
        {"total_chunks", TOTAL_CHUNKS},
        {"chunk_index", std::max(done - 1, 0)},
        {"direction", "cloud_to_device"},
        {"status", status},
    };
}

bool Records::IsConfigKey(std::string_view key) {
    const auto& fields = ConfigFields();
    return std::any_of(fields.begin(), fields.end(), [&](const ConfigField& f) { return key == f.key; });
}

std::optional<std::string> Records::CheckConfigUpdate(const nlohmann::json& update) {
    // Goes through the table rather than the update, so an unknown key raises no error here;
    // IsConfigKey is the test for those. {"volume": 300} fails as a Byte, and the error text names
    // volume.
    for (const auto& field : ConfigFields()) {
        auto it = update.find(field.key);
        if (it == update.end() || it->is_null()) {
            continue;
        }
        if (!Fits(field, *it)) {
            return fmt::format("参数错误: {}", field.key);
        }
    }
    return std::nullopt;
}

std::string Records::Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits per byte, with a leading zero for small ones (10 becomes 0a), so the 16 bytes
        // of an MD5 digest make 32 characters.
        hex += fmt::format("{:02x}", digest[i]);
    }
    return hex;
}

} // namespace ZoveCloud
