#!/usr/bin/env python3
"""Writes the bench console's template (console/templates/BluetoothDemo.json) from the common
bundle's blocks and style tokens, and prints its language lines (run from anywhere)."""
import json, os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
W = 936          # inside a card: 1080 - 2 x margin - 2 x cardPadding
GAP = 16
BUTTON_H = 104   # a touch target with room for a caption line
COLS = 2

def rect(amin, amax, pivot, pos, size):
    return {"anchorMin": amin, "anchorMax": amax, "pivot": pivot, "anchoredPosition": pos, "sizeDelta": size}

def at(x, y, w, h):
    """Top-left placement inside a card's content."""
    return rect([0, 1], [0, 1], [0, 1], [x, -y], [w, h])

def full():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])

def text(style, color, align="MiddleLeft", value="", **more):
    c = {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align, "raycastTarget": False}
    c.update(more)
    return c

def key(k):
    return {"type": "MultiLanguageText", "textKey": k}

LINES = []   # (key, zh, en) for the language table

def label(name, r, k, zh, en, style="caption", color="textSecondary", align="MiddleLeft"):
    LINES.append((k, zh, en))
    return {"name": name, "rect": r, "components": [text(style, color, align), key(k)]}

def button(name, r, zh, en, kind="SecondaryButton"):
    k = "console_btn_" + name
    LINES.append((k, zh, en))
    return {"place": "common:" + kind, "name": name, "rect": r,
            "set": {"Label": {"Text": {"textStyle": "caption"}}},
            "components": {"Label": [key(k)]}}

def field(name, r, hint_key, zh, en, lines=1):
    LINES.append((hint_key, zh, en))
    align = "MiddleLeft" if lines == 1 else "UpperLeft"
    inner = rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-32, -16])
    return {"name": name, "rect": r,
            "components": [{"type": "Image", "sprite": {"sprite": "common:button"}, "imageType": "Sliced",
                            "color": "background", "raycastTarget": True},
                           {"type": "InputField", "textComponent": {"ref": "@/Text"},
                            "placeholder": {"ref": "@/Placeholder"}, "multiLine": lines > 1}],
            "children": [{"name": "Text", "rect": inner, "components": [text("small", "textPrimary", align)]},
                         {"name": "Placeholder", "rect": inner,
                          "components": [text("small", "textDisabled", align), key(hint_key)]}]}

def toggle(name, r, k, zh, en):
    LINES.append((k, zh, en))
    return {"name": name, "rect": r,
            "components": [{"type": "Image", "color": [1, 1, 1, 0], "raycastTarget": True}, {"type": "Toggle"}],
            "children": [
                {"name": "Box", "rect": rect([0, 0.5], [0, 0.5], [0, 0.5], [0, 0], [56, 56]),
                 "components": [{"type": "Image", "sprite": {"sprite": "common:button"}, "imageType": "Sliced",
                                 "color": "divider", "raycastTarget": False}]},
                {"name": "Check", "rect": rect([0, 0.5], [0, 0.5], [0, 0.5], [8, 0], [40, 40]),
                 "components": [{"type": "Image", "sprite": {"sprite": "common:button"}, "imageType": "Sliced",
                                 "color": "primary", "raycastTarget": False}]},
                {"name": "Label", "rect": rect([0, 0], [1, 1], [0, 0.5], [72, 0], [-72, 0]),
                 "components": [text("caption", "textPrimary"), key(k)]}]}

def grid(y, names):
    """Buttons two to a row from y; returns the nodes and the height used."""
    nodes = []
    cw = (W - GAP * (COLS - 1)) // COLS
    for i, (name, zh, en) in enumerate(names):
        row, col = divmod(i, COLS)
        nodes.append(button(name, at(col * (cw + GAP), y + row * (BUTTON_H + GAP), cw, BUTTON_H), zh, en))
    rows = (len(names) + COLS - 1) // COLS
    return nodes, rows * (BUTTON_H + GAP) - GAP

def card(name, title_key, zh, en, content, height):
    LINES.append((title_key, zh, en))
    # Below the card's title, which is the card's own heading line.
    for n in content:
        n["rect"]["anchoredPosition"][1] -= 82
    content = [{"name": "Heading", "rect": at(0, 0, W, 58),
                "components": [text("heading", "textPrimary"), key(title_key)]}] + content
    return {"place": "common:Card", "name": name,
            "set": {"": {"rect": {"sizeDelta": ["-margin", height + 130]}}},
            "components": {"": [{"type": "LayoutElement", "preferredHeight": height + 130}]},
            "children": {"Content": content}}

REFS = {}

def ref(member, path):
    REFS[member] = {"ref": path}

cards = []
ROOT = "Content/Body/Viewport/Cards/"

# --- link ---
c = "LinkCard"
content = [
    {"name": "LinkState", "rect": at(0, 0, W, 56), "components": [text("body", "primary", value="")]},
    {"name": "Status", "rect": at(0, 64, W, 300), "components": [text("small", "textPrimary", "UpperLeft")]},
]
nodes, h = grid(380, [("ScanButton", "扫描设备", "Scan"), ("StopScanButton", "停止扫描", "Stop scan"),
                      ("DisconnectButton", "断开连接", "Disconnect"), ("ResetBluetoothButton", "重置蓝牙", "Reset Bluetooth")])
calls = {"ScanButton": "OnScanClick", "StopScanButton": "OnStopScanClick", "DisconnectButton": "OnDisconnectClick",
         "ResetBluetoothButton": "OnResetBluetoothClick"}
for n in nodes:
    n["set"][""] = {"Button": {"onClick": [{"target": "", "call": "BluetoothDemoUI." + calls[n["name"]]}]}}
content += nodes
y = 380 + h + 24
content.append(label("DevicesLabel", at(0, y, W, 48), "console_devices", "扫描到的设备（点按连接）",
                     "Devices found (tap to connect)"))
y += 56
content.append({"name": "Devices", "rect": at(0, y, W, 3 * 112),
                "components": [{"type": "VerticalLayoutGroup", "spacing": 8, "childControlWidth": True,
                                "childControlHeight": False, "childForceExpandWidth": True,
                                "childForceExpandHeight": False}]})
content.append({"name": "DeviceRow", "active": False, "rect": at(0, y, W, 104),
                "components": [{"type": "Image", "sprite": {"sprite": "common:button"}, "imageType": "Sliced",
                                "color": "background", "raycastTarget": True},
                               {"type": "Button"},
                               {"type": "DeviceUI", "deviceNameText": {"ref": "@/Name"},
                                "deviceAddressText": {"ref": "@/Address"}, "deviceRssiText": {"ref": "@/Rssi"}}],
                "children": [
                    {"name": "Name", "rect": rect([0, 1], [1, 1], [0, 1], [24, -4], [-200, 52]),
                     "components": [text("caption", "textPrimary")]},
                    {"name": "Address", "rect": rect([0, 0], [1, 0], [0, 0], [24, 4], [-200, 44]),
                     "components": [text("small", "textSecondary")]},
                    {"name": "Rssi", "rect": rect([1, 0.5], [1, 0.5], [1, 0.5], [-24, 0], [160, 56]),
                     "components": [text("caption", "textSecondary", "MiddleRight")]}]})
y += 3 * 112
cards.append(card(c, "console_link", "连接", "Link", content, y))
ref("deviceStatusText", ROOT + c + "/Content/LinkState")
ref("StatusText", ROOT + c + "/Content/Status")
ref("deviceListParent", ROOT + c + "/Content/Devices")
ref("deviceTemplate", ROOT + c + "/Content/DeviceRow")

# --- frame log ---
c = "LogCard"
content = [{"name": "LogView", "rect": at(0, 0, W, 560),
            "components": [{"type": "Image", "sprite": {"sprite": "common:button"}, "imageType": "Sliced",
                            "color": "background", "raycastTarget": True},
                           {"type": "ScrollRect", "horizontal": False, "vertical": True,
                            "content": {"ref": ROOT + c + "/Content/LogView/Viewport/Log"},
                            "viewport": {"ref": ROOT + c + "/Content/LogView/Viewport"}}],
            "children": [{"name": "Viewport", "rect": rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-24, -24]),
                          "components": [{"type": "Image", "color": [1, 1, 1, 1], "raycastTarget": True},
                                         {"type": "Mask", "showMaskGraphic": False}],
                          "children": [{"name": "Log", "rect": rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]),
                                        "components": [text("small", "textPrimary", "UpperLeft"),
                                                       {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]}]}]}]
cards.append(card(c, "console_frames", "收发帧（最近 200 行）", "Frames (last 200 lines)", content, 560))
ref("revicedText", ROOT + c + "/Content/LogView/Viewport/Log")

def group(cname, title_key, zh, en, field_member, field_hint, fzh, fen, field_lines, buttons, extra_top=None,
          after=None):
    content = []
    y = 0
    if extra_top:
        content += extra_top[0]
        y = extra_top[1]
    if field_member:
        fh = 72 if field_lines == 1 else 40 * field_lines + 24
        content.append(field(field_member, at(0, y, W, fh), field_hint, fzh, fen, field_lines))
        ref(field_member, ROOT + cname + "/Content/" + field_member)
        y += fh + 24
    nodes, h = grid(y, buttons)
    content += nodes
    for n in nodes:
        REFS.setdefault("commandButtons", []).append({"ref": ROOT + cname + "/Content/" + n["name"]})
    y += h
    if after:
        content += after(y)
        y += after.height
    cards.append(card(cname, title_key, zh, en, content, y))

group("UsersCard", "console_users", "设备用户", "Device users", "UsernameInput", "console_hint_user",
      "用户名（1-16 个字符）", "User name (1-16 characters)", 1,
      [("QueryRegistrationButton", "查询注册状态", "Registration state"),
       ("RegisterDeviceButton", "注册设备", "Register device"),
       ("UserLoginButton", "用户登录", "Log in user"), ("QueryUserListButton", "查询用户列表", "List users"),
       ("UnregisterUserButton", "注销用户", "Unregister user"),
       ("FingerprintEnableButton", "设置指纹使能", "Set fingerprint use"),
       ("FingerprintRecordButton", "录制指纹", "Record fingerprint")],
      extra_top=([toggle("FingerprintEnableToggle", at(0, 0, W, 72), "console_fingerprint_on", "指纹使能",
                         "Fingerprint enabled")], 88))
ref("FingerprintEnableToggle", ROOT + "UsersCard/Content/FingerprintEnableToggle")

group("SettingsCard", "console_settings", "语言、时间与定时任务", "Language, clock and schedules",
      "SettingsInputField", "console_hint_settings", "时间 yyyy-MM-dd HH:mm:ss，或定时任务表",
      "Time yyyy-MM-dd HH:mm:ss, or the schedule table", 12,
      [("ReadLanguageButton", "读取语言", "Read language"), ("WriteLanguageButton", "写入语言", "Write language"),
       ("ReadTimeButton", "读取时间", "Read clock"), ("WriteTimeButton", "写入时间", "Write clock"),
       ("ReadScheduleButton", "读取定时任务", "Read schedules"),
       ("WriteScheduleButton", "写入定时任务", "Write schedules")],
      extra_top=([toggle("LanguageToggle", at(0, 0, W, 72), "console_language_zh", "中文（关闭为英文）",
                         "Chinese (off: English)")], 88))
ref("LanguageToggle", ROOT + "SettingsCard/Content/LanguageToggle")

group("PeripheralCard", "console_peripherals", "外设", "Peripherals", "PeripheralInputField",
      "console_hint_peripheral", "键=值，例如 开关=开启, 时间=5分钟", "key=value, e.g. 开关=开启, 时间=5分钟", 3,
      [("ReadLCDSleepButton", "读取LCD休眠", "Read LCD sleep"), ("WriteLCDSleepButton", "写入LCD休眠", "Write LCD sleep"),
       ("ReadLCDBrightnessButton", "读取LCD亮度", "Read LCD brightness"),
       ("WriteLCDBrightnessButton", "写入LCD亮度", "Write LCD brightness"),
       ("ReadRGBButton", "读取RGB灯", "Read RGB light"), ("WriteRGBButton", "写入RGB灯", "Write RGB light"),
       ("ReadWIFIButton", "读取WiFi", "Read WiFi"), ("WriteWIFIButton", "写入WiFi", "Write WiFi"),
       ("ReadBLEButton", "读取BLE名称", "Read BLE name"), ("WriteBLEButton", "写入BLE名称", "Write BLE name"),
       ("ReadMultimediaButton", "读取多媒体", "Read multimedia"),
       ("WriteMultimediaButton", "写入多媒体", "Write multimedia"),
       ("ReadFillLightButton", "读取补光灯", "Read fill light"),
       ("WriteFillLightButton", "写入补光灯", "Write fill light"),
       ("ReadVisibleLaserButton", "读取可见激光", "Read aiming laser"),
       ("WriteVisibleLaserButton", "写入可见激光", "Write aiming laser"),
       ("ReadFillLightConnectionButton", "补光灯连接状态", "Fill light link")])

group("AimCard", "console_aim", "角度与距离", "Angle and distances", "PestControlInputField", "console_hint_aim",
      "角度（度）或 检测距离,瞄准距离", "Angle (degrees) or detection,aim distance", 1,
      [("ReadAngleButton", "读取角度", "Read angle"), ("WriteAngleButton", "写入角度", "Write angle"),
       ("ReadDistanceButton", "读取距离", "Read distances"), ("WriteDistanceButton", "写入距离", "Write distances")])

group("SafetyCard", "console_safety", "安全传感器", "Safety sensors", "SafetySettingInputField",
      "console_hint_safety", "以逗号分隔的数值，例如 1,1,100", "Comma-separated numbers, e.g. 1,1,100", 1,
      [("ReadMillimeterWaveButton", "读取毫米波雷达", "Read radar"),
       ("WriteMillimeterWaveButton", "写入毫米波雷达", "Write radar"),
       ("ReadVisualDetectionButton", "读取视觉检测", "Read camera detection"),
       ("WriteVisualDetectionButton", "写入视觉检测", "Write camera detection"),
       ("ReadAccelerometerSettingButton", "读取加速度设置", "Read accelerometer"),
       ("WriteAccelerometerSettingButton", "写入加速度设置", "Write accelerometer"),
       ("ReadAccelerometerDataButton", "读取加速度数据", "Accelerometer data"),
       ("ReadTemperatureMonitorButton", "读取温度监控", "Read temperature guard"),
       ("WriteTemperatureMonitorButton", "写入温度监控", "Write temperature guard"),
       ("ReadEnvironmentChangeButton", "读取环境变化", "Environment change"),
       ("TriggerLaserTestButton", "激光试射", "Laser test shot")])

class Records:
    height = 24 + 520
    def __call__(self, y):
        return [{"name": "Records", "rect": at(0, y + 24, W, 520),
                 "components": [text("small", "textPrimary", "UpperLeft")]}]

group("StatusCard", "console_status", "状态与蚊虫记录", "Status and kill records", "StatusQueryInputField",
      "console_hint_status", "工作模式、设备信息行或 起始,结束", "Work mode, device line or start,end", 2,
      [("ReadWorkModeButton", "读取工作模式", "Read work mode"), ("WriteWorkModeButton", "写入工作模式", "Write work mode"),
       ("ReadHardwareStatusButton", "硬件状态", "Hardware state"), ("ReadDeviceInfoButton", "读取设备信息", "Read device info"),
       ("WriteDeviceInfoButton", "写入设备信息", "Write device info"), ("ReadStatisticsButton", "统计数据", "Statistics"),
       ("QueryMosquitoDataButton", "查询蚊虫范围", "Query record range"),
       ("ReadSensorDataButton", "传感器数据", "Sensor data"),
       ("GetAllMosquitoDataButton", "获取所有蚊虫数据", "Get all kill records")],
      after=Records())
ref("MosquitoDataDisplay", ROOT + "StatusCard/Content/Records")

class Panel:
    height = 24 + 400
    def __call__(self, y):
        return [{"name": "Info", "rect": at(0, y + 24, W, 400), "components": [text("small", "textPrimary", "UpperLeft")]}]

group("FirmwareCard", "console_firmware", "固件升级", "Firmware update", "FilePathInput", "console_hint_path",
      "没有系统文件选择器时，在此输入固件路径", "Without a system file chooser, type the firmware path here", 1,
      [("OTAQueryVersionButton", "查询版本", "Query versions"), ("OTASelectFileButton", "选择固件文件", "Choose firmware"),
       ("OTAStartUpgradeButton", "开始升级", "Start update"), ("OTACancelUpgradeButton", "取消升级", "Cancel update")],
      after=Panel())
ref("OTAInfoText", ROOT + "FirmwareCard/Content/Info")

# Factory reset on a card of its own, in the destructive style.
reset = button("FactoryResetButton", at(0, 0, W, 120), "恢复出厂设置（立即执行）", "Factory reset (at once)",
               "DestructiveButton")
cards.append(card("ResetCard", "console_reset", "维护", "Maintenance", [reset], 120))
REFS["commandButtons"].append({"ref": ROOT + "ResetCard/Content/FactoryResetButton"})

# In-template references ("@/x") are written from the root of the console.
def resolve_tree(node, path):
    here = (path + "/" if path else "") + node["name"] if "name" in node else path
    for comp in (node.get("components") or []) if isinstance(node.get("components"), list) else []:
        for k, v in comp.items():
            if isinstance(v, dict) and isinstance(v.get("ref"), str) and v["ref"].startswith("@/"):
                v["ref"] = here + "/" + v["ref"][2:]
    kids = node.get("children")
    if isinstance(kids, list):
        for k in kids:
            resolve_tree(k, here)
    elif isinstance(kids, dict):
        for sub, lst in kids.items():
            for k in lst:
                resolve_tree(k, here + "/" + sub)

for cd in cards:
    resolve_tree(cd, "Content/Body/Viewport/Cards")

LINES.append(("console_title", "BLE 调试台", "BLE bench console"))
body = {"name": "Body", "rect": full(),
        "components": [{"type": "ScrollRect", "horizontal": False, "vertical": True,
                        "content": {"ref": "Content/Body/Viewport/Cards"}, "viewport": {"ref": "Content/Body/Viewport"}}],
        "children": [{"name": "Viewport", "rect": full(),
                      "components": [{"type": "Image", "color": [1, 1, 1, 1], "raycastTarget": True},
                                     {"type": "Mask", "showMaskGraphic": False}],
                      "children": [{"name": "Cards", "rect": rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]),
                                    "components": [{"type": "VerticalLayoutGroup", "spacing": "cardGap",
                                                    "padding": [48, 48, 32, 48],
                                                    "childControlWidth": True, "childControlHeight": True,
                                                    "childForceExpandWidth": True, "childForceExpandHeight": False},
                                                   {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                                    "children": cards}]}]}
page = {
    "name": "BluetoothDemo", "rect": full(),
    "components": [{"type": "Image", "color": "background", "raycastTarget": True},
                   dict({"type": "BluetoothDemoUI"}, **REFS)],
    "children": [
        {"name": "StatusBar", "rect": rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]),
         "components": [{"type": "Image", "color": "surface", "raycastTarget": False}]},
        {"place": "common:TopBar", "name": "TopBar",
         "rect": rect([0, 1], [1, 1], [0.5, 1], [0, "-statusBar"], [0, "topBarHeight"]),
         "set": {"Title": {"Text": {"text": ""}}},
         "components": {"Title": [key("console_title")]}},
        {"name": "Content", "rect": rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -288]), "children": [body]},
    ],
}

out = os.path.join(HERE, "console", "templates", "BluetoothDemo.json")
with open(out, "w", encoding="utf-8") as f:
    json.dump(page, f, ensure_ascii=False, indent=1)
    f.write("\n")
if "--language" in sys.argv:
    for k, zh, en in sorted(set(LINES)):
        print(json.dumps({"key": k, "zh": zh, "en": en}, ensure_ascii=False) + ",")
