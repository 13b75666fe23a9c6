#include "CloudFixture.h"

using namespace ZoveCloud;

namespace {

// One address serves as both identifiers: the list reply returns it as ble_mac and as device_sn,
// and requests name the device by either one.
const char* MAC = "AA:BB:CC:DD:EE:01";

} // namespace

class CloudDevices : public CloudFixture {
protected:
    // The base SetUp starts the server; SignIn then adds a user and fills userId and token, which
    // the seeds and calls in the tests read.
    void SetUp() override {
        CloudFixture::SetUp();
        SignIn();
    }

    // Taking a json value lets callers pass nested braces directly: a list of pairs that each
    // begin with a string becomes an object, while {1, 2} becomes an array.
    std::string Body(nlohmann::json j) { return j.dump(); }
};

// Takes one device through refused binds, an accepted one and a repeat. The list is read before
// and after, so the single entry at the end can only come from the accepted bind.
TEST_F(CloudDevices, BindingPutsTheDeviceInTheOwnersList) {
    server.State().AddDevice({MAC, "Kitchen", "", true});
    auto list = Call("GET", "/api/v1/device/user/list?user_id=" + userId);
    EXPECT_TRUE(list["data"]["owned_devices"].empty());

    // The session is the fixture user's, so binding on behalf of U999 gives 403. The next call
    // names the right user but an address that was not seeded, which gives 404.
    EXPECT_EQ(Call("POST", "/api/v1/device/bind", Body({{"device_sn", MAC}, {"user_id", "U999"}}))["code"],
              403);
    EXPECT_EQ(Call("POST", "/api/v1/device/bind",
                   Body({{"device_sn", "00:00:00:00:00:00"}, {"user_id", userId}}))["code"],
              404);
    EXPECT_EQ(Call("POST", "/api/v1/device/bind", Body({{"device_sn", MAC}, {"user_id", userId}}))["code"],
              200);
    // Binding is not idempotent: even the same owner gets 610 on a repeat, and the list below
    // still holds one entry.
    EXPECT_EQ(Call("POST", "/api/v1/device/bind", Body({{"device_sn", MAC}, {"user_id", userId}}))["code"],
              610);

    list = Call("GET", "/api/v1/device/user/list?user_id=" + userId);
    // Fatal on purpose, because the next line indexes element 0.
    ASSERT_EQ(list["data"]["owned_devices"].size(), 1u);
    // Refers into list, so list must not be reassigned while device is still in use.
    const auto& device = list["data"]["owned_devices"][0];
    EXPECT_EQ(device["ble_mac"], MAC);
    EXPECT_EQ(device["device_sn"], MAC);
    EXPECT_EQ(device["device_name"], "Kitchen");
    EXPECT_EQ(device["owner_id"], userId);
    EXPECT_EQ(device["is_top"], false);
    EXPECT_TRUE(device["total_mosquitoes_killed"].is_null()); // no statistics posted yet
    // Counts the device because the last seed field, its online flag, is true.
    EXPECT_EQ(list["data"]["online_count"], 1);
    // Another user's list is not readable.
    EXPECT_EQ(Call("GET", "/api/v1/device/user/list?user_id=U999")["code"], 403);
}

TEST_F(CloudDevices, ConfigUpdatesOnlyTheSentFieldsAndRefusesWrongTypes) {
    server.State().AddDevice({MAC, "Zove", userId, true});
    auto config = Call("GET", std::string("/api/v1/device/config?device_sn=") + MAC)["data"];
    EXPECT_EQ(config.size(), 33u); // device_sn and 32 settings
    EXPECT_EQ(config["work_mode"], "STANDBY");

    // The unknown key does not fail the request: the reply is 200, the two known settings are
    // stored and unknown_key is dropped.
    auto ok = Call("PUT", "/api/v1/device/config",
                   Body({{"device_sn", MAC}, {"work_mode", "SCAN"}, {"volume", 80}, {"unknown_key", 1}}));
    EXPECT_EQ(ok["code"], 200);
    auto stored = *server.State().StoredDeviceConfig(MAC);
    EXPECT_EQ(stored["work_mode"], "SCAN");
    EXPECT_EQ(stored["volume"], 80);
    // Was not in the request, so the update must leave it alone.
    EXPECT_EQ(stored["fov_angle"], 1200);
    EXPECT_FALSE(stored.contains("unknown_key"));

    struct Bad {
        const char* key;
        nlohmann::json value;
    };
    // One case for each kind of refusal: 300 is a number but out of range, 1 is not a JSON
    // boolean, "DANCE" is a string but no known mode, and 5 is not a string.
    const Bad bad[] = {{"volume", 300}, {"is_locked", 1}, {"work_mode", "DANCE"}, {"wifi_ssid", 5}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.key);
        // The valid sound_type travels with each bad field, so an update applied halfway would
        // leave "ION" behind and fail the check after the loop.
        auto reply = Call("PUT", "/api/v1/device/config",
                          Body({{"device_sn", MAC}, {"sound_type", "ION"}, {b.key, b.value}}));
        EXPECT_EQ(reply["code"], 603);
    }
    EXPECT_EQ((*server.State().StoredDeviceConfig(MAC))["sound_type"], "ARC"); // nothing of a refused update
}

TEST_F(CloudDevices, FingerprintsAndSchedulesAreReplacedWholeAndReadBackPaged) {
    server.State().AddDevice({MAC, "Zove", userId, true});
    // Built with json::array so that the single task is sent as a list of one object; the same
    // value is later compared with what is read back.
    nlohmann::json tasks = nlohmann::json::array({{{"task_id", 0},
                                                   {"enabled", true},
                                                   {"start_hour", 20},
                                                   {"start_minute", 0},
                                                   {"end_hour", 6},
                                                   {"end_minute", 30},
                                                   {"mode", "SCAN"},
                                                   {"repeat_mask", 127}}});
    EXPECT_EQ(
        Call("PUT", "/api/v1/device/schedule-tasks", Body({{"device_sn", MAC}, {"tasks", tasks}}))["code"],
        200);
    auto read = Call("GET", std::string("/api/v1/device/schedule-tasks?device_sn=") + MAC)["data"];
    EXPECT_EQ(read["total"], 1);
    // Compares whole values, so a field lost, added or changed between the PUT and the GET fails
    // the test.
    EXPECT_EQ(read["list"], tasks);

    nlohmann::json prints =
        nlohmann::json::array({{{"username", "U1"}, {"fingerprint_id", 2}, {"has_fingerprint", true}}});
    EXPECT_EQ(Call("PUT", "/api/v1/device/fingerprints",
                   Body({{"device_sn", MAC}, {"fingerprints", prints}}))["code"],
              200);
    EXPECT_EQ(Call("GET", std::string("/api/v1/device/fingerprints?device_sn=") + MAC)["data"]["list"],
              prints);
    // The value is a list, but its elements are numbers instead of objects, and that is enough for
    // 603.
    EXPECT_EQ(Call("PUT", "/api/v1/device/fingerprints",
                   Body({{"device_sn", MAC}, {"fingerprints", {1, 2}}}))["code"],
              603);
}

// Separates two reasons for success being false: a malformed command is neither relayed nor
// recorded, while a well-formed one for an offline device is recorded although it is not
// delivered.
TEST_F(CloudDevices, CommandRelayRecordsTheFrameAndAnswersByOnlineState) {
    server.State().AddDevice({MAC, "Zove", userId, true});
    auto reply =
        Call("POST", "/api/v1/device/command", Body({{"device_sn", MAC}, {"command", "AA55A001010109A1"}}));
    EXPECT_EQ(reply["data"]["success"], true);
    EXPECT_TRUE(reply["data"]["seq"].is_number_integer());

    server.State().SetOnline(MAC, false);
    // Fifteen hex digits cannot form whole bytes. The command sent after it has fourteen and so
    // gets as far as the online check.
    reply =
        Call("POST", "/api/v1/device/command", Body({{"device_sn", MAC}, {"command", "AA55A0000002409"}}));
    EXPECT_EQ(reply["data"]["success"], false); // odd length: not a frame
    reply = Call("POST", "/api/v1/device/command", Body({{"device_sn", MAC}, {"command", "AA55A000002409"}}));
    EXPECT_EQ(reply["data"]["success"], false);
    EXPECT_EQ(reply["data"]["message"], "device offline");

    auto relayed = server.State().RelayedCommands();
    // Three commands were sent but two are logged, in the order of sending; the odd-length one is
    // missing.
    ASSERT_EQ(relayed.size(), 2u);
    EXPECT_EQ(relayed[0].command, "AA55A001010109A1");
    EXPECT_EQ(relayed[0].deviceSn, MAC);
    EXPECT_EQ(relayed[1].command, "AA55A000002409");
}

// A relayed frame is also applied to the server's own copy of the device, so the config and the
// schedule change without a PUT.
TEST_F(CloudDevices, RelayedWritesShowInTheDevicesCloudCopyAndBrokenFramesAreRefused) {
    server.State().AddDevice({MAC, "Zove", userId, true});
    auto relay = [&](const char* hex) {
        return Call("POST", "/api/v1/device/command", Body({{"device_sn", MAC}, {"command", hex}}))["data"];
    };
    EXPECT_EQ(relay("AA55A001010109A1")["success"], true);             // work mode Scan
    EXPECT_EQ(relay("AA5529010101468F")["success"], true);             // lock
    // The numbers are plain hex bytes: 08 comes back as start_hour 8 and 1E as end_minute 30.
    EXPECT_EQ(relay("AA551201070108000A1E017FD89A")["success"], true); // one schedule task
    auto config = *server.State().StoredDeviceConfig(MAC);
    EXPECT_EQ(config["work_mode"], "SCAN");
    EXPECT_EQ(config["is_locked"], true);
    const auto tasks = server.State().FindDevice(MAC)->scheduleTasks;
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["start_hour"], 8);
    EXPECT_EQ(tasks[0]["end_minute"], 30);
    EXPECT_EQ(tasks[0]["mode"], "SCAN");

    // Differs from the accepted work mode frame only in its last digit, so nothing but the
    // checksum can be the cause of the refusal.
    const auto broken = relay("AA55A001010109A2"); // wrong CRC
    EXPECT_EQ(broken["success"], false);
    EXPECT_EQ(broken["message"], "invalid command");
    EXPECT_EQ(relay("AA55A0010201")["success"], false); // cut short
}

// Two users act on one device, so calls here name their token explicitly. The refusals come before
// the accepted share, because each code depends on the sharing state at that moment.
TEST_F(CloudDevices, SharingFollowsOwnershipAndGivesTheExpectedCodes) {
    server.State().AddDevice({MAC, "Zove", userId, true});
    std::string ownerToken = token;
    // AddUser and IssueToken leave the fixture's userId and token alone, so Ann remains the
    // default caller.
    std::string bob = server.State().AddUser({.email = "bob@zove.test", .pin = "111222"});
    std::string bobToken = server.State().IssueToken(bob);
    // The owner_id sent is Ann's whichever token is used, which lets the first call below show
    // that the token decides and not the claimed owner.
    auto share = [&](const std::string& target, const std::string& as) {
        return Call("POST", "/api/v1/device/share",
                    Body({{"device_sn", MAC}, {"target_user_id", target}, {"owner_id", userId}}), as)["code"];
    };

    // In order: a caller who is not the owner gives 403, an unknown target 404, the owner as
    // target 608, a first share 200 and the same share again 610.
    EXPECT_EQ(share(bob, bobToken), 403);
    EXPECT_EQ(share("U999", ownerToken), 404);
    EXPECT_EQ(share(userId, ownerToken), 608);
    EXPECT_EQ(share(bob, ownerToken), 200);
    EXPECT_EQ(share(bob, ownerToken), 610);

    auto bobs = Call("GET", "/api/v1/device/user/list?user_id=" + bob, "", bobToken)["data"];
    ASSERT_EQ(bobs["shared_devices"].size(), 1u);
    EXPECT_FALSE(bobs["shared_devices"][0]["share_time"].get<std::string>().empty());
    auto users =
        Call("GET", std::string("/api/v1/device/shared-users?mac=") + MAC, "", ownerToken)["data"]["list"];
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["user_id"], bob);

    // Bob gives the device back with owner_id "-1"; a second time there is nothing to give back.
    auto unshare = Body({{"device_sn", MAC}, {"target_user_id", bob}, {"owner_id", "-1"}});
    EXPECT_EQ(Call("POST", "/api/v1/device/unshare", unshare, bobToken)["code"], 200);
    // Sent with the owner's token this time, and the missing share gives 608. Bob's own token no
    // longer reaches the device, as the 403 on the next line shows.
    EXPECT_EQ(Call("POST", "/api/v1/device/unshare", unshare, ownerToken)["code"], 608);
    EXPECT_EQ(Call("GET", std::string("/api/v1/device/online?mac=") + MAC, "", bobToken)["code"], 403);
}

// The device is seeded offline, which the online query near the end reads back as false.
TEST_F(CloudDevices, PinRenameStatsAndReset) {
    server.State().AddDevice({MAC, "Zove", userId, false});
    EXPECT_EQ(Call("PUT", "/api/v1/device/top", Body({{"ble_mac", MAC}, {"is_top", true}}))["code"], 200);
    EXPECT_EQ(Call("PUT", "/api/v1/device/name",
                   Body({{"device_name", "Hall"}, {"user_id", userId}, {"device_sn", MAC}}))["code"],
              200);
    // Work time goes in as seconds and is listed in hours: 7200 / 3600 = 2.0.
    EXPECT_EQ(Call("POST", "/api/v1/device/stats",
                   Body({{"device_sn", MAC}, {"kill_count", 12}, {"total_work_time", 7200}}))["code"],
              200);
    auto device = Call("GET", "/api/v1/device/user/list?user_id=" + userId)["data"]["owned_devices"][0];
    EXPECT_EQ(device["is_top"], true);
    EXPECT_EQ(device["device_name"], "Hall");
    EXPECT_EQ(device["total_mosquitoes_killed"], 12);
    EXPECT_DOUBLE_EQ(device["total_work_hours"].get<double>(), 2.0);
    EXPECT_EQ(Call("GET", std::string("/api/v1/device/online?mac=") + MAC)["data"], false);

    // A reset removes the owner but not the device: FindDevice still finds it below, with an empty
    // ownerId.
    EXPECT_EQ(Call("POST", "/api/v1/device/reset", Body({{"device_sn", MAC}}))["code"], 200);
    EXPECT_TRUE(Call("GET", "/api/v1/device/user/list?user_id=" + userId)["data"]["owned_devices"].empty());
    EXPECT_TRUE(server.State().FindDevice(MAC)->ownerId.empty());
}
