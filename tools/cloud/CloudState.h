#pragma once

#include "cloud/CloudData.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ZoveCloud {

// Members have initializers so that seeds can name only what a test cares about.
struct UserSeed {
    std::string email{};
    std::string pin{};      // six digits, or empty
    std::string password{}; // complex password, or empty
    std::string username{};
    std::string countryCode = "CN";
    bool examCompleted = true;
};

struct DeviceSeed {
    std::string bleMac{};
    std::string name = "Zove";
    std::string ownerId; // empty: known to the cloud but not bound
    bool online = false;
    std::string firmwareVersion = "01.00.00.01";
};

// The stand-in cloud's in-memory state behind one lock, with the calls tests use to seed
// and inspect it. Endpoints work on the data through With().
class CloudState {
public:
    CloudState();

    template <class F> decltype(auto) With(F&& f) {
        std::lock_guard lock(_mutex);
        return f(_data);
    }

    // Accounts and sessions.
    std::string AddUser(const UserSeed& seed); // the new user's id
    std::string IssueToken(const std::string& userId);
    void RevokeTokens(const std::string& userId);
    std::optional<Account> User(std::string_view id);
    std::optional<Account> UserByEmail(std::string_view email);
    void SetVerificationCode(std::string code);
    int CodesSent(std::string_view email);
    void SetCodeValidity(std::chrono::seconds validity);
    // Moves the cloud's clock (code validity) forward.
    void AdvanceClock(std::chrono::seconds by);
    // ID tokens of this provider (issuer, the app's client id there, its keys or none to fetch
    // them from <issuer>/keys) sign in outside accounts.
    void TrustIdentityProvider(std::string issuer, std::string audience, nlohmann::json keys = {});

    // Devices.
    void AddDevice(const DeviceSeed& seed);
    void ShareDevice(std::string_view mac, const std::string& userId);
    void SetOnline(std::string_view mac, bool online);
    std::optional<Device> FindDevice(std::string_view mac);
    std::optional<nlohmann::json> StoredDeviceConfig(std::string_view mac);
    void SetDeviceConfig(std::string_view mac, nlohmann::json config);
    std::vector<RelayedCommand> RelayedCommands();

    // Statistics and videos.
    void AddKillRecord(std::string_view mac, std::string recordTime, double angle, double distance);
    std::vector<KillRecord> KillRecords(std::string_view mac);
    std::string AddVideo(std::string_view mac, std::string videoUrl, std::string coverUrl,
                         std::string recordTime);

    // Messages.
    std::string AddMessage(const std::string& userId, std::string type, std::string title,
                           std::string content);
    std::string AddAnnouncement(std::string title, std::string content);
    std::vector<Message> Messages(std::string_view userId);

    // Firmware.
    void SetFirmwareRelease(std::string version, std::string bytes, std::string releaseNotes);
    void SetOtaProgress(std::vector<int> percentages, std::chrono::milliseconds pause);
    std::vector<OtaTransfer> Transfers();

    // Exam and feedback.
    void SetQuestions(nlohmann::json questions);
    std::vector<Feedback> Feedbacks();

    // Resource bundles: files come from the in-memory set first, then from the folder.
    void SetBundleDir(std::string dir);
    void SetBundleVersion(std::string version);
    void SetBundleUrl(std::string url);
    void SetBundleManifest(std::string manifestJson);
    void PutBundleFile(std::string name, std::string bytes);

    // Plain files (avatars, covers, videos, firmware images) served at /files/<path>;
    // returns the file's absolute address.
    std::string PutFile(std::string path, std::string bytes, std::string contentType);
    std::optional<StoredFile> File(std::string_view path);

private:
    std::mutex _mutex;
    CloudData _data;
};

} // namespace ZoveCloud
