/*
 * Seeds, changes and reads the in-memory cloud data, each call doing its work in one lambda passed
 * to With(), which holds the lock for exactly that long. Lookups hand out copies, so callers keep
 * no pointers into the shared containers. The mutex is not recursive, so a lambda must use the
 * CloudData it is given and never call another CloudState method. Device addresses go through
 * NormalisedMac() before they are stored or compared with kill records.
 */
#include "cloud/CloudState.h"

#include "cloud/Records.h"
#include "cloud/TimeText.h"

#include <algorithm>

namespace ZoveCloud {

namespace {

// Every inner pair starts with a string, so nlohmann::json builds an object from the braces and
// not an array.
nlohmann::json Option(int id, const char* label, const char* zh, const char* en, bool correct) {
    return {{"id", id},
            {"optionLabel", label},
            {"optionContent", zh},
            {"optionContentEn", en},
            {"isCorrect", correct},
            {"explanation", ""},
            {"explanationEn", ""}};
}

// The right choice is held twice: as the letter in answer and as the isCorrect flag of one option.
// Nothing here compares them, so change both together; question 2 has "A" and the flag on option
// 21.
nlohmann::json Question(int id, const char* zh, const char* en, const char* answer, nlohmann::json options) {
    return {{"id", id},
            {"questionNumber", std::to_string(id)},
            {"questionContent", zh},
            {"questionContentEn", en},
            {"correctAnswer", answer},
            {"videoUrl", ""},
            {"videoUrlEn", ""},
            {"options", std::move(options)}};
}

nlohmann::json DefaultQuestions() {
    // The explicit array() keeps this a list whatever its elements look like.
    return nlohmann::json::array({
        Question(1, "激光工作时可以直视设备吗？", "May you look into the device while the laser works?", "B",
                 {Option(11, "A", "可以", "Yes", false), Option(12, "B", "不可以", "No", true)}),
        Question(2, "儿童靠近时应如何处理？", "What do you do when children come near?", "A",
                 {Option(21, "A", "切换到待机模式", "Switch to standby", true),
                  Option(22, "B", "继续消杀", "Keep eliminating", false)}),
        Question(3, "设备应放置在哪里？", "Where should the device stand?", "B",
                 {Option(31, "A", "人眼高度", "At eye level", false),
                  Option(32, "B", "高于人眼的稳固位置", "Firmly, above eye level", true)}),
    });
}

} // namespace

CloudState::CloudState() {
    // No lock is needed, as no other thread can know the object during construction.
    _data.questions = DefaultQuestions();
}

// Each call adds an account under a new id, also when the email is already present.
std::string CloudState::AddUser(const UserSeed& seed) {
    return With([&](CloudData& d) {
        Account a;
        a.id = d.NewId("U");
        a.email = seed.email;
        a.username = seed.username.empty() ? seed.email.substr(0, seed.email.find('@')) : seed.username;
        a.pin = seed.pin;
        a.password = seed.password;
        a.countryCode = seed.countryCode;
        a.examCompleted = seed.examCompleted;
        d.accounts.push_back(a);
        return a.id;
    });
}

// A user can hold several tokens at once, as each call adds an entry. The user id is stored as
// given, without a lookup.
std::string CloudState::IssueToken(const std::string& userId) {
    return With([&](CloudData& d) {
        std::string token = d.NewToken();
        d.tokens[token] = userId;
        return token;
    });
}

void CloudState::RevokeTokens(const std::string& userId) {
    // The map is keyed by token, so all entries are searched for the user id. A user without
    // tokens changes nothing.
    With([&](CloudData& d) { std::erase_if(d.tokens, [&](const auto& t) { return t.second == userId; }); });
}

std::optional<Account> CloudState::User(std::string_view id) {
    return With([&](CloudData& d) -> std::optional<Account> {
        const Account* a = d.FindAccount(id);
        // The copy is made while the lock is held; a pointer to the account could dangle as soon
        // as another thread adds one. An unknown id gives nullopt.
        return a ? std::optional<Account>(*a) : std::nullopt;
    });
}

std::optional<Account> CloudState::UserByEmail(std::string_view email) {
    return With([&](CloudData& d) -> std::optional<Account> {
        const Account* a = d.FindAccountByEmail(email);
        return a ? std::optional<Account>(*a) : std::nullopt;
    });
}

void CloudState::SetVerificationCode(std::string code) {
    With([&](CloudData& d) { d.verificationCode = std::move(code); });
}

void CloudState::SetCodeValidity(std::chrono::seconds validity) {
    With([&](CloudData& d) { d.codeValidity = validity; });
}

void CloudState::AdvanceClock(std::chrono::seconds by) {
    // Steps add up: two calls with 60 seconds move the clock by 120. The offset is not applied to
    // the record times set here, which come straight from TimeText::Now().
    With([&](CloudData& d) { d.clockOffset += by; });
}

void CloudState::TrustIdentityProvider(std::string issuer, std::string audience, nlohmann::json keys) {
    // All three values change under one lock, so no request sees the new issuer with the old keys.
    // A second call replaces the first provider.
    With([&](CloudData& d) {
        d.idpIssuer = std::move(issuer);
        d.idpAudience = std::move(audience);
        d.idpKeys = std::move(keys);
    });
}

int CloudState::CodesSent(std::string_view email) {
    return With([&](CloudData& d) {
        auto it = d.codesSent.find(NormalisedMac(email));
        // An email without an entry counts as 0, and find() does not add one as operator[] would.
        return it == d.codesSent.end() ? 0 : it->second;
    });
}

void CloudState::AddDevice(const DeviceSeed& seed) {
    With([&](CloudData& d) {
        Device device;
        device.bleMac = NormalisedMac(seed.bleMac);
        device.name = seed.name;
        device.ownerId = seed.ownerId;
        device.online = seed.online;
        device.firmwareVersion = seed.firmwareVersion;
        // An empty time marks a device that is not bound. The last online time below is set in any
        // case, even for a device seeded offline.
        device.bindTime = seed.ownerId.empty() ? "" : TimeText::Now();
        device.lastOnlineTime = TimeText::Now();
        // Takes the normalised address, so bleMac must be set before this.
        device.config = Records::DefaultDeviceConfig(device.bleMac);
        d.devices.push_back(std::move(device));
    });
}

// An address that matches no device is ignored without a sign to the caller.
void CloudState::ShareDevice(std::string_view mac, const std::string& userId) {
    With([&](CloudData& d) {
        if (Device* device = d.FindDevice(mac)) {
            device->shares.push_back({userId, TimeText::Now()});
        }
    });
}

void CloudState::SetOnline(std::string_view mac, bool online) {
    With([&](CloudData& d) {
        if (Device* device = d.FindDevice(mac)) {
            device->online = online;
            // Going offline keeps the old time, so it tells when the device was last switched to
            // online, not when it left.
            if (online) {
                device->lastOnlineTime = TimeText::Now();
            }
        }
    });
}

std::optional<Device> CloudState::FindDevice(std::string_view mac) {
    return With([&](CloudData& d) -> std::optional<Device> {
        const Device* device = d.FindDevice(mac);
        return device ? std::optional<Device>(*device) : std::nullopt;
    });
}

std::optional<nlohmann::json> CloudState::StoredDeviceConfig(std::string_view mac) {
    return With([&](CloudData& d) -> std::optional<nlohmann::json> {
        const Device* device = d.FindDevice(mac);
        return device ? std::optional<nlohmann::json>(device->config) : std::nullopt;
    });
}

void CloudState::SetDeviceConfig(std::string_view mac, nlohmann::json config) {
    With([&](CloudData& d) {
        if (Device* device = d.FindDevice(mac)) {
            // Replaces the whole config; keys absent from the new one are gone, not merged.
            device->config = std::move(config);
        }
    });
}

std::vector<RelayedCommand> CloudState::RelayedCommands() {
    return With([](CloudData& d) { return d.relayedCommands; });
}

// The device need not exist, and its killCount is not touched; whoever needs the two to agree sets
// the count separately, as DemoSeed does.
void CloudState::AddKillRecord(std::string_view mac, std::string recordTime, double angle, double distance) {
    With([&](CloudData& d) {
        d.killRecords.push_back({d.NewId("K"), NormalisedMac(mac), std::move(recordTime), angle, distance});
    });
}

// Normalising the argument lets it match the stored form however the caller spelled it. Records
// come in the order they were added, not sorted by recordTime.
std::vector<KillRecord> CloudState::KillRecords(std::string_view mac) {
    return With([&](CloudData& d) {
        std::vector<KillRecord> found;
        std::string key = NormalisedMac(mac);
        std::copy_if(d.killRecords.begin(), d.killRecords.end(), std::back_inserter(found),
                     [&](const KillRecord& r) { return r.deviceSn == key; });
        return found;
    });
}

std::string CloudState::AddVideo(std::string_view mac, std::string videoUrl, std::string coverUrl,
                                 std::string recordTime) {
    return With([&](CloudData& d) {
        std::string id = d.NewId("V");
        d.videos.push_back(
            {id, NormalisedMac(mac), std::move(videoUrl), std::move(coverUrl), std::move(recordTime)});
        return id;
    });
}

std::string CloudState::AddMessage(const std::string& userId, std::string type, std::string title,
                                   std::string content) {
    return With([&](CloudData& d) {
        std::string id = d.NewId("M");
        // The read flag is left out and takes its default. New messages go to the end, which is
        // the newest side; DemoSeed puts older ones in at the front.
        d.messages.push_back(
            {id, userId, std::move(type), std::move(title), std::move(content), TimeText::Now()});
        return id;
    });
}

std::string CloudState::AddAnnouncement(std::string title, std::string content) {
    return With([&](CloudData& d) {
        std::string id = d.NewId("A");
        d.announcements.push_back({id, std::move(title), std::move(content), TimeText::Now(), {}});
        return id;
    });
}

// Announcements are kept in a list of their own and are not included.
std::vector<Message> CloudState::Messages(std::string_view userId) {
    return With([&](CloudData& d) {
        std::vector<Message> found;
        std::copy_if(d.messages.begin(), d.messages.end(), std::back_inserter(found),
                     [&](const Message& m) { return m.userId == userId; });
        return found;
    });
}

void CloudState::SetFirmwareRelease(std::string version, std::string bytes, std::string releaseNotes) {
    With([&](CloudData& d) {
        FirmwareRelease release;
        // The checksum and the path are made first, because bytes and version are moved from
        // further down.
        release.md5 = Records::Md5Hex(bytes);
        release.filePath = "firmware/" + version + ".bin";
        release.version = std::move(version);
        release.releaseNotes = std::move(releaseNotes);
        d.files[release.filePath] = {"application/octet-stream", std::move(bytes)};
        d.firmware = std::move(release);
    });
}

void CloudState::SetOtaProgress(std::vector<int> percentages, std::chrono::milliseconds pause) {
    With([&](CloudData& d) {
        d.otaSteps = std::move(percentages);
        d.otaPause = pause;
    });
}

std::vector<OtaTransfer> CloudState::Transfers() {
    return With([](CloudData& d) { return d.transfers; });
}

void CloudState::SetQuestions(nlohmann::json questions) {
    // Replaces the built-in questions as a whole and takes the JSON unchecked.
    With([&](CloudData& d) { d.questions = std::move(questions); });
}

std::vector<Feedback> CloudState::Feedbacks() {
    return With([](CloudData& d) { return d.feedbacks; });
}

void CloudState::SetBundleDir(std::string dir) {
    With([&](CloudData& d) { d.bundleDir = std::move(dir); });
}

void CloudState::SetBundleVersion(std::string version) {
    With([&](CloudData& d) { d.bundleVersion = std::move(version); });
}

void CloudState::SetBundleUrl(std::string url) {
    With([&](CloudData& d) { d.bundleUrl = std::move(url); });
}

void CloudState::SetBundleManifest(std::string manifestJson) {
    With([&](CloudData& d) { d.bundleManifest = std::move(manifestJson); });
}

void CloudState::PutBundleFile(std::string name, std::string bytes) {
    // A name used before gets the new bytes.
    With([&](CloudData& d) { d.bundleFiles[std::move(name)] = std::move(bytes); });
}

std::string CloudState::PutFile(std::string path, std::string bytes, std::string contentType) {
    return With([&](CloudData& d) {
        // Built before path is moved into the map. It uses baseUrl as it is now, so an address
        // handed out before CloudServer::Start() sets that value is not updated later.
        std::string url = d.baseUrl + "/files/" + path;
        d.files[std::move(path)] = {std::move(contentType), std::move(bytes)};
        return url;
    });
}

std::optional<StoredFile> CloudState::File(std::string_view path) {
    return With([&](CloudData& d) -> std::optional<StoredFile> {
        // The path must equal the key exactly, without the "/files/" prefix. Firmware images are
        // found here too, as they share the map.
        auto it = d.files.find(std::string(path));
        return it == d.files.end() ? std::nullopt : std::optional<StoredFile>(it->second);
    });
}

} // namespace ZoveCloud
