#!/usr/bin/env python3
"""Writes the templates of the home page's angle, distance, fill-light and safety pages
(home/templates/<Page>.json) and draws their pictures (home/sprites/setting_*.png).
Run from anywhere; writes next to this script. Colours, type and sizes are the style tokens of
bundles/common/style.json; bars, cards, rows, buttons, switches, rulers and sheets are the
common bundle's blocks."""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_common_pictures import write_png, coverage  # noqa: E402

CLEAR = "#FFFFFF00"


def rect(anchorMin, anchorMax, pivot, pos, size):
    return {"anchorMin": anchorMin, "anchorMax": anchorMax, "pivot": pivot, "anchoredPosition": pos,
            "sizeDelta": size}


def top(y, h, inset=0):
    """Full width less 2 x inset, `h` high, its top `y` below the parent's top."""
    return rect([0, 1], [1, 1], [0.5, 1], [0, -y], [-2 * inset, h])


def at_top(x, y, w, h):
    """Centred at x across, its top y below the parent's top."""
    return rect([0.5, 1], [0.5, 1], [0.5, 1], [x, -y], [w, h])


def full():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def node(name, r=None, comps=(), children=(), active=True):
    n = {"name": name}
    if r is not None:
        n["rect"] = r
    if not active:
        n["active"] = False
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def text(style, color, align="MiddleLeft", value="", wrap=False):
    t = {"type": "Text", "textStyle": style, "color": color, "alignment": align, "text": value,
         "raycastTarget": False}
    if wrap:
        t["horizontalOverflow"] = "Wrap"
    return t


def key(k):
    return {"type": "MultiLanguageText", "textKey": k}


def label(name, r, k, style, color, align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])


def image(color, sprite=None, sliced=False, ray=False):
    c = {"type": "Image", "color": color, "raycastTarget": ray}
    if sprite:
        c["sprite"] = {"sprite": sprite}
    if sliced:
        c["imageType"] = "Sliced"
    return c


def page(name, title_key, component, content, overlays=()):
    """The common page's parts (status bar, top bar with the title, the content) under a root of
    our own, so that the home page can place the page in its template."""
    return node(name, full(), [image("background", ray=True), component], [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"place": "common:TopBar", "name": "TopBar", "components": {"Title": [key(title_key)]}},
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -288]), [], content),
    ] + list(overlays))


def card(name, y, h, children):
    return {"place": "common:Card", "name": name, "rect": top(y, h, 48), "children": children}


def row(name, y, title_key, value=True, chevron=True):
    """A list row of the common bundle inside a card; without value or chevron they stay empty."""
    r = {"place": "common:ListRow", "name": name, "rect": {"anchoredPosition": [0, -y]},
         "components": {"Title": [key(title_key)]}, "set": {"": {"Image": {"color": CLEAR}}}}
    if not chevron:
        r["set"]["Chevron"] = {"Image": {"color": CLEAR}}
        r["set"]["Value"] = {"rect": {"anchoredPosition": [-48, 0]}}
    if not value:
        r["set"]["Title"] = {"rect": {"sizeDelta": [-300, 52]}}
    return r


def switch(name):
    return {"place": "common:Switch", "name": name,
            "rect": rect([1, 0.5], [1, 0.5], [1, 0.5], [-48, 0], [144, 88])}


def buttons_at_bottom(cancel_key="widget_cancel", confirm_key="widget_confirm"):
    return [
        {"place": "common:SecondaryButton", "name": "CancelButton",
         "rect": rect([0, 0], [0, 0], [0, 0], [48, 0], [468, "buttonHeight"]),
         "components": {"Label": [key(cancel_key)]}},
        {"place": "common:PrimaryButton", "name": "ConfirmButton",
         "rect": rect([1, 0], [1, 0], [1, 0], [-48, 0], [468, "buttonHeight"]),
         "components": {"Label": [key(confirm_key)]}},
    ]


def laser_card(y):
    return card("LaserCard", y, 150, [
        {**row("Laser", 0, "setting_aim_laser", value=False, chevron=False),
         "children": [node("Toggle", rect([1, 0.5], [1, 0.5], [1, 0.5], [-48, 0], [144, 88]),
                           [image("#FFFFFF", "common:switch_off", ray=True), {"type": "Button"}],
                           [node("HitArea", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [144, 120]),
                                 [image(CLEAR, ray=True)])])]},
    ])


def sheet(name, title_key, count):
    """A single-choice sheet (the common bottom sheet with the options of the common
    MutiSelectPage), kept hidden in the page as the template of its sheets. `name` is a child of
    the page's root, so references are read from there."""
    options = [node(f"Option{i}", {"sizeDelta": [0, 112]},
                    [image("surface", "common:button", sliced=True, ray=True), {"type": "Button"}],
                    [node("Label", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]),
                          [text("body", "textPrimary")])]) for i in range(count)]
    widget = {"type": "MutiSelectPage",
              "options": [{"ref": f"{name}/Sheet/Content/Options/Option{i}"} for i in range(count)],
              "textColors": ["textPrimary", "primary"], "bgColors": ["surface", "primaryTint"],
              "confirmBtn": {"ref": f"{name}/Sheet/ConfirmButton"}, "cancelBtn": {"ref": f"{name}/Sheet/CancelButton"}}
    listing = node("Options", full(), [{"type": "VerticalLayoutGroup", "spacing": 8, "childControlWidth": True,
                                        "childControlHeight": False, "childForceExpandWidth": True,
                                        "childForceExpandHeight": False}], options)
    return {"place": "common:BottomSheet", "name": name, "active": False, "rect": full(),
            "set": {"Sheet": {"rect": {"sizeDelta": [0, 362 + 120 * count + 16]}}},
            "components": {"": [widget], "Sheet/Title": [key(title_key)]},
            "children": {"Sheet/Content": [listing]}}


SWITCH_SPRITES = [{"sprite": "common:switch_off"}, {"sprite": "common:switch_on"}]
ANGLES = [30, 45, 60, 75, 90]
C = "Content"


def fov_page():
    width, gap = 184, 16
    angle_buttons = []
    for i, a in enumerate(ANGLES):
        angle_buttons.append(node(f"Angle{a}", rect([0, 1], [0, 1], [0, 1], [48 + i * (width + gap), -768],
                                                     [width, 112]),
                                  [image("surface", "common:button", sliced=True, ray=True), {"type": "Button"}],
                                  [node("Label", full(), [text("body", "textPrimary", "MiddleCenter", f"{a}°")])]))
    comp = {"type": "FovSettingPage",
            "fovText": {"ref": f"{C}/Hero/Angle"}, "fovIcon": {"ref": f"{C}/Hero/Icon"},
            "fovIconSprites": [{"sprite": f"setting_fov_{a}"} for a in ANGLES],
            "fovSettingButtons": [{"ref": f"{C}/Angle{a}"} for a in ANGLES],
            "buttonBgColors": ["surface", "primary"], "buttonFontColors": ["textPrimary", "onPrimary"],
            "vllButton": {"ref": f"{C}/LaserCard/Laser/Toggle"}, "vllButtonSprites": SWITCH_SPRITES,
            "confirmButton": {"ref": f"{C}/ConfirmButton"}, "cancelButton": {"ref": f"{C}/CancelButton"},
            "improvementText": {"ref": f"{C}/Hero/Hint"}}
    hero = card("Hero", 32, 640, [
        node("Icon", at_top(0, 48, 480, 320), [image("primary", "setting_fov_30")]),
        node("Angle", at_top(0, 384, 600, 130), [text("display", "textPrimary", "MiddleCenter", "30°")]),
        node("Hint", at_top(0, 530, 880, 60), [text("caption", "success", "MiddleCenter")]),
    ])
    content = [hero, label("Choose", top(704, 52, 48), "setting_fov_choose", "caption", "textSecondary")]
    content += angle_buttons + [laser_card(912)] + buttons_at_bottom()
    return page("FovSettingPage", "home_fov", comp, content)


def ruler(name, unit, active):
    settings = {"MinValue": 2, "MaxValue": 6, "DefaultValue": 3, "Step": 0.1, "DecimalPlaces": 1,
                "MajorStep": 1, "MiddleStep": 0.5, "TickSpacing": 20} if unit == "m" else \
               {"MinValue": 7, "MaxValue": 19, "DefaultValue": 10, "Step": 1, "DecimalPlaces": 0,
                "MajorStep": 5, "MiddleStep": 1, "ShowNumberOnAllTicks": True, "TickSpacing": 64}
    return {"place": "common:SlideSelector", "name": name, "active": active, "rect": top(688, 240, 48),
            "set": {"": {"SlideSelector": settings}}}


def lens_page():
    comp = {"type": "LensSettingPage",
            "lensText": {"ref": f"{C}/Hero/Distance"}, "lensIcon": {"ref": f"{C}/Hero/Beam"},
            "lensIconRectTransform": {"ref": f"{C}/Hero/Beam"},
            "vllButton": {"ref": f"{C}/LaserCard/Laser/Toggle"}, "vllButtonSprites": SWITCH_SPRITES,
            "confirmButton": {"ref": f"{C}/ConfirmButton"}, "cancelButton": {"ref": f"{C}/CancelButton"},
            "switchUnitButton": {"ref": f"{C}/Hero/Unit"},
            "unitStateIcons": [{"ref": f"{C}/Hero/Unit/FeetOn"}, {"ref": f"{C}/Hero/Unit/MetreOn"},
                               {"ref": f"{C}/Hero/Unit/MetreOn/Label"}, {"ref": f"{C}/Hero/Unit/FeetOn/Label"}],
            "slideSelectors": [{"ref": f"{C}/MetreRuler"}, {"ref": f"{C}/FeetRuler"}]}
    half = 176
    unit = node("Unit", at_top(0, 464, 2 * half + 8, 96),
                [image("divider", "common:button", sliced=True, ray=True), {"type": "Button"}], [
        label("Metre", rect([0, 0], [0.5, 1], [0.5, 0.5], [0, 0], [0, 0]), "setting_unit_metric", "body",
              "textPrimary", "MiddleCenter"),
        label("Feet", rect([0.5, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), "setting_unit_imperial", "body",
              "textPrimary", "MiddleCenter"),
        node("MetreOn", rect([0, 0], [0.5, 1], [0.5, 0.5], [4, 0], [-4, -8]),
             [image("primary", "common:button", sliced=True)],
             [label("Label", full(), "setting_unit_metric", "body", "onPrimary", "MiddleCenter")]),
        node("FeetOn", rect([0.5, 0], [1, 1], [0.5, 0.5], [-4, 0], [-4, -8]),
             [image("primary", "common:button", sliced=True)],
             [label("Label", full(), "setting_unit_imperial", "body", "onPrimary", "MiddleCenter")], active=False),
    ])
    hero = card("Hero", 32, 592, [
        node("Beam", rect([0.5, 1], [0.5, 1], [0.5, 0], [0, -300], [200, 256]),
             [image("primary", "setting_beam")]),
        node("Distance", at_top(0, 300, 600, 130), [text("display", "textPrimary", "MiddleCenter", "3.0m")]),
        unit,
    ])
    content = [hero, label("Choose", top(656, 52, 48), "setting_distance_choose", "caption", "textSecondary"),
               ruler("MetreRuler", "m", True), ruler("FeetRuler", "ft", False), laser_card(960)]
    content += buttons_at_bottom()
    # The rulers sit 32 px below the caption.
    for n in content:
        if n.get("name") in ("MetreRuler", "FeetRuler"):
            n["rect"] = top(720, 208, 48)
    return page("LensSettingPage", "home_distance", comp, content)


def light_page():
    comp = {"type": "LightSettingPage",
            "switchLight": {"ref": f"{C}/Card/Power/Switch"},
            "typeSelectButton": {"ref": f"{C}/Card/Type"}, "powerSelectButton": {"ref": f"{C}/Card/Intensity"},
            "typeSelect": {"ref": "TypeSheet"}, "powerSelect": {"ref": "PowerSheet"},
            "textType": {"ref": f"{C}/Card/Type/Value"}, "textPower": {"ref": f"{C}/Card/Intensity/Value"},
            "backButton": {"ref": "TopBar/Back"}}
    rows = card("Card", 32, 450, [
        {**row("Power", 0, "setting_light_switch", value=False, chevron=False), "children": [switch("Switch")]},
        row("Type", 150, "setting_light_type"),
        row("Intensity", 300, "setting_light_power"),
    ])
    hint = node("Hint", top(514, 120, 48), [text("caption", "textSecondary", "UpperLeft", wrap=True),
                                             key("setting_light_hint")])
    return page("LightSettingPage", "home_fill_light", comp, [rows, hint],
                [sheet("TypeSheet", "setting_light_type", 2), sheet("PowerSheet", "setting_light_power", 3)])


def safety_page():
    comp = {"type": "SafetySettingPage",
            "visualDetectionSwitch": {"ref": f"{C}/Card/Visual/Switch"},
            "visualDetectionText": {"ref": f"{C}/Card/VisualSensitivity/Value"},
            "MillimeterWaveRadarText": {"ref": f"{C}/Card/RadarSensitivity/Value"},
            "sensitivitySelect": {"ref": "SensitivitySheet"}, "backBtn": {"ref": "TopBar/Back"},
            "settingButtons": [{"ref": f"{C}/Card/VisualSensitivity"}, {"ref": f"{C}/Card/RadarSensitivity"},
                               {"ref": f"{C}/TestCard/TestButton"}]}
    rows = card("Card", 32, 450, [
        {**row("Visual", 0, "setting_visual", value=False, chevron=False), "children": [switch("Switch")]},
        row("VisualSensitivity", 150, "setting_visual_sensitivity"),
        row("RadarSensitivity", 300, "setting_radar_sensitivity"),
    ])
    test = card("TestCard", 514, 400, [
        node("Icon", rect([0, 1], [0, 1], [0, 1], [48, -40], [72, 72]), [image("danger", "setting_laser")]),
        label("Title", rect([0, 1], [1, 1], [0, 1], [144, -40], [-192, 72]), "setting_laser_test", "heading",
              "textPrimary"),
        node("Hint", rect([0, 1], [1, 1], [0, 1], [48, -136], [-96, 110]),
             [text("caption", "textSecondary", "UpperLeft", wrap=True), key("setting_laser_test_hint")]),
        {"place": "common:DestructiveButton", "name": "TestButton",
         "rect": rect([0, 0], [1, 0], [0.5, 0], [0, 40], [-96, "buttonHeight"]),
         "components": {"Label": [key("setting_laser_test_start")]}},
    ])
    return page("SafetySettingPage", "setting_safety_title", comp, [rows, test],
                [sheet("SensitivitySheet", "setting_sensitivity", 3)])


# ---------------------------------------------------------------- pictures

def sector(angle, width=480, height=320, stroke=6.0):
    """The watched sector seen from above: the device at the bottom centre, the sector opening
    upward by `angle` degrees, a faint fill and a line of one stroke at its edges and arc."""
    cx, cy, r = width / 2, height - 24, height - 48
    half = math.radians(angle / 2)

    def pixel(x, y):
        px, py = x + 0.5 - cx, cy - (y + 0.5)
        d = math.hypot(px, py)
        a = math.atan2(px, py)  # 0 straight up
        inside = abs(a) <= half and d <= r
        edge = 1e9
        for s in (-1, 1):
            ex, ey = math.sin(s * half), math.cos(s * half)
            t = max(0.0, min(r, px * ex + py * ey))
            edge = min(edge, math.hypot(px - t * ex, py - t * ey))
        if abs(a) <= half:
            edge = min(edge, abs(d - r))
        line = coverage(edge - stroke / 2)
        dot = coverage(d - 14)
        fill = 0.22 if inside else 0.0
        return (255, 255, 255, 255 * max(line, dot, fill))
    return pixel


def beam(width=200, height=256, stroke=6.0):
    """The aiming line: the device's eye at the bottom, a widening beam, a target mark on top."""
    cx = width / 2

    def pixel(x, y):
        px, py = x + 0.5, height - (y + 0.5)  # py: up from the bottom
        a = 0.0
        if 20 <= py <= height - 40:
            w = 6 + (py - 20) / (height - 60) * 36
            inside = abs(px - cx) <= w
            a = max(a, 0.25 if inside else 0.0, coverage(abs(abs(px - cx) - w) - stroke / 2) if py >= 24 else 0)
        a = max(a, coverage(math.hypot(px - cx, py - 16) - 16))
        ring = abs(math.hypot(px - cx, py - (height - 24)) - 16)
        a = max(a, coverage(ring - stroke / 2), coverage(math.hypot(px - cx, py - (height - 24)) - 5))
        return (255, 255, 255, 255 * a)
    return pixel


def laser_icon(size=72, stroke=6.0):
    """A warning sign: a circle with a bolt of light through it."""
    c = size / 2

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        ring = abs(math.hypot(px - c, py - c) - 26)
        d = 1e9
        for (ax, ay, bx, by) in [(40, 14, 28, 38), (28, 38, 44, 34), (44, 34, 32, 58)]:
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
            d = min(d, math.hypot(px - ax - t * vx, py - ay - t * vy))
        return (255, 255, 255, 255 * max(coverage(ring - stroke / 2), coverage(d - stroke / 2)))
    return pixel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    templates = os.path.join(out, "home", "templates")
    sprites = os.path.join(out, "home", "sprites")
    os.makedirs(templates, exist_ok=True)
    os.makedirs(sprites, exist_ok=True)
    for p in (fov_page(), lens_page(), light_page(), safety_page()):
        with open(os.path.join(templates, p["name"] + ".json"), "w") as f:
            json.dump(p, f, ensure_ascii=False, indent=1)
            f.write("\n")
    for a in ANGLES:
        write_png(os.path.join(sprites, f"setting_fov_{a}.png"), 480, 320, sector(a))
    write_png(os.path.join(sprites, "setting_beam.png"), 200, 256, beam())
    write_png(os.path.join(sprites, "setting_laser.png"), 72, 72, laser_icon())


if __name__ == "__main__":
    main()
