/*
 * Drives the Bluetooth console through its buttons and fields against a simulated device, then
 * checks the status line, the progress panel, the frame log and what the device itself received.
 * Input goes in by tap, typed text or a direct handler call; replies come over later frames, so a
 * test waits with Until, WaitFrames or Press before it reads a result. A rig is built for every
 * test, so nothing carries over between them, while inside a test the order of steps matters,
 * since fields, link and device keep their state. Expected texts are compared literally, so a
 * change in wording breaks them here.
 */
#include "UI/Console/ConsoleRig.h"

#include "Platform/Ble/DeviceFrameCodec.h"
#include "Platform/ScreenAwake.h"
#include "Platform/TempFolder.h"
#include "Runtime/Log.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Toggle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <regex>

namespace {

// Splits at each line feed and keeps empty pieces: "a\nb\n" gives "a", "b" and "", so a text that
// ends in a line feed counts one line more than it shows. Empty text gives no lines at all, which
// is what the second loop condition is for.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return out;
}

// Creates a file of exactly the given size and returns its path. The stream closes on return, so
// the content is on disk before a caller opens it.
std::filesystem::path WriteFile(const TempFolder& temp, const std::string& name, size_t size) {
    const auto path = temp / name;
    std::ofstream out(path, std::ios::binary);
    // The bytes run 7, 38, 69 and so on. As 31 is odd, 256 bytes in a row all differ before the
    // pattern repeats, so a lost or shifted byte shows up when two images are compared.
    for (size_t i = 0; i < size; ++i)
        out.put(static_cast<char>((i * 31 + 7) & 0xFF));
    return path;
}

} // namespace

// Every command driven by hand against the simulated device, with its input and result text.
TEST(ConsoleScreen, EveryCommandByHandShowsItsResult) {
    ConsoleRig rig;
    ASSERT_TRUE(rig.ConnectByHand());
    EXPECT_EQ(rig.LinkState(), std::string("已连接: ") + ConsoleRig::ADDRESS);

    // One press: the card, the text typed first, the button and the status line that must follow.
    // The loop reads the first character of field, so a step without input needs "" there and not
    // a null pointer.
    struct Step {
        const char* card;
        const char* field; // "" when the button takes no input
        const char* input;
        const char* button;
        const char* result; // the whole status line
    };
    const Step steps[] = {
        {"UsersCard", "UsernameInput", "bench-user", "RegisterDeviceButton", "注册成功: 成功"},
        {"UsersCard", "", "", "QueryRegistrationButton", "查询完成: 已注册"},
        {"UsersCard", "", "", "UserLoginButton", "登录成功: bench-user"},
        {"UsersCard", "", "", "FingerprintEnableButton", "指纹使能设置成功: bench-user, 禁用"},
        {"UsersCard", "", "", "FingerprintRecordButton", "指纹录制请求成功: bench-user"},
        {"UsersCard", "", "", "QueryUserListButton",
         "查询完成: 共 1 个用户\n用户数量: 1\n1. bench-user - 有指纹(ID:1)\n"},
        {"UsersCard", "", "", "UnregisterUserButton", "注销成功: bench-user"},
        {"UsersCard", "UsernameInput", "", "UserLoginButton", "错误: 用户名不能为空"},
        {"SettingsCard", "", "", "WriteLanguageButton", "语言设置成功: 英文"},
        {"SettingsCard", "", "", "ReadLanguageButton", "语言设置: 英文"},
        {"SettingsCard", "SettingsInputField", "2026-12-27 21:05:09", "WriteTimeButton",
         "时间设置成功: 2026-12-27 21:05:09"},
        {"SettingsCard", "", "", "ReadTimeButton", "时间设置: 2026-12-27 21:05:09"},
        {"SettingsCard", "SettingsInputField", "2026-02-30 10:00:00", "WriteTimeButton",
         "错误: 时间格式不正确，请使用格式: yyyy-MM-dd HH:mm:ss"},
        {"SettingsCard", "SettingsInputField", "0|开|08:00-09:00|扫描|一二三四五\n1|关|22:00-23:00|待机|日",
         "WriteScheduleButton", "定时任务批量写入成功，共 2 条"},
        {"SettingsCard", "", "", "ReadScheduleButton", "定时任务读取成功，共 2 个任务"},
        {"SettingsCard", "", "", "WriteScheduleButton", "定时任务批量写入成功，共 2 条"},
        {"PeripheralCard", "PeripheralInputField", "开关=开启, 时间=10分钟", "WriteLCDSleepButton",
         "LCD休眠设置成功"},
        {"PeripheralCard", "", "", "ReadLCDSleepButton", "LCD休眠: 开关=开启, 时间=10分钟"},
        {"PeripheralCard", "PeripheralInputField", "自适应=关闭, 亮度=60%", "WriteLCDBrightnessButton",
         "LCD亮度设置成功"},
        {"PeripheralCard", "", "", "ReadLCDBrightnessButton", "LCD亮度: 自适应=关闭, 亮度=60%"},
        {"PeripheralCard", "PeripheralInputField", "开关=开启, 颜色=10,20,30, 效果=警示", "WriteRGBButton",
         "RGB控制设置成功"},
        {"PeripheralCard", "", "", "ReadRGBButton", "RGB控制: 开关=开启, 颜色=10,20,30, 效果=警示"},
        {"PeripheralCard", "PeripheralInputField", "开关=开启, SSID=Bench, 密码=Qz9Qz9", "WriteWIFIButton",
         "WIFI控制设置成功"},
        {"PeripheralCard", "", "", "ReadWIFIButton", "WIFI控制: 开关=开启, SSID=Bench, 密码=******"},
        {"PeripheralCard", "", "", "WriteWIFIButton", "错误: 密码只有 * 号，请重新输入WIFI密码 (密码=...)"},
        {"PeripheralCard", "PeripheralInputField", "设备名称=Bench-01", "WriteBLEButton", "BLE控制设置成功"},
        {"PeripheralCard", "", "", "ReadBLEButton", "BLE控制: 设备名称=Bench-01"},
        {"PeripheralCard", "PeripheralInputField",
         "视频录制=开启, 录制时长=10秒, 音效=开启, 类型=Sonic, 音量=40", "WriteMultimediaButton",
         "多媒体控制设置成功"},
        {"PeripheralCard", "", "", "ReadMultimediaButton",
         "多媒体控制: 视频录制=开启, 录制时长=10秒, 音效=开启, 类型=Sonic, 音量=40"},
        {"PeripheralCard", "PeripheralInputField", "开关=开启, 类型=白光, 强度=高", "WriteFillLightButton",
         "补光灯控制设置成功"},
        {"PeripheralCard", "", "", "ReadFillLightButton", "补光灯控制: 开关=开启, 类型=白光, 强度=高"},
        {"PeripheralCard", "PeripheralInputField", "开关=开启", "WriteVisibleLaserButton",
         "可见光激光器控制设置成功"},
        {"PeripheralCard", "", "", "ReadVisibleLaserButton", "可见光激光器: 开关=开启"},
        {"PeripheralCard", "", "", "ReadFillLightConnectionButton", "补光灯连接: 状态=已连接"},
        {"PeripheralCard", "PeripheralInputField", "", "WriteBLEButton", "错误: 请输入BLE控制设置"},
        {"AimCard", "PestControlInputField", "30.5", "WriteAngleButton", "角度控制设置成功: 30.5度 (305)"},
        {"AimCard", "", "", "ReadAngleButton", "角度控制: 30.5度 (305)"},
        {"AimCard", "PestControlInputField", "7,x", "WriteDistanceButton", "错误: 瞄准距离格式无效"},
        {"AimCard", "PestControlInputField", "40,20", "WriteDistanceButton",
         "距离控制设置成功: 检测距离=40米, 瞄准距离=20米"},
        {"AimCard", "", "", "ReadDistanceButton", "距离控制: 检测距离=40米, 瞄准距离=20米"},
        {"SafetyCard", "SafetySettingInputField", "1,2,150", "WriteMillimeterWaveButton",
         "毫米波雷达设置成功: 开关=开启, 灵敏度=高, 安全距离=15m"},
        {"SafetyCard", "", "", "ReadMillimeterWaveButton",
         "毫米波雷达设置: 开关=开启, 灵敏度=高, 安全距离=15m"},
        {"SafetyCard", "SafetySettingInputField", "1,0", "WriteVisualDetectionButton",
         "视觉检测设置成功: 开关=开启, 灵敏度=低"},
        {"SafetyCard", "", "", "ReadVisualDetectionButton", "视觉检测设置: 开关=开启, 灵敏度=低"},
        {"SafetyCard", "SafetySettingInputField", "1,1,60", "WriteAccelerometerSettingButton",
         "加速度传感器设置成功: 开关=开启, 灵敏度=中, 振动阈值=60"},
        {"SafetyCard", "", "", "ReadAccelerometerSettingButton",
         "加速度传感器设置: 开关=开启, 灵敏度=中, 振动阈值=60"},
        {"SafetyCard", "", "", "ReadAccelerometerDataButton", "加速度传感器数据: X=10mg, Y=-10mg, Z=1000mg"},
        {"SafetyCard", "SafetySettingInputField", "65,80,1", "WriteTemperatureMonitorButton",
         "温度监控设置成功: 开关=开启, 告警阈值=65°C, 停止阈值=80°C"},
        {"SafetyCard", "", "", "ReadTemperatureMonitorButton",
         "温度监控设置: 开关=开启, 告警阈值=65°C, 停止阈值=80°C"},
        {"SafetyCard", "", "", "ReadEnvironmentChangeButton", "环境变化状态: 环境变化=没有变化"},
        {"SafetyCard", "", "", "TriggerLaserTestButton", "激光试射测试已触发"},
        {"StatusCard", "StatusQueryInputField", "1", "WriteWorkModeButton",
         "工作模式设置成功: 工作模式=扫描"},
        {"StatusCard", "", "", "ReadWorkModeButton", "工作模式: 工作模式=扫描"},
        {"StatusCard", "", "", "ReadHardwareStatusButton", "硬件状态: 所有硬件正常"},
        {"StatusCard", "StatusQueryInputField", "SN123456|MODEL-A|DEV001|1.2.0.0|1.0.0.0",
         "WriteDeviceInfoButton",
         "设备信息写入成功: 序列号=SN123456, 型号=MODEL-A, ID=DEV001, 固件版本=1020000, 硬件版本=1000000"},
        {"StatusCard", "", "", "ReadDeviceInfoButton",
         "设备信息: 序列号=SN123456, 型号=MODEL-A, ID=DEV001, BLE_MAC=A4:C1:38:0F:22:9B, "
         "WiFi_MAC=A4:C1:38:0F:22:9C, 固件=01.02.00.00, 硬件=01.00.00.00, OTA=01.00.00.01"},
        {"StatusCard", "", "", "ReadStatisticsButton",
         "统计数据: 灭虫=67305985, 总工时=37410h, 今日=3367500min, 扫描=269422093, 激光=336794129"},
        {"StatusCard", "StatusQueryInputField", "0,5", "QueryMosquitoDataButton",
         "蚊虫数据查询成功: 索引范围[0-5]"},
        {"StatusCard", "", "", "ReadSensorDataButton",
         "传感器数据: 温度=25.0°C, 加速度=(10,-10,1000)mg, 电容=11.00V"},
        {"StatusCard", "", "", "GetAllMosquitoDataButton", "设备中没有蚊虫数据"},
        {"FirmwareCard", "", "", "OTAQueryVersionButton", "OTA版本: 固件=01.02.03.04, 硬件=01.00.00.00"},
        {"ResetCard", "", "", "FactoryResetButton", "恢复出厂设置成功，设备将重启"},
    };
    // Collects button, input and result as a Markdown table, printed after the loop, so a run
    // shows all the texts together even when some rows fail.
    std::string table = "| 按钮 | 输入 | 结果 |\n|---|---|---|\n";
    for (const auto& s : steps) {
        if (*s.field)
            rig.TypeInto(s.card, s.field, s.input);
        const std::string result = rig.Press(s.card, s.button);
        // A mismatch is recorded under the button's name and the loop goes on, so one failure does
        // not hide the others. Later rows may then fail too, since they build on the state this
        // one should have left.
        EXPECT_EQ(result, s.result) << s.button;
        // The schedule input and the user list contain line feeds, which would break a table row.
        // The text is taken by value, so the result itself stays as it was.
        auto oneLine = [](std::string text) {
            std::replace(text.begin(), text.end(), '\n', ' ');
            return text;
        };
        table += "| " + std::string(s.button) + " | " + oneLine(s.input) + " | " + oneLine(result) + " |\n";
        // What a read writes back is what the matching write accepts.
        if (std::string_view(s.button) == "ReadDistanceButton") {
            EXPECT_EQ(rig.FieldText("AimCard", "PestControlInputField"), "40,20");
        }
        // s.button is a plain pointer; the string_view makes == compare characters rather than
        // addresses.
        if (std::string_view(s.button) == "ReadScheduleButton") {
            // Task 1 was typed as "1|关|" and is read back as "1| 关 |", with spaces. The next row
            // sends this form to the device, so the parser has to take both.
            EXPECT_NE(
                rig.FieldText("SettingsCard", "SettingsInputField").find("1| 关 |22:00-23:00|待机|日\n"),
                std::string::npos);
        }
    }
    std::cout << table;
    // The device's own counters show that each of these commands arrived exactly once, which a
    // status line alone cannot tell.
    EXPECT_EQ(rig.device->laserTests, 1);
    EXPECT_EQ(rig.device->factoryResets, 1);
    EXPECT_TRUE(rig.page.Overflowing().empty());
}

TEST(ConsoleScreen, WithTheLinkDownEveryCommandRefusesAndSendsNothing) {
    ConsoleRig rig;
    // Waits for the Bluetooth start to finish but makes no connection, so initialised and unlinked
    // is the state under test. Clearing the writes after that leaves only what the buttons cause.
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    EXPECT_EQ(rig.Status(), "蓝牙初始化成功！");
    rig.sim->ClearWrites();
    for (auto name : Zove::UI::Pages::BluetoothDemoUI::CommandButtonNames()) {
        if (name == "OTASelectFileButton" || name == "OTACancelUpgradeButton")
            continue; // no link needed: the picker, and a cancel that the manager refuses itself
        // The handler is called directly rather than tapped, so no scrolling is involved, and the
        // refusal has to be there at once, before another frame runs.
        rig.console->HandlerOf(name)();
        EXPECT_EQ(rig.Status(), "错误: 蓝牙未连接") << name;
    }
    EXPECT_TRUE(rig.sim->Writes().empty());
}

TEST(ConsoleScreen, ScanListRowsConnectAndStaleRows) {
    ConsoleRig rig;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    rig.Tap("LinkCard", "ScanButton");
    EXPECT_EQ(rig.Status(), "正在扫描设备...");
    ASSERT_TRUE(rig.Until([&] { return rig.console->RowCount() == 1; }));
    rig.page.WaitSeconds(3); // the device advertises again: still one row
    EXPECT_EQ(rig.console->RowCount(), 1u);
    auto* row = rig.page.Find(rig.PathOf("LinkCard", "Devices"))->Child(0);
    EXPECT_EQ(row->Find("Name")->GetComponent<Runtime::Text>()->text, "ZOVE-001");
    EXPECT_EQ(row->Find("Address")->GetComponent<Runtime::Text>()->text, ConsoleRig::MAC);
    // Only one row exists, so index 5 stands for a row that has gone. The handler must answer with
    // a message instead of reading past the list.
    rig.console->OnConnectClick(5);
    EXPECT_EQ(rig.Status(), "请先选择一个设备");
    ASSERT_TRUE(rig.ConnectByHand());
    rig.Tap("LinkCard", "DisconnectButton");
    ASSERT_TRUE(rig.Until([&] { return rig.LinkState() == "未连接"; }));
    EXPECT_TRUE(rig.Status().starts_with("已断开连接: ")) << rig.Status();
    EXPECT_NE(rig.console, nullptr);
}

TEST(ConsoleScreen, ARowTappedWhileLinkedStopsTheScanAndShowsTheManagersRefusal) {
    ConsoleRig rig;
    ASSERT_TRUE(rig.ConnectByHand());
    // Marks the end of the log so far, since connecting has already written its own lines. The
    // loop below then sees only what follows the tap.
    const size_t before = rig.page.Logs().Entries().size();
    rig.page.Tap(*rig.page.Find(rig.PathOf("LinkCard", "Devices"))->Child(0));
    rig.page.WaitFrames(2);
    std::vector<std::string> shown;
    const auto& entries = rig.page.Logs().Entries();
    // Keeps the console's own lines, leaves out those containing 扫描蓝牙, and cuts the 16 characters
    // of "[BluetoothDemo] " (1 + 13 + 1 + 1), so the list holds message text alone.
    for (size_t i = before; i < entries.size(); ++i)
        if (entries[i].text.starts_with("[BluetoothDemo] ") &&
            entries[i].text.find("扫描蓝牙") == std::string::npos)
            shown.push_back(entries[i].text.substr(16));
    // The command layer forwards the link's error a frame later.
    EXPECT_EQ(shown, (std::vector<std::string>{"已停止扫描", "正在连接: ZOVE-001...",
                                               "错误: 已连接到设备，请先断开连接",
                                               "通信错误: 蓝牙错误: 已连接到设备，请先断开连接",
                                               "错误: 蓝牙错误: 已连接到设备，请先断开连接"}));
    // The refused second connection must not cost the link that was already up.
    EXPECT_EQ(rig.LinkState(), std::string("已连接: ") + ConsoleRig::ADDRESS);
}

// The link's error and its failed start, then one frame later the command layer's copy of the
// error (it forwards every link error as a communication error).
TEST(ConsoleScreen, WithBluetoothOffTheStartSaysWhyAndThatItFailed) {
    ConsoleRig rig(ConsoleRig::Language::Chinese, true, Platform::AdapterState::Off);
    // The start runs and fails by itself, with no button pressed. The frames leave room for the
    // copy of the error that follows one frame after the first.
    rig.page.WaitFrames(5);
    std::vector<std::string> shown;
    // The three prefixes pick out the errors and the outcome of the start, so other start-up lines
    // do not disturb the comparison.
    for (const auto& entry : rig.page.Logs().Entries())
        if (entry.text.starts_with("[BluetoothDemo] 错误: ") ||
            entry.text.starts_with("[BluetoothDemo] 通信错误: ") ||
            entry.text.starts_with("[BluetoothDemo] 蓝牙初始化"))
            shown.push_back(entry.text.substr(16));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"错误: 蓝牙未开启", "蓝牙初始化失败！",
                                        "通信错误: 蓝牙错误: 蓝牙未开启", "错误: 蓝牙错误: 蓝牙未开启"}));
    // The log has one more line after this one, so the last line logged need not be the one the
    // status shows.
    EXPECT_EQ(rig.Status(), "通信错误: 蓝牙错误: 蓝牙未开启");
    EXPECT_EQ(rig.LinkState(), "未连接");
}

TEST(ConsoleScreen, FirmwareFileChecksAndAFlashByteIdentical) {
    ConsoleRig rig;
    TempFolder temp;
    ASSERT_TRUE(rig.ConnectByHand());
    // Makes one whole choice through the page and returns the status it leads to. The answer is
    // scripted before the tap, since the picker needs it once it opens. The wait goes by the count
    // of answers, not by the status, which could read the same twice. Two more frames then carry
    // the answer through the bridge to the console.
    auto pick = [&](const std::filesystem::path& path) {
        rig.picker->Script(Zove::Core::ScriptedFilePicker::File(path.string()));
        const int before = rig.picker->Answered();
        rig.Tap("FirmwareCard", "OTASelectFileButton");
        // EXPECT is used because ASSERT returns without a value, which a lambda that returns a
        // status cannot do.
        EXPECT_TRUE(rig.page.Driver().WaitFor([&] { return rig.picker->Answered() > before; }));
        rig.page.WaitFrames(2);
        // The console drops its subscriptions once a pick is answered, so picks made one after
        // another do not pile up handlers.
        EXPECT_EQ(rig.console->PickerSubscriptionCount(), 0u);
        return rig.Status();
    };
    // The sizes sit on both sides of each limit: 255 is refused and 256 taken, 1048577 refused and
    // 1048576 taken. The two large ones both print as 1.00 MB, so only the exact byte count tells
    // them apart.
    EXPECT_EQ(pick(WriteFile(temp, "small.bin", 255)), "错误: 文件太小 (255 B)，最小要求 256 B");
    EXPECT_EQ(pick(WriteFile(temp, "fw_v2.1.0.bin", 256)), "已选择固件: fw_v2.1.0.bin (256 B)");
    EXPECT_EQ(pick(WriteFile(temp, "big.bin", 1048577)), "错误: 文件太大 (1.00 MB)，最大限制 1.00 MB");
    EXPECT_EQ(rig.console->SelectedFirmwareData().size(), 256u) << "a refused file keeps the earlier choice";
    // Case does not matter in the extension, and the message prints it in lower case: FW.TXT is
    // refused as '.txt', while max.BIN below is accepted.
    EXPECT_EQ(pick(WriteFile(temp, "FW.TXT", 300)),
              "错误: 不支持的文件格式 '.txt'，请使用 .bin, .hex, .fw 文件");
    EXPECT_EQ(pick(WriteFile(temp, "max.BIN", 1048576)), "已选择固件: max.BIN (1.00 MB)");
    // This image is the one flashed below. 20000 / 1024 gives the 19.53 KB, and the device is told
    // the version found in the name.
    const auto image = WriteFile(temp, "fw_v1.2.3.bin", 20000);
    EXPECT_EQ(pick(image), "已选择固件: fw_v1.2.3.bin (19.53 KB)");

    // Two presses before the answer subscribe once.
    rig.picker->Script(Zove::Core::ScriptedFilePicker::Cancel());
    rig.picker->Script(Zove::Core::ScriptedFilePicker::Cancel());
    rig.console->OnOTASelectFileClick();
    rig.console->OnOTASelectFileClick();
    EXPECT_EQ(rig.Status(), "正在打开文件选择器...");
    // Three is one set of subscriptions. Subscribing on each press would give six, and one answer
    // would be handled twice.
    EXPECT_EQ(rig.console->PickerSubscriptionCount(), 3u);
    // Comparing the two counts waits until no pick is open, however many the two presses started.
    EXPECT_TRUE(rig.page.Driver().WaitFor([&] { return rig.picker->Picks() == rig.picker->Answered(); }));
    rig.page.WaitFrames(2);
    EXPECT_EQ(rig.Status(), "用户取消选择文件");

    // The cancelled picks left the chosen image alone, so the start still finds its 20000 bytes.
    rig.Tap("FirmwareCard", "OTAStartUpgradeButton");
    EXPECT_EQ(rig.Status(), "开始OTA升级: 文件大小=19.53 KB");
    rig.Tap("FirmwareCard", "OTAStartUpgradeButton");
    EXPECT_EQ(rig.Status(), "错误: OTA升级正在进行中，请等待完成或先取消");
    std::string midway; // a panel that shows a speed
    // The condition has a second job: each time it is polled it looks at the panel and keeps the
    // first text with a speed, because that text is gone by the time the flash is done.
    ASSERT_TRUE(rig.Until(
        [&] {
            if (midway.empty() && rig.Panel().find("/s\n") != std::string::npos)
                midway = rig.Panel();
            return rig.Status() == "OTA升级成功！设备将重启";
        },
        20000))
        << rig.Status();
    // The panel counts whole packets, not file bytes. At 253 bytes a packet, 79 packets hold 19987
    // bytes, so 20000 need 80, and 80 * 253 = 20240 bytes print as 19.77 KB, a little above the
    // 19.53 KB of the file.
    EXPECT_TRUE(std::regex_search(
        midway, std::regex(R"(^=== OTA升级中 ===\n进度: \d+/80 \(\d+\.\d%\)\n速度: \d+(\.\d\d KB)?( B)?/s\n)"
                           R"(剩余时间: \d+\.\d秒\n已传输: [\d.]+ (B|KB) / 19\.77 KB$)")))
        << midway;
    std::ifstream in(image, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rig.device->firmwareImage, bytes);
    // fw_v1.2.3 becomes 1 * 1000000 + 2 * 10000 + 3 * 100 = 1020300.
    EXPECT_EQ(rig.device->startVersion, 1020300u);

    // The same image again, cancelled by hand: its first report keeps the last transfer's speed.
    rig.Tap("FirmwareCard", "OTAStartUpgradeButton");
    ASSERT_TRUE(rig.Until([&] { return rig.Panel().starts_with("=== OTA升级中 ==="); }));
    EXPECT_EQ(rig.Panel().find("速度: 计算中..."), std::string::npos) << rig.Panel();
    rig.Tap("FirmwareCard", "OTACancelUpgradeButton");
    EXPECT_EQ(rig.Status(), "正在取消OTA升级...");
    ASSERT_TRUE(rig.Until([&] { return rig.Status() == "OTA升级已取消"; })) << rig.Status();
    // The status can report the cancel while the routine is still winding down, so its end is
    // awaited separately; a start made before that would be refused.
    ASSERT_TRUE(rig.Until([&] { return !rig.console->IsUpgradeRoutineRunning(); }));
    rig.Tap("FirmwareCard", "OTAStartUpgradeButton");
    EXPECT_EQ(rig.Status(), "开始OTA升级: 文件大小=19.53 KB")
        << "a start is taken again once the routine ended";
}

TEST(ConsoleScreen, ProgressTextsNeverDivideByZero) {
    ConsoleRig rig;
    rig.page.WaitSeconds(1);
    // Reports are handed to the console directly, with no device linked: packets done, total,
    // retry, retry limit. A total of 0 must give 0.0% instead of a division by it.
    rig.console->OnTransferProgress(0, 0, 0, 5);
    EXPECT_NE(rig.Panel().find("进度: 0/0 (0.0%)"), std::string::npos) << rig.Panel();
    rig.console->OnTransferProgress(10, 100, 0, 5);
    rig.console->OnTransferProgress(20, 100, 0, 5); // same frame: no time between
    EXPECT_NE(rig.Panel().find("速度: 计算中..."), std::string::npos) << rig.Panel();
    rig.page.WaitFrames(12); // 0.1 s
    // Ten packets since the report at 20 make 10 * 253 = 2530 bytes in 0.1 s, which is 25300 B/s
    // or 24.71 KB/s. The base is the latest report: counted from the one at 10, the speed would be
    // twice that. In all 30 * 253 = 7590 bytes are done, 7.41 KB.
    rig.console->OnTransferProgress(30, 100, 2, 5);
    EXPECT_NE(rig.Panel().find("(30.0%) (重试 2/5)"), std::string::npos) << rig.Panel();
    EXPECT_NE(rig.Panel().find("速度: 24.71 KB/s"), std::string::npos) << rig.Panel();
    EXPECT_NE(rig.Panel().find("已传输: 7.41 KB / 24.71 KB"), std::string::npos) << rig.Panel();
}

TEST(ConsoleScreen, FrameLogKeepsTwoHundredLinesAndHidesTheWifiPassword) {
    ConsoleRig rig;
    ASSERT_TRUE(rig.ConnectByHand());
    // The password is made of just two letters, so either of their bytes in a log means that a
    // part of it was shown.
    rig.TypeInto("PeripheralCard", "PeripheralInputField", "开关=开启, SSID=Bench, 密码=QzQzQz");
    rig.Press("PeripheralCard", "WriteWIFIButton");
    ASSERT_EQ(rig.Status(), "WIFI控制设置成功");

    // The device's 0x23 reply, cut into two chunks at every offset.
    const auto replies = rig.device->Handle({0x23, 0, {}});
    ASSERT_FALSE(replies.empty());
    // The reply was taken from the device directly, past the link, so its frame can be built here
    // and fed in as pieces of any length.
    const auto frame =
        Platform::DeviceFrameCodec::Build(replies[0].command, replies[0].readWrite, replies[0].data);
    // "Q" 0x51 and "z" 0x7A appear only in the password.
    for (size_t i = 0; i < frame.size(); ++i)
        if (frame[i] == 0x51 || frame[i] == 0x7A) {
            // Guards the test's own premise. If one of the two bytes also stood near the start of
            // the frame, the searches below would report a shown password where there is none.
            ASSERT_GT(i, 5u + 32u);
        }
    // The cut runs from 1 to size - 1, so both pieces hold at least one byte. Some cuts fall
    // inside the password, where the second piece begins without any frame header to tell what it
    // is.
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        rig.sim->Inject(
            {std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)),
             std::vector<uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end())});
        rig.page.WaitFrames(3);
    }
    // And one byte a chunk: no chunk of the password is shown on its own either.
    std::vector<std::vector<uint8_t>> bytes;
    for (uint8_t b : frame)
        bytes.push_back({b});
    rig.sim->Inject(bytes);
    rig.page.WaitFrames(3);
    // Each line starts with the wall clock ("[02:15:51] "), which may hold the same digits.
    for (const auto& line : Lines(rig.Log())) {
        // For "[02:15:51] " the mark is found at 9, so the frame text starts at 11. min keeps the
        // start within the line, since substr throws beyond its end.
        const auto bytes = line.substr(std::min(line.size(), line.find("] ") + 2));
        // Bytes are printed as two digits with a dash between them, so 51 here is one whole byte
        // and not the halves of two neighbours.
        EXPECT_EQ(bytes.find("51"), std::string::npos) << line;
        EXPECT_EQ(bytes.find("7A"), std::string::npos) << line;
    }
    // The app's log also holds ordinary text, where 51 may mean something else, so only a byte
    // between dashes counts.
    for (const auto& entry : rig.page.Logs().Entries())
        EXPECT_TRUE(entry.text.find("-51-") == std::string::npos &&
                    entry.text.find("-7A-") == std::string::npos)
            << entry.text;

    // A read logs a request and a reply, so 120 of them bring about 240 lines and push the log
    // past its limit.
    for (int i = 0; i < 120; ++i)
        rig.Press("StatusCard", "ReadWorkModeButton", 200);
    const auto lines = Lines(rig.Log());
    // Exactly 200 also shows that the log has no closing line feed, which Lines would count as one
    // more, empty line.
    EXPECT_EQ(lines.size(), 200u);
    // The arrows are alternatives and not a character class: each takes several bytes in UTF-8,
    // and a class over char would match just one of them.
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[\d\d:\d\d:\d\d\] (←|→) [0-9A-F*][0-9A-F*-]*)")))
            << line;
    // The newest line stands last and is a reply, so it is the oldest lines that are dropped.
    EXPECT_TRUE(lines.back().find(" ← ") != std::string::npos);
}

// The console sets the whole app's frame and screen when it is made, and leaves them; gone with a
// pick, a transfer and commands still open, nothing of it is called back.
TEST(ConsoleScreen, DestroyedWithAPickATransferAndCommandsOpenLeavesNoSubscription) {
    ConsoleRig rig;
    TempFolder temp;
    auto& app = rig.page.Driver().App();
    EXPECT_EQ(app.targetFrameRate, 120);
    EXPECT_EQ(app.vSyncCount, 0);
    EXPECT_TRUE(app.screenNeverSleeps);
    EXPECT_TRUE(Platform::ScreenAwake::IsHeld());
    ASSERT_TRUE(rig.ConnectByHand());
    // Loading the image without the picker keeps the count of answers at 0 for the one pick that
    // is left open below.
    rig.console->LoadFirmwareFile(WriteFile(temp, "fw_v1.0.0.bin", 8000).string());
    rig.Tap("FirmwareCard", "OTAStartUpgradeButton");
    rig.page.WaitFrames(20);
    rig.picker->Script(Zove::Core::ScriptedFilePicker::Cancel());
    rig.Tap("FirmwareCard", "OTASelectFileButton");
    // Their replies come after the console is gone.
    rig.console->OnReadWorkModeClick();
    rig.console->OnReadTimeClick();
    rig.console->OnOTAQueryVersionClick();
    rig.console->OnGetAllMosquitoDataClick();
    // The count may include subscribers other than the console, so the check after the destruction
    // expects exactly one fewer rather than none.
    const size_t before = rig.ota->OnTransferProgress.SubscriberCount();
    Runtime::Object::Destroy(&rig.console->GetObject());
    // The rig's pointer would dangle once the object is destroyed, so it is cleared at once,
    // before the next frames run.
    rig.console = nullptr;
    rig.page.WaitFrames(2);
    EXPECT_EQ(rig.ota->OnTransferProgress.SubscriberCount(), before - 1);
    EXPECT_EQ(rig.ota->OnStateChanged.SubscriberCount(), 0u);
    EXPECT_FALSE(rig.bridge->OnFileSelectCanceled.HasSubscribers());
    // Both counts are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(rig.bt->OnConnected.SubscriberCount() + rig.comm->OnRawDataSent.SubscriberCount(), 0u);
    // The pick is still answered, with no console left to hear it. The 30 seconds after it give
    // the open commands and the transfer time to come to an end, so a call into the destroyed
    // console would happen within the test.
    EXPECT_TRUE(rig.page.Driver().WaitFor([&] { return rig.picker->Answered() == 1; }));
    rig.page.WaitSeconds(30);
    EXPECT_EQ(app.targetFrameRate, 120);
    EXPECT_TRUE(Platform::ScreenAwake::IsHeld());
}

namespace {

// One language a test: each screen gets an app of its own, as a person starting the console does.
void ShowTheConsoleIn(ConsoleRig::Language language) {
    ConsoleRig rig(language);
    // A failed ASSERT leaves only this helper, but the helper is all that its two tests run, so
    // nothing continues without a link.
    ASSERT_TRUE(rig.ConnectByHand());
    // The result texts are the same for both languages, so one set of expectations serves both
    // runs.
    EXPECT_TRUE(rig.Press("StatusCard", "ReadDeviceInfoButton").starts_with("设备信息: 序列号="));
    EXPECT_EQ(rig.Press("PeripheralCard", "ReadRGBButton"), "RGB控制: 开关=开启, 颜色=255,128,0, 效果=常亮");
    // FF-80-00 in the frame is the colour 255,128,0 from the status line above, so the raw log and
    // the parsed result are held against each other.
    EXPECT_NE(rig.Log().find(" ← AA-55-22-00-06-00-01-FF-80-00-01-29-DB"), std::string::npos) << rig.Log();
    auto* scroll = rig.page.Get<Runtime::ScrollRect>("BluetoothDemo/Content/Body");
    // The presses may have scrolled the page, so the body goes back to the top, with two frames to
    // settle, before the picture is taken.
    scroll->Content()->anchoredPosition.y = 0;
    rig.page.WaitFrames(2);
    // Adds one failure for each text that does not fit, so a run lists them all and still takes
    // the picture.
    for (const auto& t : rig.page.Overflowing())
        ADD_FAILURE() << t;
    rig.page.Screenshot("console", "linked");
    rig.Reveal(rig.PathOf("PeripheralCard", "ReadRGBButton"));
    for (const auto& t : rig.page.Overflowing())
        ADD_FAILURE() << t;
    rig.page.Screenshot("console", "peripherals");
    // The field is emptied first so that the text in the picture can only come from the read.
    rig.TypeInto("SettingsCard", "SettingsInputField", "");
    EXPECT_EQ(rig.Press("SettingsCard", "ReadScheduleButton"), "定时任务读取成功，共 1 个任务");
    rig.Reveal(rig.PathOf("SettingsCard", "SettingsInputField"));
    for (const auto& t : rig.page.Overflowing())
        ADD_FAILURE() << t;
    rig.page.Screenshot("console", "schedules");
}

} // namespace

TEST(ConsoleScreen, ScreenshotsInChinese) {
    ShowTheConsoleIn(ConsoleRig::Language::Chinese);
}

TEST(ConsoleScreen, ScreenshotsInEnglish) {
    ShowTheConsoleIn(ConsoleRig::Language::English);
}

TEST(ConsoleScreen, AllKillRecordsAreListedTenAtMost) {
    ConsoleRig rig;
    // The records are set before linking, and there are more than ten, so that the shortened list
    // is reached.
    rig.device->killRecords = Platform::SimulatedDevice::SampleKillRecords(25);
    ASSERT_TRUE(rig.ConnectByHand());
    rig.Tap("StatusCard", "GetAllMosquitoDataButton");
    // The console keeps all 25 records in memory although its text shows ten, so the two are
    // checked separately.
    ASSERT_TRUE(rig.Until([&] { return rig.console->MosquitoDataList().size() == 25; }));
    rig.page.WaitFrames(2);
    EXPECT_EQ(rig.Status(), "已请求 25 条蚊虫数据，等待接收...");
    const auto lines = Lines(rig.console->MosquitoDataDisplay->text);
    ASSERT_EQ(lines.size(), 14u); // heading, dashes, ten records, the rest, and the last line feed
    EXPECT_EQ(lines[0], "共 25 条蚊虫数据:");
    EXPECT_EQ(lines[1], std::string(40, '-'));
    EXPECT_TRUE(lines[2].starts_with("1. ")) << lines[2];
    EXPECT_TRUE(lines[11].starts_with("10. ")) << lines[11];
    EXPECT_EQ(lines[12], "... 还有 15 条数据");
    rig.Reveal(rig.PathOf("StatusCard", "Records"));
    EXPECT_TRUE(rig.page.Overflowing().empty());
    rig.page.Screenshot("console", "records");
}
