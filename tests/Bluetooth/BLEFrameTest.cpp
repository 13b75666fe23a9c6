/*
 * Pins the BLE wire format from both ends. Known commands are built into frames, compared with
 * fixed hex and parsed back, so an error shared by builder and parser still shows against the
 * literal bytes. Further tests cover the limits of the one-byte length, the order in which
 * TryParse rejects input, what a failed parse leaves in the caller's frame, and what the debug log
 * may print. The response tests then take a parsed frame's data and split it into status and
 * payload. Log output is read through a LogCapture, which must exist before the call it watches.
 */
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/Protocol/BLEProtocolStructs.h"
#include "Bluetooth/Protocol/CRC16.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;
using Runtime::LogCapture;
using Runtime::LogLevel;

namespace {

// One expected encoding. The hex holds the whole frame: two header bytes, command, direction, one
// length byte, the data, then the CRC with its low byte first.
struct FrameCase {
    const char* what;
    uint8_t command;
    uint8_t readWrite;
    Bytes data;
    const char* hex;
};

// StartMinute is left at its default, which the expected row shows as 00. The data reads 01
// enabled, 08-00 start, 12-1E end (18:30), 01 mode, 7F repeat.
ScheduleTask EightToHalfPastSix() {
    ScheduleTask task;
    task.Enabled = true;
    task.StartHour = 8;
    task.EndHour = 18;
    task.EndMinute = 30;
    task.Mode = ScheduleTaskMode::Scan;
    task.Repeat = 0x7F;
    return task;
}

// Multi-byte numbers travel low byte first: 900 is 0x0384 and appears as 84-03. The login data is
// 0x11 = 17 bytes: "alice" padded with zeros to 16, then a final 01.
const FrameCase kFrames[] = {
    {"read work mode", 0xA0, 0, {}, "AA-55-A0-00-00-24-09"},
    {"write Scan", 0xA0, 1, WorkModeSetting{WorkMode::Scan}.ToBytes(), "AA-55-A0-01-01-01-09-A1"},
    {"write Eliminate", 0xA0, 1, WorkModeSetting{WorkMode::Eliminate}.ToBytes(), "AA-55-A0-01-01-02-6A-91"},
    {"read statistics", 0xA3, 0, {}, "AA-55-A3-00-00-74-50"},
    {"query registration", 0x01, 0, {}, "AA-55-01-00-00-88-83"},
    {"disconnect notice", 0x70, 1, {}, "AA-55-70-01-00-81-5F"},
    {"firmware version query", 0x80, 0, {}, "AA-55-80-00-00-E2-8F"},
    {"angle 90 degrees", 0x40, 1, AngleControl{900}.ToBytes(), "AA-55-40-01-02-84-03-99-1A"},
    {"lock", 0x29, 1, DeviceLockControl{true}.ToBytes(), "AA-55-29-01-01-01-46-8F"},
    {"request 5 kill records", 0xA4, 1, {0x05, 0x00, 0x00, 0x00}, "AA-55-A4-01-04-05-00-00-00-54-18"},
    {"user login", 0x03, 1, UserLoginRequest{"alice"}.ToBytes(),
     "AA-55-03-01-11-61-6C-69-63-65-00-00-00-00-00-00-00-00-00-00-00-01-C2-42"},
    {"one schedule task", 0x12, 1, EightToHalfPastSix().ToBytesWithoutTaskId(),
     "AA-55-12-01-07-01-08-00-12-1E-01-7F-BC-04"},
};

} // namespace

TEST(BLEFrame, BuildsTheBytesOfEveryCommand) {
    for (const auto& c : kFrames) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BLECommunicationManager::GetCommandHexString(c.command, c.readWrite, c.data), c.hex);
        Bytes bytes = BLECommunicationManager::GetCommandBytes(c.command, c.readWrite, c.data);
        // Validate gets the full frame size, because it expects the stored CRC as the last two
        // bytes of the given length.
        EXPECT_TRUE(CRC16::Validate(bytes, static_cast<int>(bytes.size())));
        BLEFrame parsed;
        ASSERT_TRUE(BLEFrame::TryParse(bytes, parsed));
        EXPECT_EQ(parsed.Command, c.command);
        EXPECT_EQ(parsed.ReadWrite, c.readWrite);
        EXPECT_EQ(parsed.Length, c.data.size());
        EXPECT_EQ(parsed.Data, c.data);
        // Rebuilding from the parsed fields must give the same bytes, so parsing loses nothing
        // that building needs.
        EXPECT_EQ(BLECommunicationManager::GetFrameBytes(parsed), bytes);
    }
}

// The overload without a direction argument builds a write: its fourth byte is 01, while the read
// shorthand matches an explicit RW_READ with no data.
TEST(BLEFrame, ShorthandsPickTheirDirection) {
    EXPECT_EQ(BLECommunicationManager::GetReadCommandBytes(0xA0),
              BLECommunicationManager::GetCommandBytes(0xA0, BLEConstants::RW_READ, {}));
    Bytes scan{0x01};
    EXPECT_EQ(BLECommunicationManager::GetCommandBytes(0xA0, scan),
              (Bytes{0xAA, 0x55, 0xA0, 0x01, 0x01, 0x01, 0x09, 0xA1}));
}

TEST(BLEFrame, BuildingTakesTheLengthFromTheData) {
    BLEFrame frame;
    frame.Header1 = 0xAA;
    frame.Header2 = 0x55;
    frame.Command = 0x41;
    frame.ReadWrite = 1;
    // A deliberately stale value. The builder must ignore it and write 2, the real data size, into
    // byte 4; the total of 9 below is 5 header bytes, 2 data bytes and 2 CRC bytes.
    frame.Length = 9;
    frame.Data = {0x12, 0x34};
    Bytes bytes = frame.ToBytes();
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(bytes[4], 2);

    // Without data only the fixed part remains, 5 + 2 = 7 bytes, which is also the shortest frame
    // TryParse accepts.
    frame.Data.clear();
    EXPECT_EQ(frame.ToBytes().size(), 7u);
}

TEST(BLEFrame, CarriesAtMost255DataBytesAndRefusesMore) {
    Bytes full(255, 0x5A);
    Bytes bytes = BLECommunicationManager::GetCommandBytes(0x24, full);
    // 255 is the largest value the single length byte can hold, so the largest frame is 255 + 7 =
    // 262 bytes.
    ASSERT_EQ(bytes.size(), 262u);
    BLEFrame parsed;
    ASSERT_TRUE(BLEFrame::TryParse(bytes, parsed));
    EXPECT_EQ(parsed.Data, full);

    // Cut to one byte, these sizes would read as 0, 44 and 112, so a wrapped length could look
    // plausible. The builder returns an empty result instead, and callers must check for that.
    for (size_t size : {256u, 300u, 70000u}) {
        SCOPED_TRACE(size);
        // A new capture for each size keeps an earlier iteration's error from satisfying this one.
        LogCapture capture;
        EXPECT_TRUE(BLECommunicationManager::GetCommandBytes(0x24, Bytes(size, 0x41)).empty());
        EXPECT_TRUE(BLECommunicationManager::GetCommandHexString(0x24, 1, Bytes(size, 0x41)).empty());
        EXPECT_TRUE(capture.Contains(LogLevel::Error,
                                     "[BLEFrame] 数据过长: 命令=0x24, 数据长度=" + std::to_string(size)));
    }

    // A device name that long is refused rather than wrapped into a corrupt frame.
    BLEControl name{std::string(255, 'n')};
    EXPECT_TRUE(BLECommunicationManager::GetCommandBytes(0x24, name.ToBytes()).empty());
}

// The checks run from cheap to costly: at least 7 bytes, both header bytes, the announced length,
// then the CRC. The first two fail silently, the last two log one warning each.
TEST(BLEFrame, TryParseRejectsInItsFixedOrder) {
    struct RejectCase {
        const char* what;
        Bytes bytes;
        std::optional<std::string> warning; // none: silent
    };
    Bytes flipped = BLECommunicationManager::GetCommandBytes(0xA0, Bytes{0x01});
    flipped[5] ^= 0x04; // data 0x01 -> 0x05
    Bytes badCrc = BLECommunicationManager::GetReadCommandBytes(0xA0);
    // With no data the CRC sits at indexes 5 and 6, so this clears its high byte: the stored value
    // reads 0x0024 instead of 0x0924.
    badCrc[6] = 0x00;

    // The needed size in a warning is the announced length plus 7: 5 gives 12 and 255 gives 262.
    // The five-byte row announces data too, but stays silent because the minimum size is checked
    // first.
    const RejectCase cases[] = {
        {"empty", {}, std::nullopt},
        {"six bytes", {0xAA, 0x55, 0xA0, 0x00, 0x00, 0x24}, std::nullopt},
        {"five bytes announcing data", {0xAA, 0x55, 0xA0, 0x01, 0x05}, std::nullopt},
        {"second header byte wrong", {0xAA, 0x56, 0xA0, 0x00, 0x00, 0x24, 0x09}, std::nullopt},
        {"first header byte wrong", {0xAB, 0x55, 0xA0, 0x00, 0x00, 0x24, 0x09}, std::nullopt},
        {"header swapped", {0x55, 0xAA, 0xA0, 0x00, 0x00, 0x24, 0x09}, std::nullopt},
        {"announces more than it holds",
         {0xAA, 0x55, 0xA0, 0x01, 0x05, 0x01, 0x02},
         "[BLEFrame] 数据长度不足: 需要 12 字节, 实际 7 字节"},
        {"announces 255 bytes",
         {0xAA, 0x55, 0xA0, 0x01, 0xFF, 0x01, 0x02, 0x03},
         "[BLEFrame] 数据长度不足: 需要 262 字节, 实际 8 字节"},
        {"one flipped data bit", flipped, "[BLEFrame] CRC校验失败: 计算值=E18D (8D-E1), 接收值=A109 (09-A1)"},
        {"wrong CRC high byte", badCrc, "[BLEFrame] CRC校验失败: 计算值=0924 (24-09), 接收值=0024 (24-00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        BLEFrame frame;
        // Leftovers from an earlier use of the frame, so the checks below can tell a cleared frame
        // from an untouched one.
        frame.Command = 0x77;
        frame.Data = {1, 2, 3};
        EXPECT_FALSE(BLEFrame::TryParse(c.bytes, frame));
        // Counts everything above or below Info, so a rejection that logged a second problem would
        // fail the test.
        size_t warnings = 0;
        for (const auto& e : capture.Entries())
            warnings += e.level != LogLevel::Info;
        if (c.warning) {
            EXPECT_TRUE(capture.Contains(LogLevel::Warning, *c.warning));
            EXPECT_EQ(warnings, 1u);
        } else {
            // Silent means no entries at all, not even Info ones.
            EXPECT_EQ(capture.Entries().size(), 0u);
            // The frame is cleared before anything is looked at.
            EXPECT_EQ(frame.Header1, 0);
            EXPECT_EQ(frame.Command, 0);
            EXPECT_TRUE(frame.Data.empty());
        }
    }
}

// A false result does not mean an empty frame. After a CRC failure the fields hold the received
// values, so callers must go by the return value and not by whether the frame is filled.
TEST(BLEFrame, CrcFailureKeepsTheFieldsReadSoFar) {
    Bytes bytes = BLECommunicationManager::GetCommandBytes(0x29, Bytes{0x01});
    // XOR with 0xFF changes the byte whatever its value; here the CRC high byte goes from 8F to
    // 70.
    bytes.back() ^= 0xFF;
    BLEFrame frame;
    EXPECT_FALSE(BLEFrame::TryParse(bytes, frame));
    EXPECT_EQ(frame.Header1, 0xAA);
    EXPECT_EQ(frame.Header2, 0x55);
    EXPECT_EQ(frame.Command, 0x29);
    EXPECT_EQ(frame.Length, 1);
    EXPECT_EQ(frame.Data, Bytes{0x01});
    // One data byte puts the CRC at indexes 6 and 7, low byte first. The frame keeps the received
    // value 0x7046, not the calculated one.
    EXPECT_EQ(frame.Crc16, (bytes[6] | bytes[7] << 8));
}

// The announced length decides where the frame ends. The appended frame and the lone header byte
// must affect neither the fields nor the CRC.
TEST(BLEFrame, IgnoresBytesAfterTheFrame) {
    Bytes bytes = BLECommunicationManager::GetReadCommandBytes(0xA0);
    Bytes next = BLECommunicationManager::GetCommandBytes(0x29, Bytes{0x01});
    bytes.insert(bytes.end(), next.begin(), next.end());
    bytes.push_back(0xAA);
    BLEFrame frame;
    ASSERT_TRUE(BLEFrame::TryParse(bytes, frame));
    EXPECT_EQ(frame.Command, 0xA0);
    EXPECT_EQ(frame.Length, 0);
    EXPECT_TRUE(frame.Data.empty());
    EXPECT_EQ(frame.Crc16, 0x0924);
}

TEST(BLEFrame, DebugDumpNeverShowsWifiCredentials) {
#ifdef NDEBUG
    GTEST_SKIP() << "the per-frame debug lines exist only in debug builds";
#endif
    WIFIControl wifi{true, "home", "Secret!"};
    Bytes bytes = BLECommunicationManager::GetCommandBytes(BLEConstants::CMD_WIFI_CONTROL, wifi.ToBytes());
    LogCapture capture;
    BLEFrame frame;
    ASSERT_TRUE(BLEFrame::TryParse(bytes, frame));
    // Exactly one dump line is required, since the searches for credentials below would also pass
    // if nothing had been logged.
    size_t dumps = 0;
    for (const auto& e : capture.Entries()) {
        if (e.text.starts_with("[CRC调试] 计算数据: ")) {
            EXPECT_EQ(e.text, "[CRC调试] 计算数据: AA-55-23-01-0E"); // the five header bytes, nothing after
            ++dumps;
        }
    }
    EXPECT_EQ(dumps, 1u);
    // Uses the same dash-separated form as the dump, so the raw bytes would be found as well as
    // the plain text.
    const std::string passwordHex = WireFormat::ToHex(Bytes{'S', 'e', 'c', 'r', 'e', 't'}, "-");
    const std::string ssidHex = WireFormat::ToHex(Bytes{'h', 'o', 'm', 'e'}, "-");
    for (const auto& e : capture.Entries()) {
        EXPECT_EQ(e.text.find(passwordHex), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(ssidHex), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("Secret"), std::string::npos) << e.text;
    }

    // Other frames are dumped whole.
    capture.Clear();
    // Shows that the shortening above depends on the command: this dump runs on through the data
    // byte, up to the CRC.
    ASSERT_TRUE(BLEFrame::TryParse(BLECommunicationManager::GetCommandBytes(0x29, Bytes{0x01}), frame));
    EXPECT_TRUE(capture.Contains("[CRC调试] 计算数据: AA-55-29-01-01-01"));
    EXPECT_TRUE(capture.Contains("[CRC调试] 接收CRC字节: 46-8F"));
}

// The first data byte is the status and the rest is the payload. With no data the status stays 0,
// so an empty reply counts as success.
TEST(BLEResponse, SplitsStatusFromPayload) {
    struct ResponseCase {
        const char* what;
        Bytes data;
        uint8_t status;
        Bytes payload;
    };
    const ResponseCase cases[] = {
        {"no data reads as success", {}, 0, {}},
        {"status only", {0x05}, 5, {}},
        {"status and payload", {0x00, 0x02, 0x03}, 0, {0x02, 0x03}},
        {"failure with payload", {0x03, 0xFF}, 3, {0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BLEFrame frame;
        frame.Data = c.data;
        BLEResponse response = BLEResponse::FromFrame(frame);
        EXPECT_EQ(response.Status, c.status);
        EXPECT_EQ(response.Data, c.payload);
        EXPECT_EQ(response.IsSuccess(), c.status == 0);
    }
}

// The same rule starting from real bytes: a reply with length 0 passes the parser and then reads
// as success.
TEST(BLEResponse, ZeroLengthReplyParsesAsSuccess) {
    BLEFrame frame;
    ASSERT_TRUE(BLEFrame::TryParse(Bytes{0xAA, 0x55, 0xA0, 0x00, 0x00, 0x24, 0x09}, frame));
    EXPECT_TRUE(frame.Data.empty());
    EXPECT_TRUE(BLEResponse::FromFrame(frame).IsSuccess());
}

// Codes 0 to 7 have fixed texts. Others fall back to a text with the code as two uppercase hex
// digits, so 8 prints as 0x08.
TEST(BLECommunicationManager, StatusMessages) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "成功"},
        {1, "参数错误"},
        {2, "权限错误"},
        {3, "设备忙"},
        {4, "命令不支持"},
        {5, "数据校验失败"},
        {6, "超时"},
        {7, "设备错误"},
        {8, "未知错误 (0x08)"},
        {0x1F, "未知错误 (0x1F)"},
        {0xFF, "未知错误 (0xFF)"},
    };
    for (const auto& [status, text] : cases) {
        // The cast makes a failure print the number; a uint8_t would be streamed as a character.
        EXPECT_EQ(BLECommunicationManager::GetStatusMessage(status), text) << int(status);
    }
}
