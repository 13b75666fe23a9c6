#!/usr/bin/env python3
"""Writes the templates of the device-setting pages: the device-information panels (LCD, RGB
light, sound and video) into deviceinfo/templates/; the schedule pages and the home page's angle,
distance, fill-light and safety pages into home/templates/, with the pictures of the latter in
home/sprites/ (run from anywhere; writes next to this script). Colours, type and sizes are the
common bundle's style tokens; the page, rows, switches, sheets and dialogs are the common
bundle's building blocks."""
import json, math, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, bottom, left, right, center_top, node, image, key  # noqa: E402
from make_common_pictures import write_png, coverage  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def text(style, color, align="MiddleLeft", value="", wrap=False):
    c = {"type": "Text", "textStyle": style, "color": color, "alignment": align, "raycastTarget": False,
         "text": value}
    if not wrap: c["horizontalOverflow"] = "Overflow"
    return c


def binding(call, target=""): return {"call": call, "target": target}


def label(name, r, k, style="body", color="textPrimary", align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])


def page(name, title_key, component, content):
    """A full page: background, status bar, top bar (its back chevron runs the back action)."""
    placed = {"place": "common:Page", "name": name, "rect": full(),
              "children": {"Content": content, "": [title(title_key)]}}
    if component:
        placed["components"] = {"": [component]}
    return placed


def title(title_key):
    """The page's title over the top bar (the bar's own title is a placed block's text)."""
    return node("Title", rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -96 - 22], [720, 100]),
                [text("title", "textPrimary", "MiddleCenter"), key(title_key)])


def card(name, y, height, children):
    return node(name, top(y, height, 48), [image("surface", "common:plate_card", True)], children)


def switch_row(name, y, title_key, switch_name):
    return node(name, top(y, 150), [], [
        label("Title", rect([0, 0.5], [1, 0.5], [0, 0.5], [40, 0], [-260, 60]), title_key),
        {"place": "common:Switch", "name": switch_name,
         "rect": rect([1, 0.5], [1, 0.5], [1, 0.5], [-40, 0], [144, 88])},
    ])


def value_row(name, y, title_key, value_name, call):
    """A row that opens a sheet: title, the chosen value and a chevron; the whole row is the button."""
    return node(name, top(y, 150), [image("#FFFFFF00", ray=True), {"type": "Button", "onClick": [binding(call)]}], [
        label("Title", rect([0, 0.5], [0.55, 0.5], [0, 0.5], [40, 0], [-40, 60]), title_key),
        node(value_name, rect([0.55, 0.5], [1, 0.5], [1, 0.5], [-104, 0], [-104, 60]),
             [text("body", "textSecondary", "MiddleRight", "--")]),
        node("Chevron", right(36, 56, 56), [image("textSecondary", "common:icon_chevron")]),
    ])


def divider(y):
    return node("Divider", top(y, 2, 40), [image("divider")])


def slider(name, y, min_value, max_value, end_call):
    """A track with a primary fill and a round handle; the end of a drag runs `end_call`."""
    return node(name, top(y, 96, 40),
                [image("#FFFFFF00", ray=True),
                 {"type": "Slider", "minValue": min_value, "maxValue": max_value,
                  "fillRect": {"ref": f"{PATH}/{name}/Track/Fill"},
                  "handleRect": {"ref": f"{PATH}/{name}/Track/HandleArea/Handle"}},
                 {"type": "EventTrigger", "EndDrag": [binding(end_call)]}],
                [node("Track", rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 0], [-48, 12]),
                      [image("divider", "common:pill", True)], [
                    node("Fill", rect([0, 0], [0, 1], [0, 0.5], [0, 0], [0, 0]),
                         [image("primary", "common:pill", True)]),
                    node("HandleArea", full(), [], [
                        node("Handle", rect([0, 0.5], [0, 0.5], [0.5, 0.5], [0, 0], [56, 56]),
                             [image("primary", "common:disc")])]),
                ])])


def sheet(name, title_key, option_keys, option_labels=None):
    """An option sheet (MutiSelectPage) on the common bottom sheet, one row an option."""
    n = len(option_keys)
    height = 146 + n * 120 + 216 + 48
    options = []
    for i in range(n):
        lab = [text("body", "textPrimary")]
        lab.append(key(option_keys[i]) if option_labels is None else None)
        options.append(node(f"Option{i}", rect([0, 1], [1, 1], [0.5, 1], [0, -i * 120], [0, 112]),
                            [image("surface", "common:button", True, True), {"type": "Button"}],
                            [node("Label", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]),
                                  [c for c in lab if c is not None] if option_labels is None else
                                  [text("body", "textPrimary", value=option_labels[i])])]))
    return {"place": "common:BottomSheet", "name": name,
            "set": {"Sheet": {"rect": {"sizeDelta": [0, height]}}},
            "components": {"": [{"type": "MutiSelectPage",
                                 "options": [{"ref": f"Sheet/Content/Options/Option{i}"} for i in range(n)],
                                 "textColors": ["textPrimary", "primary"], "bgColors": ["surface", "primaryTint"],
                                 "confirmBtn": {"ref": "Sheet/ConfirmButton"},
                                 "cancelBtn": {"ref": "Sheet/CancelButton"}}],
                           "Sheet/Title": [key(title_key)]},
            "children": {"Sheet/Content": [node("Options", full(), [], options)]}}


def write(bundle, name, tree):
    folder = os.path.join(HERE, bundle, "templates")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")


# ------------------------------------------------------------------ LCD
PATH = "Content/Card"
lcd = page("LCDSetting", "lcd_title", {
    "type": "LCDSetting", "autoSwitch": {"ref": "Content/Card/Auto/Switch"},
    "brightnessSlider": {"ref": "Content/Card/Slider"},
    "brightnessValueText": {"ref": "Content/Card/Brightness/Value"},
    "dormancyValueText": {"ref": "Content/Card/Sleep/Value"},
    "dormancy": "deviceinfo:LCDSleepSheet"}, [
    card("Card", 32, 24 + 150 + 2 + 120 + 96 + 24 + 2 + 150 + 24, [
        switch_row("Auto", 24, "lcd_auto_brightness", "Switch"),
        divider(174),
        node("Brightness", top(176, 120), [], [
            label("Title", rect([0, 0.5], [1, 0.5], [0, 0.5], [40, 0], [-240, 60]), "lcd_brightness"),
            node("Value", right(40, 160, 60), [text("body", "primary", "MiddleRight", "--")]),
        ]),
        slider("Slider", 296, 10, 100, "LCDSetting.OnBrightnessSliderEndDrag"),
        node("Divider2", top(416, 2, 40), [image("divider")]),
        value_row("Sleep", 418, "lcd_sleep_time", "Value", "LCDSetting.ClickDormancy"),
    ]),
    node("Hint", top(32 + 592 + 24, 100, 48), [text("caption", "textSecondary", "UpperLeft", wrap=True),
                                                   key("lcd_hint")]),
])
write("deviceinfo", "LCDSetting", lcd)
write("deviceinfo", "LCDSleepSheet",
      sheet("LCDSleepSheet", "lcd_sleep_time", ["100176", "100177", "100178", "100179", "100175"]))

# ------------------------------------------------------------------ RGB light
rgb = page("RGBlightSetting", "rgb_title", {
    "type": "RGBlightSetting", "onSwitch": {"ref": "Content/Card/Light/Switch"},
    "colorPicker": "common:ColorPicker", "mode": "deviceinfo:RGBEffectSheet",
    "lightColor": {"ref": "Content/Card/Colour/Swatch"}, "modeValue": {"ref": "Content/Card/Effect/Value"}}, [
    card("Card", 32, 24 + 150 + 2 + 150 + 2 + 150 + 24, [
        switch_row("Light", 24, "rgb_light", "Switch"),
        divider(174),
        node("Colour", top(176, 150), [image("#FFFFFF00", ray=True),
                                       {"type": "Button", "onClick": [binding("RGBlightSetting.ClickColor")]}], [
            label("Title", rect([0, 0.5], [1, 0.5], [0, 0.5], [40, 0], [-300, 60]), "rgb_colour"),
            node("Swatch", right(104, 72, 72), [image("#000000", "common:disc")]),
            node("Chevron", right(36, 56, 56), [image("textSecondary", "common:icon_chevron")]),
        ]),
        node("Divider2", top(326, 2, 40), [image("divider")]),
        value_row("Effect", 328, "rgb_effect", "Value", "RGBlightSetting.ClickMode"),
    ]),
])
write("deviceinfo", "RGBlightSetting", rgb)
write("deviceinfo", "RGBEffectSheet", sheet("RGBEffectSheet", "rgb_effect", ["100167", "100168", "100169"]))

# ------------------------------------------------------------------ sound and video
EFFECTS = ["Arc", "Hardlight", "Ion", "Plasma", "Quantum", "Sonic"]
PATH = "Content/SoundCard"
vs = page("VideoAndSoundSetting", "media_title", {
    "type": "VideoAndSoundSetting",
    "videoSwitch": {"ref": "Content/VideoCard/Record/Switch"},
    "soundSwitch": {"ref": "Content/SoundCard/Sound/Switch"},
    "videoLengthSelect": "deviceinfo:VideoLengthSheet", "soundEffectSelect": "deviceinfo:SoundEffectSheet",
    "volumeSlider": {"ref": "Content/SoundCard/Slider"},
    "videoLengthValueText": {"ref": "Content/VideoCard/Length/Value"},
    "soundEffectValueText": {"ref": "Content/SoundCard/Effect/Value"},
    "volumeValueText": {"ref": "Content/SoundCard/Volume/Value"},
    "audioClips": [e.lower() + ".wav" for e in EFFECTS]}, [
    node("VideoHeading", top(24, 64, 48), [text("caption", "textSecondary"), key("media_video")]),
    card("VideoCard", 96, 24 + 150 + 2 + 150 + 24, [
        switch_row("Record", 24, "media_record", "Switch"),
        divider(174),
        value_row("Length", 176, "media_length", "Value", "VideoAndSoundSetting.ClickVideoLength"),
    ]),
    node("SoundHeading", top(96 + 350 + 32, 64, 48), [text("caption", "textSecondary"), key("media_sound")]),
    card("SoundCard", 96 + 350 + 32 + 72, 24 + 150 + 2 + 150 + 2 + 120 + 96 + 24, [
        switch_row("Sound", 24, "media_sound_on", "Switch"),
        divider(174),
        value_row("Effect", 176, "media_effect", "Value", "VideoAndSoundSetting.ClickSoundEffect"),
        node("Divider2", top(326, 2, 40), [image("divider")]),
        node("Volume", top(328, 120), [], [
            label("Title", rect([0, 0.5], [1, 0.5], [0, 0.5], [40, 0], [-240, 60]), "media_volume"),
            node("Value", right(40, 160, 60), [text("body", "primary", "MiddleRight", "--")]),
        ]),
        slider("Slider", 448, 0, 15, "VideoAndSoundSetting.OnVolumeSliderEndDrag"),
    ]),
])
write("deviceinfo", "VideoAndSoundSetting", vs)
write("deviceinfo", "VideoLengthSheet", sheet("VideoLengthSheet", "media_length", ["100180", "100181", "100182"]))
write("deviceinfo", "SoundEffectSheet",
      sheet("SoundEffectSheet", "media_effect", [None] * 6, option_labels=EFFECTS))

# ------------------------------------------------------------------ schedule list and editor
ROW_H = 200


def schedule_row(i):
    return node(f"Row{i}", top(0, ROW_H), [
        image("surface", ray=True), {"type": "Button"},
        {"type": "OneSchedule", "statusColors": ["textDisabled", "textPrimary"],
         "timeText": {"ref": f"Body/Content/List/Row{i}/Time"},
         "modeImg": {"ref": f"Body/Content/List/Row{i}/Mode"},
         "modeSprites": [{"sprite": "home:mode_standby"}, {"sprite": "home:mode_scan"},
                         {"sprite": "home:mode_sterilize"}],
         "modeAndRepeatText": {"ref": f"Body/Content/List/Row{i}/Detail"},
         "isOnSwitch": {"ref": f"Body/Content/List/Row{i}/Switch"}}], [
        node("Mode", left(48, 72, 72), [image("textPrimary", "home:mode_scan")]),
        node("Time", rect([0, 0.5], [1, 0.5], [0, 0], [152, 10], [-360, 60]), [text("heading", "textPrimary")]),
        # Up to two lines: five English weekdays do not fit one.
        node("Detail", rect([0, 0.5], [1, 0.5], [0, 1], [152, 6], [-360, 84]),
             [text("caption", "textSecondary", "UpperLeft", wrap=True)]),
        {"place": "common:Switch", "name": "Switch", "rect": rect([1, 0.5], [1, 0.5], [1, 0.5], [-40, 0], [144, 88])},
        node("Divider", bottom(0, 2, 40), [image("divider")]),
    ], active=False)


def edit_row(i, name, title_key, value_name):
    return node(name, top(24 + i * 152, 150), [image("#FFFFFF00", ray=True), {"type": "Button"}], [
        label("Title", rect([0, 0.5], [0.45, 0.5], [0, 0.5], [40, 0], [-40, 60]), title_key),
        node(value_name, rect([0.45, 0.5], [1, 0.5], [1, 0.5], [-104, 0], [-104, 60]),
             [text("body", "textSecondary", "MiddleRight")]),
        node("Chevron", right(36, 56, 56), [image("textSecondary", "common:icon_chevron")]),
        node("Divider", bottom(0, 2, 40), [image("divider")]),
    ])


editor_rows = [("Mode", "schedule_mode"), ("Start", "100142"), ("End", "100143"), ("Repeat", "widget_repeat")]
editor = {"place": "common:Page", "name": "Editor", "rect": full(), "active": False,
          # The editor's back chevron goes back to the list (bound by the editor), not out of the page.
          "set": {"TopBar/Back": {"Button": {"onClick": []}}},
          "components": {"": [{"type": "ScheduleEditPage",
                               "buttons": [{"ref": f"Editor/Content/Card/{n}"} for n, _ in editor_rows],
                               "texts": [{"ref": f"Editor/Content/Card/{n}/Value"} for n, _ in editor_rows],
                               "modeSelectPageTemplate": "home:ScheduleModeSheet",
                               "timeSelectionTemplate": "common:TimeSelection",
                               "repeatSelectionTemplate": "common:RepeatSelection",
                               "saveButton": {"ref": "Editor/Content/SaveButton"},
                               "backButton": {"ref": "Editor/TopBar/Back"},
                               "deleteButton": {"ref": "Editor/Content/DeleteButton"},
                               "deleteTip": {"ref": "Editor/DeleteTip"}}],
                         },
          "children": {"Content": [
                           card("Card", 32, 24 + 4 * 152 + 24,
                                [edit_row(i, n, k, "Value") for i, (n, k) in enumerate(editor_rows)]),
                           {"place": "common:PrimaryButton", "name": "SaveButton",
                            "rect": rect([0, 1], [1, 1], [0.5, 1], [0, -(32 + 656 + 64)], [-96, "buttonHeight"]),
                            "components": {"Label": [key("schedule_save")]}},
                           {"place": "common:DestructiveButton", "name": "DeleteButton",
                            "rect": rect([0, 1], [1, 1], [0.5, 1], [0, -(32 + 656 + 64 + 152)], [-96, "buttonHeight"]),
                            "components": {"Label": [key("schedule_delete")]}},
                       ],
                       "": [title("schedule_edit_title"),
                            {"place": "common:Dialog", "name": "DeleteTip", "active": False,
                             "components": {"": [{"type": "WindowTipCtrl",
                                                  "confirmButton": {"ref": "Editor/DeleteTip/Panel/ConfirmButton"},
                                                  "cancelButton": {"ref": "Editor/DeleteTip/Panel/CancelButton"}}],
                                            "Panel/Title": [key("schedule_delete_title")],
                                            "Panel/Content": [key("schedule_delete_text")]}}]}}

# The list and the editor are two pages side by side under the page's root.
body = page("Body", "schedule_title", None, [
    # The card grows with the rows shown.
    node("List", top(32, 24 + 5 * ROW_H + 24, 48),
         [image("surface", "common:plate_card", True),
          {"type": "VerticalLayoutGroup", "padding": [0, 0, 24, 24], "spacing": 0, "childControlWidth": True,
           "childControlHeight": False, "childForceExpandWidth": True, "childForceExpandHeight": False},
          {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
         [schedule_row(i) for i in range(5)]),
    {"place": "common:EmptyState", "name": "NoTip", "rect": top(200, 600, 48), "active": False,
     "components": {"Heading": [key("schedule_empty")], "Caption": [key("schedule_empty_hint")]}},
    {"place": "common:PrimaryButton", "name": "AddButton",
     "rect": rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
     "components": {"Label": [key("schedule_add")]}},
])
# The page's own back chevron closes it (the editor's goes back to the list).
body["set"] = {"TopBar/Back": {"Button": {"onClick": [binding("ScheduleSettingPage.ClosePage")]}}}
schedule = node("ScheduleSettingPage", full(), [{
    "type": "ScheduleSettingPage",
    "scheduleItems": [{"ref": f"Body/Content/List/Row{i}"} for i in range(5)],
    "scheduleEditPage": {"ref": "Editor"}, "addButton": {"ref": "Body/Content/AddButton"},
    "closeBtn": {"ref": "Body/TopBar/Back"}, "noTip": {"ref": "Body/Content/NoTip"}}], [body, editor])
write("home", "ScheduleSettingPage", schedule)
write("home", "ScheduleModeSheet", sheet("ScheduleModeSheet", "schedule_mode", ["100094", "100095", "100096"]))


# ------------------------------------------------------------------ the home page's setting pages
# The angle, distance, fill-light and safety pages, placed by the home page in its template, with
# their pictures in home/sprites/. Their sheets stay hidden in the page as the template of each
# sheet the page opens.
CLEAR = "#FFFFFF00"


def wrapping(style, color, align="MiddleLeft", value=""):
    """These pages leave their texts to the runtime's default: wrapping."""
    return text(style, color, align, value, wrap=True)


def wrapping_label(name, r, k, style, color, align="MiddleLeft"):
    return node(name, r, [wrapping(style, color, align), key(k)])


def child_page(name, title_key, component, content, overlays=()):
    """The common page's parts (status bar, top bar with the title, the content) under a root of
    our own, so that the home page can place the page in its template."""
    return node(name, full(), [image("background", ray=True), component], [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"place": "common:TopBar", "name": "TopBar", "components": {"Title": [key(title_key)]}},
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -288]), [], content),
    ] + list(overlays))


def placed_card(name, y, h, children):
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
    return placed_card("LaserCard", y, 150, [
        {**row("Laser", 0, "setting_aim_laser", value=False, chevron=False),
         "children": [node("Toggle", rect([1, 0.5], [1, 0.5], [1, 0.5], [-48, 0], [144, 88]),
                           [image("#FFFFFF", "common:switch_off", ray=True), {"type": "Button"}],
                           [node("HitArea", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [144, 120]),
                                 [image(CLEAR, ray=True)])])]},
    ])


def hidden_sheet(name, title_key, count):
    """A single-choice sheet (the common bottom sheet with the options of the common
    MutiSelectPage), kept hidden in the page as the template of its sheets. `name` is a child of
    the page's root, so references are read from there."""
    options = [node(f"Option{i}", {"sizeDelta": [0, 112]},
                    [image("surface", "common:button", sliced=True, ray=True), {"type": "Button"}],
                    [node("Label", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]),
                          [wrapping("body", "textPrimary")])]) for i in range(count)]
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
                                  [node("Label", full(), [wrapping("body", "textPrimary", "MiddleCenter", f"{a}°")])]))
    comp = {"type": "FovSettingPage",
            "fovText": {"ref": f"{C}/Hero/Angle"}, "fovIcon": {"ref": f"{C}/Hero/Icon"},
            "fovIconSprites": [{"sprite": f"setting_fov_{a}"} for a in ANGLES],
            "fovSettingButtons": [{"ref": f"{C}/Angle{a}"} for a in ANGLES],
            "buttonBgColors": ["surface", "primary"], "buttonFontColors": ["textPrimary", "onPrimary"],
            "vllButton": {"ref": f"{C}/LaserCard/Laser/Toggle"}, "vllButtonSprites": SWITCH_SPRITES,
            "confirmButton": {"ref": f"{C}/ConfirmButton"}, "cancelButton": {"ref": f"{C}/CancelButton"},
            "improvementText": {"ref": f"{C}/Hero/Hint"}}
    hero = placed_card("Hero", 32, 640, [
        node("Icon", center_top(48, 480, 320), [image("primary", "setting_fov_30")]),
        node("Angle", center_top(384, 600, 130), [wrapping("display", "textPrimary", "MiddleCenter", "30°")]),
        node("Hint", center_top(530, 880, 60), [wrapping("caption", "success", "MiddleCenter")]),
    ])
    content = [hero, wrapping_label("Choose", top(704, 52, 48), "setting_fov_choose", "caption", "textSecondary")]
    content += angle_buttons + [laser_card(912)] + buttons_at_bottom()
    return child_page("FovSettingPage", "home_fov", comp, content)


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
    unit = node("Unit", center_top(464, 2 * half + 8, 96),
                [image("divider", "common:button", sliced=True, ray=True), {"type": "Button"}], [
        wrapping_label("Metre", rect([0, 0], [0.5, 1], [0.5, 0.5], [0, 0], [0, 0]), "setting_unit_metric", "body",
              "textPrimary", "MiddleCenter"),
        wrapping_label("Feet", rect([0.5, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), "setting_unit_imperial", "body",
              "textPrimary", "MiddleCenter"),
        node("MetreOn", rect([0, 0], [0.5, 1], [0.5, 0.5], [4, 0], [-4, -8]),
             [image("primary", "common:button", sliced=True)],
             [wrapping_label("Label", full(), "setting_unit_metric", "body", "onPrimary", "MiddleCenter")]),
        node("FeetOn", rect([0.5, 0], [1, 1], [0.5, 0.5], [-4, 0], [-4, -8]),
             [image("primary", "common:button", sliced=True)],
             [wrapping_label("Label", full(), "setting_unit_imperial", "body", "onPrimary", "MiddleCenter")], active=False),
    ])
    hero = placed_card("Hero", 32, 592, [
        node("Beam", rect([0.5, 1], [0.5, 1], [0.5, 0], [0, -300], [200, 256]),
             [image("primary", "setting_beam")]),
        node("Distance", center_top(300, 600, 130), [wrapping("display", "textPrimary", "MiddleCenter", "3.0m")]),
        unit,
    ])
    content = [hero, wrapping_label("Choose", top(656, 52, 48), "setting_distance_choose", "caption", "textSecondary"),
               ruler("MetreRuler", "m", True), ruler("FeetRuler", "ft", False), laser_card(960)]
    content += buttons_at_bottom()
    # The rulers sit 32 px below the caption.
    for n in content:
        if n.get("name") in ("MetreRuler", "FeetRuler"):
            n["rect"] = top(720, 208, 48)
    return child_page("LensSettingPage", "home_distance", comp, content)


def light_page():
    comp = {"type": "LightSettingPage",
            "switchLight": {"ref": f"{C}/Card/Power/Switch"},
            "typeSelectButton": {"ref": f"{C}/Card/Type"}, "powerSelectButton": {"ref": f"{C}/Card/Intensity"},
            "typeSelect": {"ref": "TypeSheet"}, "powerSelect": {"ref": "PowerSheet"},
            "textType": {"ref": f"{C}/Card/Type/Value"}, "textPower": {"ref": f"{C}/Card/Intensity/Value"},
            "backButton": {"ref": "TopBar/Back"}}
    rows = placed_card("Card", 32, 450, [
        {**row("Power", 0, "setting_light_switch", value=False, chevron=False), "children": [switch("Switch")]},
        row("Type", 150, "setting_light_type"),
        row("Intensity", 300, "setting_light_power"),
    ])
    hint = node("Hint", top(514, 120, 48), [wrapping("caption", "textSecondary", "UpperLeft"),
                                             key("setting_light_hint")])
    return child_page("LightSettingPage", "home_fill_light", comp, [rows, hint],
                [hidden_sheet("TypeSheet", "setting_light_type", 2), hidden_sheet("PowerSheet", "setting_light_power", 3)])


def safety_page():
    comp = {"type": "SafetySettingPage",
            "visualDetectionSwitch": {"ref": f"{C}/Card/Visual/Switch"},
            "visualDetectionText": {"ref": f"{C}/Card/VisualSensitivity/Value"},
            "MillimeterWaveRadarText": {"ref": f"{C}/Card/RadarSensitivity/Value"},
            "sensitivitySelect": {"ref": "SensitivitySheet"}, "backBtn": {"ref": "TopBar/Back"},
            "settingButtons": [{"ref": f"{C}/Card/VisualSensitivity"}, {"ref": f"{C}/Card/RadarSensitivity"},
                               {"ref": f"{C}/TestCard/TestButton"}]}
    rows = placed_card("Card", 32, 450, [
        {**row("Visual", 0, "setting_visual", value=False, chevron=False), "children": [switch("Switch")]},
        row("VisualSensitivity", 150, "setting_visual_sensitivity"),
        row("RadarSensitivity", 300, "setting_radar_sensitivity"),
    ])
    test = placed_card("TestCard", 514, 400, [
        node("Icon", rect([0, 1], [0, 1], [0, 1], [48, -40], [72, 72]), [image("danger", "setting_laser")]),
        wrapping_label("Title", rect([0, 1], [1, 1], [0, 1], [144, -40], [-192, 72]), "setting_laser_test", "heading",
              "textPrimary"),
        node("Hint", rect([0, 1], [1, 1], [0, 1], [48, -136], [-96, 110]),
             [wrapping("caption", "textSecondary", "UpperLeft"), key("setting_laser_test_hint")]),
        {"place": "common:DestructiveButton", "name": "TestButton",
         "rect": rect([0, 0], [1, 0], [0.5, 0], [0, 40], [-96, "buttonHeight"]),
         "components": {"Label": [key("setting_laser_test_start")]}},
    ])
    return child_page("SafetySettingPage", "setting_safety_title", comp, [rows, test],
                [hidden_sheet("SensitivitySheet", "setting_sensitivity", 3)])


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


def write_home_setting_pages():
    for p in (fov_page(), lens_page(), light_page(), safety_page()):
        write("home", p["name"], p)
    sprites = os.path.join(HERE, "home", "sprites")
    os.makedirs(sprites, exist_ok=True)
    for a in ANGLES:
        write_png(os.path.join(sprites, f"setting_fov_{a}.png"), 480, 320, sector(a))
    write_png(os.path.join(sprites, "setting_beam.png"), 200, 256, beam())
    write_png(os.path.join(sprites, "setting_laser.png"), 72, 72, laser_icon())


write_home_setting_pages()
