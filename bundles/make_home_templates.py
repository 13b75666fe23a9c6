#!/usr/bin/env python3
"""Writes the home page template (home/templates/homePage.json) and the templates of the pages it
opens that have no page of their own yet (run from anywhere; writes next to this script)."""
import json, os, sys

# Colours are the common bundle's style tokens, resolved when the template loads.
_STYLE = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "common", "style.json")))
C = {name: name for name in _STYLE["colors"]}

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, left, right, center, node, image, key  # noqa: E402

def text(size, color, align="MiddleLeft", bold=False, value=""):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}
    if bold: c["fontStyle"] = "Bold"
    return c

def button(call=None, target="", arg=None):
    b = {"type": "Button"}
    if call:
        binding = {"target": target, "call": call}
        if arg is not None: binding["arg"] = arg
        b["onClick"] = [binding]
    return b

def label(name, r, k, size, color, align="MiddleLeft", bold=False):
    return node(name, r, [text(size, color, align, bold), key(k)])

def icon(name, r, sprite, color):
    return node(name, r, [image(color, "home:" + sprite)])

def card(name, r, comps=(), children=()):
    return node(name, r, [image(C["surface"], "common:panel", True)] + list(comps), children)

def row(name, y, k, valueName, call, root):
    return node(name, top(y, 130, 24), [image([1, 1, 1, 0], ray=True), button(call, root)], [
        label("Label", left(24, 520, 90), k, 38, C["textPrimary"]),
        node(valueName, right(96, 360, 90), [text(38, C["textSecondary"], "MiddleRight", value="--")]),
        icon("Chevron", right(24, 48, 48), "chevron_right", C["textSecondary"]),
    ])

def top_bar(title_key, back_call=None, back_target=""):
    return node("TopBar", top(96, 144), [image(C["surface"])], [
        node("Back", left(0, 144, 144), [image([1, 1, 1, 0], ray=True), button(back_call, back_target)],
             [icon("Icon", center(0, 0, 72, 72), "chevron_left", C["textPrimary"])]),
        label("Title", center(0, 0, 720, 100), title_key, 56, C["textPrimary"], "MiddleCenter", True),
    ])

def sub_page(name, title_key):
    return node(name, full(), [image(C["background"], ray=True)], [top_bar(title_key)], active=True)

ROOT = ""
mode_buttons = []
for i, (name, k, call) in enumerate([("Standby", "100094", "OnStandbyClick"), ("Scan", "100095", "OnScanClick"),
                                      ("Armed", "100096", "OnArmedClick")]):
    mode_buttons.append(node(name, rect([0, 0], [0, 0], [0, 0], [24 + i * 320, 24], [296, 112]),
                             [image(C["background"], "common:button", True, True),
                              button("HomePageDeviceCtrl." + call, "Normal/ModeCard")],
                             [label("Label", full(), k, 38, C["textPrimary"], "MiddleCenter"),
                              node("Selected", full(), [image(C["primary"], "common:button", True)],
                                   [label("Label", full(), k, 38, C["onPrimary"], "MiddleCenter")], active=False)]))

state_card = card("StateCard", top(32, 360, 48), [{"type": "HomePageDeviceState",
        # Offline a ring, online a filled dot, beside the text: the state is never told by colour alone.
        "onlineState": [{"sprite": "ring"}, {"sprite": "dot"}],
        "onlineStateIcon": {"ref": "Normal/StateCard/Online/Dot"},
        "onlineStateText": {"ref": "Normal/StateCard/Online/Text"},
        "stateBgColor": [C["textDisabled"], C["primary"]],
        "bluetoothStateIcon": {"ref": "Normal/StateCard/Links/Bluetooth"},
        "wifiStateIcon": {"ref": "Normal/StateCard/Links/Wifi"},
        "bluetoothSearchIcon": {"ref": "Normal/StateCard/Links/Search"}}], [
    icon("Device", left(24, 288, 240, 10), "device", C["primary"]),
    node("Online", rect([0, 1], [0, 1], [0, 1], [340, -40], [500, 72]), [], [
        icon("Dot", left(0, 24, 24), "ring", C["success"]),
        node("Text", left(40, 440, 72), [text(44, C["textPrimary"], bold=True)]),
    ]),
    node("Links", rect([0, 1], [0, 1], [0, 1], [340, -124], [500, 72]), [], [
        icon("Bluetooth", left(0, 72, 72), "bluetooth", C["textDisabled"]),
        icon("Wifi", left(96, 72, 72), "wifi", C["textDisabled"]),
        icon("Search", left(192, 72, 72), "search", C["textSecondary"]),
    ]),
    label("LastKillLabel", rect([0, 0], [0, 0], [0, 0], [340, 96], [600, 48]), "home_last_kill", 32, C["textSecondary"]),
    node("LastKill", rect([0, 0], [0, 0], [0, 0], [340, 32], [600, 60]),
         [{**text(38, C["textPrimary"], value="--"), "richText": True}]),
    node("ErrorTipButton", rect([1, 1], [1, 1], [1, 1], [-24, -24], [96, 96]),
         [image([1, 1, 1, 0], ray=True), button("SetActive", "Normal/ErrorTip", True)],
         [icon("Icon", center(0, 0, 72, 72), "warning", C["danger"])], active=False),
])

mode_card = card("ModeCard", top(424, 280, 48), [{"type": "HomePageDeviceCtrl",
        "deviceCtrlButtons": [{"ref": "Normal/ModeCard/Lock"}, {"ref": "Normal/ValuesCard/Fov"},
                              {"ref": "Normal/ValuesCard/Distance"}, {"ref": "Normal/ValuesCard/Light"},
                              {"ref": "Normal/ValuesCard/Safety"}],
        "lockImage": {"ref": "Normal/ModeCard/Lock/Icon"},
        "valueColors": [C["textDisabled"], C["textSecondary"]],
        "fovText": {"ref": "Normal/ValuesCard/Fov/Value"}, "lensText": {"ref": "Normal/ValuesCard/Distance/Value"},
        "lightText": {"ref": "Normal/ValuesCard/Light/Value"}, "safeText": {"ref": "Normal/ValuesCard/Safety/Value"},
        "lockIcon": {"ref": "Normal/ModeCard/Lock/Icon"},
        "standbySelected": {"ref": "Normal/ModeCard/Modes/Standby/Selected"},
        "scanSelected": {"ref": "Normal/ModeCard/Modes/Scan/Selected"},
        "armedSelected": {"ref": "Normal/ModeCard/Modes/Armed/Selected"}}], [
    label("Title", rect([0, 1], [1, 1], [0, 1], [24, -24], [-200, 80]), "home_work_mode", 44, C["textPrimary"], bold=True),
    node("Lock", rect([1, 1], [1, 1], [1, 1], [-24, -16], [96, 96]),
         [image([1, 1, 1, 0], ray=True), button("HomePageDeviceCtrl.OnLockClick", "Normal/ModeCard")],
         [icon("Icon", center(0, 0, 72, 72), "locked", C["textSecondary"])]),
    node("Modes", rect([0, 0], [1, 0], [0, 0], [0, 0], [0, 160]), [], mode_buttons),
])
mode_card["components"][1].pop("lockIcon")

values_card = card("ValuesCard", top(736, 650, 48), [], [
    row("Fov", 0, "home_fov", "Value", "HomePageCtrl.ShowFovSettingPage", ROOT),
    row("Distance", 130, "home_distance", "Value", "HomePageCtrl.ShowLensSettingPage", ROOT),
    row("Light", 260, "home_fill_light", "Value", "HomePageCtrl.ShowLightSettingPage", ROOT),
    row("Safety", 390, "home_safety", "Value", "HomePageCtrl.ShowSafetySettingPage", ROOT),
    # The device's own WiFi, set over BLE; it has no value to show.
    node("Wifi", top(520, 130, 24), [image([1, 1, 1, 0], ray=True), button("HomePageCtrl.EnterWifiPage", ROOT)], [
        label("Label", left(24, 520, 90), "page_wifi", 38, C["textPrimary"]),
        icon("Chevron", right(24, 48, 48), "chevron_right", C["textSecondary"]),
    ]),
])
for r in values_card["children"]:
    r["rect"]["anchoredPosition"][1] -= 0

schedule_card = card("ScheduleCard", top(1418, 130, 48), [
    {"type": "HomePageSchedule", "scheduleText": {"ref": "Normal/ScheduleCard/Value"}},
    {"type": "Button"}], [
    label("Label", left(24, 400, 90), "home_schedule", 38, C["textPrimary"]),
    node("Value", right(96, 480, 90), [text(38, C["textSecondary"], "MiddleRight")]),
    icon("Chevron", right(24, 48, 48), "chevron_right", C["textSecondary"]),
])
# The whole card is the schedule page's button: its plate takes the taps.
schedule_card["components"][0]["raycastTarget"] = True

def tab(i, k):
    return node("Tab%d" % i, rect([i / 4, 0], [(i + 1) / 4, 1], [0.5, 0.5], [0, 0], [-8, -8]),
                [image([1, 1, 1, 0], ray=True), button("HomePageChartsCtrl.ChangeChart", "Normal/ChartsCard", i)], [
        node("Selected", full(), [image(C["primary"], "common:button", True)],
             [label("Label", full(), k, 32, C["onPrimary"], "MiddleCenter")], active=(i == 0)),
        node("Normal", full(), [], [label("Label", full(), k, 32, C["textSecondary"], "MiddleCenter")],
             active=(i != 0)),
    ])

PERIODS = [("home_period_day", 24), ("home_period_week", 7), ("home_period_month", 31), ("home_period_year", 12)]
charts = []
for i, (k, bars) in enumerate(PERIODS):
    charts.append({"name": "Chart%d" % i, "place": "common:BarChartCard", "active": i == 0,
                   "rect": rect([0, 1], [1, 1], [0.5, 1], [0, -232], [0, 560]),
                   "set": {"": {"Barchart": {"dataCount": bars}, "Image": {"color": [1, 1, 1, 0]}},
                           # Narrow bars and gaps, so that a month's 31 fit the card.
                           "Plot/Bars": {"HorizontalLayoutGroup": {"spacing": 4 if bars > 12 else 16}},
                           "Plot/Bars/Bar": {"rect": {"sizeDelta": [4, 0]}},
                           "Title": {"MultiLanguageText": {"textKey": "home_kills_title"}}}})

charts_card = card("ChartsCard", top(1580, 1420, 48), [{"type": "HomePageChartsCtrl",
        "barcharts": [{"ref": "Normal/ChartsCard/Chart%d" % i} for i in range(4)],
        "radarHeatmap": {"ref": "Normal/ChartsCard/Heatmap"}, "totalText": {"ref": "Normal/ChartsCard/Total/Value"},
        "changeChartBtns": [{"ref": "Normal/ChartsCard/Tabs/Tab%d/Selected" % i} for i in range(4)] +
                           [{"ref": "Normal/ChartsCard/Tabs/Tab%d/Normal" % i} for i in range(4)]}], [
    node("Tabs", rect([0, 1], [1, 1], [0.5, 1], [0, -24], [-48, 96]), [image(C["background"], "common:button", True)],
         [tab(i, k) for i, (k, _) in enumerate(PERIODS)]),
    node("Total", rect([0, 1], [1, 1], [0.5, 1], [0, -136], [-48, 80]), [], [
        label("Label", left(0, 400, 80), "home_kills_total", 38, C["textSecondary"]),
        node("Value", right(0, 400, 80), [text(48, C["textPrimary"], "MiddleRight", True, "0")]),
    ]),
] + charts + [
    {"name": "Heatmap", "place": "common:HeatmapCard", "rect": rect([0, 0], [1, 0], [0.5, 0], [0, 16], [0, 600]),
     "set": {"": {"Image": {"color": [1, 1, 1, 0]}},
             "Title": {"MultiLanguageText": {"textKey": "home_heatmap_title"}}}},
])

def nav(name, i, sprite, k, call):
    return node(name, rect([i / 3, 0], [(i + 1) / 3, 1], [0.5, 0.5], [0, 0], [0, 0]),
                [image([1, 1, 1, 0], ray=True), button(call, ROOT)],
                [icon("Icon", rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -12], [72, 72]), sprite, C["textPrimary"]),
                 label("Label", rect([0, 0], [1, 0], [0.5, 0], [0, 8], [-16, 48]), k, 28, C["textPrimary"], "MiddleCenter")])

bottom_bar = node("BottomBar", rect([0, 0], [1, 0], [0.5, 0], [0, 48], [0, 144]), [image(C["surface"])], [
    nav("Ranking", 0, "trophy", "home_ranking", "HomePageCtrl.EnterRankingPage"),
    nav("Records", 1, "video", "home_records", "HomePageCtrl.EnterVideoPage"),
    nav("More", 2, "settings", "home_device_settings", "HomePageCtrl.EnterMoreSettingPage"),
])

body = rect([0, 0], [1, 1], [0.5, 0.5], [0, -120], [0, -240])
CONTENT_HEIGHT = 1580 + 1420 + 48
scroll = node("Scroll", rect([0, 0], [1, 1], [0.5, 0.5], [0, 96], [0, -192]),
              [image([1, 1, 1, 0], ray=True), {"type": "Mask", "showMaskGraphic": False},
               {"type": "ScrollRect", "horizontal": False, "vertical": True, "movementType": "Elastic",
                "content": {"ref": "Normal/Scroll/Content"}, "viewport": {"ref": "Normal/Scroll"}},
               {"type": "HomePagePullRefreshTrigger"}],
              [node("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, CONTENT_HEIGHT]), [],
                    [state_card, mode_card, values_card, schedule_card, charts_card])])
normal = node("Normal", body, [], [scroll, bottom_bar,
    node("ErrorTip", full(), [image(C["scrim"], ray=True), button("SetActive", "Normal/ErrorTip", False)], [
        card("Panel", center(0, 200, 900, 560), [], [
            label("Title", top(24, 80, 24), "home_error_tip", 44, C["textPrimary"], bold=True),
            node("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, -50], [-48, -148]),
                 [text(38, C["danger"], "UpperLeft")]),
        ])], active=False)], active=False)

no_device = node("NoDevice", body, [], [
    icon("Device", center(0, 320, 360, 300), "device", C["divider"]),
    label("Title", center(0, 80, 900, 80), "home_no_device_title", 44, C["textPrimary"], "MiddleCenter", True),
    label("Hint", center(0, -10, 900, 100), "home_no_device_hint", 32, C["textSecondary"], "MiddleCenter"),
    node("AddButton", center(0, -180, 600, 120), [image(C["primary"], "common:button", True, True),
                                                    button("HomePageCtrl.ConnectDevice", ROOT)],
         [label("Label", full(), "home_add_device", 38, C["onPrimary"], "MiddleCenter")]),
], active=False)

bar = node("TopBar", top(96, 144), [image(C["surface"])], [
    node("DeviceButton", left(48, 720, 120), [image([1, 1, 1, 0], ray=True), button("HomePageCtrl.ShowDeviceList", ROOT)], [
        node("Label", rect([0, 0], [1, 1], [0, 0.5], [0, 0], [-72, 0]), [text(48, C["textPrimary"], bold=True)]),
        icon("Chevron", right(0, 48, 48), "chevron_down", C["textPrimary"]),
    ], active=False),
    node("MessageButton", right(48 + 96 + 24, 96, 96), [image([1, 1, 1, 0], ray=True), button("HomePageCtrl.EnterMessagePage", ROOT)],
         [icon("Icon", center(0, 0, 72, 72), "bell", C["textPrimary"]),
          icon("TipPoint", rect([1, 1], [1, 1], [1, 1], [-8, -8], [24, 24]), "dot", C["danger"])]),
    node("SelfButton", right(48, 96, 96), [image([1, 1, 1, 0], ray=True), button("HomePageCtrl.EnterSelfPage", ROOT)],
         [icon("Icon", center(0, 0, 72, 72), "person", C["textPrimary"])]),
])
bar["children"][1]["children"][1]["active"] = False

# The idle-lock plane: the padlock and a hint; a tap brings up the password panel.
lock_plane = node("LockButtonPlane", full(), [image(C["scrim"], ray=True),
                                              button("SetActive", "LockButtonPlane/CheckPasswordPage", True)], [
    node("Hint", center(0, 0, 880, 360), [], [
        icon("Icon", rect([0.5, 1], [0.5, 1], [0.5, 1], [0, 0], [144, 144]), "locked", C["onPrimary"]),
        label("Title", top(176, 80, 0), "home_locked_title", 44, C["onPrimary"], "MiddleCenter", True),
        label("Tap", top(264, 64, 0), "home_tap_to_unlock", 32, C["onPrimary"], "MiddleCenter"),
    ]),
    card("CheckPasswordPage", center(0, 120, 880, 720), [{"type": "CheckPasswordPage",
            "passwordInput": {"ref": "LockButtonPlane/CheckPasswordPage/Input"},
            "errorText": {"ref": "LockButtonPlane/CheckPasswordPage/Error"},
            "plane": {"ref": "LockButtonPlane"}}, image(C["surface"], "common:panel", True, True)], [
        icon("Icon", rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -40], [96, 96]), "locked", C["primary"]),
        label("Title", top(152, 72, 24), "home_locked_title", 44, C["textPrimary"], "MiddleCenter", True),
        label("Hint", top(228, 64, 24), "home_locked_hint", 32, C["textSecondary"], "MiddleCenter"),
        node("Input", top(316, 120, 48), [image(C["background"], "common:button", True, True),
                                          {"type": "InputField", "contentType": "Password", "characterLimit": 64,
                                           "textComponent": {"ref": "LockButtonPlane/CheckPasswordPage/Input/Text"},
                                           "placeholder": {"ref": "LockButtonPlane/CheckPasswordPage/Input/Placeholder"}}], [
            node("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-48, 0]), [text(38, C["textPrimary"])]),
            label("Placeholder", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-48, 0]), "home_password_placeholder", 38,
                  C["textDisabled"]),
        ]),
        node("Error", top(444, 56, 48), [text(32, C["danger"], "MiddleLeft")]),
        node("Confirm", rect([0, 0], [1, 0], [0.5, 0], [0, 40], [-96, 112]),
             [image(C["primary"], "common:button", True, True),
              button("CheckPasswordPage.OnConfirm", "LockButtonPlane/CheckPasswordPage")],
             [label("Label", full(), "home_unlock", 38, C["onPrimary"], "MiddleCenter")]),
    ]),
], active=False)
lock_plane["children"][1]["active"] = False

templates = node("Templates", full(), [], [
    # The setting pages of their own (make_setting_templates.py).
    {"place": "FovSettingPage", "name": "Fov"}, {"place": "LensSettingPage", "name": "Lens"},
    {"place": "LightSettingPage", "name": "Light"}, {"place": "SafetySettingPage", "name": "Safety"},
    sub_page("Schedule", "home_schedule"), {"place": "MessageTypeListPage", "name": "Messages"},
    # The device's WiFi, rename and share pages are the information page's own.
    {"place": "deviceinfo:SetWifiPage", "name": "Wifi"}, {"place": "deviceinfo:RenamePage", "name": "Rename"},
    {"place": "deviceinfo:ShareDevicePage", "name": "Share"},
    {"name": "Country", "place": "common:SelectCountry"}], active=False)

MENU_WIDTH = 3 * 180
def menu_button(name, k, color):
    return node(name, rect([0, 0], [0, 1], [0, 0.5], [0, 0], [180, 0]), [image(color, ray=True), button()],
                [label("Label", full(), k, 30, C["onPrimary"], "MiddleCenter")])

P = "SelectDevicePage/Panel"
row_template = node("Row", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 150]),
                    [image([1, 1, 1, 0], ray=True), button(), {"type": "HomePageDeviceItem",
        "deviceNameText": {"ref": P + "/Row/Content/Name"}, "topIcon": {"ref": P + "/Row/Content/Top"},
        "selectedIndicator": {"ref": P + "/Row/Content/Check"}, "menuRect": {"ref": P + "/Row/Menu"},
        "button": {"ref": P + "/Row"},
        "menuButtons": [{"ref": P + "/Row/Menu/" + n} for n in ("Rename", "Share", "GiveBack", "Pin", "Unpin")]},
        {"type": "LayoutElement", "preferredHeight": 150}], [
    node("Menu", rect([1, 0], [1, 1], [0, 0.5], [0, 0], [MENU_WIDTH, 0]),
         [{"type": "HorizontalLayoutGroup", "childControlWidth": True, "childControlHeight": True,
           "childForceExpandWidth": True, "childForceExpandHeight": True}], [
        menu_button("Rename", "home_picker_rename", C["textSecondary"]),
        menu_button("Share", "home_picker_share", C["primary"]),
        menu_button("GiveBack", "home_picker_give_back", C["danger"]),
        menu_button("Pin", "home_picker_pin", C["success"]),
        menu_button("Unpin", "home_picker_unpin", C["success"]),
    ]),
    node("Content", full(), [image(C["surface"])], [
        icon("Device", left(48, 72, 72), "device", C["primary"]),
        node("Name", left(144, 640, 90), [text(38, C["textPrimary"])]),
        icon("Top", right(144, 48, 48), "pin", C["textSecondary"]),
        icon("Check", right(48, 56, 56), "check", C["primary"]),
    ]),
], active=False)

picker = node("SelectDevicePage", full(), [image(C["scrim"], ray=True), {"type": "HomePageDevicePage",
            "deviceTemplate": {"ref": P + "/Row"}, "typeTemplate": {"ref": P + "/Header"},
            "deviceParent": {"ref": P + "/List/Content"}, "selectedDeviceName": {"ref": P + "/Name"},
            "renamePageTemplate": {"ref": "Templates/Rename"}, "shareDevicePageTemplate": {"ref": "Templates/Share"},
            "cancelShareTip": {"ref": "SelectDevicePage/CancelShareTip"}}], [
    card("Panel", rect([0, 0], [1, 0], [0.5, 0], [0, 0], [0, 1400]), [], [
        label("Title", top(32, 80, 48), "page_devices", 44, C["textPrimary"], bold=True),
        node("Name", rect([0, 1], [1, 1], [0.5, 1], [0, -112], [-96, 60]), [text(32, C["textSecondary"])]),
        node("Close", rect([1, 1], [1, 1], [1, 1], [-24, -24], [96, 96]),
             [image([1, 1, 1, 0], ray=True), button("HomePageDevicePage.ClosePage", "SelectDevicePage")],
             [icon("Icon", center(0, 0, 72, 72), "close", C["textPrimary"])]),
        node("Header", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 90]),
             [{"type": "LayoutElement", "preferredHeight": 90}],
             [node("Label", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-96, 0]), [text(32, C["textSecondary"])])],
             active=False),
        row_template,
        node("List", rect([0, 0], [1, 1], [0.5, 0.5], [0, 20], [0, -440]),
             [image([1, 1, 1, 0], ray=True), {"type": "Mask", "showMaskGraphic": False},
              {"type": "ScrollRect", "horizontal": False, "vertical": True,
               "content": {"ref": P + "/List/Content"}, "viewport": {"ref": P + "/List"}}], [
            node("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]),
                 [{"type": "VerticalLayoutGroup", "padding": [0, 0, 0, 0], "spacing": 8,
                   "childControlWidth": True, "childControlHeight": True, "childForceExpandWidth": True,
                   "childForceExpandHeight": False},
                  {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]),
        ]),
        node("AddButton", rect([0, 0], [1, 0], [0.5, 0], [0, 48], [-96, 120]),
             [image(C["primary"], "common:button", True, True), button("HomePageDevicePage.AddNewDevice", "SelectDevicePage")],
             [label("Label", full(), "home_add_device", 38, C["onPrimary"], "MiddleCenter")]),
    ]),
    node("CancelShareTip", full(), [image(C["scrim"], ray=True), {"type": "WindowTipCtrl",
            "confirmButton": {"ref": "SelectDevicePage/CancelShareTip/Panel/Confirm"},
            "cancelButton": {"ref": "SelectDevicePage/CancelShareTip/Panel/Cancel"}}], [
        card("Panel", center(0, 0, 880, 520), [], [
            label("Title", top(40, 72, 40), "home_give_back_title", 44, C["textPrimary"], "MiddleCenter", True),
            node("Content", rect([0, 0], [1, 1], [0.5, 0.5], [0, 30], [-96, -300]),
                 [text(36, C["textSecondary"], "MiddleCenter"), key("home_give_back_text")]),
            node("Cancel", rect([0, 0], [0, 0], [0, 0], [40, 40], [380, 112]),
                 [image(C["background"], "common:button", True, True), button()],
                 [label("Label", full(), "home_cancel", 38, C["textPrimary"], "MiddleCenter")]),
            node("Confirm", rect([1, 0], [1, 0], [1, 0], [-40, 40], [380, 112]),
                 [image(C["danger"], "common:button", True, True), button()],
                 [label("Label", full(), "home_confirm", 38, C["onPrimary"], "MiddleCenter")]),
        ])], active=False),
], active=False)

home = node("homePage", full(), [image(C["background"], ray=True), {"type": "HomePageCtrl",
    "noDevicePage": {"ref": "NoDevice"}, "normalPage": {"ref": "Normal"},
    "selectDeviceButton": {"ref": "TopBar/DeviceButton"}, "selectDevicePage": {"ref": "SelectDevicePage"},
    "deviceState": {"ref": "Normal/StateCard"}, "deviceCtrl": {"ref": "Normal/ModeCard"},
    "deviceSchedule": {"ref": "Normal/ScheduleCard"}, "scheduleSettingButton": {"ref": "Normal/ScheduleCard"},
    "moreSettingButton": {"ref": "Normal/BottomBar/More"},
    "scheduleSettingPage": {"ref": "Templates/Schedule"}, "fovSettingPage": {"ref": "Templates/Fov"},
    "lensSettingPage": {"ref": "Templates/Lens"}, "lightSettingPage": {"ref": "Templates/Light"},
    "safetySettingPage": {"ref": "Templates/Safety"}, "messagePage": {"ref": "Templates/Messages"},
    "setWifiPage": {"ref": "Templates/Wifi"}, "LockButtonPlane": {"ref": "LockButtonPlane"},
    "errorTipButton": {"ref": "Normal/StateCard/ErrorTipButton"}, "deiviceErrorTip": {"ref": "Normal/ErrorTip"},
    "lastRecordTimeTexts": {"ref": "Normal/StateCard/LastKill"}, "tipPoint": {"ref": "TopBar/MessageButton/TipPoint"}}],
    [bar, no_device, normal, templates, picker, lock_plane])

CARDS = ("StateCard", "ModeCard", "ValuesCard", "ScheduleCard", "ChartsCard")
def into_scroll(v):
    if isinstance(v, dict):
        for k in ("ref", "target"):
            t = v.get(k)
            if isinstance(t, str) and t.split("/")[:2][0] == "Normal" and len(t.split("/")) > 1 and t.split("/")[1] in CARDS:
                v[k] = "Normal/Scroll/Content/" + t[len("Normal/"):]
        for x in v.values(): into_scroll(x)
    elif isinstance(v, list):
        for x in v: into_scroll(x)
into_scroll(home)
home["components"][1]["normalScrollRect"] = {"ref": "Normal/Scroll"}
home["components"][1]["chartsCtrl"] = {"ref": "Normal/Scroll/Content/ChartsCard"}
home["components"][1]["selectCountryPage"] = {"ref": "Templates/Country"}

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(out, "home", "templates"), exist_ok=True)
with open(os.path.join(out, "home", "templates", "homePage.json"), "w") as f:
    json.dump(home, f, ensure_ascii=False, indent=1)
    f.write("\n")

# safety, video and rank: make_content_templates.py
# self: make_self_templates.py
for bundle, page, title in [("connect", "connectDevicePage", "page_connect")]:
    os.makedirs(os.path.join(out, bundle, "templates"), exist_ok=True)
    path = os.path.join(out, bundle, "templates", page + ".json")
    # Written once: a stand-in already there, or the page of its own that replaced it, stays.
    if os.path.exists(path):
        continue
    p = node(page, full(), [image(C["background"], ray=True)], [top_bar(title, "HomePage.Open")])
    with open(path, "w") as f:
        json.dump(p, f, ensure_ascii=False, indent=1)
        f.write("\n")
