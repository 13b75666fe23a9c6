#!/usr/bin/env python3
"""Writes the device information page and its sub-pages (deviceinfo/templates/*.json) from the
common bundle's blocks and style tokens (run from anywhere; writes next to this script)."""
import json, os, sys

ROOT = ""  # bindings and references are paths from the template's root


def rect(anchorMin, anchorMax, pivot, pos, size):
    return {"anchorMin": anchorMin, "anchorMax": anchorMax, "pivot": pivot, "anchoredPosition": pos, "sizeDelta": size}


def full(): return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])
def top(y, h, inset=0): return rect([0, 1], [1, 1], [0.5, 1], [0, -y], [-2 * inset, h])
def bottom(y, h, inset=0): return rect([0, 0], [1, 0], [0.5, 0], [0, y], [-2 * inset, h])
def left(x, w, h, y=0): return rect([0, 0.5], [0, 0.5], [0, 0.5], [x, y], [w, h])
def right(x, w, h, y=0): return rect([1, 0.5], [1, 0.5], [1, 0.5], [-x, y], [w, h])
def center(x, y, w, h): return rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [x, y], [w, h])


def node(name, r=None, comps=(), children=(), active=True, **extra):
    n = {"name": name}
    if r is not None: n["rect"] = r
    if not active: n["active"] = False
    if comps: n["components"] = list(comps)
    if children: n["children"] = children if isinstance(children, dict) else list(children)
    # A placement's own additions by path; what the node lists itself goes to the placed root.
    for k in ("components", "children"):
        if isinstance(extra.get(k), dict) and isinstance(n.get(k), list):
            extra[k] = dict(extra[k], **{"": n[k] + extra[k].get("", [])})
    n.update(extra)
    return n


def image(color, sprite=None, sliced=False, ray=False, filled=False):
    c = {"type": "Image", "color": color, "raycastTarget": ray}
    if sprite: c["sprite"] = {"sprite": sprite}
    if sliced: c["imageType"] = "Sliced"
    if filled:
        c["imageType"] = "Filled"
        c["fillMethod"] = "Horizontal"
        c["fillAmount"] = 0
    return c


def text(style, color, align="MiddleLeft", value=""):
    return {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align, "raycastTarget": False}


def key(k): return {"type": "MultiLanguageText", "textKey": k}
def binding(call, target=ROOT): return [{"target": target, "call": call}]
def label(name, r, k, style="body", color="textPrimary", align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])


def row(name, y, title_key, call=None, value=None, chevron=True, switch=False):
    """A list row of the common block with its title key; `value` names the value text kept."""
    s = {"Title": {"Text": {"text": ""}}, "Caption": {"rect": {"sizeDelta": [0, 0]}}}
    if call: s[""] = {"Button": {"onClick": binding(call)}}
    children = {}
    comps = {"Title": [key(title_key)]}
    n = node(name, top(y, "rowHeight"), place="common:ListRow", set=s, components=comps)
    if not chevron:
        s["Chevron"] = {"Image": {"color": "#FFFFFF00"}}
    if value is None:
        s["Value"] = {"Text": {"text": ""}}
    if switch:
        s["Value"] = {"Text": {"text": ""}}
        children["Chevron"] = [node("Switch", right(0, 144, 88), place="common:Switch")]
        s["Chevron"] = {"Image": {"color": "#FFFFFF00"}, "rect": {"sizeDelta": [144, 88]}}
    if children: n["children"] = children
    return n


def card(name, y, h, children):
    return node(name, top(y, h, 48), [image("surface", "common:plate_card", True)], children)


def button(name, r, k, block="common:PrimaryButton", call=None):
    s = {"Label": {"Text": {"text": ""}}}
    if call: s[""] = {"Button": {"onClick": binding(call)}}
    return node(name, r, place=block, set=s, components={"Label": [key(k)]})


def field(name, r, hint_key, content_type=None, limit=0):
    f = {"type": "InputField", "textComponent": {"ref": "@/Text"}, "placeholder": {"ref": "@/Placeholder"}}
    if content_type: f["contentType"] = content_type
    if limit: f["characterLimit"] = limit
    return node(name, r, [image("background", "common:plate_card", True, True), f], [
        node("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-48, 0]), [text("body", "textPrimary")]),
        node("Placeholder", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-48, 0]),
             [text("body", "textDisabled"), key(hint_key)])])


def tip_dialog(name, content_key, extra=()):
    s = {"Panel/Title": {"Text": {"text": ""}}, "Panel/Content": {"Text": {"text": ""}}}
    n = node(name, full(), place="common:TipDialog", set=s, active=False,
             components={"Panel/Title": [key("100000")], "Panel/Content": [key(content_key)],
                         "Panel/CancelButton/Text": [key("widget_cancel")],
                         "Panel/ConfirmButton/Text": [key("widget_confirm")]})
    if extra: n["children"] = {"Panel": list(extra)}
    return n


def fix_refs(n, path=""):
    """Writes "@/x" references as paths from the template's root."""
    here = path
    if isinstance(n.get("components"), list):
        for c in n["components"]:
            for k, v in list(c.items()):
                if isinstance(v, dict) and isinstance(v.get("ref"), str) and v["ref"].startswith("@/"):
                    v["ref"] = (here + "/" if here else "") + v["ref"][2:]
    kids = n.get("children")
    groups = kids.items() if isinstance(kids, dict) else [("", kids or [])]
    for under, items in groups:
        for child in items:
            base = "/".join(p for p in (path, under, child["name"]) if p)
            fix_refs(child, base)
    return n


def page_node(name, title, comps, content, extra=()):
    """The common page: background, status bar, the common top bar with its title key, Content."""
    return node(name, full(), [image("background", ray=True)] + list(comps), [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        node("TopBar", None, place="common:TopBar", components={"Title": [key(title)]}),
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -288]), [], content)] + list(extra))


# ---- the device information page ----

def layout(prefix, owner):
    y = 32
    rows = []
    name_card = card("NameCard", y, 200, [
        node("Name", left(48, 720, 90), [text("title", "textPrimary")]),
    ] + ([node("Rename", right(24, 260, 120), [image("#FFFFFF00", ray=True),
                                                {"type": "Button", "onClick": binding("DeviceInfoPage.OpenRenamePage")}],
                [label("Label", right(72, 180, 90), "devinfo_rename", "body", "primary", "MiddleRight"),
                 node("Chevron", right(16, 48, 48), [image("primary", "common:icon_chevron")])])] if owner else []))
    rows.append(name_card)
    y += 200 + 32
    entries = [("Fingerprint", "devinfo_fingerprint", None, False, True),
               ("Rgb", "devinfo_rgb", "DeviceInfoPage.OpenRgbSetting", True, False),
               ("Lcd", "devinfo_lcd", "DeviceInfoPage.OpenLCDSetting", False, False),
               ("Sound", "devinfo_sound", "DeviceInfoPage.OpenVideoAndSoundSetting", False, False)]
    if owner:
        entries += [("Share", "devinfo_share", "DeviceInfoPage.OpenShareDevicePage", False, False),
                    ("SharedUsers", "devinfo_shared_users", "DeviceInfoPage.OpenDeviceSharedUserPage", False, False)]
    entries += [("About", "devinfo_about", "DeviceInfoPage.OpenAboutDevicePage", False, False)]
    list_card = card("Settings", y, 150 * len(entries) + 16,
                     [row(n, 8 + 150 * i, k, c, "" if v else None, not sw, sw) for i, (n, k, c, v, sw) in enumerate(entries)])
    rows.append(list_card)
    y += 150 * len(entries) + 16 + 48
    if owner:
        rows.append(button("Reset", top(y, "buttonHeight", 48), "devinfo_reset", "common:DestructiveButton",
                           "DeviceInfoPage.RestoreSettings0"))
    else:
        rows.append(button("Leave", top(y, "buttonHeight", 48), "devinfo_leave_share", "common:DestructiveButton",
                           "DeviceInfoPage.CancelShareBySharedUser"))
    return node(prefix, full(), [], rows, active=owner)


def device_info_page():
    owner = layout("Owner", True)
    shared = layout("Shared", False)
    finger_tip = node("FingerTip", full(), [image("scrim", ray=True)], [
        node("Panel", center(0, 0, 840, 360), [image("surface", "common:plate_sheet", True)], [
            label("Text", top(64, 120, 48), "devinfo_finger_tip", "heading", "textPrimary", "MiddleCenter"),
            button("Ok", bottom(48, "buttonHeight", 48), "widget_confirm", call=None)])], active=False)
    password = node("框", center(0, -20, 840, 120), [], [
        field("Input", full(), "devinfo_password_hint", "Password", 16)])
    tips = [tip_dialog("ResetTip0", "devinfo_reset_confirm1"),
            tip_dialog("ResetTip1", "devinfo_reset_password", [password]),
            tip_dialog("ResetTip2", "devinfo_reset_confirm2")]
    L = "Content/Owner", "Content/Shared"
    ctrl = {"type": "DeviceInfoPage",
            "pages": [{"ref": L[0]}, {"ref": L[1]}],
            "fingerprintSwitchs": [{"ref": l + "/Settings/Fingerprint/Chevron/Switch"} for l in L],
            "deviceNames": [{"ref": l + "/NameCard/Name"} for l in L],
            "rgbValues": [{"ref": l + "/Settings/Rgb/Value"} for l in L],
            "fingerTip": {"ref": "FingerTip"},
            "restoreSettingsTips": [{"ref": t["name"]} for t in tips]}
    p = page_node("deviceInfoPage", "home_device_settings", [ctrl], [owner, shared], [finger_tip] + tips)
    # The dialogs close on cancel themselves; the fingerprint tip closes on its button.
    for t in tips:
        t.setdefault("set", {})["Panel/CancelButton"] = {"Button": {"onClick": [{"target": t["name"], "call": "SetActive", "arg": False}]}}
    finger_tip["children"][0]["children"][1]["set"][""] = {"Button": {"onClick": [{"target": "FingerTip", "call": "SetActive", "arg": False}]}}
    return p


def sub_page(name, title, ctrl, content, extra=()):
    return page_node(name, title, [ctrl], content, extra)


def set_wifi_page():
    content = [card("Form", 48, 520, [
        label("NameLabel", top(32, 56, 48), "devinfo_wifi_name", "caption", "textSecondary"),
        field("Ssid", top(96, 120, 48), "devinfo_wifi_name", None, 32),
        label("PasswordLabel", top(256, 56, 48), "devinfo_wifi_password", "caption", "textSecondary"),
        field("Password", top(320, 120, 48), "devinfo_wifi_password", "Password", 32)]),
        button("Confirm", top(632, "buttonHeight", 48), "widget_confirm")]
    return sub_page("SetWifiPage", "page_wifi",
                    {"type": "SetWifiPage", "ssidInput": {"ref": "Content/Form/Ssid"},
                     "passwordInput": {"ref": "Content/Form/Password"}, "confirmButton": {"ref": "Content/Confirm"}},
                    content)


def share_page():
    content = [card("Form", 48, 300, [
        label("Hint", top(32, 56, 48), "devinfo_share_hint", "caption", "textSecondary"),
        field("UserId", top(104, 120, 48), "devinfo_share_hint", None, 64),
        node("Scan", right(48, 200, 120, -10), [image("#FFFFFF00", ray=True),
                                                  {"type": "Button", "onClick": binding("ShareDevicePage.BeginScan")}],
             [label("Label", full(), "devinfo_scan", "body", "primary", "MiddleRight")])]),
        button("Share", top(412, "buttonHeight", 48), "devinfo_share_button")]
    # The camera's layer: the scanner reads the other user's QR card (its text is the user's id).
    scanner = node("Scanner", full(), [image("media", ray=True),
                                       {"type": "ScanQRcode", "scanType": "Other",
                                        "cameraPreview": {"ref": "Scanner/Preview"}}], [
        node("Preview", full(), [{"type": "RawImage", "color": "#FFFFFFFF"},
                                 {"type": "Button", "onClick": binding("ScanQRcode.TriggerRefocus", "Scanner")}]),
        node("Frame", center(0, 80, 720, 720), [image("onPrimary", "connect:scan_frame", True)]),
        # The hint sits on a dark plate: the camera's picture behind it may be light.
        node("Hint", rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, -400], [-96, 110]),
             [image("scrim", "common:pill", True)], [
            label("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-48, 0]), "devinfo_scan_hint", "body",
                  "onPrimary", "MiddleCenter")]),
        node("Close", rect([0, 1], [0, 1], [0, 1], [0, -96], ["topBarHeight", "topBarHeight"]),
             [image("#FFFFFF00", ray=True), {"type": "Button", "onClick": binding("ScanQRcode.Close", "Scanner")}], [
            node("Icon", center(0, 0, "rowIcon", "rowIcon"), [image("onPrimary", "common:icon_close")])]),
    ], active=False)
    return sub_page("ShareDevicePage", "devinfo_share",
                    {"type": "ShareDevicePage", "userIdInput": {"ref": "Content/Form/UserId"},
                     "shareButton": {"ref": "Content/Share"}, "scanQRcode": {"ref": "Scanner"}},
                    content, [scanner])


def rename_page():
    panel = node("Panel", center(0, 0, 984, 520), [image("surface", "common:plate_sheet", True)], [
        label("Title", top(56, 70, 48), "devinfo_rename", "heading", "textPrimary", "MiddleCenter"),
        field("Name", top(170, 120, 48), "devinfo_name_hint", None, 32),
        button("Cancel", rect([0, 0], [0.5, 0], [0.5, 0], [0, 48], [-72, "buttonHeight"]), "widget_cancel",
               "common:SecondaryButton"),
        button("Confirm", rect([0.5, 0], [1, 0], [0.5, 0], [0, 48], [-72, "buttonHeight"]), "widget_confirm")])
    return node("RenamePage", full(), [image("scrim", ray=True),
                                       {"type": "RenamePage", "nameInput": {"ref": "Panel/Name"},
                                        "confirmBtn": {"ref": "Panel/Confirm"}, "cancelBtn": {"ref": "Panel/Cancel"}}],
                [panel])


INFO = [("Model", "devinfo_model"), ("Id", "devinfo_id"), ("Serial", "devinfo_sn"), ("Mac", "devinfo_mac"),
        ("Firmware", "devinfo_firmware"), ("Wifi", "devinfo_wifi")]


def about_page():
    rows = []
    for i, (n, k) in enumerate(INFO):
        r = node(n, top(8 + 150 * i, 150), [image("#FFFFFF00", ray=n in ("Wifi", "Firmware"))] +
                 ([{"type": "Button"}] if n in ("Wifi", "Firmware") else []), [
            label("Label", left(48, 330, 70), k, "body", "textPrimary"),
            node("Value", right(112 if n in ("Wifi", "Firmware") else 48, 520, 70), [text("caption", "textSecondary", "MiddleRight")])]
            + ([node("Chevron", right(36, 56, 56), [image("textSecondary", "common:icon_chevron")])] if n in ("Wifi", "Firmware") else [])
            + ([node("Divider", rect([0, 0], [1, 0], [0.5, 0], [0, 0], [-48, 2]), [image("divider")])] if i < 5 else []))
        rows.append(r)
    content = [card("Info", 48, 150 * 6 + 16, rows)]
    return sub_page("AboutDevicePage", "devinfo_about",
                    {"type": "AboutDevicePage",
                     "infoTexts": [{"ref": "Content/Info/%s/Value" % n} for n, _ in INFO],
                     "wifiButton": {"ref": "Content/Info/Wifi"},
                     "firmwareUpdateButton": {"ref": "Content/Info/Firmware"}},
                    content)


def firmware_page():
    tip = lambda name, k, active: node(name, top(48, 260, 48), [image("surface", "common:plate_card", True)], [
        node("Icon", left(48, 96, 96), [image("primary", "common:icon_check" if name == "LatestTip" else "common:icon_chevron")]),
        label("Label", rect([0, 1], [1, 1], [0, 1], [176, -56], [-224, 60]), k, "heading", "textPrimary"),
        node("value", rect([0, 1], [1, 1], [0, 1], [176, -132], [-224, 56]), [text("body", "textSecondary")])],
        active=active)
    content = [tip("LatestTip", "devinfo_latest", True), tip("NewVersionTip", "devinfo_new_version", False),
               node("ChangeLog", top(340, 640, 96), [text("body", "textPrimary", "UpperLeft")], active=False),
               node("Progress", top(1020, 220, 48), [image("surface", "common:plate_card", True)], [
                   node("Track", top(56, 24, 48), [image("divider", "common:button", True)], [
                       node("Bar", full(), [image("primary", "common:button", filled=True)])]),
                   node("Text", top(104, 80, 48), [text("heading", "textPrimary", "MiddleCenter", "0%")])], active=False),
               button("Update", bottom(48, "buttonHeight", 48), "devinfo_update_now")]
    content[-1]["active"] = False
    return sub_page("FirmwareUpdatePage", "devinfo_firmware_title",
                    {"type": "FirmwareUpdatePage", "latestTip": {"ref": "Content/LatestTip"},
                     "getNewVersionTip": {"ref": "Content/NewVersionTip"}, "changeLogText": {"ref": "Content/ChangeLog"},
                     "updateButton": {"ref": "Content/Update"}, "progressPanel": {"ref": "Content/Progress"},
                     "progressBar": {"ref": "Content/Progress/Track/Bar"}, "progressText": {"ref": "Content/Progress/Text"}},
                    content)


def shared_users_page():
    row_t = node("Row", top(0, 170), [image("surface", "common:plate_card", True)], [
        node("头像遮罩", left(40, 112, 112), [image("primaryTint", "common:button", True), {"type": "Mask"}], [
            node("头像", full(), [image("#FFFFFF")], active=False)]),
        node("昵称", rect([0, 0.5], [1, 0.5], [0, 0], [184, 2], [-424, 56]), [text("body", "textPrimary")]),
        node("分享时间", rect([0, 0.5], [1, 0.5], [0, 1], [184, -6], [-424, 48]), [text("caption", "textSecondary")]),
        node("删除", right(32, 200, 96), [image("danger", "common:button", True, True), {"type": "Button"}], [
            label("Text", full(), "devinfo_remove", "caption", "onPrimary", "MiddleCenter")])], active=False)
    # The page stacks the rows itself, one row height and a card gap apart.
    content = [node("List", rect([0, 0], [1, 1], [0.5, 1], [0, -32], [-96, -32]), [], [row_t]),
        node("NoTip", full(), [], [
            node("Icon", center(0, 200, 192, 192), [image("primary", "common:icon_empty_large")]),
            label("Heading", rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 40], [-96, 64]), "devinfo_no_shared",
                  "heading", "textPrimary", "MiddleCenter")], active=False)]
    stop = tip_dialog("StopShareTip", "devinfo_stop_share")
    return sub_page("DeviceSharedUserPage", "devinfo_shared_users",
                    {"type": "DeviceSharedUserPage", "sharedUserListContainer": {"ref": "Content/List"},
                     "sharedUserItem": {"ref": "Content/List/Row"}, "stopShareTip": {"ref": "StopShareTip"},
                     "noTip": {"ref": "Content/NoTip"}},
                    content, [stop])


TEMPLATES = [device_info_page, set_wifi_page, share_page, rename_page, about_page, firmware_page,
             shared_users_page]

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(out, "deviceinfo", "templates")
os.makedirs(folder, exist_ok=True)
for make in TEMPLATES:
    t = fix_refs(make())
    with open(os.path.join(folder, t["name"] + ".json"), "w") as f:
        json.dump(t, f, ensure_ascii=False, indent=1)
        f.write("\n")
