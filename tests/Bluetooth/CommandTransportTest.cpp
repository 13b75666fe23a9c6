/*
 * Drives the command queue and link handling behind rig.comm and rig.bt against a simulated
 * Bluetooth device, in simulated time. A test builds a fresh BleRig, connects if it needs a link,
 * scripts the simulator (reply rules, failed writes, dropped links, injected frames) and steps the
 * driver until callbacks arrive or a deadline has passed. Results are read from two sides: what
 * callbacks and events reported, and the simulator's log of writes with their bytes and times.
 * Reply statuses that recur are 0 for an answer, 6 for a time-out and 7 for a write that could not
 * be made.
 */
#include "BleRig.h"

#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/WireFormat.h"
#include "Platform/Ble/DeviceFrameCodec.h"
#include "Runtime/Log.h"
#include "Runtime/Time.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;
using Platform::DeviceFrameCodec;
using Zove::UI::Components::LoadingUI;

namespace {

// Uses the same "-" separator as the raw frame events, so a result can be searched for inside
// their text.
std::string Hex(const Bytes& b) {
    return WireFormat::ToHex(b, "-");
}

} // namespace

// Four reads, one of them issued from inside a callback, must leave strictly one after another.
// The order of the callbacks and the order of the written command codes are checked separately,
// since either could be wrong alone.
TEST(CommandTransport, SendsOneCommandAtATimeInCallOrder) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.sim->replyDelay = 0.2;
    // Baseline for the write log, so that the checks below count just the writes made by this
    // test's reads.
    const size_t before = rig.CommandWrites().size();
    std::vector<std::string> order;
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { order.push_back("mode"); });
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl>) {
        order.push_back("angle");
        // Queued from a callback: goes behind the one already waiting.
        rig.comm->ReadLanguageSetting([&](ReadReply<LanguageSetting>) { order.push_back("language"); });
    });
    rig.comm->ReadDeviceLockControl([&](ReadReply<DeviceLockControl>) { order.push_back("lock"); });
    // The first read is written during the call itself; the angle and lock reads stay queued,
    // hence a length of 2 and not 3.
    EXPECT_EQ(rig.CommandWrites().size(), before + 1);
    EXPECT_EQ(rig.comm->QueueLength(), 2u);
    // 0.15 s is short of the 0.2 s reply delay, so the first command must still be the one in
    // flight.
    rig.driver.StepSeconds(0.15);
    EXPECT_EQ(rig.CommandWrites().size(), before + 1); // still waiting for the first reply
    ASSERT_TRUE(rig.Until([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"mode", "angle", "lock", "language"}));
    std::vector<uint8_t> commands;
    // A frame is AA 55, the command code, a type byte, the data length, the data and two checksum
    // bytes, so index 2 is the command code.
    for (size_t i = before; i < rig.CommandWrites().size(); ++i)
        commands.push_back(rig.CommandWrites()[i][2]);
    EXPECT_EQ(commands, (std::vector<uint8_t>{0xA0, 0x40, 0x29, 0x10}));
    // Each write went out only after the previous reply had been handed over.
    const auto& w = rig.sim->Writes();
    // Four commands have three gaps between them. The loop starts at the second command, and i - 1
    // reaches back to the first. The 1e-9 absorbs floating-point rounding in the times.
    for (size_t i = w.size() - 3; i < w.size(); ++i)
        EXPECT_GE(w[i].time - w[i - 1].time, 0.2 - 1e-9);
}

// A command that gets no reply must end by itself after 3 seconds and free the queue. The caller
// still gets its callback, with status 6 and a default record, so callers have to look at Status
// before they use Record.
TEST(CommandTransport, SilenceTimesOutWithStatusSixAndTheNextCommandGoes) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    Runtime::LogCapture logs;
    rig.sim->AddReplyRule(0xA0, {.silent = true});
    // Taken just before the read, which is written at once while the queue is empty, so it equals
    // the send time.
    double sentAt = Runtime::Time::time(), timedOutAt = 0;
    int status = -1;
    bool secondDone = false;
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) {
        status = reply.Status;
        timedOutAt = Runtime::Time::time();
        EXPECT_EQ(reply.Record.Mode, WorkMode::Standby);
    });
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl> reply) {
        secondDone = true;
        EXPECT_EQ(reply.Record.AngleRange, 450);
    });
    // Just under the 3 second limit: no callback yet, and the last write is still 0xA0, which
    // shows that the angle read has not overtaken it.
    rig.driver.StepSeconds(2.9);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(rig.CommandWrites().back()[2], 0xA0);
    ASSERT_TRUE(rig.Until([&] { return secondDone; }));
    EXPECT_EQ(status, 6);
    // The time-out is noticed on a driver tick, so it can come slightly late; 0.02 s allows for
    // about two ticks at 120 a second.
    EXPECT_NEAR(timedOutAt - sentAt, 3.0, 0.02);
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Error, "[BLECommunication] 命令超时: 命令=A0"));
}

// Losing the link drops the command in flight and the queued ones without calling back, unlike a
// time-out or a failed write. Code that waits for a callback therefore needs OnDisconnected or
// IsConnected to learn of the loss.
TEST(CommandTransport, LinkLossCallsNothingEmptiesTheQueueAndGoesHome) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    int called = 0;
    std::string lostAddress;
    auto sub = rig.bt->OnDisconnected.Subscribe([&](const std::string& a) { lostAddress = a; });
    // The link breaks on the work mode command itself, so one command is in flight and two are
    // queued at that moment.
    rig.sim->DropLinkWhen([](const DeviceFrameCodec::Frame& f) { return f.command == 0xA0; });
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { ++called; });
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl>) { ++called; });
    rig.comm->WriteVisibleLaserControl(VisibleLaserControl{true}, [&](bool) { ++called; });
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsConnected(); }));
    EXPECT_EQ(lostAddress, BleRig::ADDRESS);
    EXPECT_FALSE(rig.comm->IsWaitingResponse);
    EXPECT_EQ(rig.comm->QueueLength(), 0u);
    // The two steps bracket the delay before the home page opens: not yet after 0.9 s, done after
    // 1.1 s.
    rig.driver.StepSeconds(0.9);
    EXPECT_EQ(static_cast<int>(rig.HomeOpened()), 0);
    rig.driver.StepSeconds(0.2);
    EXPECT_EQ(static_cast<int>(rig.HomeOpened()), 1);
    // Longer than the 3 second time-out, so a wait that had survived the loss would show up here
    // as a callback.
    rig.driver.StepSeconds(5);
    EXPECT_EQ(called, 0);

    // After reconnecting, the next command goes out at once.
    ASSERT_TRUE(rig.Connect());
    const size_t before = rig.CommandWrites().size();
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { ++called; });
    // The write must appear without a step of the driver. A waiting flag left over from the lost
    // link would keep the command in the queue.
    EXPECT_EQ(rig.CommandWrites().size(), before + 1);
    ASSERT_TRUE(rig.Until([&] { return called == 1; }));
}

// The return to the home page happens on an unexpected loss while another page shows. It is
// skipped when home is already visible and when the application itself disconnects with false.
TEST(CommandTransport, LinkLossGoesHomeOnlyWhenItShould) {
    struct HomeCase {
        const char* what;
        bool homeShown;
        bool ownDisconnect;
        int homeOpened;
    };
    const HomeCase cases[] = {
        {"lost while on another page", false, false, 1},
        {"lost while home shows", true, false, 0},
        {"own Disconnect(false)", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        rig.shell.ShowHomePage(c.homeShown);
        ASSERT_TRUE(rig.Connect());
        if (c.ownDisconnect)
            rig.bt->Disconnect(false);
        else
            rig.sim->DropLink(BleRig::ADDRESS);
        // Well past the delay of about one second before home opens, so a count of 0 means that it
        // was skipped and not merely late.
        rig.driver.StepSeconds(2);
        EXPECT_FALSE(rig.bt->IsConnected());
        EXPECT_EQ(static_cast<int>(rig.HomeOpened()), c.homeOpened);
        // Must hold in all three cases: Disconnect(false) suppresses the return for that one
        // disconnect and must not leave the flag cleared for a later link loss.
        EXPECT_TRUE(rig.bt->needBackHome);
    }
}

// A reply counts only for the command being awaited. In both cases the work mode read must run
// into its time-out, and the angle read behind it must get its own answer.
TEST(CommandTransport, RepliesToAnotherCommandAreNotTaken) {
    struct StrayCase {
        const char* what;
        Platform::SimulatedBleCentral::ReplyRule rule;
    };
    const StrayCase cases[] = {
        {"reply under another code", {.command = 0x40}},
        {"late reply after the time-out", {.delay = 3.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        // The device would report mode 2. The expected "mode 0" therefore shows that the stray
        // payload did not reach the caller.
        rig.device->registers[0xA0] = {0x02};
        // In the late case the mode read times out at 3.0 s and the angle read goes out then. The
        // stray arrives at 3.5 s, and the angle reply, delayed by 1.0 s, at about 4.0 s, so the
        // stray falls inside the second wait.
        rig.sim->AddReplyRule(0xA0, c.rule);
        rig.sim->AddReplyRule(0x40, {.delay = 1.0}); // the angle read is in flight when the stray arrives
        std::vector<std::string> seen;
        rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) {
            seen.push_back(
                fmt::format("mode {} status {}", static_cast<int>(reply.Record.Mode), reply.Status));
        });
        rig.comm->ReadAngleControl([&](ReadReply<AngleControl> reply) {
            seen.push_back(fmt::format("angle {} status {}", reply.Record.AngleRange, reply.Status));
        });
        ASSERT_TRUE(rig.Until([&] { return seen.size() == 2; }));
        EXPECT_EQ(seen, (std::vector<std::string>{"mode 0 status 6", "angle 450 status 0"}));
    }
}

// A write that fails is reported with status 7 instead of waiting for the time-out, and the queue
// moves on to the next command.
TEST(CommandTransport, AFailedWriteDoesNotStallTheQueue) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    // Just the next write fails; the language and angle writes after it succeed.
    rig.sim->failWrites = 1;
    std::vector<std::string> seen;
    // This callback runs inside the ReadWorkMode call, because the write fails immediately.
    // Whatever it captures must be ready before the call, and it may queue further commands while
    // the failed one is being finished.
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) {
        seen.push_back(fmt::format("mode status {}", reply.Status));
        rig.comm->ReadLanguageSetting([&](ReadReply<LanguageSetting>) { seen.push_back("language"); });
    });
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl> reply) {
        seen.push_back(fmt::format("angle {}", reply.Record.AngleRange));
    });
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 3; }, 60));
    // The language read was queued by the failed write's callback, before the angle read was called.
    EXPECT_EQ(seen, (std::vector<std::string>{"mode status 7", "language", "angle 450"}));
}

// ResetBluetooth clears the wait and the queue silently, tells the device, and initialises again.
// It must not look like a link loss: no OnDisconnected, no return to the home page, and no
// callbacks for the dropped commands.
TEST(CommandTransport, ResetForgetsWorkWithoutRaisingALinkLoss) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    // Silence keeps the work mode read in flight, so the reset meets one awaited and one queued
    // command.
    rig.sim->AddReplyRule(0xA0, {.silent = true});
    int called = 0, disconnected = 0;
    std::vector<bool> initialised;
    auto s1 = rig.bt->OnDisconnected.Subscribe([&](const std::string&) { ++disconnected; });
    auto s2 = rig.bt->OnInitialized.Subscribe([&](bool ok) { initialised.push_back(ok); });
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { ++called; });
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl>) { ++called; });
    rig.bt->ResetBluetooth();
    EXPECT_FALSE(rig.comm->IsWaitingResponse);
    EXPECT_EQ(rig.comm->QueueLength(), 0u);
    // The device hears of the reset through exactly one disconnect notice.
    EXPECT_EQ(rig.device->disconnectNotices, 1);
    ASSERT_TRUE(rig.Until([&] { return !initialised.empty(); }));
    EXPECT_EQ(initialised, std::vector<bool>{true});
    // Outlasts both the 3 second time-out and the delay before home opens, so a leftover of either
    // would be seen by the checks that follow.
    rig.driver.StepSeconds(5);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(disconnected, 0);
    EXPECT_EQ(static_cast<int>(rig.HomeOpened()), 0);
    EXPECT_FALSE(rig.sim->lastAskedLocationPermission); // re-initialised without asking again
}

// Reassembly must keep a partly received frame while its receive buffer is trimmed, even when the
// frame is spread over many notifications.
TEST(CommandTransport, ALongReplyInSmallChunksSurvivesTrimming) {
    BleRig rig;
    rig.sim->mtuGrant = 23; // 20-byte notifications
    // 14 entries of 18 bytes are 252 bytes; with a two-byte count that makes 254, close to the 255
    // a one-byte length can hold. Seven bytes of framing give 261, which needs 14 notifications of
    // 20 bytes, the last carrying a single byte.
    for (int i = 0; i < 14; ++i)
        rig.device->users.push_back({fmt::format("user-{:02}", i), static_cast<uint8_t>(i), i % 2 == 0});
    ASSERT_TRUE(rig.Connect());
    std::optional<UserListResponse> list;
    rig.comm->QueryUserList([&](UserListResponse r) { list = r; });
    ASSERT_TRUE(rig.Until([&] { return list.has_value(); }));
    EXPECT_EQ(list->Status, 0); // 261-byte frame, not a time-out
    ASSERT_EQ(list->Users.size(), 14u);
    // The last entry is checked because it depends on every chunk before it having been kept in
    // order.
    EXPECT_EQ(list->Users[13].Username, "user-13");
    EXPECT_EQ(list->Users[13].FingerprintId, 13);
}

// An incoming frame is accepted by who sent it and on which characteristic, not just by its
// content. The injected frame is a valid answer in each case, so the sender alone decides between
// status 0 and status 6.
TEST(CommandTransport, NotificationsFromAnotherSenderAreIgnored) {
    struct SenderCase {
        const char* what;
        std::optional<std::string> address;
        std::optional<std::string> characteristic;
        int expectedStatus;
    };
    // An empty optional leaves that part of the sender at the simulator's default. The first
    // address tests that letter case does not matter.
    const SenderCase cases[] = {
        {"the linked device's subscription (any case)", std::string("7C:DF:A1:00:00:01"), std::nullopt, 0},
        {"another device", std::string("11:22:33:44:55:66"), std::nullopt, 6},
        {"another characteristic", std::nullopt, std::string("0000ffe2-0000-1000-8000-00805f9b34fb"), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        // The device itself stays silent, so a status of 0 can come from the injected frame alone.
        rig.sim->AddReplyRule(0xA0, {.silent = true});
        int status = -1;
        rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) { status = reply.Status; });
        rig.sim->Inject({DeviceFrameCodec::Build(0xA0, 0, Bytes{0x00, 0x01})}, 0.1, c.address,
                        c.characteristic);
        ASSERT_TRUE(rig.Until([&] { return status >= 0; }));
        EXPECT_EQ(status, c.expectedStatus);
    }
}

// The raw frame events must mask frames of command 0x23 in both directions, since these carry the
// network name and password. Frames of other commands stay readable.
TEST(CommandTransport, RawFrameEventsHideWifiData) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    // Replies arrive in three pieces, so masking has to work as well for pieces that do not begin
    // with a frame header.
    rig.sim->chunkPlan.splitInto = 3;
    std::vector<std::string> sent, received;
    auto s1 = rig.comm->OnRawDataSent.Subscribe([&](const std::string& h) { sent.push_back(h); });
    auto s2 = rig.comm->OnRawDataReceived.Subscribe([&](const std::string& h) { received.push_back(h); });
    int done = 0;
    rig.comm->WriteWIFIControl(WIFIControl{true, "home", "hunter22"}, [&](bool) { ++done; });
    rig.comm->ReadWIFIControl([&](ReadReply<WIFIControl> reply) {
        EXPECT_EQ(reply.Record.Password, "hunter22");
        ++done;
    });
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { ++done; });
    ASSERT_TRUE(rig.Until([&] { return done == 3; }));
    // A prefix of the password is enough to search for, and it also finds text that was cut off
    // after these six letters.
    const std::string secret = Hex(Bytes{'h', 'u', 'n', 't', 'e', 'r'});
    const std::string ssid = Hex(Bytes{'h', 'o', 'm', 'e'});
    ASSERT_EQ(sent.size(), 3u);
    // The header and length stay visible and the rest, checksum included, becomes "**". 0F is 15
    // data bytes, 12 of which are the letters of "home" and "hunter22".
    EXPECT_EQ(sent[0], "AA-55-23-01-0F-**");
    // The read has no data at all, yet it is masked the same way: the command code decides, not
    // the content.
    EXPECT_EQ(sent[1], "AA-55-23-00-00-**");
    EXPECT_EQ(sent[2], "AA-55-A0-00-00-24-09");
    std::string all;
    // The "|" keeps neighbouring events apart, so that a match cannot arise by joining the end of
    // one to the start of the next.
    for (const auto& r : received)
        all += r + "|";
    EXPECT_EQ(all.find(secret), std::string::npos) << all;
    EXPECT_EQ(all.find(ssid), std::string::npos) << all;
    // Also proves that events were received; the two searches above would pass on an empty text.
    EXPECT_NE(all.find("AA-55-A0"), std::string::npos) << all; // other frames are shown whole
}

// The notice is sent without a response and reports its result before Disconnect returns. No reply
// is awaited, so teardown is not held up for a time-out.
TEST(CommandTransport, DisconnectWritesTheNoticeWithoutWaiting) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    std::optional<bool> result;
    rig.comm->Disconnect([&](bool ok) { result = ok; });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    const auto& w = rig.sim->Writes().back();
    EXPECT_FALSE(w.withResponse);
    EXPECT_EQ(Hex(w.bytes), "AA-55-70-01-00-81-5F");
    EXPECT_FALSE(rig.comm->IsWaitingResponse);
}

// Without a link a command is dropped and its callback is not called, so the busy overlay has to
// be taken down by the refusal itself. What else happens depends on how far Bluetooth has come:
// not initialised starts an initialisation, initialised without a device shows a toast.
TEST(CommandTransport, ACommandWithoutALinkIsRefusedWithoutCallback) {
    BleRig rig;
    rig.driver.Step(1);
    // Not initialised yet: an initialisation starts, no toast.
    int called = 0;
    const int initCalls = rig.sim->initializeCalls;
    // The page shows the busy overlay before it sends; a refused command takes it away.
    LoadingUI::Show();
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { ++called; });
    EXPECT_EQ(rig.sim->initializeCalls, initCalls + 1);
    EXPECT_TRUE(rig.Toasts().empty());
    EXPECT_FALSE(LoadingUI::IsShowing());
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    // Initialised, no device: toast "100081".
    Runtime::LogCapture logs;
    LoadingUI::Show();
    rig.comm->WriteWorkMode(WorkMode::Scan, [&](bool) { ++called; });
    EXPECT_EQ(rig.Toasts(), std::vector<std::string>{"100081"});
    EXPECT_FALSE(LoadingUI::IsShowing());
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Error, "[BLECommunication] 蓝牙未连接"));
    rig.driver.Step(10);
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(rig.CommandWrites().empty());
}

// While a command is pending, a frame of type 2 is a notification and must not end the wait, even
// if it carries the same command code 0xA0. The real reply that follows must still be taken.
TEST(CommandTransport, FramesOtherThanTheAwaitedReplyLeaveTheWaitAlone) {
    struct StrayCase {
        const char* what;
        Bytes frame;
    };
    const StrayCase cases[] = {
        {"kill record with no download asked", DeviceFrameCodec::Build(0xA4, 2, Bytes(20, 0x0B))},
        {"notification of an unknown code", DeviceFrameCodec::Build(0xA0, 2, Bytes{0x0C, 0x01})},
        {"notification without a code", DeviceFrameCodec::Build(0xA0, 2, Bytes{})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        // This early reply carries mode value 2 and the genuine one below carries 1. If it were
        // kept, the final check for Scan would fail.
        ASSERT_TRUE(rig.Connect());
        // A reply while nothing is awaited is dropped: it must not answer the next command.
        rig.sim->Inject({DeviceFrameCodec::Build(0xA0, 0, Bytes{0x00, 0x02})});
        rig.driver.Step(3);
        EXPECT_FALSE(rig.comm->IsWaitingResponse);

        // From here on the device does not answer 0xA0 by itself, so the injected frames are the
        // sole candidates.
        rig.sim->AddReplyRule(0xA0, {.silent = true});
        std::vector<ReadReply<WorkModeSetting>> got;
        rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) { got.push_back(reply); });
        rig.sim->Inject({c.frame});
        rig.driver.Step(3);
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(rig.comm->IsWaitingResponse); // the notification did not end the wait
        rig.sim->Inject({DeviceFrameCodec::Build(0xA0, 0, Bytes{0x00, 0x01})});
        ASSERT_TRUE(rig.Until([&] { return !got.empty(); }));
        // Exactly one callback: the earlier stray frames must not have produced a second one.
        EXPECT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Status, 0);
        EXPECT_EQ(got[0].Record.Mode, WorkMode::Scan);
    }
}

// SendFrameInternal bypasses the queue but follows the same rules: it sets the waiting flag, times
// out with status 6 and reports status 7 when there is no link.
TEST(CommandTransport, DirectSendsWaitTimeOutAndFailLikeQueuedOnes) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.sim->AddReplyRule(0xA0, {.silent = true});
    // Differs from the usual 3 seconds, so the measured 5 seconds show that the property is
    // honoured for direct sends.
    rig.comm->ResponseTimeout = 5.0f;
    std::vector<int> statuses;
    const double sentAt = Runtime::Time::time();
    double answeredAt = 0;
    rig.comm->SendFrameInternal(BLECommunicationManager::MakeFrame(0xA0, 0), [&](BLEResponse r) {
        statuses.push_back(r.Status);
        answeredAt = Runtime::Time::time();
    });
    EXPECT_TRUE(rig.comm->IsWaitingResponse);
    ASSERT_TRUE(rig.Until([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<int>{6});
    EXPECT_NEAR(answeredAt - sentAt, 5.0, 0.02);

    rig.sim->DropLink(BleRig::ADDRESS);
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsConnected(); }));
    // Unlike the queued commands, a direct send without a link does call back, and does so before
    // it returns.
    rig.comm->SendFrameInternal(BLECommunicationManager::MakeFrame(0xA0, 0),
                                [&](BLEResponse r) { statuses.push_back(r.Status); });
    EXPECT_EQ(statuses, (std::vector<int>{6, 7})); // at once, nothing written
    EXPECT_FALSE(rig.comm->IsWaitingResponse);
}

// At 120 frames a second and a 15 ms round trip, an answer is taken when it arrives and handed
// over at the next tick, where the next command goes out: two frames a command, not three.
TEST(CommandTransport, AnAnswerIsTakenWhenItArrivesAndHandedOverAtTheNextTick) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    // 15 ms is 1.8 frames at 120 a second, so the answer can be handed over at the second tick
    // after the write, at 16.7 ms.
    rig.sim->replyDelay = 0.015;
    const size_t before = rig.sim->Writes().size();
    int answered = 0;
    // A std::function lets the lambda call itself by name. It is captured by reference and so must
    // outlive the last callback.
    std::function<void()> next = [&] {
        rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) {
            if (++answered < 4)
                next();
        });
    };
    next();
    ASSERT_TRUE(rig.Until([&] { return answered == 4; }));
    const auto& w = rig.sim->Writes();
    ASSERT_GE(w.size(), before + 4);
    // Compares the three gaps between four writes with exactly two ticks. One tick of extra
    // latency per command would give 25 ms and fail.
    for (size_t i = before + 1; i < before + 4; ++i)
        EXPECT_NEAR(w[i].time - w[i - 1].time, 2.0 / 120.0, 1e-9);
}
