/*
 * Drives the typed command methods of BLECommunicationManager against the device in BleRig and
 * checks both ends: what the callback and event deliver, and which frame the device received. A
 * table of CommandCase entries, built by Read, Write and User, covers the plain round trips, each
 * on a newly connected rig. The later tests handle what the table cannot: ordering between
 * commands, inputs refused before sending, failed or missing replies, and the delayed fill light
 * read. Nothing completes at the call itself in the round trips; the rig must be stepped until the
 * callbacks have run.
 */
#include "BleRig.h"

#include "Bluetooth/Protocol/BLEConstants.h"
#include "Runtime/Log.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;
using Comm = BLECommunicationManager;

namespace {

// Collects what one issued command produced. The callback and event lambdas hold a reference to
// it, so it has to stay alive while the rig is being stepped.
struct Outcome {
    int callbacks = 0;
    int events = 0;
    std::string value;
};

// One row of the round-trip table. `issue` starts the command, and the remaining fields are what
// the test compares afterwards with the Outcome and with the frame the device received.
struct CommandCase {
    const char* what;
    uint8_t command;
    // 0 for a read, 1 for a write. The user commands built by User also travel as 1.
    uint8_t readWrite;
    // Issues the command; fills `o` from its callback and its event.
    std::function<void(Comm&, Outcome& o, std::vector<Runtime::Subscription>& subs)> issue;
    std::string expected; // the value the callback saw
    // When true the test wants exactly one event, otherwise none.
    bool raisesEvent;
    Bytes sent; // the data the device received
};

// Builds a read case. The member pointers choose the method and the event, and `show` turns the
// decoded record into text so that cases with different record types fit one table. Callers name R
// explicitly because it cannot be deduced from a lambda passed as std::function. The frame of a
// read carries no data, hence the empty last field.
template <typename R>
CommandCase Read(const char* what, uint8_t command, void (Comm::*read)(std::function<void(ReadReply<R>)>),
                 Runtime::Event<R> Comm::*event, std::function<std::string(const R&)> show,
                 std::string expected) {
    return {what,
            command,
            0,
            [=](Comm& c, Outcome& o, std::vector<Runtime::Subscription>& subs) {
                // With a null event nothing is subscribed, and raisesEvent below becomes false to
                // match.
                if (event)
                    subs.push_back((c.*event).Subscribe([&o](R) { ++o.events; }));
                (c.*read)([&o, show](ReadReply<R> r) {
                    ++o.callbacks;
                    // A failed reply is recorded by its status, for example "status 6", so a
                    // mismatch in the test prints the cause instead of an empty record.
                    o.value = r.IsSuccess() ? show(r.Record) : fmt::format("status {}", r.Status);
                });
            },
            expected,
            event != nullptr,
            {}};
}

// Builds a write case. The arguments are already bound inside `write`, which only needs the
// manager and a callback. Writes report a plain bool and have no event here, so the main check is
// `sent`, the exact data bytes.
CommandCase Write(const char* what, uint8_t command,
                  std::function<void(Comm&, std::function<void(bool)>)> write, Bytes sent) {
    return {what,
            command,
            1,
            [=](Comm& c, Outcome& o, std::vector<Runtime::Subscription>&) {
                write(c, [&o](bool ok) {
                    ++o.callbacks;
                    o.value = ok ? "ok" : "failed";
                });
            },
            "ok",
            false,
            sent};
}

// Builds a user command case. These send data like a write but get a typed response back, which
// reaches both the callback and the event. Only the status is compared, with 0 as success. Unlike
// in Read, the event pointer must not be null.
template <typename R>
CommandCase User(const char* what, uint8_t command, std::function<void(Comm&, std::function<void(R)>)> issue,
                 Runtime::Event<R> Comm::*event, Bytes sent) {
    return {what,
            command,
            1,
            [=](Comm& c, Outcome& o, std::vector<Runtime::Subscription>& subs) {
                subs.push_back((c.*event).Subscribe([&o](R) { ++o.events; }));
                issue(c, [&o](R r) {
                    ++o.callbacks;
                    o.value = fmt::format("status {}", r.Status);
                });
            },
            "status 0",
            true,
            sent};
}

// Lays a user name out as a 16-byte zero-filled field, followed by any extra bytes. Name("user-1",
// {0x01}) is 6 letters, 10 zeros and a 1, 17 bytes in all. The name must not be longer than 16,
// since the copy does not check.
Bytes Name(const std::string& name, std::initializer_list<uint8_t> tail = {}) {
    Bytes b(16, 0);
    std::copy(name.begin(), name.end(), b.begin());
    for (uint8_t byte : tail)
        b.push_back(byte);
    return b;
}

// Expected read values are the state the device starts with. Each case gets its own rig, so the
// order of rows is free and a write does not change what another row reads: the language read
// expects Chinese although the next row switches it off. A command number may also do different
// things by direction, as 0x56 does: reading gives the environment status, writing starts the
// laser test.
std::vector<CommandCase> Cases() {
    // The start and end minutes are left at their defaults, which the expected bytes show as
    // zeros: 01, 6, 0, 7, 0, 2, 41.
    ScheduleTask task;
    task.Enabled = true;
    task.StartHour = 6;
    task.EndHour = 7;
    task.Mode = ScheduleTaskMode::Sterilize;
    task.Repeat = 0x41;
    AngleControl angle;
    // Angles travel in tenths of a degree: 30.0 becomes 300 = 0x012C, sent as 2C 01. The angle
    // read shows the same raw unit, 450 for 45 degrees.
    angle.SetAngle(30.0);
    // On the wire both texts are sent at their own length, each closed by a zero, after the enable
    // byte.
    WIFIControl wifi{true, "home", "pass1234"};
    return {
        Read<LanguageSetting>(
            "language", 0x10, &Comm::ReadLanguageSetting, &Comm::OnLanguageSettingReceived,
            [](auto& r) { return fmt::format("chinese {}", r.IsChinese()); }, "chinese true"),
        Write("language", 0x10, [](Comm& c, auto cb) { c.WriteLanguageSetting(false, cb); }, {0x00}),
        Read<TimeSetting>(
            "time", 0x11, &Comm::ReadTimeSetting, &Comm::OnTimeSettingReceived,
            [](auto& r) { return fmt::format("{} {} {} {}", r.ActualYear(), r.Month, r.Day, r.Hour); },
            "2025 6 1 12"),
        Write("time", 0x11,
              [](Comm& c, auto cb) {
                  // The year is an offset from 2000. Six different numbers make any swapped field
                  // visible in the sent bytes.
                  c.WriteTimeSetting(TimeSetting{26, 1, 2, 3, 4, 5}, cb);
              },
              {26, 1, 2, 3, 4, 5}),
        Read<ScheduleTaskListResponse>(
            "schedules", 0x12, &Comm::ReadScheduleTasks, &Comm::OnScheduleTaskListReceived,
            [](auto& r) {
                // The repeat mask is printed in hex; 7F has the low seven bits set.
                return fmt::format("{} tasks, first {}-{}:{} repeat {:02X}", r.Tasks.size(),
                                   r.Tasks[0].StartHour, r.Tasks[0].EndHour, r.Tasks[0].EndMinute,
                                   r.Tasks[0].Repeat);
            },
            "1 tasks, first 8-18:30 repeat 7F"),
        Write("one schedule", 0x12, [task](Comm& c, auto cb) { c.WriteScheduleTask(task, cb); },
              {0x01, 6, 0, 7, 0, 2, 0x41}),
        Read<LCDSleepSetting>(
            "lcd sleep", 0x20, &Comm::ReadLCDSleepSetting, &Comm::OnLCDSleepSettingReceived,
            [](auto& r) { return fmt::format("{} {}", r.Enable, r.SleepTime); }, "true 5"),
        Write("lcd sleep", 0x20,
              [](Comm& c, auto cb) {
                  c.WriteLCDSleepSetting(LCDSleepSetting{true, 30}, cb);
              },
              {0x01, 30}),
        Read<LCDBrightnessSetting>(
            "brightness", 0x21, &Comm::ReadLCDBrightnessSetting, &Comm::OnLCDBrightnessSettingReceived,
            [](auto& r) { return fmt::format("{} {}", r.AutoBrightness, r.Brightness); }, "false 80"),
        Write("brightness", 0x21,
              [](Comm& c, auto cb) {
                  c.WriteLCDBrightnessSetting(LCDBrightnessSetting{true, 40}, cb);
              },
              {0x01, 40}),
        Read<RGBControl>(
            "rgb", 0x22, &Comm::ReadRGBControl, &Comm::OnRGBControlReceived,
            [](auto& r) {
                // Enum values are cast to int so that the text shows the number that travels in
                // the record.
                return fmt::format("{} {} {} {} {}", r.Enable, r.Red, r.Green, r.Blue,
                                   static_cast<int>(r.Effect));
            },
            "true 255 128 0 1"),
        Write("rgb", 0x22,
              [](Comm& c, auto cb) {
                  c.WriteRGBControl(RGBControl{true, 1, 2, 3, RGBEffectMode::Warning}, cb);
              },
              {0x01, 1, 2, 3, 2}),
        Read<WIFIControl>(
            "wifi", 0x23, &Comm::ReadWIFIControl, &Comm::OnWIFIControlReceived,
            [](auto& r) { return fmt::format("{} '{}'", r.Enable, r.SSID); }, "false ''"),
        Write("wifi", 0x23, [wifi](Comm& c, auto cb) { c.WriteWIFIControl(wifi, cb); },
              {0x01, 'h', 'o', 'm', 'e', 0, 'p', 'a', 's', 's', '1', '2', '3', '4', 0}),
        Read<BLEControl>(
            "ble name", 0x24, &Comm::ReadBLEControl, &Comm::OnBLEControlReceived,
            [](auto& r) { return r.DeviceName; }, "Zove-SIM"),
        Write("ble name", 0x24, [](Comm& c, auto cb) { c.WriteBLEControl(BLEControl{"Den"}, cb); },
              {'D', 'e', 'n', 0}),
        Read<MultimediaControl>(
            "multimedia", 0x25, &Comm::ReadMultimediaControl, &Comm::OnMultimediaControlReceived,
            [](auto& r) {
                return fmt::format("{} {} {} {}", r.RecordDuration, r.SoundEnable,
                                   static_cast<int>(r.SoundType), r.Volume);
            },
            "5 true 2 60"),
        Write("multimedia", 0x25,
              [](Comm& c, auto cb) {
                  // Five fields, one byte each in declaration order; Sonic is sent as 5.
                  c.WriteMultimediaControl(MultimediaControl{true, 10, false, SoundEffectType::Sonic, 9}, cb);
              },
              {0x01, 10, 0x00, 5, 9}),
        Read<FillLightControl>(
            "fill light", 0x26, &Comm::ReadFillLightControl, &Comm::OnFillLightControlReceived,
            [](auto& r) {
                return fmt::format("{} {} {}", r.Enable, static_cast<int>(r.LightType),
                                   static_cast<int>(r.Intensity));
            },
            "true 1 2"),
        Write("fill light", 0x26,
              [](Comm& c, auto cb) {
                  // Infrared is sent as 0 and Medium as 1, so the enabled flag is the only other
                  // nonzero byte.
                  c.WriteFillLightControl(
                      FillLightControl{true, FillLightType::Infrared, LightIntensity::Medium}, cb);
              },
              {0x01, 0, 1}),
        Read<FillLightConnectionStatus>(
            "fill light link", 0x27, &Comm::ReadFillLightConnectionStatus,
            &Comm::OnFillLightConnectionStatusReceived,
            [](auto& r) { return fmt::format("{}", r.IsConnected); }, "true"),
        Read<VisibleLaserControl>(
            "laser", 0x28, &Comm::ReadVisibleLaserControl, &Comm::OnVisibleLaserControlReceived,
            [](auto& r) { return fmt::format("{}", r.Enable); }, "false"),
        Write("laser", 0x28,
              [](Comm& c, auto cb) { c.WriteVisibleLaserControl(VisibleLaserControl{true}, cb); }, {0x01}),
        Read<DeviceLockControl>(
            "lock", 0x29, &Comm::ReadDeviceLockControl, &Comm::OnDeviceLockControlReceived,
            [](auto& r) { return fmt::format("{}", r.IsLocked); }, "false"),
        Write("lock", 0x29, [](Comm& c, auto cb) { c.WriteDeviceLockControl(true, cb); }, {0x01}),
        Read<AngleControl>(
            "angle", 0x40, &Comm::ReadAngleControl, &Comm::OnAngleControlReceived,
            [](auto& r) { return std::to_string(r.AngleRange); }, "450"),
        Write("angle", 0x40, [angle](Comm& c, auto cb) { c.WriteAngleControl(angle, cb); }, {0x2C, 0x01}),
        Read<DistanceControl>(
            "distance", 0x41, &Comm::ReadDistanceControl, &Comm::OnDistanceControlReceived,
            [](auto& r) { return fmt::format("{} {}", r.DetectionDistance, r.AimDistance); }, "50 20"),
        Write("distance", 0x41,
              [](Comm& c, auto cb) {
                  // Both distances are 16-bit, low byte first: 300 is 2C 01, and 25 still takes
                  // two bytes, 25 and 0.
                  c.WriteDistanceControl(DistanceControl{300, 25}, cb);
              },
              {0x2C, 0x01, 25, 0}),
        Read<MillimeterWaveSetting>(
            "radar", 0x50, &Comm::ReadMillimeterWaveSetting, &Comm::OnMillimeterWaveSettingReceived,
            [](auto& r) {
                return fmt::format("{} {} {}", r.Enable, static_cast<int>(r.Sensitivity), r.SafeDistance);
            },
            "true 1 15"),
        Write("radar", 0x50,
              [](Comm& c, auto cb) {
                  // The safe distance is 16-bit here, while enable and sensitivity take one byte
                  // each, giving four bytes in total.
                  c.WriteMillimeterWaveSetting(MillimeterWaveSetting{true, SensitivityLevel::High, 20}, cb);
              },
              {0x01, 2, 20, 0}),
        Read<VisualDetectionSetting>(
            "camera", 0x51, &Comm::ReadVisualDetectionSetting, &Comm::OnVisualDetectionSettingReceived,
            [](auto& r) { return fmt::format("{} {}", r.Enable, static_cast<int>(r.Sensitivity)); },
            "true 2"),
        Write("camera", 0x51,
              [](Comm& c, auto cb) {
                  // Both fields encode as zero, which checks that a record of zeros is still sent
                  // with its full two bytes.
                  c.WriteVisualDetectionSetting(VisualDetectionSetting{false, SensitivityLevel::Low}, cb);
              },
              {0x00, 0}),
        Read<AccelerometerSetting>(
            "accelerometer setting", 0x52, &Comm::ReadAccelerometerSetting,
            &Comm::OnAccelerometerSettingReceived,
            [](auto& r) { return fmt::format("{} {}", r.Enable, r.VibrationThreshold); }, "true 30"),
        Write("accelerometer setting", 0x52,
              [](Comm& c, auto cb) {
                  c.WriteAccelerometerSetting(AccelerometerSetting{true, SensitivityLevel::Medium, 7}, cb);
              },
              {0x01, 1, 7}),
        Read<AccelerometerData>(
            "accelerometer data", 0x53, &Comm::ReadAccelerometerData, &Comm::OnAccelerometerDataReceived,
            [](auto& r) { return fmt::format("{} {} {}", r.X, r.Y, r.Z); }, "10 -10 1000"),
        Read<TemperatureMonitorSetting>(
            "temperature", 0x55, &Comm::ReadTemperatureMonitorSetting,
            &Comm::OnTemperatureMonitorSettingReceived,
            [](auto& r) { return fmt::format("{} {} {}", r.AlarmThreshold, r.StopThreshold, r.Enable); },
            "60 70 true"),
        Write("temperature", 0x55,
              [](Comm& c, auto cb) {
                  // The enable flag comes last in this record, after the two thresholds, unlike in
                  // the other settings.
                  c.WriteTemperatureMonitorSetting(TemperatureMonitorSetting{50, 65, true}, cb);
              },
              {50, 65, 0x01}),
        Read<EnvironmentChangeTest>(
            "environment", 0x56, &Comm::ReadEnvironmentChangeStatus, &Comm::OnEnvironmentChangeStatusReceived,
            [](auto& r) { return fmt::format("{}", r.EnvironmentChanged); }, "false"),
        Write("laser test", 0x56, [](Comm& c, auto cb) { c.TriggerLaserTest(cb); }, {0x01}),
        Write("factory reset", 0x60, [](Comm& c, auto cb) { c.FactoryReset(cb); }, {0x01}),
        Read<WorkModeSetting>(
            "work mode", 0xA0, &Comm::ReadWorkMode, &Comm::OnWorkModeSettingReceived,
            [](auto& r) { return std::to_string(static_cast<int>(r.Mode)); }, "0"),
        Write("work mode", 0xA0, [](Comm& c, auto cb) { c.WriteWorkMode(WorkMode::Eliminate, cb); }, {0x02}),
        Read<HardwareStatus>(
            "hardware", 0xA1, &Comm::ReadHardwareStatus, &Comm::OnHardwareStatusReceived,
            [](auto& r) { return fmt::format("{}", r.HasError()); }, "false"),
        Read<DeviceInfo>(
            "device info", 0xA2, &Comm::ReadDeviceInfo, &Comm::OnDeviceInfoReceived,
            [](auto& r) {
                // Joins three fields from separate parts of the record: the serial text, the BLE
                // address and the dotted version. The write case that follows gets its expected
                // bytes from DeviceInfoWrite::ToBytes itself, so it checks the transport, not the
                // layout.
                return r.GetSerialNumberString() + " " + r.GetBleMacAddressString() + " " +
                       r.GetFirmwareVersionString();
            },
            "SN-SIM-0001 A4:C1:38:0F:22:9B 01.02.03.04"),
        Write(
            "device info", 0xA2,
            [](Comm& c, auto cb) { c.WriteDeviceInfo(DeviceInfoWrite("SN2", "M2", "ID2", 7, 8), cb); },
            DeviceInfoWrite("SN2", "M2", "ID2", 7, 8).ToBytes()),
        Read<SensorData>(
            "sensors", 0xA5, &Comm::ReadSensorData, &Comm::OnSensorDataReceived,
            [](auto& r) { return fmt::format("{} {}", r.Temperature, r.CapacitorVoltage); }, "250 1100"),
        User<UserLoginResponse>(
            "login", 0x03, [](Comm& c, auto cb) { c.UserLogin("user-1", cb); }, &Comm::OnUserLoginResult,
            Name("user-1", {0x01})),
        User<FingerprintEnableResponse>(
            "fingerprint enable", 0x04, [](Comm& c, auto cb) { c.SetFingerprintEnable("user-1", true, cb); },
            &Comm::OnFingerprintEnableResult, Name("user-1", {0x01})),
        User<FingerprintRecordResponse>(
            "fingerprint record", 0x05, [](Comm& c, auto cb) { c.StartFingerprintRecord("user-1", cb); },
            &Comm::OnFingerprintRecordResult, Name("user-1")),
        User<UnregisterUserResponse>(
            "unregister", 0x08, [](Comm& c, auto cb) { c.UnregisterUser("user-1", cb); },
            &Comm::OnUnregisterUserResult, Name("user-1")),
    };
}

} // namespace

// Runs each table row through one full cycle: connect, subscribe, issue, wait, then compare the
// callback, the event and the received frame.
TEST(TypedCommands, EveryCommandRoundTripsThroughTheDeviceAndRaisesItsEvent) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        // Registers the name that the login, fingerprint and unregister rows send, so that they
        // can expect status 0.
        rig.device->users.push_back({"user-1", 1, false});
        ASSERT_TRUE(rig.Connect());
        Outcome o;
        std::vector<Runtime::Subscription> subs;
        int errors = 0;
        auto errorSub = rig.comm->OnCommunicationError.Subscribe([&](const std::string&) { ++errors; });
        // Taken after connecting, so frames the device received during that phase do not count as
        // the command's own.
        const size_t framesBefore = rig.device->received.size();
        c.issue(*rig.comm, o, subs);
        ASSERT_TRUE(rig.Until([&] { return o.callbacks > 0; }));
        // The event can come after the callback that ended the wait. The extra steps let it
        // arrive, and would also expose a callback that fires twice.
        rig.driver.Step(2);
        EXPECT_EQ(o.callbacks, 1);
        EXPECT_EQ(o.value, c.expected);
        EXPECT_EQ(o.events, c.raisesEvent ? 1 : 0);
        EXPECT_EQ(errors, 0);
        // Exactly one new frame means the command was neither repeated nor followed by another.
        // This has to be an ASSERT, because back() below is the command's frame only if one was
        // added.
        ASSERT_EQ(rig.device->received.size(), framesBefore + 1);
        const auto& got = rig.device->received.back();
        EXPECT_EQ(got.command, c.command);
        EXPECT_EQ(got.readWrite, c.readWrite);
        EXPECT_EQ(got.data, c.sent);
    }
}

// Issues four commands in a row without waiting. The result list proves that they run in call
// order, as the second registration query already sees the user added between the two, and that
// each callback runs before its event.
TEST(TypedCommands, DeviceUserCommandsReportTheirOutcome) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    std::vector<std::string> seen;
    auto regSub = rig.comm->OnRegisterResult.Subscribe(
        [&](bool ok, std::string text) { seen.push_back(fmt::format("event register {} {}", ok, text)); });
    auto listSub = rig.comm->OnUserListReceived.Subscribe(
        [&](UserListResponse r) { seen.push_back(fmt::format("event list {}", r.UserCount)); });
    // Nobody is registered yet, so this query succeeds but reports false: `ok` tells whether the
    // query worked, not whether a user exists.
    rig.comm->QueryRegistrationStatus([&](bool ok, DeviceRegistrationStatus s) {
        seen.push_back(fmt::format("registered? {} {}", ok, s.IsRegistered()));
    });
    rig.comm->RegisterDevice(
        "alice", [&](bool ok, std::string text) { seen.push_back(fmt::format("register {} {}", ok, text)); });
    rig.comm->QueryRegistrationStatus([&](bool ok, DeviceRegistrationStatus s) {
        seen.push_back(fmt::format("registered? {} {}", ok, s.IsRegistered()));
    });
    rig.comm->QueryUserList([&](UserListResponse r) {
        // Avoids indexing into an empty list, so a wrong reply shows up as a text mismatch.
        seen.push_back(fmt::format("list {} {}", r.UserCount, r.Users.empty() ? "" : r.Users[0].Username));
    });
    // Six entries are four callbacks plus the two subscribed events; the registration status event
    // is not subscribed here.
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 6; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"registered? true false", "register true 成功",
                                              "event register true 成功", "registered? true true",
                                              "list 1 alice", "event list 1"}));
}

// Each call breaks one input limit and must still run its callback with a failure, while no byte
// leaves for the device.
TEST(TypedCommands, RefusedInputsSendNothing) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    Runtime::LogCapture logs;
    const size_t writes = rig.sim->Writes().size();
    std::vector<std::string> seen;
    // One character above the limit of 16. Registration passes the reason to its callback as text,
    // whereas the login below can only give status 1.
    rig.comm->RegisterDevice(std::string(17, 'x'), [&](bool ok, std::string text) {
        seen.push_back(fmt::format("{} {}", ok, text));
    });
    rig.comm->UserLogin("", [&](UserLoginResponse r) { seen.push_back(fmt::format("login {}", r.Status)); });
    rig.comm->WriteScheduleTasks({}, [&](bool ok) { seen.push_back(fmt::format("none {}", ok)); });
    // The limit is five tasks, so six is the smallest count that is too large. The empty list
    // above is refused as well.
    rig.comm->WriteScheduleTasks(std::vector<ScheduleTask>(6),
                                 [&](bool ok) { seen.push_back(fmt::format("six {}", ok)); });
    // With the closing zero that a device name carries, this would be 256 bytes of data.
    rig.comm->WriteBLEControl(BLEControl{std::string(255, 'n')},
                              [&](bool ok) { seen.push_back(fmt::format("long name {}", ok)); });
    // Gives a command that was queued by mistake time to go out, so the unchanged write count
    // further down means something.
    rig.driver.Step(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"false 用户名长度必须在1-16之间", "login 1", "none false",
                                              "six false", "long name false"}));
    EXPECT_EQ(rig.sim->Writes().size(), writes);
    EXPECT_EQ(logs.Count("用户名长度必须在1-16之间"), 1u); // the login logs it, the registration does not
    EXPECT_TRUE(logs.Contains("定时任务数组为空"));
    EXPECT_TRUE(logs.Contains("定时任务数量不能超过5条"));
}

// Sets up four different failures through reply rules and checks how each reaches its caller: a
// refusal, two missing replies and a success without data.
TEST(TypedCommands, FailedRepliesGiveTheDocumentedResults) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    Runtime::LogCapture logs;
    rig.sim->AddReplyRule(0x60, {.status = 2});
    rig.sim->AddReplyRule(0x07, {.silent = true});
    // Status 0 with no payload: the reply counts as received, yet there is nothing to decode, so
    // the query must report false.
    rig.sim->AddReplyRule(0x01, {.status = 0, .payload = Bytes{}});
    rig.sim->AddReplyRule(0xA0, {.silent = true});
    std::vector<std::string> seen;
    // Counted apart from `seen` because the commands differ here: a failed user list or
    // registration query raises no event, but the work mode read does.
    int listEvents = 0, registrationEvents = 0, modeEvents = 0;
    auto s1 = rig.comm->OnUserListReceived.Subscribe([&](UserListResponse) { ++listEvents; });
    auto s2 = rig.comm->OnRegistrationStatusReceived.Subscribe(
        [&](DeviceRegistrationStatus) { ++registrationEvents; });
    auto s3 = rig.comm->OnWorkModeSettingReceived.Subscribe([&](WorkModeSetting) { ++modeEvents; });
    rig.comm->FactoryReset([&](bool ok) { seen.push_back(fmt::format("reset {}", ok)); });
    rig.comm->QueryUserList(
        [&](UserListResponse r) { seen.push_back(fmt::format("list {} {}", r.Status, r.Users.size())); });
    rig.comm->QueryRegistrationStatus(
        [&](bool ok, DeviceRegistrationStatus) { seen.push_back(fmt::format("registration {}", ok)); });
    // On a timeout the callback still gets a record, with Mode 0, plus status 6. Mode 0 is also
    // what a normal reply can hold, so callers have to look at the status to tell them apart.
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting> reply) {
        seen.push_back(fmt::format("mode {} status {}", static_cast<int>(reply.Record.Mode), reply.Status));
    });
    // Two of the commands get no answer, so this wait includes their timeouts.
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"reset false", "list 6 0", "registration false", "mode 0 status 6"}));
    EXPECT_EQ(listEvents, 0);
    EXPECT_EQ(registrationEvents, 0);
    EXPECT_EQ(modeEvents, 1); // a timed-out read still delivers its all-zero record
    EXPECT_TRUE(logs.Contains(Runtime::LogLevel::Error, "恢复出厂设置失败：需要管理员权限"));
    EXPECT_TRUE(logs.Contains("查询用户列表失败: 状态码=06"));
    // The refusal came from the reply rule, and the device itself must not have performed a reset.
    EXPECT_EQ(rig.device->factoryResets, 0);
}

// Tries WiFi texts at and beyond what the device can store unchanged. Refused ones must fail their
// callback and write nothing, and the password must not turn up in the log in either case.
TEST(TypedCommands, WifiCredentialsThatWouldArriveChangedAreRefused) {
    struct WifiCase {
        const char* what;
        std::string ssid;
        std::string password;
        // Doubles as the expected callback result and as the number of writes, one or none.
        bool sent;
    };
    // 32 bytes is the longest text accepted, and 33 is refused for either field. The non-ASCII
    // texts are well below that length, so only their characters can be the reason for refusing
    // them.
    const WifiCase cases[] = {
        {"32-byte texts", std::string(32, 's'), std::string(32, 'p'), true},
        {"33-byte password", "home", std::string(33, 'p'), false},
        {"33-byte SSID", std::string(33, 's'), "pw", false},
        {"non-ASCII SSID", "家里的网", "pw", false},
        {"non-ASCII password", "home", "pässword", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BleRig rig;
        ASSERT_TRUE(rig.Connect());
        Runtime::LogCapture logs;
        const size_t writes = rig.sim->Writes().size();
        // Stays empty until the callback runs, which keeps "not called yet" apart from "called
        // with false".
        std::optional<bool> result;
        rig.comm->WriteWIFIControl(WIFIControl{true, c.ssid, c.password}, [&](bool ok) { result = ok; });
        ASSERT_TRUE(rig.Until([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.sent);
        EXPECT_EQ(rig.sim->Writes().size(), writes + (c.sent ? 1 : 0));
        // Covers all entries captured since the connection was made, for sent and refused
        // credentials alike.
        for (const auto& e : logs.Entries())
            EXPECT_EQ(e.text.find(c.password), std::string::npos) << e.text;
        if (c.sent) {
            const auto& stored = rig.device->registers[0x23];
            // The stored register has fixed fields: the enable byte at 0, the SSID at 1 to 32 and
            // the password at 33 to 64. A full 32-byte password therefore has to fill its field to
            // the last byte.
            EXPECT_EQ(std::string(stored.begin() + 33, stored.begin() + 65), c.password);
        }
    }
}

// ReadFillLightControl does not queue its command at once but a frame later. Commands issued after
// it in the same turn therefore overtake it, which callers relying on order must know.
TEST(TypedCommands, FillLightReadJoinsTheQueueAFrameLater) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    const size_t before = rig.device->received.size();
    int done = 0;
    rig.comm->ReadWorkMode([&](ReadReply<WorkModeSetting>) { ++done; });
    rig.comm->ReadFillLightControl([&](ReadReply<FillLightControl>) { ++done; });
    rig.comm->ReadAngleControl([&](ReadReply<AngleControl>) { ++done; });
    ASSERT_TRUE(rig.Until([&] { return done == 3; }));
    std::vector<uint8_t> order;
    // Starts at `before` to leave out the frames from connecting.
    for (size_t i = before; i < rig.device->received.size(); ++i)
        order.push_back(rig.device->received[i].command);
    // Issued as A0, 26, 40 but received as A0, 40, 26.
    EXPECT_EQ(order, (std::vector<uint8_t>{0xA0, 0x40, 0x26}));
}

// Since the fill light read is delayed, the link can vanish between the call and the moment it
// runs. The check has to happen at that later moment.
TEST(TypedCommands, ADeferredFillLightReadChecksTheLinkWhenItRuns) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    int called = 0;
    rig.comm->ReadFillLightControl([&](ReadReply<FillLightControl>) { ++called; });
    rig.bt->Disconnect(false); // the link goes in the same turn
    // No message yet, which shows that the call itself did not look at the link.
    EXPECT_TRUE(rig.Toasts().empty());
    // One step is enough for the delayed read to run, find the link gone and show its message.
    rig.driver.Step(1);
    EXPECT_EQ(rig.Toasts(), std::vector<std::string>{"100081"});
    rig.driver.StepSeconds(4);
    // The callback is dropped altogether, not called with a failure, so a caller cannot wait for
    // it here.
    EXPECT_EQ(called, 0);
    // Byte 2 of a written frame is the command number, and none may be the fill light read.
    for (const auto& w : rig.CommandWrites())
        EXPECT_NE(w[2], 0x26);
}

// A lock read without an answer is still treated as a delivered result: the callback gets status
// 6, the event follows with an unlocked record, and both log lines are written. Event subscribers
// see no status, so to them the timeout looks like an unlocked device.
TEST(TypedCommands, ATimedOutLockReadStillLogsAndReportsUnlocked) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.sim->AddReplyRule(0x29, {.silent = true});
    Runtime::LogCapture logs;
    std::vector<std::string> seen;
    auto sub = rig.comm->OnDeviceLockControlReceived.Subscribe(
        [&](DeviceLockControl c) { seen.push_back(fmt::format("event {}", c.IsLocked)); });
    rig.comm->ReadDeviceLockControl([&](ReadReply<DeviceLockControl> reply) {
        seen.push_back(fmt::format("callback {} status {}", reply.Record.IsLocked, reply.Status));
    });
    // One callback and one event, in that order.
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"callback false status 6", "event false"}));
    // Data is blank because no payload arrived, and the status is logged as two hex digits.
    EXPECT_TRUE(logs.Contains("[ReadDeviceLockControl] 收到响应: Status=06, Data="));
    EXPECT_TRUE(logs.Contains("[ReadDeviceLockControl] 解析结果: IsLocked=False"));
}
