/*
 * Plays the device's end of the frame protocol in memory: Handle takes one decoded request and
 * returns the answer frames in the order they are to be sent. It logs the request, turns away a
 * bad CRC, then picks the user, kill record, firmware or setting handler by command code. Settings
 * are kept as raw wire bytes in a map by command, so a read hands back what the last accepted
 * write stored. State lasts between calls, and a firmware upload relies on that: start, packets in
 * index order, then the closing check. Scripted refusals and busy answers leave the stored data
 * untouched, so a repeated request can still succeed.
 */
#include "Platform/Ble/SimulatedDevice.h"

#include <algorithm>

namespace Platform {

namespace {

// Values of a request's readWrite. HandleSetting refuses anything else, while HandleKillRecords
// treats whatever is not READ as a request for records.
constexpr uint8_t READ = 0;
constexpr uint8_t WRITE = 1;

// Wire length of each writable setting; 0 means "any length" (checked by its own rule).
const std::map<uint8_t, size_t> WRITE_LENGTHS = {
    {0x10, 1}, {0x11, 6}, {0x20, 2}, {0x21, 2}, {0x22, 5}, {0x25, 5}, {0x26, 3}, {0x28, 1},
    {0x29, 1}, {0x40, 2}, {0x41, 4}, {0x50, 4}, {0x51, 2}, {0x52, 3}, {0x55, 3}, {0xA0, 1},
};

// Bytes counting up from `first`, wrapping after 255; Filled(28, 1) gives 1 to 28, so a shifted or
// cut answer shows up in the values.
SimulatedDevice::Bytes Filled(size_t n, uint8_t first) {
    SimulatedDevice::Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Leaves the rest of the field as it was, so `out` must already be zero-filled and long enough. A
// text that fills the whole width gets no zero byte after it.
void PutText(SimulatedDevice::Bytes& out, size_t offset, const std::string& text, size_t width) {
    for (size_t i = 0; i < width && i < text.size(); ++i)
        out[offset + i] = static_cast<uint8_t>(text[i]);
}

// A zero-terminated text starting at `pos`, moving `pos` past its zero byte.
std::string TakeZeroText(const SimulatedDevice::Bytes& data, size_t& pos) {
    std::string text;
    // Data that ends without a zero byte also ends the text. `pos` then rests at the end, and the
    // next call returns an empty text.
    while (pos < data.size() && data[pos] != 0)
        text.push_back(static_cast<char>(data[pos++]));
    if (pos < data.size())
        ++pos;
    return text;
}

} // namespace

SimulatedDevice::SimulatedDevice() {
    ResetRegisters();
}

// Indices run from 1 without gaps, which is what a request by index range filters on. With n = 3
// the indices are 1 to 3 and the distances 1200 to 1202; the minute wraps at 60.
std::vector<SimulatedDevice::KillRecord> SimulatedDevice::SampleKillRecords(int n) {
    std::vector<KillRecord> out;
    for (int i = 0; i < n; ++i) {
        KillRecord r;
        r.index = static_cast<uint32_t>(i + 1);
        r.angle = 45000 + i;
        r.distance = static_cast<uint16_t>(1200 + i);
        r.size = 3;
        r.year = 26;
        r.month = 6;
        r.day = 1;
        r.hour = 21;
        r.minute = static_cast<uint8_t>(i % 60);
        out.push_back(r);
    }
    return out;
}

// Used at construction and by the factory reset. The map is cleared first, so a command not listed
// below reads as unsupported afterwards.
void SimulatedDevice::ResetRegisters() {
    registers.clear();
    registers[0x10] = {0x01};
    registers[0x11] = {25, 6, 1, 12, 0, 0};
    registers[0x12] = {0x01, 8, 0, 18, 30, 0x01, 0x7F};
    registers[0x20] = {0x01, 5};
    registers[0x21] = {0x00, 80};
    registers[0x22] = {0x01, 0xFF, 0x80, 0x00, 0x01};
    // One leading byte and two 32-byte text fields, the same layout a write of 0x23 stores.
    registers[0x23] = Bytes(65, 0);
    registers[0x24] = {'Z', 'o', 'v', 'e', '-', 'S', 'I', 'M', 0};
    registers[0x25] = {0x01, 5, 0x01, 2, 60};
    registers[0x26] = {0x01, 1, 2};
    registers[0x27] = {0x01};
    registers[0x28] = {0x00};
    registers[0x29] = {0x00};
    // Low byte first: 0x01C2 is 450, in tenths of a degree.
    registers[0x40] = {0xC2, 0x01}; // 45.0 degrees
    registers[0x41] = {0x32, 0x00, 0x14, 0x00};
    registers[0x50] = {0x01, 1, 0x0F, 0x00};
    registers[0x51] = {0x01, 2};
    registers[0x52] = {0x01, 1, 30};
    registers[0x53] = {0x0A, 0x00, 0xF6, 0xFF, 0xE8, 0x03};
    registers[0x55] = {60, 70, 0x01};
    registers[0x56] = {0x00};
    registers[0xA0] = {0x00};
    registers[0xA1] = Bytes(7, 0);
    // Three 16-byte texts at 0, 16 and 32, two 6-byte addresses at 48 and 54, then three 32-bit
    // numbers at 60, 64 and 68. The write of 0xA2 depends on these offsets.
    Bytes info(72, 0);
    PutText(info, 0, "SN-SIM-0001", 16);
    PutText(info, 16, "ZV-100", 16);
    PutText(info, 32, "DEV-0001", 16);
    const Bytes ble = {0xA4, 0xC1, 0x38, 0x0F, 0x22, 0x9B};
    std::copy(ble.begin(), ble.end(), info.begin() + 48);
    const Bytes wifi = {0xA4, 0xC1, 0x38, 0x0F, 0x22, 0x9C};
    std::copy(wifi.begin(), wifi.end(), info.begin() + 54);
    auto putU32 = [&info](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            info[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    putU32(60, 1020304);
    putU32(64, 1000000);
    putU32(68, 1000001);
    registers[0xA2] = info;
    registers[0xA3] = Filled(28, 1);
    registers[0xA5] = {0xFA, 0x00, 0x0A, 0x00, 0xF6, 0xFF, 0xE8, 0x03, 0x4C, 0x04};
}

// Echoes the request's command and readWrite and puts the status ahead of the payload, so the data
// of a reply is never empty.
SimulatedDevice::Frame SimulatedDevice::Reply(const Frame& request, uint8_t status, const Bytes& payload) {
    Frame reply;
    reply.command = request.command;
    reply.readWrite = request.readWrite;
    reply.data.resize(payload.size() + 1);
    reply.data[0] = status;
    std::copy(payload.begin(), payload.end(), reply.data.begin() + 1);
    return reply;
}

std::vector<SimulatedDevice::Frame> SimulatedDevice::Handle(const Frame& request) {
    // Logged before any check, so refused and damaged requests are in the record too.
    received.push_back(request);
    if (!request.crcOk)
        return {Reply(request, STATUS_CHECK_FAILED)};
    // Codes in this range without a case of their own, such as 0x06, are answered as unsupported
    // by HandleUser; 0x84 fares the same in HandleFirmware.
    if (request.command <= 0x08)
        return {HandleUser(request)};
    if (request.command == 0xA4)
        return HandleKillRecords(request);
    if (request.command >= 0x80 && request.command <= 0x85)
        return {HandleFirmware(request)};
    return {HandleSetting(request)};
}

// Ends at a zero byte, after 16 bytes or at the end of the data, so a full 16-character name needs
// no zero byte.
std::string SimulatedDevice::NameField(const Bytes& data, size_t offset) {
    std::string name;
    for (size_t i = offset; i < offset + 16 && i < data.size() && data[i] != 0; ++i)
        name.push_back(static_cast<char>(data[i]));
    return name;
}

// The pointer leads into `users` and is void once a user is added or removed. Names must match
// exactly, including case.
SimulatedDevice::User* SimulatedDevice::FindUser(const std::string& name) {
    auto it = std::find_if(users.begin(), users.end(), [&](const User& u) { return u.name == name; });
    return it == users.end() ? nullptr : &*it;
}

// A count, then 18 bytes per user: 16 for the name, the fingerprint id and a 0/1 flag. One user
// makes 19 bytes, or 20 with the two-byte count.
SimulatedDevice::Bytes SimulatedDevice::UserList() const {
    Bytes out;
    const auto n = static_cast<uint16_t>(users.size());
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    if (twoByteUserCount)
        out.push_back(static_cast<uint8_t>(n >> 8));
    for (const auto& u : users) {
        Bytes entry(18, 0);
        PutText(entry, 0, u.name, 16);
        entry[16] = u.fingerprintId;
        entry[17] = u.hasFingerprint ? 1 : 0;
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

// Does not look at readWrite. A payload under 16 bytes leaves the name empty, and the length
// checks of the commands that need a name then refuse it.
SimulatedDevice::Frame SimulatedDevice::HandleUser(const Frame& request) {
    const auto& d = request.data;
    const bool nameCarried = d.size() >= 16;
    const std::string name = nameCarried ? NameField(d, 0) : std::string();
    switch (request.command) {
    case 0x01: {
        const uint8_t state = registered ? 1 : 0;
        return Reply(request, STATUS_OK, twoByteRegistrationForm ? Bytes{0, state} : Bytes{state});
    }
    case 0x02:
        if (d.size() != 16 || name.empty())
            return Reply(request, STATUS_PARAM);
        // Registering a known name adds no second entry but is still answered with OK.
        if (!FindUser(name))
            users.push_back({name, static_cast<uint8_t>(users.size() + 1), false});
        registered = true;
        return Reply(request, STATUS_OK);
    case 0x03:
        if (d.size() != 17 || name.empty())
            return Reply(request, STATUS_PARAM);
        // On a device without users, whatever name is given becomes the first user; later on, only
        // names in the list pass. The 17th byte is required but not read.
        if (users.empty())
            users.push_back({name, 1, false});
        return Reply(request, FindUser(name) ? STATUS_OK : STATUS_PARAM);
    case 0x04:
        if (d.size() != 17 || !FindUser(name))
            return Reply(request, STATUS_PARAM);
        return Reply(request, STATUS_OK);
    case 0x05: {
        // A wrong length and an unknown name both end as a null user and get the same parameter
        // error.
        User* user = d.size() == 16 ? FindUser(name) : nullptr;
        if (!user)
            return Reply(request, STATUS_PARAM);
        // Counted down only by requests that name a known user. With 2 set, two requests are
        // answered busy and the third stores the fingerprint.
        if (fingerprintBusyTries > 0) {
            --fingerprintBusyTries;
            return Reply(request, STATUS_BUSY);
        }
        user->hasFingerprint = true;
        return Reply(request, STATUS_OK);
    }
    case 0x07:
        return Reply(request, STATUS_OK, UserList());
    case 0x08: {
        if (d.size() != 16 || !FindUser(name))
            return Reply(request, STATUS_PARAM);
        std::erase_if(users, [&](const User& u) { return u.name == name; });
        // Removing the last user makes the device unregistered again, which command 0x01 then
        // reports.
        if (users.empty())
            registered = false;
        return Reply(request, STATUS_OK);
    }
    default:
        return Reply(request, STATUS_UNSUPPORTED);
    }
}

// A write goes through the scripted refusals, then the table of fixed lengths, then the rules for
// single commands. A command found in the table never reaches the switch.
SimulatedDevice::Frame SimulatedDevice::HandleSetting(const Frame& request) {
    const uint8_t cmd = request.command;
    const auto& d = request.data;
    if (request.readWrite == READ) {
        auto it = registers.find(cmd);
        if (it == registers.end())
            return Reply(request, STATUS_UNSUPPORTED);
        return Reply(request, STATUS_OK, it->second);
    }
    if (request.readWrite != WRITE)
        return Reply(request, STATUS_PARAM);
    // Comes ahead of the length checks, so even a malformed write gets the scripted status, and
    // the register keeps its value.
    if (auto refused = refuseWrites.find(cmd); refused != refuseWrites.end())
        return Reply(request, refused->second);

    // Only the length is checked here; the values are stored as they come.
    if (auto len = WRITE_LENGTHS.find(cmd); len != WRITE_LENGTHS.end()) {
        if (d.size() != len->second)
            return Reply(request, STATUS_PARAM);
        registers[cmd] = d;
        return Reply(request, STATUS_OK);
    }
    switch (cmd) {
    case 0x12:
        // One to five entries of 7 bytes each.
        if (d.empty() || d.size() % 7 != 0 || d.size() > 35)
            return Reply(request, STATUS_PARAM);
        registers[cmd] = d;
        return Reply(request, STATUS_OK);
    case 0x23: {
        // Variable zero-terminated texts in, fixed 32-byte fields back.
        if (d.empty())
            return Reply(request, STATUS_PARAM);
        // Byte 0 is kept as it is and the texts start behind it. For {1, 'a', 'b', 0, 'c', 0} the
        // first text is "ab", `pos` moves to 4 and the second is "c"; they are stored at offsets 1
        // and 33.
        size_t pos = 1;
        const std::string ssid = TakeZeroText(d, pos);
        const std::string password = TakeZeroText(d, pos);
        if (ssid.size() > 32 || password.size() > 32)
            return Reply(request, STATUS_PARAM);
        Bytes stored(65, 0);
        stored[0] = d[0];
        PutText(stored, 1, ssid, 32);
        PutText(stored, 33, password, 32);
        registers[cmd] = stored;
        return Reply(request, STATUS_OK);
    }
    case 0x24:
        if (d.empty() || d.back() != 0)
            return Reply(request, STATUS_PARAM);
        registers[cmd] = d;
        return Reply(request, STATUS_OK);
    case 0x56:
        if (d.size() != 1)
            return Reply(request, STATUS_PARAM);
        // Other values are accepted without counting a test. The register is not written, so a
        // read still gives its earlier value.
        if (d[0] == 1)
            ++laserTests;
        return Reply(request, STATUS_OK);
    case 0x60:
        if (d.size() != 1 || d[0] != 1)
            return Reply(request, STATUS_PARAM);
        // Settings, users and the registered flag go back; kill records, the firmware transfer and
        // the counters stay.
        ++factoryResets;
        ResetRegisters();
        users.clear();
        registered = false;
        return Reply(request, STATUS_OK);
    case 0xA2: {
        if (d.size() != 56)
            return Reply(request, STATUS_PARAM);
        // The 56 bytes are the three texts and the first two numbers. Addresses at 48 to 59 and
        // the number at 68 cannot be changed this way. Both copies rely on the block having the
        // size ResetRegisters gave it.
        auto& info = registers[0xA2];
        std::copy(d.begin(), d.begin() + 48, info.begin());
        std::copy(d.begin() + 48, d.begin() + 56, info.begin() + 60);
        return Reply(request, STATUS_OK);
    }
    default:
        return Reply(request, STATUS_UNSUPPORTED);
    }
}

namespace {

// Low byte first; the caller must have checked that four bytes are there. The top byte is widened
// before its shift so that values from 0x80 up stay clear of an int's sign bit.
uint32_t U32(const SimulatedDevice::Bytes& d, size_t at) {
    return static_cast<uint32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
                                 (static_cast<uint32_t>(d[at + 3]) << 24));
}

void Put32(SimulatedDevice::Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

// An unrequested frame: readWrite is 2, and the first data byte repeats the command where a reply
// has its status. Numbers go low byte first, so a distance of 1200 is sent as B0 04. `shortened`
// drops the padding byte, leaving 19.
SimulatedDevice::Frame SimulatedDevice::KillNotification(const KillRecord& r, bool shortened) {
    Frame f;
    f.command = 0x0B;
    f.readWrite = 2;
    f.data.push_back(0x0B);
    Put32(f.data, r.index);
    Put32(f.data, static_cast<uint32_t>(r.angle));
    f.data.push_back(static_cast<uint8_t>(r.distance & 0xFF));
    f.data.push_back(static_cast<uint8_t>(r.distance >> 8));
    f.data.push_back(static_cast<uint8_t>(r.size & 0xFF));
    f.data.push_back(static_cast<uint8_t>(r.size >> 8));
    for (uint8_t b : {r.year, r.month, r.day, r.hour, r.minute, r.second})
        f.data.push_back(b);
    f.data.push_back(0); // padding to 20
    if (shortened)
        f.data.resize(19);
    return f;
}

std::vector<SimulatedDevice::Frame> SimulatedDevice::HandleKillRecords(const Frame& request) {
    const auto& d = request.data;
    if (request.readWrite == READ) {
        Bytes count;
        Put32(count, static_cast<uint32_t>(killRecords.size()));
        return {Reply(request, STATUS_OK, count)};
    }
    std::vector<const KillRecord*> chosen;
    // Four bytes ask for the first n records in stored order, capped at what exists: 100 asked
    // with 3 stored gives 3.
    if (d.size() == 4) {
        const size_t n = std::min<size_t>(U32(d, 0), killRecords.size());
        for (size_t i = 0; i < n; ++i)
            chosen.push_back(&killRecords[i]);
    } else if (d.size() == 8) {
        // Eight bytes give an inclusive range of record indices, not positions. If `from` is above
        // `to`, nothing matches and the answer is the OK reply alone.
        const uint32_t from = U32(d, 0), to = U32(d, 4);
        for (const auto& r : killRecords)
            if (r.index >= from && r.index <= to)
                chosen.push_back(&r);
    } else {
        return {Reply(request, STATUS_PARAM)};
    }
    std::vector<Frame> out{Reply(request, STATUS_OK)};
    // `shortKillNotification` is a position among the chosen records, counted from 0, not a record
    // index.
    for (size_t i = 0; i < chosen.size(); ++i)
        out.push_back(KillNotification(*chosen[i], static_cast<int>(i) == shortKillNotification));
    // The extras repeat the last stored record, even if the request did not choose it.
    for (int i = 0; i < extraKillNotifications && !killRecords.empty(); ++i)
        out.push_back(KillNotification(killRecords.back()));
    return out;
}

// 0x81 opens a transfer, 0x82 adds packets, 0x83 checks the result and 0x85 closes it. Packets and
// the check are refused until a start has been accepted.
SimulatedDevice::Frame SimulatedDevice::HandleFirmware(const Frame& request) {
    const auto& d = request.data;
    switch (request.command) {
    case 0x80: {
        Bytes payload;
        Put32(payload, firmwareVersion);
        Put32(payload, hardwareVersion);
        Put32(payload, otaVersion);
        return Reply(request, STATUS_OK, payload);
    }
    case 0x81:
        if (d.size() != 10)
            return Reply(request, STATUS_PARAM);
        // Version, length and CRC are kept for the later checks. A new start drops a partly
        // received image and expects packet 0 again.
        startVersion = U32(d, 0);
        startLength = U32(d, 4);
        startCrc = static_cast<uint16_t>(d[8] | (d[9] << 8));
        transferStarted = true;
        transferEnded = false;
        expectedPacket = 0;
        firmwareImage.clear();
        return Reply(request, STATUS_OK);
    case 0x82: {
        // Two index bytes and 1 to 253 bytes of image.
        if (!transferStarted || d.size() < 3 || d.size() > 255)
            return Reply(request, STATUS_PARAM);
        const int index = d[0] | (d[1] << 8);
        // The number is how many more times this packet is answered busy. The expected index does
        // not move, so the sender can repeat the same packet until it is taken.
        if (auto r = refusePacket.find(index); r != refusePacket.end() && r->second > 0) {
            --r->second;
            return Reply(request, STATUS_BUSY);
        }
        // Acknowledged without storing it, or a sender that missed the first answer would put the
        // same block into the image twice.
        if (index == expectedPacket - 1)
            return Reply(request, STATUS_OK); // a repeat of the last one
        if (index != expectedPacket)
            return Reply(request, STATUS_PARAM);
        const size_t n = d.size() - 2;
        // Only the packet that exactly completes the announced length may be short. An image of
        // 600 bytes arrives as 253, 253 and 94.
        const bool last = firmwareImage.size() + n == startLength;
        if (n != 253 && !last)
            return Reply(request, STATUS_PARAM);
        // Catches a full-sized packet that would run past the end: with 506 of 600 bytes stored,
        // another 253 is refused.
        if (firmwareImage.size() + n > startLength)
            return Reply(request, STATUS_PARAM);
        firmwareImage.insert(firmwareImage.end(), d.begin() + 2, d.end());
        ++expectedPacket;
        ++packetsReceived;
        return Reply(request, STATUS_OK);
    }
    case 0x83: {
        if (!transferStarted || d.size() != 6)
            return Reply(request, STATUS_PARAM);
        const uint32_t length = U32(d, 0);
        const uint16_t crc = static_cast<uint16_t>(d[4] | (d[5] << 8));
        // The closing values must agree with those from the start, and the stored bytes must have
        // that length and CRC themselves. A failed check leaves the transfer open.
        const bool good = length == startLength && firmwareImage.size() == startLength && crc == startCrc &&
                          DeviceFrameCodec::Crc(firmwareImage) == startCrc;
        transferEnded = good;
        return Reply(request, good ? STATUS_OK : STATUS_CHECK_FAILED);
    }
    case 0x85:
        if (d.size() != 1)
            return Reply(request, STATUS_PARAM);
        // Further packets need a new 0x81. The bytes received so far stay in `firmwareImage` until
        // then.
        transferStarted = false;
        expectedPacket = 0;
        return Reply(request, STATUS_OK);
    default:
        return Reply(request, STATUS_UNSUPPORTED);
    }
}

} // namespace Platform
