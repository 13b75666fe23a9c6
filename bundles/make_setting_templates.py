#!/usr/bin/env python3
"""Writes the templates of the device-information panels (LCD, RGB light, sound and video) into
deviceinfo/templates/ and of the schedule pages into home/templates/ (run from anywhere; writes
next to this script). Colours, type and sizes are the common bundle's style tokens; the page,
rows, switches, sheets and dialogs are the common bundle's building blocks."""
import json, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, bottom, left, right, node, image, key  # noqa: E402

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
