/*
 * Feeds hand-built byte arrays to the record decoders and compares the fields and display texts
 * that come out. The fixed-size records are all or nothing: with one byte missing the result
 * equals that of empty input, and bytes past the end are ignored. DeviceInfo differs, filling each
 * field once the payload covers it in full. Multi-byte numbers are little-endian. DeviceInfoWrite
 * is tested in the other direction, and its text fields are then read back through DeviceInfo.
 */
#include "Bluetooth/Protocol/StatusRecords.h"
#include "Bluetooth/Protocol/DeviceInfo.h"
#include "Bluetooth/Protocol/MosquitoData.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <numeric>

using namespace Zove::Bluetooth::Protocol;

namespace {

// Starting at 1 keeps each byte nonzero for the lengths used here (28 at most), so a decoded field
// cannot be mistaken for a default one. Values wrap to 0 after 255.
Bytes Counting(size_t n, uint8_t first = 1) {
    Bytes out(n);
    std::iota(out.begin(), out.end(), first);
    return out;
}

// Returns a copy. n must not exceed data.size(), or the end iterator would run past the buffer.
Bytes Prefix(const Bytes& data, size_t n) {
    return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}

// Exactly 20 bytes: 1 + 4 + 4 + 2 + 2 + 6 + 1. The angle is a signed 32-bit value, so 18 FC FF FF
// reads as 0xFFFFFC18, which is -1000. The year is stored as an offset from 2000.
Bytes KillRecord() {
    return {0x0B,                         // kind
            0x2A, 0x00, 0x00, 0x00,       // index 42
            0x18, 0xFC, 0xFF, 0xFF,       // angle -1000 milli-degrees
            0xE8, 0x03,                   // distance 1000 mm
            0x05, 0x00,                   // size 5 mm
            25,   6,    1,    13,   4, 5, // 2025-06-01 13:04:05
            0x00};
}

} // namespace

TEST(StatusRecords, FixedReadsNeedTheirFullLength) {
    // {what, length, read all fields into one text}
    struct FixedCase {
        const char* what;
        // The smallest input the reader accepts; the loop also tries one byte less and one byte
        // more.
        size_t length;
        std::function<std::string(std::span<const uint8_t>)> read;
    };
    const FixedCase cases[] = {
        {"AccelerometerData", 6, [](auto d) { return AccelerometerData::FromBytes(d).ToString(); }},
        {"HardwareStatus", 7, [](auto d) { return HardwareStatus::FromBytes(d).ToString(); }},
        {"StatisticsData", 28,
         [](auto d) {
             // ToString leaves out MosquitoDataCount and DatalogCount, so all seven counters are
             // formatted by hand to make each of them count in the comparisons.
             auto s = StatisticsData::FromBytes(d);
             return fmt::format("{} {} {} {} {} {} {}", s.EliminateCount, s.TotalWorkTime, s.TodayWorkTime,
                                s.ScanCount, s.LaserFireCount, s.MosquitoDataCount, s.DatalogCount);
         }},
        {"MosquitoDataCount", 4, [](auto d) { return MosquitoDataCount::FromBytes(d).ToString(); }},
        {"MosquitoDataQuery", 8, [](auto d) { return MosquitoDataQuery::FromBytes(d).ToString(); }},
        {"SensorData", 10, [](auto d) { return SensorData::FromBytes(d).ToString(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes exact = Counting(c.length);
        Bytes longer = exact;
        longer.push_back(0xEE);
        // Empty input gives the baseline text of a record that was not decoded.
        const std::string zero = c.read({});
        // One byte short must equal the baseline, which proves that no field is filled from a
        // partial record.
        EXPECT_EQ(c.read(Prefix(exact, c.length - 1)), zero);
        EXPECT_NE(c.read(exact), zero);
        EXPECT_EQ(c.read(longer), c.read(exact));
    }
}

TEST(StatusRecords, FieldsAndUnits) {
    // Signed 16-bit values: 18 FC is 0xFC18 = -1000, and 00 80 is 0x8000, the lowest value an
    // int16 can hold.
    auto accel = AccelerometerData::FromBytes(Bytes{0x18, 0xFC, 0xE8, 0x03, 0x00, 0x80});
    EXPECT_EQ(accel.X, -1000);
    EXPECT_EQ(accel.Y, 1000);
    EXPECT_EQ(accel.Z, -32768);
    EXPECT_EQ(accel.ToString(), "X=-1000mg, Y=1000mg, Z=-32768mg");

    // Temperature travels in tenths of a degree (FD 00 = 253, so 25.3) and the capacitor voltage
    // in hundredths of a volt (4C 04 = 1100, so 11.00).
    auto sensor = SensorData::FromBytes(Bytes{0xFD, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x4C, 0x04});
    EXPECT_EQ(sensor.Temperature, 253);
    EXPECT_NEAR(sensor.GetTemperatureCelsius(), 25.3f, 1e-5);
    EXPECT_EQ(sensor.AccelY, -1);
    EXPECT_NEAR(sensor.GetCapacitorVoltage(), 11.0f, 1e-5);
    EXPECT_EQ(sensor.ToString(), "温度=25.3°C, 加速度=(1,-1,0)mg, 电容=11.00V");

    Bytes stats(28, 0);
    // Stores v at byte offset `at`, lowest byte first. Offset 20 is not written below and stays
    // zero.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            stats[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 1234);
    // Work times are in seconds. 25259 s prints as 7h, without the 59 s left over, and the 125 s
    // below print as 2min.
    put(4, 7 * 3600 + 59);
    put(8, 125);
    // The largest 32-bit value must print as 4294967295; a signed field would show -1.
    put(12, 0xFFFFFFFF);
    put(16, 9);
    put(24, 3);
    auto s = StatisticsData::FromBytes(stats);
    EXPECT_EQ(s.ScanCount, 0xFFFFFFFFu);
    EXPECT_EQ(s.DatalogCount, 3u);
    EXPECT_EQ(s.ToString(), "灭虫=1234, 总工时=7h, 今日=2min, 扫描=4294967295, 激光=9");

    MosquitoDataQuery query{5, 0x01020304};
    EXPECT_EQ(query.ToBytes(), (Bytes{5, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(query.ToString(), "索引范围[5-16909060]");
    EXPECT_EQ(MosquitoDataCount::FromBytes(Bytes{0x10, 0x27, 0, 0}).ToString(), "蚊虫数据条数: 10000");
}

TEST(StatusRecords, HardwareStatusNamesEveryFaultInOrder) {
    EXPECT_FALSE(HardwareStatus::FromBytes(Bytes(7, 0)).HasError());
    EXPECT_EQ(HardwareStatus::FromBytes(Bytes(7, 0)).ToString(), "所有硬件正常");

    // The position of a byte selects the component and its value is the code shown: byte 1 is the
    // motor, byte 6 the lidar.
    auto two = HardwareStatus::FromBytes(Bytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_TRUE(two.HasError());
    EXPECT_EQ(two.ToString(), "电机错误(3), 激光雷达错误(1)");

    // Different codes in each position reveal swapped names, and 255 shows that codes print as
    // unsigned decimals.
    auto all = HardwareStatus::FromBytes(Bytes{1, 2, 3, 4, 5, 6, 255});
    EXPECT_EQ(all.ToString(),
              "温度错误(1), 电机错误(2), 激光器错误(3), 视觉错误(4), 加速度错误(5), 毫米波错误(6), "
              "激光雷达错误(255)");
    // Any nonzero byte is a fault, including one with just the top bit set.
    EXPECT_TRUE(HardwareStatus::FromBytes(Bytes{0, 0, 0, 0, 0, 0x80, 0}).HasError());
}

TEST(StatusRecords, KillRecordNeedsTwentyBytes) {
    auto record = MosquitoData::FromBytes(KillRecord());
    EXPECT_EQ(record.Index, 42u);
    EXPECT_EQ(record.Angle, -1000);
    EXPECT_FLOAT_EQ(record.GetActualAngle(), -1.0f);
    EXPECT_EQ(record.Distance, 1000);
    EXPECT_FLOAT_EQ(record.GetActualDis(), 1.0f);
    EXPECT_EQ(record.Size, 5);
    EXPECT_EQ(record.GetFullYear(), 2025);
    EXPECT_EQ(record.GetTimeString(), "2025-06-01 13:04:05");
    EXPECT_EQ(record.ToString(), "[42] 角度=-1.000°, 距离=1000mm, 大小=5mm, 时间=2025-06-01 13:04:05");

    // Twice the record length still yields one record, taken from the first 20 bytes.
    Bytes longer = KillRecord();
    longer.resize(40, 0xEE);
    EXPECT_EQ(MosquitoData::FromBytes(longer).ToString(), record.ToString());

    // Only the last byte is missing, and it appears in none of the texts, yet the whole record is
    // rejected. Year 0 then prints as 2000.
    auto shortRecord = MosquitoData::FromBytes(Prefix(KillRecord(), 19));
    EXPECT_EQ(shortRecord.Index, 0u);
    EXPECT_EQ(shortRecord.Year, 0);
    EXPECT_EQ(shortRecord.ToString(), "[0] 角度=0.000°, 距离=0mm, 大小=0mm, 时间=2000-00-00 00:00:00");
}

TEST(StatusRecords, DeviceInfoFillsFieldsAsThePayloadReachesThem) {
    // Offsets: serial 0, model 16, ID 32, BLE address 48, WiFi address 54, then three 4-byte
    // versions at 60, 64 and 68.
    Bytes payload(72, 0);
    const std::string serial = "ZV2025", model = "M1", id = "DEV-0001";
    std::copy(serial.begin(), serial.end(), payload.begin());
    std::copy(model.begin(), model.end(), payload.begin() + 16);
    std::copy(id.begin(), id.end(), payload.begin() + 32);
    const Bytes ble{0xA4, 0xC1, 0x38, 0x0F, 0x22, 0x9B}, wifi{0x01, 0x02, 0x03, 0x04, 0x05, 0xFE};
    std::copy(ble.begin(), ble.end(), payload.begin() + 48);
    std::copy(wifi.begin(), wifi.end(), payload.begin() + 54);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(60, 1020304);
    put(64, 2000000);
    put(68, 99999999);

    struct StepCase {
        size_t length;
        const char* text;
    };
    // The lengths probe field borders. 15 is one short of the serial, 40 ends inside the ID, 54
    // ends exactly after the BLE address, and 67 is one short of the hardware version. A partly
    // covered field stays blank.
    const StepCase steps[] = {
        {0, "序列号=, 型号=, ID=, BLE_MAC=00:00:00:00:00:00, WiFi_MAC=00:00:00:00:00:00, 固件=00.00.00.00, "
            "硬件=00.00.00.00, OTA=00.00.00.00"},
        {15, "序列号=, 型号=, ID=, BLE_MAC=00:00:00:00:00:00, WiFi_MAC=00:00:00:00:00:00, 固件=00.00.00.00, "
             "硬件=00.00.00.00, OTA=00.00.00.00"},
        {40, "序列号=ZV2025, 型号=M1, ID=, BLE_MAC=00:00:00:00:00:00, WiFi_MAC=00:00:00:00:00:00, "
             "固件=00.00.00.00, 硬件=00.00.00.00, OTA=00.00.00.00"},
        {54, "序列号=ZV2025, 型号=M1, ID=DEV-0001, BLE_MAC=A4:C1:38:0F:22:9B, WiFi_MAC=00:00:00:00:00:00, "
             "固件=00.00.00.00, 硬件=00.00.00.00, OTA=00.00.00.00"},
        {67, "序列号=ZV2025, 型号=M1, ID=DEV-0001, BLE_MAC=A4:C1:38:0F:22:9B, WiFi_MAC=01:02:03:04:05:FE, "
             "固件=01.02.03.04, 硬件=00.00.00.00, OTA=00.00.00.00"},
        {72, "序列号=ZV2025, 型号=M1, ID=DEV-0001, BLE_MAC=A4:C1:38:0F:22:9B, WiFi_MAC=01:02:03:04:05:FE, "
             "固件=01.02.03.04, 硬件=02.00.00.00, OTA=99.99.99.99"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.length);
        auto info = DeviceInfo::FromBytes(Prefix(payload, step.length));
        EXPECT_EQ(info.ToString(), step.text);
        // Fields that were not reached still have their full size, filled with zeros.
        EXPECT_EQ(info.SerialNumber.size(), 16u);
        EXPECT_EQ(info.WifiMacAddress.size(), 6u);
    }
    Bytes longer = payload;
    longer.resize(90, 0x41);
    EXPECT_EQ(DeviceInfo::FromBytes(longer).ToString(), steps[5].text);
}

TEST(StatusRecords, DeviceInfoTexts) {
    // A default-constructed object reports N/A, while a decoded but all-zero text, as checked
    // further down, is empty.
    DeviceInfo never;
    EXPECT_EQ(never.GetSerialNumberString(), "N/A");
    EXPECT_EQ(never.GetBleMacAddressString(), "N/A");
    EXPECT_EQ(never.GetWifiMacAddressString(), "N/A");
    EXPECT_EQ(never.GetFirmwareVersionString(), "00.00.00.00");

    Bytes payload(72, 0);
    payload[0] = 'A';
    payload[2] = 'B'; // an inner zero stays, trailing ones go
    // A byte outside ASCII is shown as a question mark.
    payload[16] = 0xC8;
    auto info = DeviceInfo::FromBytes(payload);
    // The explicit length 3 is needed, since a plain literal would end at the inner zero.
    EXPECT_EQ(info.GetSerialNumberString(), std::string("A\0B", 3));
    EXPECT_EQ(info.GetDeviceModelString(), "?");
    EXPECT_EQ(info.GetDeviceIdString(), "");

    EXPECT_EQ(DeviceInfo::GetVersionString(1020304), "01.02.03.04");
    EXPECT_EQ(DeviceInfo::GetVersionString(0), "00.00.00.00");
    // A version is four pairs of decimal digits taken from the low eight: 4294967295 leaves
    // 94967295, hence 94.96.72.95.
    EXPECT_EQ(DeviceInfo::GetVersionString(4294967295u), "94.96.72.95");
    EXPECT_EQ(DeviceInfo::GetVersionString(123456789), "23.45.67.89"); // digits above the eighth are dropped
}

TEST(StatusRecords, DeviceInfoWriteIsFiftySixBytes) {
    // The 20-letter serial is cut to its 16-byte field. The size is 3 * 16 for texts plus 2 * 4
    // for versions.
    DeviceInfoWrite write("ABCDEFGHIJKLMNOPQRST", "Model-1", "", 1020304, 0x01020304);
    Bytes bytes = write.ToBytes();
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(Prefix(bytes, 16),
              (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}));
    EXPECT_EQ(bytes[16], 'M');
    // The model starts at 16 and has 7 letters, so 23 is the first padding byte.
    EXPECT_EQ(bytes[23], 0);
    EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.begin() + 48), Bytes(16, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 52, bytes.end()), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(write.GetSerialNumberString(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(write.GetDeviceModelString(), "Model-1");
    EXPECT_EQ(write.ToString(),
              "序列号=ABCDEFGHIJKLMNOP, 型号=Model-1, ID=, 固件版本=1020304, 硬件版本=16909060");

    // The identity read of the same bytes gives the same texts back.
    auto read = DeviceInfo::FromBytes(bytes);
    // Only texts can be compared, because offset 48 starts the versions in the write layout but
    // the BLE address in the read layout.
    EXPECT_EQ(read.GetSerialNumberString(), write.GetSerialNumberString());
    EXPECT_EQ(read.GetDeviceModelString(), "Model-1");
}
