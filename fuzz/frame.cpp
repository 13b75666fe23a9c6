// Frame parsing and every record parser on arbitrary bytes: nothing may read out of bounds,
// and a frame that parses must rebuild to exactly the bytes it came from.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/Protocol/BLEProtocolStructs.h"
#include "Runtime/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Every reply parser, with each text form so that formatting sees the odd values too.
void ParseRecords(uint8_t status, std::span<const uint8_t> payload) {
    // Adding up the lengths makes use of every text. The closing check that the sum is above zero
    // holds for any payload, since the first number written already has at least one character.
    size_t sink = 0;
    auto use = [&](const std::string& text) { sink += text.size(); };

    use(std::to_string(DeviceRegistrationStatus::FromBytes(payload).IsRegistered()));
    auto users = UserListResponse::FromBytes(status, payload);
    // Either no user came out or exactly as many as the reply announced; a partly filled list
    // counts as broken.
    Check(users.Users.empty() || users.Users.size() == users.UserCount);
    for (const auto& user : users.Users)
        Check(user.Username.size() <= 16);
    auto schedule = ScheduleTaskListResponse::FromBytes(status, payload);
    // Only whole records become tasks: the division drops a remainder shorter than one record, and
    // an empty payload gives none.
    Check(schedule.Tasks.size() == payload.size() / ScheduleTask::WIRE_LENGTH);
    for (const auto& task : schedule.Tasks)
        use(task.ToString());
    // The second argument reads the first payload byte, so an empty payload has to stay out.
    if (!payload.empty())
        use(ScheduleTask::FromBytesRead(payload, payload[0], status).ToString());

    use(LanguageSetting::FromBytes(payload).IsChinese() ? "zh" : "en");
    use(TimeSetting::FromBytes(payload).ToString());
    use(WorkModeSetting::FromBytes(payload).ToString());
    use(LCDSleepSetting::FromBytes(payload).GetSleepTimeString());
    (void)LCDBrightnessSetting::FromBytes(payload).ToBytes();
    use(std::to_string(RGBControl::FromBytes(payload).GetColor().r));
    auto wifi = WIFIControl::FromBytes(payload);
    Check(wifi.SSID.size() <= WIFIControl::TEXT_FIELD_LENGTH &&
          wifi.Password.size() <= WIFIControl::TEXT_FIELD_LENGTH);
    use(BLEControl::FromBytes(payload).DeviceName);
    auto media = MultimediaControl::FromBytes(payload);
    use(media.GetDurationString() + media.GetSoundTypeString());
    auto light = FillLightControl::FromBytes(payload);
    use(light.GetLightTypeString() + light.GetIntensityString());
    (void)FillLightConnectionStatus::FromBytes(payload);
    (void)VisibleLaserControl::FromBytes(payload).ToBytes();
    (void)DeviceLockControl::FromBytes(payload).ToBytes();
    use(AngleControl::FromBytes(payload).ToString());
    use(DistanceControl::FromBytes(payload).ToString());
    use(MillimeterWaveSetting::FromBytes(payload).ToString());
    use(VisualDetectionSetting::FromBytes(payload).ToString());
    use(AccelerometerSetting::FromBytes(payload).ToString());
    use(TemperatureMonitorSetting::FromBytes(payload).ToString());
    use(EnvironmentChangeTest::FromBytes(payload).ToString());

    use(AccelerometerData::FromBytes(payload).ToString());
    use(HardwareStatus::FromBytes(payload).ToString());
    use(StatisticsData::FromBytes(payload).ToString());
    use(MosquitoDataCount::FromBytes(payload).ToString());
    use(MosquitoDataQuery::FromBytes(payload).ToString());
    use(SensorData::FromBytes(payload).ToString());
    use(MosquitoData::FromBytes(payload).ToString());
    auto info = DeviceInfo::FromBytes(payload);
    // Equality, not an upper bound: both texts keep their full width even when the payload is too
    // short to fill them.
    Check(info.SerialNumber.size() == DeviceInfo::TEXT_LENGTH &&
          info.BleMacAddress.size() == DeviceInfo::MAC_LENGTH);
    use(info.ToString());
    Check(sink > 0);
}

// Texts that came from the outside, through the writers.
void WriteTexts(std::span<const uint8_t> data) {
    const std::string text(data.begin(), data.end());
    // An odd length leaves the extra byte to the password: 5 bytes split into 2 and 3.
    const size_t half = text.size() / 2;
    const WIFIControl wifi{true, text.substr(0, half), text.substr(half)};
    Bytes bytes = wifi.ToBytes();
    Check(!bytes.empty() && bytes[0] == 0x01);
    // The size stays 17 whether the text is empty or far longer than that.
    Check(UserLoginRequest{text}.ToBytes().size() == 17);
    Check(BLEControl{text}.ToBytes().back() == 0);
    DeviceInfoWrite write(text, text, text, 0, 0);
    // The same text fills three fields at once, and the record must still come to 56 bytes.
    Check(write.ToBytes().size() == 56);
}

// False means only that the parser refused the bytes; a frame that is accepted but breaks a rule
// aborts the run instead.
bool ParseFrame(std::span<const uint8_t> input) {
    BLEFrame frame;
    if (!BLEFrame::TryParse(input, frame))
        return false;
    Check(frame.Data.size() == frame.Length);
    // The input may go on after the frame, so the CRC and the rebuilt bytes are compared over this
    // length only, not over the whole input.
    const size_t frameLength = frame.Length + BLEFrame::OVERHEAD;
    Check(CRC16::Validate(input, static_cast<int>(frameLength)));
    Check(frame.ToBytes() == Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(frameLength)));
    const BLEResponse response = BLEResponse::FromFrame(frame);
    // The record parsers see an accepted frame twice: through the response with its split-off
    // status, and as the frame's complete data with status 0.
    ParseRecords(response.Status, response.Data);
    ParseRecords(0, frame.Data); // notifications keep their code byte
    return true;
}

} // namespace

// libFuzzer calls this once before the first input, so the log level need not be set again for
// each one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Rejections are expected here by the million; keep only errors on the console.
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
    return 0;
}

// Each input takes several independent routes: as a frame just as it came, as a frame with header
// and CRC put right, straight into the record parsers, through the writers as text, and as the
// payload of a newly built command.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);

    ParseFrame(input);
    // Random bytes almost never carry a valid header and CRC: make them right so the accepting
    // path sees every length and payload too.
    if (size >= BLEFrame::OVERHEAD) {
        Bytes fixed(input.begin(), input.end());
        fixed[0] = BLEConstants::FRAME_HEADER_1;
        fixed[1] = BLEConstants::FRAME_HEADER_2;
        const size_t n = fixed[4];
        // The length byte stays as the input had it. If it announces more data than there is, the
        // frame can't be completed and this route is skipped. The writes below reach index n + 6,
        // so the test has to leave at least 7 bytes beyond n.
        if (fixed.size() >= n + BLEFrame::OVERHEAD) {
            // Computed after the header bytes are set, because it covers them too. With n = 3 it
            // runs over bytes 0 to 7 and is stored low byte first: 0x1234 puts 0x34 at index 8 and
            // 0x12 at index 9.
            const uint16_t crc = CRC16::Calculate(std::span<const uint8_t>(fixed).first(n + 5));
            fixed[n + 5] = static_cast<uint8_t>(crc & 0xFF);
            fixed[n + 6] = static_cast<uint8_t>(crc >> 8);
            // After the repair a refusal is an error, unlike for the untouched input above.
            Check(ParseFrame(fixed));
        }
    }

    // Most inputs carry no valid CRC, so the parsers also get the bytes straight.
    ParseRecords(size > 0 ? data[0] : 0, input);
    WriteTexts(input);

    // Only payloads of 1 to MAX_DATA_LENGTH bytes go to the builder. The first two bytes serve as
    // its leading arguments and also stay in the payload; a one-byte input gives 0 for the second.
    if (size <= BLEFrame::MAX_DATA_LENGTH && size > 0) {
        const Bytes built = BLECommunicationManager::GetCommandBytes(data[0], size > 1 ? data[1] : 0, input);
        Check(built.size() == size + BLEFrame::OVERHEAD);
        // The built command must parse, and its data must equal the input byte for byte.
        BLEFrame back;
        Check(BLEFrame::TryParse(built, back) && back.Data == Bytes(input.begin(), input.end()));
    }
    return 0;
}
