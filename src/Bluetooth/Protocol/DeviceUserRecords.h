#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zove::Bluetooth::Protocol {

// Records of the device-user commands 0x01 to 0x08. Requests carry the name in a 16-byte field.

// 0x01 reply.
struct DeviceRegistrationStatus {
    uint8_t Status = 0;
    uint8_t RegistrationState = 0;

    bool IsRegistered() const { return RegistrationState == 1; }
    // One byte is the state alone; two or more are status then state.
    static DeviceRegistrationStatus FromBytes(std::span<const uint8_t> data);
};

// 0x02 write.
struct DeviceRegisterRequest {
    std::string Username;
    Bytes ToBytes() const;
};

// 0x03 write.
struct UserLoginRequest {
    std::string Username;
    uint8_t UnlockStatus = 1; // every login unlocks
    Bytes ToBytes() const;
};

// 0x04 write.
struct FingerprintEnableRequest {
    std::string Username;
    bool Enable = false;
    Bytes ToBytes() const;
};

// 0x05 write.
struct FingerprintRecordRequest {
    std::string Username;
    Bytes ToBytes() const;
};

// 0x08 write.
struct UnregisterUserRequest {
    std::string Username;
    Bytes ToBytes() const;
};

// Replies that are only their status byte (0x03, 0x04, 0x05, 0x08).
template <typename Record> struct StatusOnlyResponse {
    uint8_t Status = 0;

    bool IsSuccess() const { return Status == 0; }
    static Record FromBytes(uint8_t status) {
        Record record;
        record.Status = status;
        return record;
    }
};

struct UserLoginResponse : StatusOnlyResponse<UserLoginResponse> {};
struct FingerprintEnableResponse : StatusOnlyResponse<FingerprintEnableResponse> {};
struct FingerprintRecordResponse : StatusOnlyResponse<FingerprintRecordResponse> {};
struct UnregisterUserResponse : StatusOnlyResponse<UnregisterUserResponse> {};

// One user entry on the device (18 bytes: name field, FingerprintId, HasFingerprint).
struct UserInfo {
    static constexpr size_t WIRE_LENGTH = 18;

    std::string Username;
    uint8_t FingerprintId = 0;
    bool HasFingerprint = false;
};

// 0x07 reply. The count is one byte, or 16 bits when the payload's length says so.
struct UserListResponse {
    uint8_t Status = 0;
    uint16_t UserCount = 0;
    std::vector<UserInfo> Users; // read only when every counted entry fits

    bool IsSuccess() const { return Status == 0; }
    static UserListResponse FromBytes(uint8_t status, std::span<const uint8_t> data);
};

} // namespace Zove::Bluetooth::Protocol
