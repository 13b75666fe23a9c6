#!/usr/bin/env python3
"""Writes the templates of the account and content pages: the safety exam (safety), the
leaderboard (rank) and the records and videos page (video). They place the common bundle's
blocks and name the style tokens of common/style.json. Run from anywhere; writes next to this
script (or under the folder given)."""
import json, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, bottom, left, right, center, band, node, image, key  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- helpers


def text(style, color, align="MiddleLeft", value="", wrap=True):
    c = {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align, "raycastTarget": False}
    if not wrap: c["horizontalOverflow"] = "Overflow"
    return c


def calls(*bindings):
    return [{"target": t, "call": c} if a is None else {"target": t, "call": c, "arg": a} for (t, c, a) in bindings]

def button(*bindings):
    b = {"type": "Button"}
    if bindings: b["onClick"] = calls(*bindings)
    return b

def label(name, r, k, style, color, align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])

def value(name, r, style, color, align="MiddleLeft", v="", wrap=True):
    return node(name, r, [text(style, color, align, v, wrap)])

def placed(block, name, r=None, textKey=None, onClick=None, active=True, sets=None, comps=None):
    """A common block placed by name; its label names a language key, its button calls."""
    n = {"name": name, "place": "common:" + block}
    if r is not None: n["rect"] = r
    if not active: n["active"] = False
    added = dict(comps or {})
    if textKey: added.setdefault("Label", []).append(key(textKey))
    if added: n["components"] = added
    n_set = dict(sets or {})
    if onClick: n_set.setdefault("", {})["Button"] = {"onClick": calls(*onClick)}
    if n_set: n["set"] = n_set
    return n

def page(name, titleKey, comps, children, overlays=()):
    """A full page drawn like the common Page block: status bar, top bar with its title, content."""
    return node(name, full(), [image("background", ray=True)] + list(comps), [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"name": "TopBar", "place": "common:TopBar", "components": {"Title": [key(titleKey)]}},
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -240]), [], children),
    ] + list(overlays))

def card(name, r, children=(), comps=()):
    return node(name, r, [image("surface", "common:plate_card", True)] + list(comps), children)

def vlist(name, r, spacing=24, padding=(0, 0, 0, 0), comps=(), children=()):
    return node(name, r, [{"type": "VerticalLayoutGroup", "spacing": spacing, "padding": list(padding),
                           "childControlWidth": True, "childControlHeight": False,
                           "childForceExpandWidth": True, "childForceExpandHeight": False},
                          {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}] + list(comps), children)

def scroll(name, r, content, comps=()):
    return node(name, r, [image("#FFFFFF00", ray=True), {"type": "Mask"},
                          {"type": "ScrollRect", "content": {"ref": content}, "horizontal": False, "vertical": True}]
                + list(comps), [])

def write(bundle, tmpl):
    folder = os.path.join(OUT, bundle, "templates")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, tmpl["name"] + ".json"), "w") as f:
        json.dump(tmpl, f, ensure_ascii=False, indent=1)
        f.write("\n")

# ---------------------------------------------------------------- safety exam

EXAM = "SafetylearningPageCtrl"

def exam_step(name, iconSprite, headingKey, bodyKey, buttons):
    return node(name, full(), [], [
        node("Icon", rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -120], [192, 192]),
             [image("primary", iconSprite)]),
        label("Heading", top(360, 80, 48), headingKey, "heading", "textPrimary", "MiddleCenter"),
        label("Body", top(464, 420, 48), bodyKey, "body", "textSecondary", "UpperCenter"),
    ] + buttons, active=False)

option = node("Option", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 150]), [
    image("background", "common:plate_card", True, True),
    {"type": "Button"},
    {"type": "LayoutElement", "preferredHeight": 150},
    {"type": "SafetylearningOption", "background": {"ref": "Content/Templates/Question/Options/Option"}, "icon": {"ref": "Content/Templates/Question/Options/Option/Icon"},
     "labelText": {"ref": "Content/Templates/Question/Options/Option/Label"}, "contentText": {"ref": "Content/Templates/Question/Options/Option/Content"}, "button": {"ref": "Content/Templates/Question/Options/Option"},
     "normalColor": "surface", "selectedColor": "primaryTint", "rightColor": "#2E9E5B26",
     "wrongColor": "#E5484D26", "contentNormalColor": "textPrimary", "contentRightColor": "success",
     "contentWrongColor": "danger", "rightIcon": {"sprite": "common:icon_check"},
     "wrongIcon": {"sprite": "common:icon_close"}}], [
    node("Label", left(24, 72, 72), [text("heading", "primary", "MiddleCenter")]),
    node("Icon", left(32, 56, 56), [image("textPrimary")], active=False),
    node("Content", rect([0, 0], [1, 1], [0, 0.5], [120, 0], [-144, -54]), [text("body", "textPrimary")]),
], active=False)

question = node("Question", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 200]), [
    {"type": "VerticalLayoutGroup", "spacing": 24, "padding": [0, 0, 0, 0], "childControlWidth": True,
     "childControlHeight": True, "childForceExpandWidth": True, "childForceExpandHeight": False},
    {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"},
    {"type": "SafetylearningQuestion", "questionIndexText": {"ref": "Content/Templates/Question/Number"},
     "questionText": {"ref": "Content/Templates/Question/Text"}, "optionTemplate": {"ref": "Content/Templates/Question/Options/Option"},
     "answerContainer": {"ref": "Content/Templates/Question/Options"}}], [
    node("Number", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 50]), [text("caption", "primary"),
         {"type": "LayoutElement", "preferredHeight": 50}]),
    node("Text", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 60]), [text("heading", "textPrimary")]),
    vlist("Options", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]), 24, children=[option]),
], active=False)

answer = node("Answer", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 200]), [
    image("surface", "common:plate_card", True),
    {"type": "VerticalLayoutGroup", "spacing": 16, "padding": [24, 24, 24, 24], "childControlWidth": True,
     "childControlHeight": True, "childForceExpandWidth": True, "childForceExpandHeight": False},
    {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"},
    {"type": "SafetylearningAnswer", "correctAnswerText": {"ref": "Content/Templates/Answer/Right"},
     "answerTemplate": {"ref": "Content/Templates/Answer/Row"}, "video": {"ref": "Content/Templates/Answer/Video"}}], [
    node("Right", None, [text("body", "success")]),
    node("Row", None, [text("caption", "textSecondary")], active=False),
    node("Video", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 560]), [{"type": "LayoutElement", "preferredHeight": 560}],
         [{"name": "Player", "place": "common:VideoPlayer", "rect": full()}], active=False),
], active=False)

test_step = node("Test", full(), [{"type": "SafetylearningTestPage",
    "questionTemplate": {"ref": "Content/Templates/Question"}, "answerTemplate": {"ref": "Content/Templates/Answer"},
    "questionContainer": {"ref": "Content/Test/List/Content"},
    "submitButton": {"ref": "Content/Test/Submit"}, "nextButton": {"ref": "Content/Test/Next"}}], [
    node("List", band(32, 200, 48), [image("#FFFFFF00", ray=True), {"type": "Mask"},
         {"type": "ScrollRect", "content": {"ref": "Content/Test/List/Content"}, "horizontal": False, "vertical": True}], [
        vlist("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]), 32)]),
    placed("PrimaryButton", "Submit", rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
           "safety_submit", active=False),
    placed("PrimaryButton", "Next", rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
           "safety_next", active=False),
], active=False)

video_step = node("Video", full(), [{"type": "SafetylearningVideoPage", "videoPath": "",
    "videoCtrl": {"ref": "Content/Video/Player"}, "nextButtons": [{"ref": "Content/Video/Waiting"}, {"ref": "Content/Video/Next"}]}], [
    {"name": "Player", "place": "common:VideoPlayer", "rect": top(32, 760)},
    label("Hint", top(840, 200, 48), "safety_video_hint", "body", "textSecondary", "UpperCenter"),
    placed("SecondaryButton", "Waiting", rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
           "safety_video_waiting"),
    placed("PrimaryButton", "Next", rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
           "safety_to_test", onClick=[("", EXAM + ".ShowTestPage", None)], active=False),
], active=False)

intro = exam_step("Intro", "common:icon_error_large", "safety_intro_title", "safety_intro_text", [
    placed("PrimaryButton", "Start", rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
           "safety_start", onClick=[("", EXAM + ".ShowVideoPage", None)])])

finish = exam_step("Finish", "common:icon_check", "safety_done_title", "safety_done_text", [
    placed("PrimaryButton", "Connect", rect([0, 0], [1, 0], [0.5, 0], [0, 176], [-96, "buttonHeight"]),
           "safety_connect", onClick=[("", EXAM + ".ConnectDevice", None)]),
    placed("SecondaryButton", "Home", rect([0, 0], [1, 0], [0.5, 0], [0, "bottomSafe"], [-96, "buttonHeight"]),
           "safety_home", onClick=[("", EXAM + ".BackToHomePage", None)])])

back_tip = {"name": "BackTip", "place": "common:Dialog", "rect": full(), "active": False,
            "components": {"": [{"type": "WindowTipCtrl", "confirmButton": {"ref": "BackTip/Panel/ConfirmButton"},
                                 "cancelButton": {"ref": "BackTip/Panel/CancelButton"}}],
                           "Panel/Title": [key("safety_leave_title")], "Panel/Content": [key("safety_leave_text")]}}

safety = page("safetylearningPage", "page_safety", [{"type": EXAM,
    "sonPages": [{"ref": "Content/Intro"}, {"ref": "Content/Video"}, {"ref": "Content/Test"}, {"ref": "Content/Finish"}],
    "videoPage": {"ref": "Content/Video"}, "testPage": {"ref": "Content/Test"}, "topUI": {"ref": "TopBar"},
    "backTip": {"ref": "BackTip"}}],
    [intro, video_step, test_step, finish, node("Templates", full(), [], [question, answer], active=False)],
    [back_tip])

write("safety", safety)

# ---------------------------------------------------------------- leaderboard

RANK = "RankPageCtrl"
PLACEHOLDER = {"sprite": "common:dot"}

def rank_item(name, r, avatarSize, withPlace, active=True, layout=None):
    """A podium item: avatar, place, name, kills and country, centred in a column."""
    base = "Content/Podium/" + name
    comps = [{"type": "RankItem", "nameText": {"ref": base + "/Name"}, "countText": {"ref": base + "/Count"},
              "avatar": {"ref": base + "/Avatar"}, "country": {"ref": base + "/Country"},
              "normalAvatar": PLACEHOLDER}]
    if withPlace: comps[0]["rankText"] = {"ref": base + "/Place"}
    return node(name, r, comps, [
        node("Avatar", rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -24], [avatarSize, avatarSize]),
             [image("divider", "common:dot")]),
        value("Place", top(avatarSize + 32, 60, 8), "heading", "primary", "MiddleCenter"),
        value("Name", top(avatarSize + 96, 52, 8), "body", "textPrimary", "MiddleCenter"),
        value("Count", top(avatarSize + 150, 60, 8), "heading", "primary", "MiddleCenter"),
        value("Country", top(avatarSize + 212, 44, 8), "small", "textSecondary", "MiddleCenter"),
    ], active=active)

def rank_row(name, base, r, active=True, comps=()):
    return node(name, r, [image("surface", "common:plate_card", True),
                          {"type": "RankItem", "nameText": {"ref": base + "/Name"},
                           "countText": {"ref": base + "/Count"}, "avatar": {"ref": base + "/Avatar"},
                           "rankText": {"ref": base + "/Place"}, "country": {"ref": base + "/Country"},
                           "normalAvatar": PLACEHOLDER}] + list(comps), [
        value("Place", left(24, 96, 80), "heading", "primary", "MiddleCenter"),
        node("Avatar", left(136, 96, 96), [image("divider", "common:dot")]),
        value("Name", rect([0, 0.5], [1, 0.5], [0, 0], [256, 0], [-256 - 240, 56]), "body", "textPrimary"),
        value("Country", rect([0, 0.5], [1, 0.5], [0, 1], [256, 0], [-256 - 240, 44]), "small", "textSecondary"),
        value("Count", right(32, 200, 80), "heading", "textPrimary", "MiddleRight"),
    ], active=active)

TAB_KEYS = ["rank_daily", "rank_weekly", "rank_monthly", "rank_cumulative"]

def rank_tab(i):
    w = 1 / 4
    return node("Tab%d" % i, rect([i * w, 0], [(i + 1) * w, 1], [0.5, 0.5], [0, 0], [-16, -16]),
                [image("#FFFFFF00", ray=True), button(("", RANK + ".OnClickRankType", i))], [
        node("On", full(), [image("primary", "common:pill", True)], [
            label("Label", full(), TAB_KEYS[i], "caption", "onPrimary", "MiddleCenter")], active=i == 0),
        node("Off", full(), [], [label("Label", full(), TAB_KEYS[i], "caption", "textSecondary", "MiddleCenter")],
             active=i != 0),
    ])

tabs = node("Tabs", top(32, 112, 48), [image("surface", "common:pill", True)], [rank_tab(i) for i in range(4)])

podium = card("Podium", top(176, 520, 48), [
    rank_item("Second", rect([0, 0], [1 / 3, 1], [0.5, 1], [0, -64], [0, -64]), 152, True, active=False),
    rank_item("First", rect([1 / 3, 0], [2 / 3, 1], [0.5, 1], [0, 0], [0, 0]), 192, True, active=False),
    rank_item("Third", rect([2 / 3, 0], [1, 1], [0.5, 1], [0, -64], [0, -64]), 152, True, active=False),
])

rows = node("List", band(728, 296, 48), [image("#FFFFFF00", ray=True), {"type": "Mask"},
            {"type": "ScrollRect", "content": {"ref": "Content/List/Content"}, "horizontal": False, "vertical": True}], [
    vlist("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]), 16, children=[
        rank_row("Row", "Content/List/Content/Row", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 136]), active=False,
                 comps=[{"type": "LayoutElement", "preferredHeight": 136}])])])

own = node("Self", bottom("bottomSafe", 152, 48), [], [
    label("Caption", rect([0, 1], [1, 1], [0, 0], [24, 4], [-48, 40]), "rank_me", "small", "textSecondary"),
    rank_row("Row", "Content/Self/Row", full())])

rank_page = page("rankPage", "home_ranking", [{"type": RANK, "rankContent": {"ref": "Content/List/Content"},
    "rankItemTemplate": {"ref": "Content/List/Content/Row"},
    "top3Rank": [{"ref": "Content/Podium/First"}, {"ref": "Content/Podium/Second"}, {"ref": "Content/Podium/Third"}],
    "selfRank": {"ref": "Content/Self/Row"},
    "changeTypeBtns": [{"ref": "Content/Tabs/Tab%d/On" % i} for i in range(4)] +
                      [{"ref": "Content/Tabs/Tab%d/Off" % i} for i in range(4)]}],
    [tabs, podium, rows, own])

write("rank", rank_page)

# ---------------------------------------------------------------- records and videos

VIDEO = "VideoPageCtrl"

def video_tab(i, k):
    return node("Tab%d" % i, rect([i / 2, 0], [(i + 1) / 2, 1], [0.5, 0.5], [0, 0], [-16, -16]),
                [image("#FFFFFF00", ray=True), button(("", VIDEO + ".ChangeType", i))], [
        label("Label", full(), k, "body", "textSecondary", "MiddleCenter"),
        node("选中", full(), [image("primary", "common:pill", True)], [
            label("Label", full(), k, "body", "onPrimary", "MiddleCenter")], active=i == 0),
    ])

ROW = "Content/List/Content/Row"
video_row = node("Row", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 136]), [
    image("surface", "common:plate_card", True, True), button(),
    {"type": "LayoutElement", "preferredHeight": 136},
    {"type": "VideoUIItem", "timeText": {"ref": ROW + "/Time"}, "videoImage": {"ref": ROW + "/Mark"},
     "data": {"ref": ROW + "/Data"}, "button": {"ref": ROW}}], [
    node("Dot", left(32, 24, 24), [image("primary", "common:dot")]),
    value("Time", rect([0, 0], [1, 1], [0, 0.5], [80, 0], [-80 - 400, 0]), "body", "textPrimary", wrap=False),
    value("Data", right(32, 360, 80), "body", "textSecondary", "MiddleRight", wrap=False),
    node("Mark", right(32, 72, 72), [image("primary", "common:play")], [], active=False),
], active=False)

video_list = node("List", band(176, 0, 48), [image("#FFFFFF00", ray=True), {"type": "Mask"},
    {"type": "ScrollRect", "content": {"ref": "Content/List/Content"}, "horizontal": False, "vertical": True},
    {"type": "VerticalScrollLoader", "triggerThreshold": 0.8}], [
    vlist("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]), 16, (0, 0, 0, 48), children=[video_row])])

no_tip = {"name": "NoTip", "place": "common:EmptyState", "rect": band(176, 0), "active": False,
          "components": {"Heading": [key("video_empty")], "Caption": [key("widget_empty_caption")]}}

overlay = node("VideoPanel", full(), [image("scrim", ray=True)], [
    card("Window", center(0, 0, 1032, 1080), [
        {"name": "Player", "place": "common:VideoPlayer", "rect": top(120, 760)},
        node("Close", rect([1, 1], [1, 1], [1, 1], [-8, -8], ["touchTarget", "touchTarget"]),
             [image("#FFFFFF00", ray=True), button(("", VIDEO + ".CloseVideo", None))], [
            node("Icon", center(0, 0, "rowIcon", "rowIcon"), [image("textPrimary", "common:icon_close")])]),
        placed("PrimaryButton", "Download", rect([0, 0], [1, 0], [0.5, 0], [0, 48], [-96, "buttonHeight"]),
               "video_download"),
    ]),
], active=False)

video_page = page("videoPage", "home_records", [{"type": VIDEO, "scrollLoader": {"ref": "Content/List"},
    "videoUIItemTemplate": {"ref": ROW}, "content": {"ref": "Content/List/Content"}, "noTip": {"ref": "Content/NoTip"},
    "changeTypeButtons": [{"ref": "Content/Tabs/Tab0"}, {"ref": "Content/Tabs/Tab1"}],
    "videoCtrl": {"ref": "VideoPanel/Window/Player"}, "videoPanel": {"ref": "VideoPanel"},
    "downloadBtn": {"ref": "VideoPanel/Window/Download"}}],
    [node("Tabs", top(32, 112, 48), [image("surface", "common:pill", True)],
          [video_tab(0, "video_tab_kills"), video_tab(1, "video_tab_videos")]), video_list, no_tip],
    [overlay])

write("video", video_page)
