/*
 * Checks that replies are put together correctly however the byte stream is cut or polluted.
 * RunReads issues four reads on a fresh rig under a given chunk plan and turns the answers into
 * one text. The test takes the text of an undisturbed run as its reference and expects the same
 * text from each other plan.
 */
#include "BleRig.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;
using Plan = Platform::SimulatedBleCentral::ChunkPlan;

namespace {

// A long reply, a mid-size one and a short one; the text lists what the app made of them.
std::string RunReads(const Plan& plan) {
    BleRig rig;
    for (int i = 0; i < 12; ++i)
        rig.device->users.push_back({fmt::format("u{}", i), static_cast<uint8_t>(i), true});
    rig.device->registers[0xA0] = {0x01};
    if (!rig.Connect())
        return "no link";
    rig.sim->chunkPlan = plan;
    std::vector<std::string> seen;
    // The status goes into the text too, and entries follow the order of completion, so a changed
    // status or order also breaks the comparison.
    auto note = [&](const std::string& s, int status) { seen.push_back(fmt::format("{} [{}]", s, status)); };
    rig.comm->QueryUserList([&](UserListResponse r) {
        std::string names;
        for (const auto& u : r.Users)
            names += u.Username + ",";
        note(fmt::format("users {} {}", r.UserCount, names), r.Status);
    });
    rig.comm->ReadDeviceInfo([&](ReadReply<DeviceInfo> reply) {
        note(reply.Record.GetSerialNumberString() + " " + reply.Record.GetWifiMacAddressString(),
             reply.Status);
    });
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) {
        note(fmt::format("mode {}", static_cast<int>(reply.Record.Mode)), reply.Status);
    });
    rig.comm->ReadScheduleTasks([&](ReadReply<ScheduleTaskListResponse> reply) {
        note(fmt::format("tasks {}", reply.Record.Tasks.size()), reply.Status);
    });
    if (!rig.Until([&] { return seen.size() == 4; }))
        return "stalled";
    std::string all;
    for (const auto& s : seen)
        all += s + "\n";
    return all;
}

} // namespace

TEST(Reassembly, SameFramesHoweverTheRepliesArrive) {
    const std::string whole = RunReads({});
    ASSERT_NE(whole.find("users 12 u0,u1,"), std::string::npos) << whole;
    // Status 6 is a time-out. A reference that contained one would prove nothing about the other
    // plans.
    ASSERT_EQ(whole.find("[6]"), std::string::npos) << whole;

    // The fake header passes as the start of a frame whose length byte announces 0xF0 = 240
    // payload bytes that never come; the real reply behind it must still be found.
    std::vector<std::pair<std::string, Plan>> plans = {
        {"split in 3", {.splitInto = 3}},
        {"split in 7, a frame apart", {.splitInto = 7, .chunkInterval = 1.0 / 120}},
        {"junk before", {.junkBefore = {0x00, 0x13, 0xAA, 0x37, 0x55}}},
        {"corrupt copy before", {.corruptCopyBefore = true}},
        {"fake header before", {.junkBefore = {0xAA, 0x55, 0x10, 0x00, 0xF0}}},
        {"junk and corrupt copy as one chunk",
         {.concatenate = true, .junkBefore = {0x01, 0xAA}, .corruptCopyBefore = true}},
    };
    // Even seeds add a corrupt copy. The interval cycles with the seed: 1/240 s for seed 1, 2/240
    // s for seed 2, none for seed 3.
    for (uint32_t seed = 1; seed <= 12; ++seed)
        plans.push_back({fmt::format("random cuts, seed {}", seed),
                         {.junkBefore = {0xAA, 0x55, static_cast<uint8_t>(seed)},
                          .corruptCopyBefore = seed % 2 == 0,
                          .randomSeed = seed,
                          .chunkInterval = (seed % 3) / 240.0}});
    for (const auto& [what, plan] : plans) {
        SCOPED_TRACE(what);
        EXPECT_EQ(RunReads(plan), whole);
    }
}
