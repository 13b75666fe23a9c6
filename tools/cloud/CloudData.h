#pragma once

#include "cloud/RequestLog.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ZoveCloud {

struct Account {
    std::string id;
    std::string email;
    std::string username;
    std::string avatar;
    std::string role = "user";
    std::string countryCode = "CN";
    std::string pin;      // six-digit PIN, empty when none
    std::string password; // complex password, empty when none
    std::string firebaseId;
    bool examCompleted = false;
    int unitSystem = 0;
    bool emailNotifications = true;
};

struct DeviceShare {
    std::string userId;
    std::string shareTime;
};

struct Device {
    std::string bleMac; // the device's identity at the cloud; the app sends it as device_sn and mac
    std::string wifiMac;
    std::string name;
    std::string productId = "ZV-01";
    std::string model = "Zove One";
    std::string firmwareVersion = "01.00.00.01";
    std::string location;
    std::string lastOnlineTime;
    std::string bindTime;
    std::string ownerId; // empty while unbound
    bool online = false;
    std::optional<long long> killCount;
    std::optional<long long> workSeconds;
    nlohmann::json config;                                  // the DeviceConfig record
    nlohmann::json fingerprints = nlohmann::json::array();  // FingerprintUserData records
    nlohmann::json scheduleTasks = nlohmann::json::array(); // ScheduleTaskData records
    std::vector<DeviceShare> shares;
};

struct KillRecord {
    std::string id;
    std::string deviceSn;
    std::string recordTime;
    double angle = 0;
    double distance = 0;
};

struct DeviceVideo {
    std::string id;
    std::string deviceSn;
    std::string videoUrl;
    std::string coverUrl;
    std::string recordTime;
};

struct Message {
    std::string id;
    std::string userId;
    std::string type; // "device" or "warning"
    std::string title;
    std::string content;
    std::string createAt;
    bool isRead = false;
};

struct Announcement {
    std::string id;
    std::string title;
    std::string content;
    std::string publishTime;
    std::set<std::string> readBy;
};

struct RelayedCommand {
    std::string userId;
    std::string deviceSn;
    std::string command; // upper-case hex of one frame, as received
};

struct FirmwareRelease {
    std::string version;
    std::string md5;
    std::string releaseNotes;
    std::string filePath; // served under /files/
};

struct OtaTransfer {
    std::string id;
    std::string deviceSn;
    std::string version;
    long long fileSize = 0;
    bool finished = false;
};

struct Feedback {
    std::string userId;
    std::vector<FormPart> parts; // every part in arrival order
};

struct StoredFile {
    std::string contentType;
    std::string bytes;
};

// Everything the stand-in cloud knows; always used under CloudState's lock.
struct CloudData {
    std::vector<Account> accounts;
    std::vector<Device> devices;
    std::map<std::string, std::string> tokens;            // token -> user id
    std::set<std::pair<std::string, std::string>> pinned; // (user id, device MAC) pinned to the top
    std::vector<KillRecord> killRecords;
    std::vector<DeviceVideo> videos;
    std::vector<Message> messages;
    std::vector<Announcement> announcements;
    std::vector<RelayedCommand> relayedCommands;
    std::vector<Feedback> feedbacks;
    std::optional<FirmwareRelease> firmware;
    std::vector<OtaTransfer> transfers;
    std::vector<int> otaSteps{0, 20, 40, 60, 80, 100};
    std::chrono::milliseconds otaPause{200};
    nlohmann::json questions = nlohmann::json::array();

    std::string verificationCode = "123456";
    // E-mails that proved a code, with when: each may register, reset or bind once within the
    // code's validity.
    std::map<std::string, std::chrono::steady_clock::time_point> verifiedEmails;
    std::chrono::seconds codeValidity{600};
    std::chrono::seconds clockOffset{0}; // tests move the cloud's clock forward

    // The outside identity provider whose ID tokens the cloud takes (issuer empty: none).
    std::string idpIssuer;
    std::string idpAudience;
    nlohmann::json idpKeys; // its JWKS; fetched from <issuer>/keys when empty

    std::chrono::steady_clock::time_point Now() const {
        return std::chrono::steady_clock::now() + clockOffset;
    }
    // The address proved a code recently enough (a stale proof is dropped). A request that
    // succeeds on the proof uses it up with erase.
    bool Verified(const std::string& key);
    std::map<std::string, int> codesSent;

    std::string bundleDir; // folder with list.json and the bundle files; empty when none
    std::optional<std::string> bundleVersion;
    std::optional<std::string> bundleUrl;
    std::optional<std::string> bundleManifest;
    std::map<std::string, std::string> bundleFiles;

    std::map<std::string, StoredFile> files; // served at /files/<path>
    std::string baseUrl;
    long long nextId = 1;

    std::string NewId(std::string_view prefix);
    std::string NewToken();

    Account* FindAccount(std::string_view id);
    const Account* FindAccount(std::string_view id) const;
    Account* FindAccountByEmail(std::string_view email);
    Device* FindDevice(std::string_view mac);
    bool CanUse(const Device& device, std::string_view userId) const;
    std::optional<std::string> UserOfToken(const std::string& token) const;
};

// Upper-case form of a MAC or serial, so that lookups ignore letter case.
std::string NormalisedMac(std::string_view mac);

} // namespace ZoveCloud
