#!/usr/bin/env python3
"""Writes the add-device page template (connect/templates/connectDevicePage.json) from the common
bundle's blocks and style tokens (run from anywhere; writes next to this script)."""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "connect", "templates", "connectDevicePage.json")
CTRL = ""  # bindings target the page root, where the controller sits


def rect(anchorMin, anchorMax, pivot, pos, size):
    return {"anchorMin": anchorMin, "anchorMax": anchorMax, "pivot": pivot, "anchoredPosition": pos,
            "sizeDelta": size}


def full(): return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])
def top(y, h, inset=0): return rect([0, 1], [1, 1], [0.5, 1], [0, -y], [-2 * inset, h])
def bottom(y, h, inset=0): return rect([0, 0], [1, 0], [0.5, 0], [0, y], [-2 * inset, h])
def at(anchor, pos, size, pivot=None): return rect(anchor, anchor, pivot or anchor, pos, size)


def node(name, r, comps=(), children=(), active=True):
    n = {"name": name, "rect": r}
    if not active:
        n["active"] = False
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def image(color, sprite=None, sliced=False, ray=False):
    c = {"type": "Image", "color": color, "raycastTarget": ray}
    if sprite:
        c["sprite"] = {"sprite": sprite}
    if sliced:
        c["imageType"] = "Sliced"
    return c


def text(style, color, align="MiddleLeft", value=""):
    return {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align,
            "raycastTarget": False}


def key(k): return {"type": "MultiLanguageText", "textKey": k}


def label(name, r, k, style, color, align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])


def binding(call, target=CTRL): return [{"target": target, "call": call}]


def button(name, block, k, call, r, target=CTRL, active=True):
    n = {"name": name, "place": "common:" + block, "rect": r,
         "set": {"": {"Button": {"onClick": binding(call, target)}}},
         "components": {"Label": [key(k)]}}
    if not active:
        n["active"] = False
    return n


def page(name, title_key, children, active=False):
    """The common page layout (status bar, top bar, content) with its title and content."""
    return node(name, full(), [image("background", ray=True)], [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"name": "TopBar", "place": "common:TopBar", "components": {"Title": [key(title_key)]}},
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -288]), [], children),
    ], active=active)


def hero(sprite, color, y):
    """A round plate with a large icon, centred near the top of the content."""
    return node("Hero", at([0.5, 1], [0, -y], [320, 320], [0.5, 1]),
                [image("primaryTint", "common:disc")],
                [node("Icon", at([0.5, 0.5], [0, 0], [192, 192]), [image(color, sprite)])])


def field(name, y, label_key, hint_key, content_type="Standard"):
    path = "Wifi/Content/" + name + "/Field"
    return node(name, top(y, 200, 48), [], [
        label("Label", top(0, 52), label_key, "caption", "textSecondary"),
        node("Field", top(64, 120), [image("surface", "common:pill", True, True),
                                     {"type": "InputField", "textComponent": {"ref": path + "/Text"},
                                      "placeholder": {"ref": path + "/Placeholder"}, "contentType": content_type,
                                      "characterLimit": 64}], [
            node("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]), [text("body", "textPrimary")]),
            node("Placeholder", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]),
                 [text("body", "textDisabled"), key(hint_key)]),
        ]),
    ])


# ---- 0: the devices nearby
row = node("Row", top(0, 150), [image("surface", ray=True), {"type": "Button"},
                                 {"type": "LayoutElement", "preferredHeight": 150}], [
    node("Icon", at([0, 0.5], [48, 0], [72, 72], [0, 0.5]), [image("primary", "connect:device")]),
    node("name", rect([0, 0.5], [1, 0.5], [0, 0], [152, 2], [-352, 52]), [text("body", "textPrimary")]),
    node("mac", rect([0, 0.5], [1, 0.5], [0, 1], [152, -6], [-352, 44]), [text("caption", "textSecondary")]),
    node("状态", at([1, 0.5], [-48, 0], [72, 72], [1, 0.5]), [], [
        node("loading", full(), [image("primary", "common:loading")], active=False),
        node("成功", full(), [image("success", "common:icon_check")], active=False),
    ]),
    node("Divider", bottom(0, 2, 24), [image("divider")]),
], active=False)

device_list = page("List", "connect_title", [
    label("Hint", top(48, 100, 48), "connect_list_hint", "caption", "textSecondary"),
    node("Scanning", top(172, 72, 48), [], [
        node("Spinner", at([0, 0.5], [0, 0], [56, 56], [0, 0.5]), [image("primary", "common:loading")]),
        label("Text", rect([0, 0], [1, 1], [0.5, 0.5], [40, 0], [-80, 0]), "connect_scanning", "body", "textPrimary"),
    ], active=False),
    node("Devices", rect([0, 0], [1, 1], [0.5, 1], [0, -276], [-96, -624]), [
        image("surface", "common:plate_card", True)], [
        label("Heading", top(24, 58, 24), "connect_found", "heading", "textPrimary"),
        node("Rows", rect([0, 0], [1, 1], [0.5, 1], [0, -106], [0, -130]),
             [{"type": "VerticalLayoutGroup", "childControlHeight": False, "childForceExpandHeight": False,
               "childControlWidth": True, "childForceExpandWidth": True}], [row]),
    ], active=False),
    button("ScanQr", "PrimaryButton", "connect_scan_qr", "ConnectDevicePageCtrl.ScanQrCode",
           bottom(176, "buttonHeight", 48)),
    button("Rescan", "SecondaryButton", "connect_rescan", "ConnectDevicePageCtrl.OnScanClick",
           bottom(32, "buttonHeight", 48)),
], active=True)

# ---- 1: could not add
error = page("Error", "connect_title", [
    hero("common:icon_error_large", "danger", 160),
    label("Heading", top(544, 64, 48), "connect_error_title", "heading", "textPrimary", "MiddleCenter"),
    node("提示", top(624, 140, 96), [text("body", "textSecondary", "UpperCenter")]),
    button("Retry", "PrimaryButton", "connect_retry", "ConnectDevicePageCtrl.EnterConnectPage",
           bottom(32, "buttonHeight", 48)),
])

# ---- 2: added
success = page("Success", "connect_title", [
    hero("connect:check_large", "success", 160),
    label("Heading", top(544, 64, 48), "connect_success_title", "heading", "textPrimary", "MiddleCenter"),
    label("Caption", top(624, 140, 96), "connect_success_hint", "body", "textSecondary", "UpperCenter"),
    button("Done", "PrimaryButton", "connect_done", "ConnectDevicePageCtrl.BackToHomePage",
           bottom(32, "buttonHeight", 48)),
])

# ---- 3: household WiFi
wifi = page("Wifi", "connect_wifi_title", [
    hero("connect:wifi_large", "primary", 64),
    label("Hint", top(424, 110, 48), "connect_wifi_hint", "caption", "textSecondary", "UpperCenter"),
    field("Name", 560, "connect_wifi_name", "connect_wifi_name_hint"),
    field("Password", 792, "connect_wifi_password", "connect_wifi_password_hint", "Password"),
    node("ConfirmOff", bottom(32, "buttonHeight", 48), [image("divider", "common:button", True)], [
        label("Label", full(), "connect_wifi_confirm", "body", "textDisabled", "MiddleCenter")]),
    button("ConfirmOn", "PrimaryButton", "connect_wifi_confirm", "ConnectDevicePageCtrl.OnWifiConfirmClick",
           bottom(32, "buttonHeight", 48), active=False),
])

# ---- 4: fingerprint
finger = page("Fingerprint", "connect_finger_title", [
    hero("connect:fingerprint_large", "primary", 96),
    label("Hint", top(480, 150, 72), "connect_finger_hint", "body", "textSecondary", "UpperCenter"),
    node("Tip", top(664, 120, 48), [image("surface", "common:plate_card", True)], [
        node("Icon", at([0, 0.5], [24, 0], [72, 72], [0, 0.5]), [image("success", "common:icon_check")]),
        label("Text", rect([0, 0], [1, 1], [0.5, 0.5], [56, 0], [-160, 0]), "connect_finger_done", "body",
              "textPrimary"),
    ], active=False),
    button("Setup", "PrimaryButton", "connect_finger_setup", "", bottom(176, "buttonHeight", 48)),
    button("Skip", "SecondaryButton", "connect_finger_skip", "", bottom(32, "buttonHeight", 48)),
])
for b in finger["children"][2]["children"][-2:]:
    del b["set"]  # the page binds these each time the step opens

# ---- the scanner layer
qr = node("QrPlane", full(), [image("media", ray=True),
                              {"type": "ScanQRcode", "cameraPreview": {"ref": "QrPlane/Preview"}}], [
    node("Preview", full(), [{"type": "RawImage", "color": "#FFFFFFFF"},
                             {"type": "Button", "onClick": binding("ScanQRcode.TriggerRefocus", "QrPlane")}]),
    node("Frame", at([0.5, 0.5], [0, 80], [720, 720]), [image("onPrimary", "connect:scan_frame", True)]),
    node("Hint", at([0.5, 0.5], [0, -400], [-96, 110]), [], active=True),
    node("Close", at([0, 1], [0, -96], ["topBarHeight", "topBarHeight"], [0, 1]),
         [image("#FFFFFF00", ray=True), {"type": "Button", "onClick": binding("ScanQRcode.Close", "QrPlane")}], [
        node("Icon", at([0.5, 0.5], [0, 0], ["rowIcon", "rowIcon"]), [image("onPrimary", "common:icon_close")])]),
], active=False)
# The hint sits on a dark plate: the camera's picture behind it may be light.
qr["children"][2] = node("Hint", rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, -400], [-96, 110]),
                         [image("scrim", "common:pill", True)], [
    label("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-48, 0]), "connect_qr_hint", "body", "onPrimary",
          "MiddleCenter")])

CONTENT = "/Content"
root = node("connectDevicePage", full(), [
    image("background", ray=True),
    {"type": "ConnectDevicePageCtrl",
     "sonPages": [{"ref": "List"}, {"ref": "Error"}, {"ref": "Success"}, {"ref": "Wifi"}, {"ref": "Fingerprint"}],
     "scanningIcon": {"ref": "List/Content/Scanning"},
     "fingerprintSetupButton": {"ref": "Fingerprint/Content/Setup"},
     "fingerprintSkipButton": {"ref": "Fingerprint/Content/Skip"},
     "fingerInitTip": {"ref": "Fingerprint/Content/Tip"},
     "qrCodePlane": {"ref": "QrPlane"},
     "wifiNameInput": {"ref": "Wifi/Content/Name/Field"},
     "wifiPasswordInput": {"ref": "Wifi/Content/Password/Field"},
     "wifiConfirmButtons": [{"ref": "Wifi/Content/ConfirmOff"}, {"ref": "Wifi/Content/ConfirmOn"}],
     "deviceListParent": {"ref": "List/Content/Devices/Rows"},
     "deviceTemplate": {"ref": "List/Content/Devices/Rows/Row"},
     "deviceListUi": {"ref": "List/Content/Devices"}},
], [device_list, error, success, wifi, finger, qr])

with open(OUT, "w", encoding="utf-8") as f:
    json.dump(root, f, ensure_ascii=False, indent=1)
    f.write("\n")
