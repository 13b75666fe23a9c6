/*
 * Drives the add-device page inside the whole app, from tapping a found device to the success
 * page, against a simulated device and a loopback cloud. The parameterised suites pin the order of
 * work: the cloud is asked to bind first, then the device gets its user commands, and only then
 * does the WiFi step show. The single tests go on with the WiFi write, the fingerprint loop, the
 * back key and the list's filter. Results are read from the frames the device received, the
 * requests the cloud received and the page itself. A scripted state or refusal has to be in place
 * before the step that meets it.
 */
#include "App/ConnectRig.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Platform/Preferences.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using Platform::SimulatedDevice;
using Sub = Zove::UI::Pages::ConnectDevicePageCtrl::SubPage;

class ConnectDeviceFlow : public ConnectRig {
protected:
    // What the device receives for a WiFi write: on, then the name and the password, each ended by a zero.
    static std::vector<uint8_t> WifiFrameData(const std::string& ssid, const std::string& password) {
        // The leading 1 is the "on" byte. "HomeNet" with a 15-byte password gives 1 + 7 + 1 + 15 +
        // 1 = 25 bytes.
        std::vector<uint8_t> data{1};
        for (const auto* text : {&ssid, &password}) {
            data.insert(data.end(), text->begin(), text->end());
            data.push_back(0);
        }
        return data;
    }
    // The secret appears in the text as a whole (an id "U3" is not found in "U31").
    static bool Mentions(const std::string& text, const std::string& secret) {
        // Each occurrence is tried, since an early one may sit inside a longer word while a later
        // one stands alone. The search resumes one character on, so overlapping matches count too.
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
            const size_t end = at + secret.size();
            // The test for a position above 0 keeps the index from going before the text. The
            // casts matter because isalnum and isdigit are undefined for negative char values,
            // which UTF-8 log text can contain.
            const bool wordBefore = at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]));
            // Only a digit after the secret rules a match out. "U3" in "U3x" still counts as a
            // leak, while "U31" is another id.
            const bool digitAfter = end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
            if (!wordBefore && !digitAfter)
                return true;
        }
        return false;
    }
};

struct StateCase {
    const char* name;
    bool registered;
    std::vector<std::string> users;
    // Maps a command to how often the device refuses it: the cases use 1 for a single refusal and
    // -1 where no attempt is to succeed.
    std::map<uint8_t, int> refused;
    // Refused commands are listed too, because the device records a frame whether or not it
    // accepts it.
    std::vector<uint8_t> commands; // as the device receives them, from 0x01 on
    int endsOn;
};

class ConnectDeviceStates : public ConnectRig, public ::testing::WithParamInterface<StateCase> {};

} // namespace

TEST_P(ConnectDeviceStates, SendsTheUserCommandsOfTheDevicesStateInOrder) {
    const auto& c = GetParam();
    // The device's state is set before the page opens, so the first status query already sees it.
    device->registered = c.registered;
    for (const auto& u : c.users)
        device->users.push_back({u, 1, false});
    device->refuseCommand = c.refused;
    ASSERT_TRUE(OpenConnect());
    ASSERT_TRUE(ConnectUntil(c.endsOn));
    // An extra second lets a surplus command arrive, so the comparison below also proves that
    // nothing follows the last expected one.
    StepSeconds(1);
    EXPECT_EQ(UserCommands(), c.commands);
    EXPECT_FALSE(Busy());

    const auto binds = server.Requests().Matching("POST", "/api/v1/device/bind");
    // One bind is expected in every case, even when the device refuses the status query, because
    // the cloud is asked before any user command is sent. The assert also guards binds[0].
    ASSERT_EQ(binds.size(), 1u);
    const auto body = nlohmann::json::parse(binds[0].body);
    EXPECT_EQ(body["device_sn"], MAC);
    EXPECT_EQ(body["user_id"], userId);

    // Every user frame names the account's user the way the device reads it.
    for (uint8_t command : {0x02, 0x03})
        for (const auto& f : Received(command)) {
            EXPECT_EQ(std::vector<uint8_t>(f.data.begin(), f.data.begin() + 16), NameField(userId));
            // Register (0x02) carries the 16-byte name alone; login (0x03) has one byte more.
            EXPECT_EQ(f.data.size(), command == 0x02 ? 16u : 17u);
        }
    std::vector<std::string> unregistered;
    for (const auto& f : Received(0x08))
        unregistered.push_back(NameOf(f));
    // With "old-1" refused once, both "old-1" and "old-2" are still expected: a refusal is neither
    // repeated nor allowed to stop the loop.
    EXPECT_EQ(unregistered, c.users) << "every old user goes, in list order";
    // Success leaves the device selected in the session and owned in the cloud. Failure must leave
    // neither a link nor an address the Bluetooth side is still aiming for.
    if (c.endsOn == Sub::Wifi) {
        EXPECT_EQ(Zove::Managers::DataManager::Instance()->selectedDeviceMac, MAC);
        EXPECT_EQ(server.State().FindDevice(MAC)->ownerId, userId);
    } else {
        EXPECT_EQ(TextAt("Error/Content/提示"), Language("100069"));
        EXPECT_FALSE(bt->IsConnected()) << "the error page drops the link";
        EXPECT_TRUE(bt->aimMac.empty());
    }
}

// An unregistered device goes from 0x01 straight to 0x02. A registered one gets 0x07, then 0x08
// for each old user and 0x02, or 0x03 if it lists no users. A refused 0x02 falls back to 0x03, and
// only when that is refused as well does the error page show.
INSTANTIATE_TEST_SUITE_P(
    States, ConnectDeviceStates,
    ::testing::Values(
        StateCase{"Unregistered", false, {}, {}, {0x01, 0x02}, Sub::Wifi},
        StateCase{"RegisteredWithUsers",
                  true,
                  {"old-1", "old-2", "old-3"},
                  {},
                  {0x01, 0x07, 0x08, 0x08, 0x08, 0x02},
                  Sub::Wifi},
        StateCase{"OneUnregisterRefused",
                  true,
                  {"old-1", "old-2"},
                  {{0x08, 1}},
                  {0x01, 0x07, 0x08, 0x08, 0x02},
                  Sub::Wifi},
        StateCase{"RegisteredWithoutUsers", true, {}, {}, {0x01, 0x07, 0x03}, Sub::Wifi},
        StateCase{"RegisterRefusedThenLogin", false, {}, {{0x02, -1}}, {0x01, 0x02, 0x03}, Sub::Wifi},
        StateCase{
            "RegisterAndLoginRefused", false, {}, {{0x02, -1}, {0x03, -1}}, {0x01, 0x02, 0x03}, Sub::Error},
        StateCase{"StatusRefused", false, {}, {{0x01, -1}}, {0x01}, Sub::Error}),
    [](const auto& info) { return std::string(info.param.name); });

struct BindCase {
    const char* name;
    std::optional<std::string> reply; // a scripted reply body, or the stand-in's own answer
    // False leaves the device out of the cloud's data, so the bind meets an unknown serial number.
    // boundToOther needs this to be true, as it changes the owner of an existing record.
    bool knownToCloud;
    bool boundToOther;
    const char* tip; // the error page's text key, or none
};

class ConnectDeviceBind : public ConnectRig, public ::testing::WithParamInterface<BindCase> {};

TEST_P(ConnectDeviceBind, EachRefusalOfTheCloudShowsItsOwnMessage) {
    const auto& c = GetParam();
    ASSERT_TRUE(OpenConnect(c.knownToCloud));
    // The owner changes after the page has opened but before the tap, so the refusal comes from
    // the bind itself.
    if (c.boundToOther)
        server.State().With([](ZoveCloud::CloudData& d) { d.FindDevice(MAC)->ownerId = "someone-else"; });
    // The HTTP status stays 200 and the refusal is only in the body's code, so the app has to read
    // the body to notice it.
    if (c.reply)
        server.Faults().Add("POST", "/api/v1/device/bind", ZoveCloud::FaultAction::Reply(200, *c.reply));
    ASSERT_TRUE(ConnectUntil(Sub::Error));
    EXPECT_EQ(TextAt("Error/Content/提示"), Language(c.tip));
    StepSeconds(1);
    EXPECT_FALSE(bt->IsConnected());
    EXPECT_EQ(UserCommands(), std::vector<uint8_t>{})
        << "nothing is registered on a device the cloud refused";
    EXPECT_FALSE(Busy());
    // Back relists and scans again.
    PressBack();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::DeviceList; }, 50));
    // A filled list shows that going back started a new scan and did not just switch the sub-page.
    EXPECT_TRUE(StepUntil([] { return !Connect()->deviceList.empty(); }, 100));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ConnectDeviceBind,
    ::testing::Values(BindCase{"NotKnown", std::nullopt, false, false, "100331"},
                      BindCase{"BoundToAnother", std::nullopt, true, true, "100070"},
                      BindCase{"BadRequest", R"({"code":603,"message":"参数错误"})", true, false, "100070"},
                      BindCase{"ServerBusy", R"({"code":500,"message":"busy"})", true, false, "100070"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectDeviceFlow, ABindWithoutReplyOnlyToastsAndKeepsTheLink) {
    ASSERT_TRUE(OpenConnect());
    // Four drops are queued so that up to four attempts at the bind stay unanswered, should the
    // request be repeated.
    server.Faults().Add("POST", "/api/v1/device/bind",
                        std::vector<ZoveCloud::FaultAction>(4, ZoveCloud::FaultAction::Drop()));
    // The row is tapped directly because no other sub-page is expected to follow.
    TapRow(0);
    ASSERT_TRUE(StepUntil([this] { return ToastCount(Language("100036")) > 0; }, 600));
    StepSeconds(1);
    EXPECT_EQ(Shown(), Sub::DeviceList);
    // No answer is not a refusal: unlike the refused binds above, the link stays up and the list
    // stays open for another try.
    EXPECT_TRUE(bt->IsConnected());
    EXPECT_FALSE(Busy());
}

TEST_F(ConnectDeviceFlow, AnExpiredSessionAtBindGoesToSignIn) {
    ASSERT_TRUE(OpenConnect());
    // Code 601 is the one bind refusal here that leaves the page altogether instead of showing its
    // error step.
    server.Faults().Add("POST", "/api/v1/device/bind",
                        ZoveCloud::FaultAction::Reply(200, R"({"code":601,"message":"expired"})"));
    TapRow(0);
    ASSERT_TRUE(StepUntil([] {
        return Zove::UI::UIManager::Instance()->nowPageName == Zove::UI::UIManager::PageName::loginPage;
    }));
    EXPECT_GT(ToastCount(Language("100038")), 0);
}

TEST_F(ConnectDeviceFlow, TheWifiGoesToTheDeviceAndOnlyToTheNewDevicesCloudCopy) {
    ASSERT_TRUE(OpenConnect());
    ASSERT_TRUE(ConnectUntil(Sub::Wifi));
    auto* name = Find("Wifi/Content/Name/Field")->GetComponent<Runtime::InputField>();
    EXPECT_EQ(name->GetText(), "HomeNet") << "the phone's WiFi without its quotes";
    EXPECT_FALSE(Find("Wifi/Content/ConfirmOn")->ActiveSelf()) << "no password yet";
    // Taken before the write and compared afterwards, to show that the new device's WiFi does not
    // leak into the configuration held for the selected device.
    const auto before = Zove::Managers::DataManager::Instance()->deviceConfig.GetChangedFields(nullptr);

    const std::string password = "correct horse 9";
    // Typed through the input queue, and with spaces inside, so any trimming or rewriting on the
    // way to the device would show.
    TypeInto("Wifi/Content/Password/Field", password);
    ASSERT_TRUE(Find("Wifi/Content/ConfirmOn")->ActiveSelf());
    Tap("Wifi/Content/ConfirmOn");
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 100));

    const auto writes = Received(0x23);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, WifiFrameData("HomeNet", password)) << "the password exactly as typed";

    // The upload may still be running when the fingerprint step appears, so the test waits for the
    // request to arrive before it reads index 0.
    ASSERT_TRUE(server.Requests().WaitForCount("PUT", "/api/v1/device/config", 1, std::chrono::seconds(5)));
    StepSeconds(1);
    const auto put =
        nlohmann::json::parse(server.Requests().Matching("PUT", "/api/v1/device/config")[0].body);
    // The whole object is compared, so an additional field in the upload fails the test as well.
    EXPECT_EQ(put, (nlohmann::json{{"device_sn", MAC},
                                   {"wifi_enable", true},
                                   {"wifi_ssid", "HomeNet"},
                                   {"wifi_password", password}}));
    EXPECT_EQ(server.State().StoredDeviceConfig(MAC)->at("wifi_ssid"), "HomeNet");
    EXPECT_EQ(Zove::Managers::DataManager::Instance()->deviceConfig.GetChangedFields(nullptr), before)
        << "the session's copy (of the device selected before) is not touched";
    // Nothing secret in the log: the WiFi password, the device login (the account's id), the token.
    const std::string token = Platform::Preferences::Instance().GetSealedString("token");
    // An empty secret would match at the start of almost any line, so both values must be filled
    // for the log search to mean something.
    ASSERT_FALSE(token.empty());
    ASSERT_FALSE(userId.empty());
    // Without this the log check could pass merely because the id was never used.
    ASSERT_GT(Received(0x02).size() + Received(0x03).size(), 0u) << "the account's id went to the device";
    for (const auto& line : driver.Logs().Entries())
        for (const std::string& secret : {password, userId, token})
            EXPECT_FALSE(Mentions(line.text, secret)) << line.text;
}

TEST_F(ConnectDeviceFlow, WifiTextsTheDeviceCannotTakeAreRefusedWithAMessage) {
    ASSERT_TRUE(OpenConnect());
    ASSERT_TRUE(ConnectUntil(Sub::Wifi));
    struct Case {
        std::string name, password, toast;
    };
    // In order: one byte over the limit of 32; a password of 10 UTF-8 bytes and a name of 15, both
    // short enough and so refused for their characters; and a name that is empty once trimmed.
    const std::vector<Case> cases = {
        {"HomeNet", std::string(33, 'p'), Language("connect_wifi_text_invalid")},
        {"HomeNet", "pässwörd", Language("connect_wifi_text_invalid")},
        {"家里的网络", "password1", Language("connect_wifi_text_invalid")},
        {"   ", "password1", Language("100082")},
    };
    auto* name = Find("Wifi/Content/Name/Field")->GetComponent<Runtime::InputField>();
    auto* password = Find("Wifi/Content/Password/Field")->GetComponent<Runtime::InputField>();
    for (const auto& c : cases) {
        name->SetText(c.name);
        password->SetText(c.password);
        // The handler is called directly, so its own checks are reached whatever state the confirm
        // button is in.
        Connect()->OnWifiConfirmClick();
        StepSeconds(0.5);
        EXPECT_EQ(TakeToast(), c.toast) << c.name << " / " << c.password;
        EXPECT_EQ(Shown(), Sub::Wifi);
    }
    EXPECT_TRUE(Received(0x23).empty()) << "nothing the device would store changed is sent";

    // 32 bytes is the most the device takes; a refusal of the device keeps the step.
    device->refuseCommand[0x23] = 1;
    name->SetText("  HomeNet  ");
    password->SetText(std::string(32, 'p'));
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([this] { return ToastCount(Language("100083")) > 0; }, 50));
    EXPECT_EQ(Shown(), Sub::Wifi);
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 50));
    ASSERT_EQ(Received(0x23).size(), 2u);
    // Index 1 is the accepted write. Its 32-byte password makes the frame 1 + 7 + 1 + 32 + 1 = 42
    // bytes.
    EXPECT_EQ(Received(0x23)[1].data, WifiFrameData("HomeNet", std::string(32, 'p'))) << "the name trimmed";
}

TEST_F(ConnectDeviceFlow, FingerprintRetriesUntilRecordedAndSkipTriesThreeTimes) {
    ASSERT_TRUE(OpenConnect());
    ASSERT_TRUE(ConnectUntil(Sub::Wifi));
    Find("Wifi/Content/Password/Field")->GetComponent<Runtime::InputField>()->SetText("password1");
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 100));

    // Two busy answers make three 0x05 requests in all, the third being the one that records.
    device->fingerprintBusyTries = 2;
    Tap("Fingerprint/Content/Setup");
    ASSERT_TRUE(StepUntil([] { return Find("Fingerprint/Content/Tip")->ActiveSelf(); }, 200));
    EXPECT_EQ(Received(0x05).size(), 3u) << "two busy answers, then recorded";
    EXPECT_EQ(Received(0x04).size(), 1u);
    EXPECT_EQ(Received(0x04)[0].data.back(), 1) << "enable";
    EXPECT_FALSE(Busy());

    // From here each 0x04 is refused, so skipping uses up its tries and must still reach the
    // success page, with a single toast.
    device->refuseCommand[0x04] = -1;
    Tap("Fingerprint/Content/Skip");
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Success; }, 200));
    const auto disables = Received(0x04);
    ASSERT_EQ(disables.size(), 4u) << "one enable, then three tries to disable";
    // Starts at 1 because index 0 is the enable frame from the recording above.
    for (size_t i = 1; i < disables.size(); ++i)
        EXPECT_EQ(disables[i].data.back(), 0);
    EXPECT_EQ(ToastCount(Language("100321")), 1);
    EXPECT_FALSE(Busy());

    Tap("Success/Content/Done");
    EXPECT_TRUE(StepUntil([] {
        return Zove::UI::UIManager::Instance()->nowPageName == Zove::UI::UIManager::PageName::homePage;
    }));
}

TEST_F(ConnectDeviceFlow, LeavingTheFingerprintStepStopsTheRecordingLoop) {
    ASSERT_TRUE(OpenConnect());
    ASSERT_TRUE(ConnectUntil(Sub::Wifi));
    Find("Wifi/Content/Password/Field")->GetComponent<Runtime::InputField>()->SetText("password1");
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 100));
    // Far more busy answers than the test has time for, so the loop can only end by leaving the
    // step.
    device->fingerprintBusyTries = 1000000;
    Tap("Fingerprint/Content/Setup");
    ASSERT_TRUE(StepUntil([this] { return Received(0x05).size() >= 3; }, 200));
    ASSERT_TRUE(Busy()) << "the overlay shows while the device asks for the finger again";
    // The back key goes through the overlay: the step is left at once and its overlay with it.
    PressBack();
    // Two frames are all it gets: leaving must not wait for the device's pending answer.
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Wifi; }, 2));
    EXPECT_FALSE(Busy());
    // Lets a request that was already on its way arrive before the count is taken as the baseline.
    StepSeconds(0.5);
    const size_t sent = Received(0x05).size();
    StepSeconds(5);
    EXPECT_EQ(Received(0x05).size(), sent) << "no recording request after leaving the step";
    EXPECT_FALSE(Busy());
    PressBack();
    Step();
    EXPECT_EQ(Shown(), Sub::Wifi) << "the WiFi step keeps its own back key";

    // Back on the step the loop runs again, and the page going away ends it too.
    Find("Wifi/Content/Password/Field")->GetComponent<Runtime::InputField>()->SetText("password1");
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 100));
    Tap("Fingerprint/Content/Setup");
    // The device's record is cumulative, so the second run is measured from the earlier count; two
    // more requests show that it is looping.
    ASSERT_TRUE(StepUntil([this, sent] { return Received(0x05).size() >= sent + 2; }, 200));
    // A weak reference turns empty when the page is destroyed. Waiting for that makes sure the
    // later count is taken with the page really gone.
    const auto page = Connect()->WeakAs<Zove::UI::Pages::ConnectDevicePageCtrl>();
    Zove::UI::UIManager::Instance()->OpenMainPage(Zove::UI::UIManager::PageName::homePage);
    ASSERT_TRUE(StepUntil([&] { return !page; }));
    StepSeconds(0.5);
    const size_t afterLeaving = Received(0x05).size();
    StepSeconds(5);
    EXPECT_EQ(Received(0x05).size(), afterLeaving);
}

TEST_F(ConnectDeviceFlow, TheBackKeyOnEachStep) {
    ASSERT_TRUE(OpenConnect());
    ASSERT_TRUE(ConnectUntil(Sub::Wifi));
    PressBack();
    Step();
    EXPECT_EQ(Shown(), Sub::Wifi) << "the WiFi step has no back action: the quit hint shows";
    // The hint is the only effect of this press; the step and its input stay as they were.
    EXPECT_GT(ToastCount(Language("100037")), 0);
    Find("Wifi/Content/Password/Field")->GetComponent<Runtime::InputField>()->SetText("password1");
    Connect()->OnWifiConfirmClick();
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Fingerprint; }, 100));
    StepSeconds(1.5);
    PressBack();
    EXPECT_TRUE(StepUntil([] { return Shown() == Sub::Wifi; }, 20));
}

TEST_F(ConnectDeviceFlow, ListedDevicesLeaveOutOwnedOnesAndOthersNames) {
    const std::string ownedMac = "A4:C1:38:00:00:77";
    Platform::SimulatedBleCentral::Peripheral p;
    p.address = "7c:df:a1:00:00:02";
    p.name = "Zove-mine";
    p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData(ownedMac);
    // Both added peripherals share this device object, as only the address, name and manufacturer
    // data change before the second one is added.
    p.device = std::make_shared<SimulatedDevice>();
    sim->AddPeripheral(p);
    p.address = "7c:df:a1:00:00:03";
    p.name = "Speaker";
    p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:00:00:78");
    sim->AddPeripheral(p);
    ASSERT_TRUE(OpenConnect());
    // Ownership is added after the page has opened, so a new scan is needed for the filter to see
    // it.
    Zove::Managers::DataManager::Instance()->OwnedDevices.push_back({});
    Zove::Managers::DataManager::Instance()->OwnedDevices.back().ble_mac = ownedMac;
    Connect()->OnScanClick();
    StepSeconds(3);
    // Three peripherals advertise: one drops out because its advertised MAC is owned, "Speaker"
    // because of its name, and one remains.
    ASSERT_EQ(Connect()->deviceList.size(), 1u);
    EXPECT_EQ(Connect()->deviceList[0].GetEffectiveAddress(), MAC);
    auto* row = Connect()->deviceObjects[0].Get();
    EXPECT_EQ(row->Find("name")->GetComponent<Runtime::Text>()->text, "Zove-001");
    EXPECT_EQ(row->Find("mac")->GetComponent<Runtime::Text>()->text, MAC);
}
