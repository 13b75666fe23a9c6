#pragma once

#include "Platform/Ble/DeviceFrameCodec.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The device behind the simulated link: answers every command from its own state, as the
// hardware does. The reply keeps the request's command and direction; its data is the status
// byte followed by the payload. Test equipment: fields are public so tests can set and read them.
class SimulatedDevice {
public:
    using Bytes = std::vector<uint8_t>;
    using Frame = DeviceFrameCodec::Frame;

    struct User {
        std::string name;
        uint8_t fingerprintId = 0;
        bool hasFingerprint = false;
    };

    SimulatedDevice();

    // The frames the device sends for one received frame: the reply first, then whatever follows it.
    std::vector<Frame> Handle(const Frame& request);

    // Settings and reports by command code, stored as their wire payload.
    std::map<uint8_t, Bytes> registers;
    void ResetRegisters();
    // Setting writes of these commands are answered with this status and not stored.
    std::map<uint8_t, uint8_t> refuseWrites;

    bool registered = false;
    std::vector<User> users;
    bool twoByteUserCount = false;        // 0x07 answers with a 16-bit count
    bool twoByteRegistrationForm = false; // 0x01 answers status + state instead of the state alone
    int fingerprintBusyTries = 0;         // 0x05 answers "busy" this many times before it records

    // Kill records: 0xA4 read gives their count, a 4-byte 0xA4 write the first `count` of them as
    // notifications after the reply, an 8-byte one the records of an index range.
    struct KillRecord {
        uint32_t index = 0;
        int32_t angle = 0; // milli-degrees
        uint16_t distance = 0;
        uint16_t size = 0;
        uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };
    std::vector<KillRecord> killRecords;
    int extraKillNotifications = 0; // sent beyond the count asked for
    int shortKillNotification = -1; // this one goes out with 19 bytes
    static Frame KillNotification(const KillRecord& record, bool shortened = false);
    // n plausible records, numbered from 1, for test set-ups that must agree on them.
    static std::vector<KillRecord> SampleKillRecords(int n);

    // Firmware receiver. The received image is kept for comparison.
    uint32_t firmwareVersion = 1020304;
    uint32_t hardwareVersion = 1000000;
    uint32_t otaVersion = 1000001;
    std::map<int, int> refusePacket; // packet index -> how many more times it is refused
    bool transferStarted = false;
    bool transferEnded = false;
    uint32_t startVersion = 0;
    uint32_t startLength = 0;
    uint16_t startCrc = 0;
    int expectedPacket = 0;
    int packetsReceived = 0;
    Bytes firmwareImage;

    // What the device was asked to do.
    int laserTests = 0;
    int factoryResets = 0;
    int disconnectNotices = 0;
    std::vector<Frame> received;

    static constexpr uint8_t STATUS_OK = 0;
    static constexpr uint8_t STATUS_PARAM = 1;
    static constexpr uint8_t STATUS_BUSY = 3;
    static constexpr uint8_t STATUS_UNSUPPORTED = 4;
    static constexpr uint8_t STATUS_CHECK_FAILED = 5;

    static Frame Reply(const Frame& request, uint8_t status, const Bytes& payload = {});

private:
    Frame HandleUser(const Frame& request);
    std::vector<Frame> HandleKillRecords(const Frame& request);
    Frame HandleFirmware(const Frame& request);
    Frame HandleSetting(const Frame& request);
    Bytes UserList() const;
    User* FindUser(const std::string& name);
    static std::string NameField(const Bytes& data, size_t offset);
};

} // namespace Platform
