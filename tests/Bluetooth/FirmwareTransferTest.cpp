/*
 * Runs complete firmware upgrades through rig.ota against the simulated device and compares what
 * the device received with what was sent. The full sequence is cancel (0x85), version query
 * (0x80), start (0x81), data packets (0x82) and end (0x83), each sent after the previous one is
 * settled. While it runs, other queued commands are held back and the response time-out is raised
 * from 3 to 10 seconds; tests check that both are restored however the upgrade ends. Failures are
 * provoked by reply rules, refused packets and dropped links.
 */
#include "BleRig.h"

#include "Bluetooth/Protocol/BLEConstants.h"
#include "Platform/Ble/DeviceFrameCodec.h"
#include "Runtime/Log.h"
#include "UI/Components/LoadingUI.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;
using Platform::DeviceFrameCodec;

namespace {

// A fixed seed gives the same bytes on each run, and random content makes swapped or repeated
// packets visible in a comparison.
std::vector<uint8_t> Image(size_t n, uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> image(n);
    for (auto& b : image)
        b = static_cast<uint8_t>(rng());
    return image;
}

// Keeps the many per-frame debug lines of a long transfer off the console.
struct QuietConsole {
    QuietConsole() { Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning); }
    // Sets Info outright instead of the level found on construction, so nested use would raise the
    // output again at the first destructor.
    ~QuietConsole() { Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Info); }
};

// Records everything one upgrade reports. The handlers capture this, so the object must stay in
// place and outlive the routine it started.
struct Upgrade {
    std::optional<bool> result;
    std::vector<OTAState> states;
    std::vector<std::string> progress;
    std::vector<std::string> errors;
    std::vector<Runtime::Subscription> subs;
    float timeoutDuring = 0;

    void Start(BleRig& rig, std::vector<uint8_t> image) {
        // Subscribing comes before the routine starts; otherwise its first state changes could be
        // missed.
        subs.push_back(rig.ota->OnStateChanged.Subscribe([this](OTAState s) { states.push_back(s); }));
        // The four numbers are packet, total, retry and retry limit, kept as text such as "8/10
        // 1/5" so that whole sequences can be compared.
        subs.push_back(rig.ota->OnTransferProgress.Subscribe([this](int c, int t, int r, int m) {
            progress.push_back(fmt::format("{}/{} {}/{}", c, t, r, m));
        }));
        subs.push_back(rig.ota->OnError.Subscribe([this](const std::string& e) { errors.push_back(e); }));
        rig.caller->StartRoutine(
            rig.ota->PerformFullUpgrade(std::move(image), 2030405, [this](bool ok) { result = ok; }));
        // Read straight after StartRoutine, so it shows that the longer time-out is already in
        // force when the upgrade begins.
        timeoutDuring = rig.comm->ResponseTimeout;
    }
};

// Reduces the write log to command codes, which sit at byte 2 of a frame. Callers compare the
// result with complete sequences counted from the connection on.
std::vector<uint8_t> CommandsSent(const BleRig& rig) {
    std::vector<uint8_t> out;
    for (const auto& w : rig.CommandWrites())
        out.push_back(w[2]);
    return out;
}

} // namespace

// The image of 1048576 bytes makes 4144 full packets of 253 bytes and one of 144, 4145 in all.
// Besides the content, the test fixes the order of states and the number of progress events.
TEST(FirmwareTransfer, AOneMebibyteImageArrivesByteIdentical) {
    QuietConsole quiet;
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    const auto image = Image(1 << 20);
    Upgrade run;
    run.Start(rig, image);
    EXPECT_EQ(run.timeoutDuring, 10.0f);
    ASSERT_TRUE(rig.Until([&] { return run.result.has_value(); }, 20000));
    EXPECT_TRUE(*run.result);
    EXPECT_EQ(rig.device->firmwareImage, image);
    EXPECT_TRUE(rig.device->transferEnded);
    EXPECT_EQ(rig.device->startVersion, 2030405u);
    EXPECT_EQ(run.states,
              (std::vector<OTAState>{OTAState::Cancelling, OTAState::Idle, OTAState::QueryingVersion,
                                     OTAState::Idle, OTAState::Starting, OTAState::Transferring,
                                     OTAState::Ending, OTAState::Completed}));
    ASSERT_EQ(run.progress.size(), 4145u);
    EXPECT_EQ(run.progress.front(), "1/4145 0/0");
    EXPECT_EQ(run.progress.back(), "4145/4145 0/0");
    const auto writes = rig.CommandWrites();
    // The four extra writes are cancel, version query and start before the data and the end record
    // after it, which is why the first packet is at index 3.
    ASSERT_EQ(writes.size(), 4u + 4145u);
    EXPECT_EQ(writes[3][4], 255);            // first packet: Length 2 + 253
    EXPECT_EQ(writes[3 + 4144][4], 2 + 144); // the last carries the 144 bytes left
    EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
    EXPECT_FALSE(rig.ota->IsUpgradeRunning());
}

// A refused packet is sent again until it is accepted or has been refused five times; then the
// upgrade fails and no end record follows.
TEST(FirmwareTransfer, ARefusedPacketIsRetriedFiveTimesAtMost) {
    struct RefusalCase {
        int refusals;
        bool completes;
    };
    for (const auto& c : {RefusalCase{2, true}, RefusalCase{5, false}}) {
        SCOPED_TRACE(c.refusals);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        // Packet numbers start at 0 on the wire and in the error text, but at 1 in the progress
        // events, so packet 7 appears as "8/10".
        rig.device->refusePacket[7] = c.refusals;
        Upgrade run;
        run.Start(rig, Image(253 * 10));
        ASSERT_TRUE(rig.Until([&] { return run.result.has_value(); }, 5000));
        EXPECT_EQ(*run.result, c.completes);
        std::vector<std::string> retries;
        for (const auto& p : run.progress)
            if (p.starts_with("8/10 "))
                retries.push_back(p);
        if (c.completes) {
            // Each refusal reports its retry number, and the accepted attempt reports 0/0.
            EXPECT_EQ(retries, (std::vector<std::string>{"8/10 1/5", "8/10 2/5", "8/10 0/0"}));
            EXPECT_EQ(rig.device->firmwareImage.size(), 2530u);
        } else {
            // There is no "5/5": the fifth refusal raises the error in place of another progress
            // event.
            EXPECT_EQ(retries, (std::vector<std::string>{"8/10 1/5", "8/10 2/5", "8/10 3/5", "8/10 4/5"}));
            EXPECT_EQ(run.errors, std::vector<std::string>{"传输包 7 失败"});
            EXPECT_EQ(rig.ota->CurrentState(), OTAState::Error);
            EXPECT_EQ(CommandsSent(rig).back(), 0x82); // no end record
        }
        EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
    }
}

// Wherever the link breaks, the result callback must still come, and the time-out, the queue hold
// and the running flag must be back to normal. A queue left held would block later commands.
TEST(FirmwareTransfer, ALinkDropAnywhereEndsTheSequenceWithoutHanging) {
    // The seed is fixed and the sequence of mt19937 is set by the C++ standard, so the same
    // packets are chosen on each run.
    std::mt19937 rng(2024);
    std::vector<std::pair<std::string, std::function<bool(const DeviceFrameCodec::Frame&)>>> drops;
    for (int i = 0; i < 4; ++i) {
        const int k = static_cast<int>(rng() % 40);
        // k is captured by value because the predicate is used after the loop variable is gone.
        // The command is tested first, since only then is data known to begin with the two-byte
        // little-endian packet number.
        drops.push_back({fmt::format("at packet {}", k), [k](const DeviceFrameCodec::Frame& f) {
                             return f.command == 0x82 && (f.data[0] | (f.data[1] << 8)) == k;
                         }});
    }
    drops.push_back(
        {"at the version query", [](const DeviceFrameCodec::Frame& f) { return f.command == 0x80; }});
    drops.push_back(
        {"at the end record", [](const DeviceFrameCodec::Frame& f) { return f.command == 0x83; }});
    for (const auto& [what, when] : drops) {
        SCOPED_TRACE(what);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        rig.sim->DropLinkWhen(when);
        Upgrade run;
        run.Start(rig, Image(253 * 40));
        ASSERT_TRUE(rig.Until([&] { return run.result.has_value(); }, 3000));
        EXPECT_FALSE(*run.result);
        EXPECT_FALSE(rig.bt->IsConnected());
        EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
        EXPECT_FALSE(rig.comm->IsQueueHeld());
        EXPECT_FALSE(rig.ota->IsUpgradeRunning());
    }
}

// Separates a lost link from a refusal. A loss must end the upgrade within two ticks, with no
// retry, toast, overlay change or OnError event.
TEST(FirmwareTransfer, ALinkLostMidTransferEndsItWithinAFrameAndIsNoRefusal) {
    std::mt19937 rng(16);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Gives 1 to 38 out of packets 0 to 39, so at least one packet has been accepted before
        // the loss and at least one would still follow.
        const int k = 1 + static_cast<int>(rng() % 38);
        SCOPED_TRACE(fmt::format("link lost at packet {}", k));
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        rig.sim->DropLinkWhen([k](const DeviceFrameCodec::Frame& f) {
            return f.command == 0x82 && (f.data[0] | (f.data[1] << 8)) == k;
        });
        Upgrade run;
        run.Start(rig, Image(253 * 40));
        ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsConnected(); }, 3000));
        // Snapshots at the moment of loss; the checks below compare against them to show that
        // nothing more was reported.
        const size_t progressAtLoss = run.progress.size();
        const auto toastsAtLoss = rig.Toasts();
        // A refusal would hide the busy overlay; a link loss leaves it as it is.
        Zove::UI::Components::LoadingUI::Show();
        int frames = 0;
        // The bound of 10 keeps a hanging upgrade from looping forever; the real limit is the
        // check for at most 2 below.
        while (!run.result && frames < 10) {
            rig.driver.Step(1);
            ++frames;
        }
        ASSERT_TRUE(run.result.has_value());
        EXPECT_LE(frames, 2);
        EXPECT_FALSE(*run.result);
        EXPECT_EQ(rig.ota->CurrentState(), OTAState::Error);
        // Nothing retried: no further packet, no refusal progress, toast or overlay change.
        EXPECT_EQ(rig.device->packetsReceived, k);
        EXPECT_EQ(run.progress.size(), progressAtLoss);
        // Packets 0 to k - 1 were accepted, which makes k the last number reported. With k = 5
        // that is "5/40 0/0".
        EXPECT_EQ(run.progress.back(), fmt::format("{}/40 0/0", k));
        EXPECT_EQ(rig.Toasts(), toastsAtLoss);
        EXPECT_TRUE(Zove::UI::Components::LoadingUI::IsShowing());
        // The overlay is reached through static calls and not through the rig, so it is hidden
        // before the next attempt.
        Zove::UI::Components::LoadingUI::Hide();
        EXPECT_TRUE(run.errors.empty());
        EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
    }
}

// After the start command is accepted the sequence pauses before the first packet. No command is
// pending then, so the loss has to be noticed by the pause itself.
TEST(FirmwareTransfer, ALinkDropDuringTheStartPauseEndsTheSequence) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    Upgrade run;
    run.Start(rig, Image(600));
    // The state alone would already hold while the start command is unanswered; the device flag
    // shows that the command has arrived.
    ASSERT_TRUE(rig.Until(
        [&] { return rig.ota->CurrentState() == OTAState::Starting && rig.device->transferStarted; }));
    rig.driver.StepSeconds(1);
    rig.sim->DropLink(BleRig::ADDRESS);
    ASSERT_TRUE(rig.Until([&] { return run.result.has_value(); }, 600));
    EXPECT_FALSE(*run.result);
    EXPECT_EQ(rig.device->packetsReceived, 0);
    EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
}

// Each case fails one step and lists the exact commands expected. A refused cancel is tolerated,
// while a bad version answer, a refused start or a refused end makes the result false.
TEST(FirmwareTransfer, SequenceStepsThatFailEndItAsDescribed) {
    using Rule = Platform::SimulatedBleCentral::ReplyRule;
    struct StepCase {
        const char* what;
        uint8_t command;
        Rule rule;
        bool result;
        std::vector<uint8_t> sent;
    };
    const StepCase cases[] = {
        {"cancel not supported: goes on", 0x85, {.status = 4}, true, {0x85, 0x80, 0x81, 0x82, 0x82, 0x83}},
        {"short version answer", 0x80, {.status = 0, .payload = Bytes(11, 1)}, false, {0x85, 0x80}},
        {"start refused", 0x81, {.status = 1}, false, {0x85, 0x80, 0x81}},
        {"end refused", 0x83, {.status = 5}, false, {0x85, 0x80, 0x81, 0x82, 0x82, 0x83}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        rig.sim->AddReplyRule(c.command, c.rule);
        Upgrade run;
        // 300 bytes are cut into 253 and 47, hence two 0x82 entries in the sequences that reach
        // the data.
        run.Start(rig, Image(300));
        ASSERT_TRUE(rig.Until([&] { return run.result.has_value(); }, 3000));
        EXPECT_EQ(*run.result, c.result);
        EXPECT_EQ(CommandsSent(rig), c.sent);
        EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
    }
}

// An upgrade waits for the command in flight, and commands issued during it wait until it is over.
// Neither callback may be lost.
TEST(FirmwareTransfer, QueuedCommandsWaitForTheTransferAndNoneIsLost) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    // Half a second keeps the work mode read in flight when the upgrade is started, so 0x85 has to
    // come after 0xA0.
    rig.sim->AddReplyRule(0xA0, {.delay = 0.5});
    std::vector<std::string> seen;
    rig.comm->ReadWorkMode(
        [&](ReadReply<WorkModeSetting> reply) { seen.push_back(fmt::format("mode {}", reply.Status)); });
    Upgrade run;
    run.Start(rig, Image(253 * 4));
    // Two ticks are far less than the 0.5 s reply delay, so the angle read is issued while the
    // upgrade is still waiting for its turn. It is nevertheless sent last, after 0x83.
    rig.driver.Step(2);
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl> reply) {
        seen.push_back(fmt::format("angle {} {}", reply.Record.AngleRange, reply.Status));
    });
    ASSERT_TRUE(rig.Until([&] { return run.result.has_value() && seen.size() == 2; }, 3000));
    EXPECT_TRUE(*run.result);
    EXPECT_EQ(seen, (std::vector<std::string>{"mode 0", "angle 450 0"}));
    EXPECT_EQ(CommandsSent(rig),
              (std::vector<uint8_t>{0xA0, 0x85, 0x80, 0x81, 0x82, 0x82, 0x82, 0x82, 0x83, 0x40}));
}

// Oversized and empty images, an end without an image and a second upgrade during a running one
// are all answered with false. The first three must write nothing.
TEST(FirmwareTransfer, RefusesWhatItCannotDoWithoutSending) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    Runtime::LogCapture logs;
    const size_t before = rig.CommandWrites().size();
    std::vector<std::string> seen;
    // One byte above the limit, so the boundary itself is what gets refused.
    rig.caller->StartRoutine(
        rig.ota->PerformFullUpgrade(std::vector<uint8_t>(OTAManager::MAX_IMAGE_SIZE + 1, 0xAB), 1,
                                    [&](bool ok) { seen.push_back(fmt::format("oversized {}", ok)); }));
    rig.ota->EndTransfer([&](bool ok) { seen.push_back(fmt::format("end without image {}", ok)); });
    rig.ota->StartUpgrade({}, 1, [&](bool ok) { seen.push_back(fmt::format("empty {}", ok)); });
    EXPECT_EQ(rig.CommandWrites().size(), before);
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Error, "[OTAManager] 没有固件数据"));
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Error, "[OTAManager] 固件数据为空"));

    Upgrade first;
    first.Start(rig, Image(1000));
    // Refusing the second upgrade must leave the first untouched, which the successful first
    // result confirms.
    rig.caller->StartRoutine(rig.ota->PerformFullUpgrade(
        Image(1000), 1, [&](bool ok) { seen.push_back(fmt::format("second {}", ok)); }));
    ASSERT_TRUE(rig.Until([&] { return first.result.has_value(); }, 3000));
    EXPECT_TRUE(*first.result);
    EXPECT_EQ(seen, (std::vector<std::string>{"oversized false", "end without image false", "empty false",
                                              "second false"}));
}

TEST(FirmwareTransfer, VersionsAndImageChecksum) {
    EXPECT_EQ(OTAVersionInfo::GetVersionString(1020304), "01.02.03.04");
    EXPECT_EQ(OTAVersionInfo::GetVersionString(4294967295u), "94.96.72.95");
    const std::string check = "123456789";
    // 0x29B1 is the well-known check value of CRC-16/CCITT-FALSE for the digits 1 to 9. Empty
    // input returns the start value 0xFFFF unchanged.
    EXPECT_EQ(OTAManager::CalculateCRC16(std::vector<uint8_t>(check.begin(), check.end())), 0x29B1);
    EXPECT_EQ(OTAManager::CalculateCRC16({}), 0xFFFF);
}

// Tests both sides of the packet boundary. The Length byte counts the two-byte packet number too,
// so 253 bytes give 255, and one byte more adds a second packet with Length 3.
TEST(FirmwareTransfer, PacketsAreCutAt253BytesAndTheTimeOutComesBackLast) {
    struct SizeCase {
        size_t size;
        std::vector<int> lengths; // Length byte of each data frame
    };
    for (const auto& c : {SizeCase{253, {255}}, SizeCase{254, {255, 3}}}) {
        SCOPED_TRACE(c.size);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        const auto image = Image(c.size);
        float timeoutInCallback = 0;
        std::optional<bool> result;
        rig.caller->StartRoutine(rig.ota->PerformFullUpgrade(image, 1, [&](bool ok) {
            result = ok;
            timeoutInCallback = rig.comm->ResponseTimeout;
        }));
        ASSERT_TRUE(rig.Until([&] { return result.has_value(); }, 3000));
        EXPECT_TRUE(*result);
        EXPECT_EQ(rig.device->firmwareImage, image);
        std::vector<int> lengths;
        for (const auto& w : rig.CommandWrites())
            if (w[2] == 0x82)
                lengths.push_back(w[4]);
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(timeoutInCallback, 10.0f); // restored only after the caller has heard the outcome
        EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
    }
}

// An accepted cancel is followed by a wait of about one second before the version query. When the
// cancel is refused there is nothing to settle, so the query follows within 0.2 s.
TEST(FirmwareTransfer, OnlyAnAcceptedCancelIsFollowedByASettlingPause) {
    struct CancelCase {
        uint8_t status;
        double minGap, maxGap; // seconds from the cancel write to the version query write
        OTAState afterCancel;
    };
    for (const auto& c :
         {CancelCase{0, 1.0, 1.2, OTAState::Idle}, CancelCase{4, 0.0, 0.2, OTAState::Error}}) {
        SCOPED_TRACE(c.status);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        rig.sim->AddReplyRule(0x85, {.status = c.status});
        Upgrade run;
        run.Start(rig, Image(300));
        ASSERT_TRUE(rig.Until([&] { return run.result.has_value(); }, 3000));
        EXPECT_TRUE(*run.result);
        ASSERT_GE(run.states.size(), 2u);
        // states[0] is Cancelling, so index 1 is where the cancel ended. Error here is temporary:
        // the upgrade still goes on and succeeds.
        EXPECT_EQ(run.states[1], c.afterCancel);
        // -1 means not seen yet, and the test for a negative value keeps the first matching write
        // if there are several.
        double cancelAt = -1, queryAt = -1;
        for (const auto& w : rig.sim->Writes()) {
            if (w.withResponse && w.bytes[2] == 0x85 && cancelAt < 0)
                cancelAt = w.time;
            if (w.withResponse && w.bytes[2] == 0x80 && queryAt < 0)
                queryAt = w.time;
        }
        ASSERT_GE(cancelAt, 0);
        ASSERT_GE(queryAt, 0);
        EXPECT_GE(queryAt - cancelAt, c.minGap);
        EXPECT_LE(queryAt - cancelAt, c.maxGap);
    }
}

// With Bluetooth initialised but no device linked, each step is refused before it changes state,
// time-out or write log.
TEST(FirmwareTransfer, StepsWithoutALinkSendNothingAndLeaveTheStateAlone) {
    BleRig rig;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    std::vector<std::string> seen;
    int stateChanges = 0;
    auto sub = rig.ota->OnStateChanged.Subscribe([&](OTAState) { ++stateChanges; });
    rig.ota->CancelUpgrade([&](bool ok) { seen.push_back(fmt::format("cancel {}", ok)); });
    rig.ota->QueryVersionInfo([&](std::optional<OTAVersionInfo>) { seen.push_back("version"); });
    rig.ota->StartUpgrade(Image(10), 1, [&](bool ok) { seen.push_back(fmt::format("start {}", ok)); });
    rig.ota->EndTransfer([&](bool ok) { seen.push_back(fmt::format("end {}", ok)); });
    rig.caller->StartRoutine(rig.ota->PerformFullUpgrade(
        Image(10), 1, [&](bool ok) { seen.push_back(fmt::format("upgrade {}", ok)); }));
    rig.driver.StepSeconds(2);
    // "version" is absent because QueryVersionInfo does not call back without a link, whereas the
    // other steps report false. A caller must not wait for that callback unless it is connected.
    EXPECT_EQ(seen, (std::vector<std::string>{"cancel false", "start false", "end false", "upgrade false"}));
    EXPECT_EQ(stateChanges, 0);
    EXPECT_EQ(rig.ota->CurrentState(), OTAState::Idle);
    EXPECT_TRUE(rig.CommandWrites().empty());
    EXPECT_EQ(rig.comm->ResponseTimeout, 3.0f);
}
