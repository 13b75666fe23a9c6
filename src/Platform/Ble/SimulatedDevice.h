#pragma once

#include "Platform/Ble/DeviceFrameCodec.h"

#include <cstdint>
#include <map>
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

    bool registered = false;
    std::vector<User> users;
    bool twoByteUserCount = false;       // 0x07 answers with a 16-bit count
    bool twoByteRegistrationForm = false; // 0x01 answers status + state instead of the state alone
    int fingerprintBusyTries = 0;         // 0x05 answers "busy" this many times before it records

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
    Frame HandleSetting(const Frame& request);
    Bytes UserList() const;
    User* FindUser(const std::string& name);
    static std::string NameField(const Bytes& data, size_t offset);
};

} // namespace Platform
