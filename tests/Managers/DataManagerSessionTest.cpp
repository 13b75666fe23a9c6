/*
 * Checks what of a session outlives a restart, a sign-out, a change of user and a change of
 * server. Tests set state through the data object, often restart it, then call Init, which reads
 * the token, the user and the selected MAC back from preferences. The token is stored sealed and
 * copied into the request header. Device lists are cached under the current user's id and read by
 * a separate LoadDeviceLists call, so the user has to be in place before it.
 */
#include "Managers/SessionRig.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Session/DeviceInfoListWrapper.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Zove::Managers;

namespace {

std::string StandardBase64(const std::string& text) {
    // Base64 gives 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a
    // terminating zero that its result does not count. For 23 bytes that is 4 * 8 + 1 = 33 bytes
    // of room and n = 32.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n));
    // Padding is cut so that a search also finds the text where it was stored without any. The
    // 23-byte case ends in one '=' and comes out 31 long.
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    return out;
}

// Every byte of every file the store keeps in its folder (database, journal, key).
std::string StoreBytes(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

DeviceInfo Device(const char* mac, const char* name) {
    DeviceInfo d;
    d.device_sn = mac;
    d.ble_mac = mac;
    d.device_name = name;
    // Set to true so that a cache round trip has a flag to lose.
    d.is_top = true;
    return d;
}

} // namespace

using DataManagerSession = SessionRig;

TEST_F(DataManagerSession, StartsEmptyWithoutAStoredSession) {
    Await(data->Init());
    EXPECT_EQ(DataManager::Instance(), data);
    EXPECT_EQ(data->token, "");
    EXPECT_FALSE(data->userInfo.id.has_value());
    EXPECT_FALSE(data->selectedDevice.ble_mac.has_value());
    EXPECT_EQ(data->deviceConfig, DeviceConfig{});
    // There is no snapshot until a device config has been loaded, which is not the same as a
    // snapshot of default values.
    EXPECT_FALSE(data->OriginalDeviceConfig().has_value());
    EXPECT_EQ(data->selectedDeviceMac, "");
    // Init without a token leaves the header with an empty value, whereas signing out removes it.
    EXPECT_EQ(Header("token"), "");
}

TEST_F(DataManagerSession, SignedInStateSurvivesARestartWithTheTokenSealed) {
    const std::string secret = "tk-5f1c2a9e77d04b1f8c3e";
    UserInfo user;
    user.id = "u-42";
    user.email = "ann@zove.test";
    user.device_count = 3;
    data->SetToken(secret, user);
    // SetToken updates the header at once, with no Init in between.
    EXPECT_EQ(Header("token"), secret);

    Restart();
    Await(data->Init());
    EXPECT_EQ(data->token, secret);
    EXPECT_EQ(data->userInfo.id, "u-42");
    EXPECT_EQ(data->userInfo.email, "ann@zove.test");
    EXPECT_EQ(data->userInfo.device_count, 3);
    EXPECT_EQ(Header("token"), secret);

    // Has the store write out its data before the folder is read from disk.
    Platform::Preferences::Instance().Save();
    const std::string bytes = StoreBytes(prefsDir.Path());
    // An empty read would let each of the searches below pass without having looked at anything.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find(StandardBase64(secret)), std::string::npos);
    // Searches for the start of the token alone, in case the whole was stored in pieces.
    EXPECT_EQ(bytes.find("tk-5f1c2a9e"), std::string::npos);
    EXPECT_FALSE(driver.Logs().Contains(secret));
}

TEST_F(DataManagerSession, APlainTokenLeftByAnOlderInstallIsReadAndSealed) {
    auto& prefs = Platform::Preferences::Instance();
    // Writes the token as an ordinary text value, the form that Init has to convert.
    prefs.SetString("token", "legacy-plain-token");
    Await(data->Init());
    EXPECT_EQ(data->token, "legacy-plain-token");
    EXPECT_EQ(Header("token"), "legacy-plain-token");
    // No longer a text value; it opens only as a sealed one.
    EXPECT_EQ(prefs.GetString("token"), "");
    EXPECT_EQ(prefs.GetSealedString("token"), "legacy-plain-token");

    // The first Init replaced the plain value, so this start has to read the sealed one.
    Restart();
    Await(data->Init());
    EXPECT_EQ(data->token, "legacy-plain-token");
}

TEST_F(DataManagerSession, AnUnreadableUserRecordGivesAnEmptyOne) {
    Platform::Preferences::Instance().SetString("userData", "{\"id\": [not json");
    Await(data->Init());
    EXPECT_EQ(data->userInfo.id, std::nullopt);
    // The log may report the failure but not quote the record, since that holds the user's
    // personal data.
    EXPECT_FALSE(driver.Logs().Contains("not json"));
}

TEST_F(DataManagerSession, SignOutForgetsTheSessionAndItsHeaderButKeepsDevicesAndCaches) {
    UserInfo user;
    user.id = "u-1";
    data->SetToken("tk-signout", user);
    data->OwnedDevices = {Device("AA:00:00:00:00:01", "Kitchen")};
    data->SaveDeviceLists();
    data->SavaSelectedDeviceMac("AA:00:00:00:00:01");
    data->selectedDevice = data->OwnedDevices[0];

    data->ClearInfo();
    auto& prefs = Platform::Preferences::Instance();
    EXPECT_EQ(data->token, "");
    EXPECT_EQ(data->userInfo.id, std::nullopt);
    EXPECT_FALSE(prefs.HasKey("token"));
    EXPECT_FALSE(prefs.HasKey("userData"));
    EXPECT_EQ(Header("token"), "<absent>");
    EXPECT_EQ(data->OwnedDevices.size(), 1u);
    EXPECT_EQ(data->selectedDevice.ble_mac, "AA:00:00:00:00:01");
    // The cache key is the prefix plus the user id, here "u-1". The entry stays after the id is
    // cleared, so the same user can find it again later.
    EXPECT_TRUE(prefs.HasKey("ownedDevicesCache_u-1"));
    EXPECT_EQ(prefs.GetString("selectedDeviceMac"), "AA:00:00:00:00:01");

    Restart();
    Await(data->Init());
    EXPECT_EQ(data->token, "");
}

TEST_F(DataManagerSession, DeviceListCachesBelongToTheirUser) {
    UserInfo ann;
    ann.id = "u-ann";
    data->SetToken("tk-ann", ann);
    data->OwnedDevices = {Device("AA:00:00:00:00:01", "Kitchen"), Device("AA:00:00:00:00:02", "Porch")};
    data->SharedDevices = {Device("BB:00:00:00:00:09", "Bob's")};
    // Differs from the other device, so the check after the restart shows that values stay with
    // their own entry.
    data->OwnedDevices[1].total_mosquitoes_killed = 17;
    data->SaveDeviceLists();

    UserInfo bob;
    bob.id = "u-bob";
    data->SetToken("tk-bob", bob);
    // Bob has no cache yet. The load returns false and also empties both lists, or Ann's devices
    // would stay on show in Bob's session.
    EXPECT_FALSE(data->LoadDeviceLists());
    EXPECT_TRUE(data->OwnedDevices.empty());
    EXPECT_TRUE(data->SharedDevices.empty());

    // Ann has to be the stored user before the restart, because the id that Init restores decides
    // which cache is read.
    data->SetToken("tk-ann", ann);
    Restart();
    Await(data->Init());
    ASSERT_TRUE(data->LoadDeviceLists());
    ASSERT_EQ(data->OwnedDevices.size(), 2u);
    EXPECT_EQ(data->OwnedDevices[0].device_name, "Kitchen");
    EXPECT_EQ(data->OwnedDevices[1].ble_mac, "AA:00:00:00:00:02");
    EXPECT_TRUE(data->OwnedDevices[1].is_top);
    EXPECT_EQ(data->OwnedDevices[1].total_mosquitoes_killed, 17);
    ASSERT_EQ(data->SharedDevices.size(), 1u);
    EXPECT_EQ(data->SharedDevices[0].device_name, "Bob's");

    // Stored as {"items": [...]} under the user's id.
    DeviceInfoListWrapper stored;
    ASSERT_TRUE(
        JsonRecord::Parse(Platform::Preferences::Instance().GetString("sharedDevicesCache_u-ann"), stored));
    EXPECT_EQ(stored.ToList().size(), 1u);
}

// With no user id the key is just the prefix. Both keys are written, even though no shared device
// was set.
TEST_F(DataManagerSession, AUserWithoutIdKeepsItsCachesUnderTheBarePrefix) {
    data->OwnedDevices = {Device("AA:00:00:00:00:01", "Kitchen")};
    data->SaveDeviceLists();
    auto& prefs = Platform::Preferences::Instance();
    EXPECT_TRUE(prefs.HasKey("ownedDevicesCache_"));
    EXPECT_TRUE(prefs.HasKey("sharedDevicesCache_"));
    data->OwnedDevices.clear();
    EXPECT_TRUE(data->LoadDeviceLists());
    EXPECT_EQ(data->OwnedDevices.size(), 1u);
}

// A null owned or shared leaves that key unset. The result is true when at least one device was
// loaded from either list.
struct CacheCase {
    const char* what;
    const char* owned;
    const char* shared;
    bool result;
    size_t ownedCount;
    size_t sharedCount;
    bool logsError;
};

// One broken entry voids both lists: valid shared devices are dropped when the owned text does not
// parse, and the other way round, each with an error logged. Missing or null items just mean an
// empty list, without an error.
const CacheCase kCaches[] = {
    {"nothing stored", nullptr, nullptr, false, 0, 0, false},
    {"owned not JSON", "{oops", R"({"items":[{"ble_mac":"B"}]})", false, 0, 0, true},
    {"shared not JSON", R"({"items":[{"ble_mac":"A"}]})", "[1,", false, 0, 0, true},
    {"wrapper without items", "{}", R"({"items":null})", false, 0, 0, false},
    {"only shared", R"({"items":[]})", R"({"items":[{"ble_mac":"B"}]})", true, 0, 1, false},
};

TEST_F(DataManagerSession, LoadingCachesCopesWithMissingAndBrokenEntries) {
    auto& prefs = Platform::Preferences::Instance();
    for (const auto& c : kCaches) {
        SCOPED_TRACE(c.what);
        // Each case starts without entries, so a null in the table really means a missing key. The
        // bare prefixes apply because no user is signed in.
        prefs.DeleteKey("ownedDevicesCache_");
        prefs.DeleteKey("sharedDevicesCache_");
        if (c.owned)
            prefs.SetString("ownedDevicesCache_", c.owned);
        if (c.shared)
            prefs.SetString("sharedDevicesCache_", c.shared);
        // Stale devices show that the load replaces both lists even when it returns false.
        data->OwnedDevices = {Device("ZZ", "stale")};
        data->SharedDevices = {Device("ZZ", "stale")};
        // Otherwise the error logged by an earlier case would count for a later one that expects
        // none.
        driver.Logs().Clear();

        EXPECT_EQ(data->LoadDeviceLists(), c.result);
        EXPECT_EQ(data->OwnedDevices.size(), c.ownedCount);
        EXPECT_EQ(data->SharedDevices.size(), c.sharedCount);
        EXPECT_EQ(driver.Logs().Contains(Runtime::LogLevel::Error, "[DataManager] 读取设备列表缓存失败: "),
                  c.logsError);
    }
}

TEST_F(DataManagerSession, TheSelectedMacIsRememberedAcrossStarts) {
    data->SavaSelectedDeviceMac("AA:BB:CC:DD:EE:FF");
    Restart();
    Await(data->Init());
    EXPECT_EQ(data->selectedDeviceMac, "AA:BB:CC:DD:EE:FF");

    // An empty MAC is stored as a value and does not remove the key, as the last check shows.
    data->SavaSelectedDeviceMac("");
    Restart();
    Await(data->Init());
    EXPECT_EQ(data->selectedDeviceMac, "");
    EXPECT_TRUE(Platform::Preferences::Instance().HasKey("selectedDeviceMac"));
}

TEST_F(DataManagerSession, ATokenGoesOnlyToTheServerThatIssuedIt) {
    SignedInUser();
    auto* network = Zove::Network::NetworkCtrl::Instance();
    ASSERT_NE(network, nullptr);
    // Only the trailing slash differs, so the address must not be taken for a new server, which
    // would sign the user out.
    network->SetServerUrl(server.BaseUrl() + "/"); // the same server: the session stays
    EXPECT_EQ(Header("token"), cloudToken);
    EXPECT_EQ(data->token, cloudToken);

    ZoveCloud::CloudServer other;
    ASSERT_GT(other.Start(), 0);
    // Gives the client something to fetch, so that the headers of a real request to the second
    // server can be examined.
    other.State().PutFile("a.txt", "file a", "text/plain");
    network->SetServerUrl(other.BaseUrl());
    // Header and token have to be gone as soon as the address changes, before the first request
    // reaches the new server.
    EXPECT_EQ(Header("token"), "<absent>");
    EXPECT_TRUE(data->token.empty());
    EXPECT_TRUE(Await(http->Get("/files/a.txt")).IsSuccess);
    // Stops the test here if nothing arrived, as back() on an empty list is undefined.
    ASSERT_FALSE(other.Requests().All().empty());
    EXPECT_FALSE(other.Requests().All().back().HasHeader("token"));

    // Nor at the next start: the app signs in again there.
    Restart();
    EXPECT_TRUE(data->token.empty());
    EXPECT_EQ(Header("token"), "<absent>");
    other.Stop();
}
