/*
 * Downloads stored kill records from a simulated device and checks what reaches the app. The tests
 * fill the device's record list and ask for a number of records through Pull, which gathers the
 * arriving records as text together with the request's own result. The state they share is
 * mosquitoDataCount, the number of records still expected: an accepted request sets it, a record
 * taken lowers it by one, and at zero or below notifications are ignored.
 */
#include "BleRig.h"

#include "Bluetooth/Protocol/WireFormat.h"
#include "Runtime/Log.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;
using Kill = Platform::SimulatedDevice::KillRecord;

namespace {

// The fields differ from record to record, so a swapped or shifted one shows up. For i = 1 the
// record is index 101, angle -12346, distance 1501, size 4, time 2025-06-02 23:59:01. The day is 1
// + i in June, so n must stay at 30 or below to give real dates.
std::vector<Kill> StoredKills(int n) {
    std::vector<Kill> kills;
    for (int i = 0; i < n; ++i)
        kills.push_back({static_cast<uint32_t>(100 + i), -12345 - i, static_cast<uint16_t>(1500 + i),
                         static_cast<uint16_t>(3 + i), 25, 6, static_cast<uint8_t>(1 + i), 23, 59,
                         static_cast<uint8_t>(i)});
    return kills;
}

std::string Show(const MosquitoData& m) {
    return fmt::format("{} {} {} {} {}", m.Index, m.Angle, m.Distance, m.Size, m.GetTimeString());
}

// `requested` stays empty until the request's callback runs, which keeps "no answer" apart from
// "answered with failure".
struct Download {
    std::vector<std::string> records;
    std::optional<bool> requested;
};

// Asks for `count` records and returns what came in. `requested` tells only how the request itself
// ended; it can be true while fewer records than asked for arrived.
Download Pull(BleRig& rig, uint32_t count) {
    Download d;
    // Subscribed before the request goes out, so a record that arrives early is not missed.
    auto sub =
        rig.comm->OnMosquitoDataReceived.Subscribe([&](MosquitoData m) { d.records.push_back(Show(m)); });
    rig.comm->RequestMosquitoData(count, [&](bool ok) { d.requested = ok; });
    rig.Until([&] { return d.requested.has_value(); });
    // The wait above ends at the request's callback, not at the last record, so the notifications
    // get another simulated second.
    rig.driver.StepSeconds(1);
    return d;
}

} // namespace

TEST(KillRecords, RequestedRecordsArriveWithAllTheirFieldsAndNoMore) {
    BleRig rig;
    rig.device->killRecords = StoredKills(4);
    // One notification more than asked for. The exact list of three below shows that the surplus
    // is dropped once the count has reached zero.
    rig.device->extraKillNotifications = 1;
    ASSERT_TRUE(rig.Connect());
    Runtime::LogCapture logs;
    std::optional<uint32_t> stored;
    rig.comm->ReadMosquitoDataCount([&](ReadReply<MosquitoDataCount> reply) { stored = reply.Record.Count; });
    ASSERT_TRUE(rig.Until([&] { return stored.has_value(); }));
    EXPECT_EQ(*stored, 4u);
    const auto d = Pull(rig, 3);
    EXPECT_EQ(d.requested, true);
    EXPECT_EQ(d.records, (std::vector<std::string>{"100 -12345 1500 3 2025-06-01 23:59:00",
                                                   "101 -12346 1501 4 2025-06-02 23:59:01",
                                                   "102 -12347 1502 5 2025-06-03 23:59:02"}));
    EXPECT_EQ(rig.comm->mosquitoDataCount, 0);
    // Taking a record logs what is left, so a request for 3 logs 2, 1 and 0, once each.
    for (int left : {2, 1, 0})
        EXPECT_EQ(logs.Count(fmt::format("剩余{}", left)), 1u) << left;
}

TEST(KillRecords, AShortDeliveryLeavesTheRestExpected) {
    BleRig rig;
    rig.device->killRecords = StoredKills(2);
    ASSERT_TRUE(rig.Connect());
    const auto d = Pull(rig, 5);
    EXPECT_EQ(d.records.size(), 2u);
    // Five asked for and two delivered leaves 5 - 2 = 3; the count is not cleared when the device
    // runs out.
    EXPECT_EQ(rig.comm->mosquitoDataCount, 3);
}

TEST(KillRecords, ShortOrUnrequestedNotificationsAreNotCounted) {
    BleRig rig;
    rig.device->killRecords = StoredKills(3);
    rig.device->shortKillNotification = 1;
    ASSERT_TRUE(rig.Connect());
    Runtime::LogCapture logs;
    // Without a request nothing is taken.
    int events = 0;
    auto sub = rig.comm->OnMosquitoDataReceived.Subscribe([&](MosquitoData) { ++events; });
    // A well-formed record, but no request has been made yet, so the count is zero and no event
    // may be raised.
    rig.sim->Inject({Platform::DeviceFrameCodec::Build(
        0x0B, 2, Platform::SimulatedDevice::KillNotification(StoredKills(1)[0]).data)});
    rig.driver.Step(5);
    EXPECT_EQ(events, 0);
    const auto d = Pull(rig, 3);
    // Three were asked for and one came too short. It raises no event and does not lower the count
    // either, so 3 - 2 = 1 stays expected.
    EXPECT_EQ(d.records.size(), 2u);
    EXPECT_EQ(rig.comm->mosquitoDataCount, 1);
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Error, "蚊虫数据通知格式错误，数据长度不足20字节"));
}

TEST(KillRecords, AFailedRequestKeepsTheCountAndATimedOutCountReadsZero) {
    BleRig rig;
    rig.device->killRecords = StoredKills(3);
    ASSERT_TRUE(rig.Connect());
    Pull(rig, 5); // three arrive, two still expected
    ASSERT_EQ(rig.comm->mosquitoDataCount, 2);
    // The record request and the count read both go out as command 0xA4, so the first silence hits
    // the Pull below and the second hits the count read.
    rig.sim->AddReplyRule(0xA4, {.silent = true, .times = 2});
    const auto d = Pull(rig, 9);
    EXPECT_EQ(d.requested, false);
    // The count would be 9 if it were set before the device had answered.
    EXPECT_EQ(rig.comm->mosquitoDataCount, 2);
    // The timed-out count read hands its caller status 6 with the all-zero record, so a caller
    // (the home page's statistics upload) never takes it for a real zero.
    std::optional<ReadReply<MosquitoDataCount>> stored;
    rig.comm->ReadMosquitoDataCount([&](ReadReply<MosquitoDataCount> reply) { stored = reply; });
    ASSERT_TRUE(rig.Until([&] { return stored.has_value(); }));
    EXPECT_EQ(stored->Record.Count, 0u);
    EXPECT_EQ(stored->Status, BLEConstants::STATUS_TIMEOUT);
    EXPECT_FALSE(stored->IsSuccess());
}

TEST(KillRecords, RecordsSurviveAnyCuttingOfTheNotificationStream) {
    auto run = [](const Platform::SimulatedBleCentral::ChunkPlan& plan) {
        BleRig rig;
        rig.device->killRecords = StoredKills(6);
        if (!rig.Connect())
            return std::vector<std::string>{"no link"};
        // Set only after connecting, so that the plan disturbs the download and not the
        // connection.
        rig.sim->chunkPlan = plan;
        auto d = Pull(rig, 6);
        d.records.push_back(fmt::format("requested {}", d.requested.value_or(false)));
        return d.records;
    };
    const auto whole = run({});
    // Six records plus the "requested" line. Without this check two failed runs could compare
    // equal.
    ASSERT_EQ(whole.size(), 7u);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // The lone 0xAA is also the first byte of a real frame header, so the parser must not lose
        // the frame that follows it. Odd seeds add a corrupt copy as well.
        EXPECT_EQ(run({.junkBefore = {0xAA}, .corruptCopyBefore = seed % 2 == 1, .randomSeed = seed}), whole);
    }
    EXPECT_EQ(run({.concatenate = true}), whole);
}

TEST(KillRecords, RequestFramesAndCountsThatTakeNothing) {
    struct CountCase {
        uint32_t count;
        int32_t expected; // what is left expected after the request
        const char* wire;
    };
    // The count travels as four little-endian bytes after the length byte 04. As a signed number
    // 0x80000000 is INT32_MIN, which is not above zero.
    const CountCase cases[] = {
        {0, 0, "AA-55-A4-01-04-00-00-00-00-11-A4"},
        {0x80000000u, INT32_MIN, nullptr}, // beyond the signed range: nothing is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        BleRig rig;
        rig.device->killRecords = StoredKills(3);
        rig.device->extraKillNotifications = 2;
        ASSERT_TRUE(rig.Connect());
        const auto d = Pull(rig, c.count);
        EXPECT_EQ(d.requested, true);
        EXPECT_TRUE(d.records.empty());
        EXPECT_EQ(rig.comm->mosquitoDataCount, c.expected);
        if (c.wire) {
            EXPECT_EQ(WireFormat::ToHex(rig.CommandWrites().back(), "-"), c.wire);
        }
    }
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    std::optional<MosquitoDataCount> stored;
    rig.comm->ReadMosquitoDataCount([&](ReadReply<MosquitoDataCount> reply) { stored = reply.Record; });
    // Checked without stepping the rig: the frame is already written when the call returns.
    EXPECT_EQ(WireFormat::ToHex(rig.CommandWrites().back(), "-"), "AA-55-A4-00-00-E4-D5");
    rig.device->killRecords = StoredKills(1);
    Pull(rig, 3);
    // The frame carries the 3 that was asked for, although the device holds one record.
    EXPECT_EQ(WireFormat::ToHex(rig.CommandWrites().back(), "-"), "AA-55-A4-01-04-03-00-00-00-CD-3F");
}

TEST(KillRecords, ADownloadOutlivesALinkLossAndARangeQuery) {
    BleRig rig;
    rig.device->killRecords = StoredKills(2);
    ASSERT_TRUE(rig.Connect());
    Pull(rig, 5);
    ASSERT_EQ(rig.comm->mosquitoDataCount, 3);
    rig.sim->DropLink(BleRig::ADDRESS);
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsConnected(); }));
    rig.driver.StepSeconds(1);
    ASSERT_TRUE(rig.Connect());
    // Neither losing the link nor connecting again resets what is still expected.
    EXPECT_EQ(rig.comm->mosquitoDataCount, 3);
    // A range query sends records but does not set the count: they are taken from what remains.
    std::vector<uint32_t> taken;
    auto sub = rig.comm->OnMosquitoDataReceived.Subscribe([&](MosquitoData m) { taken.push_back(m.Index); });
    std::optional<bool> queried;
    rig.comm->QueryMosquitoData(MosquitoDataQuery{100, 101}, [&](bool ok) { queried = ok; });
    ASSERT_TRUE(rig.Until([&] { return queried.has_value(); }));
    rig.driver.StepSeconds(1);
    EXPECT_EQ(queried, true);
    EXPECT_EQ(taken, (std::vector<uint32_t>{100, 101}));
    // Both ends of the range are included, so two records are taken from the remaining three.
    EXPECT_EQ(rig.comm->mosquitoDataCount, 1);
}
