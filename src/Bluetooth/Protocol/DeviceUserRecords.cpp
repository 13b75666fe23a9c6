/*
 * Builds the payloads of the device-user requests and parses the registration and user-list
 * replies. The requests share NameOnly for the name field and append their extra byte, if they
 * have one, after it. The user list works out the width of its count from the payload length
 * before reading entries.
 */
#include "Bluetooth/Protocol/DeviceUserRecords.h"

namespace Zove::Bluetooth::Protocol {

DeviceRegistrationStatus DeviceRegistrationStatus::FromBytes(std::span<const uint8_t> data) {
    DeviceRegistrationStatus record;
    // A lone byte leaves Status at its default 0.
    if (data.size() == 1) {
        record.RegistrationState = data[0];
    } else if (data.size() >= 2) {
        record.Status = data[0];
        record.RegistrationState = data[1];
    }
    return record;
}

namespace {

Bytes NameOnly(const std::string& name) {
    Bytes out;
    WireFormat::PutNameField(out, name);
    return out;
}

} // namespace

Bytes DeviceRegisterRequest::ToBytes() const {
    return NameOnly(Username);
}

Bytes UserLoginRequest::ToBytes() const {
    Bytes out = NameOnly(Username);
    out.push_back(UnlockStatus);
    return out;
}

Bytes FingerprintEnableRequest::ToBytes() const {
    Bytes out = NameOnly(Username);
    out.push_back(WireFormat::Flag(Enable));
    return out;
}

Bytes FingerprintRecordRequest::ToBytes() const {
    return NameOnly(Username);
}

Bytes UnregisterUserRequest::ToBytes() const {
    return NameOnly(Username);
}

UserListResponse UserListResponse::FromBytes(uint8_t status, std::span<const uint8_t> data) {
    UserListResponse record;
    record.Status = status;
    const size_t n = data.size();
    if (n == 0)
        return record;

    constexpr size_t entry = UserInfo::WIRE_LENGTH;
    const size_t oneByteCount = data[0];
    const size_t wideCount = n >= 2 ? WireFormat::ReadU16(data, 0) : 0;
    size_t count = oneByteCount;
    size_t offset = 1;
    // Two entries take 37 bytes with a one-byte count and 38 with a 16-bit one. No length fits
    // both forms, as 18a + 1 never equals 18b + 2. If neither matches, the one-byte count stands.
    if (n != entry * oneByteCount + 1 && n == entry * wideCount + 2) {
        count = wideCount;
        offset = 2;
    }
    record.UserCount = static_cast<uint16_t>(count);
    // A short payload keeps UserCount but leaves Users empty. Passing this check also makes the
    // unchecked data[at + 17] below stay in range.
    if (count == 0 || n < offset + entry * count)
        return record;

    record.Users.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = offset + entry * i;
        UserInfo user;
        user.Username = WireFormat::ReadNameField(data, at);
        user.FingerprintId = data[at + 16];
        user.HasFingerprint = WireFormat::ReadFlag(data[at + 17]);
        record.Users.push_back(std::move(user));
    }
    return record;
}

} // namespace Zove::Bluetooth::Protocol
