#!/usr/bin/env python3
"""Writes the help pages of the user centre into the self bundle: the FAQ with one answer page per
question and language, the feedback form, and the teaching videos (one page per language). The
questions, answers, tiles and video addresses are the pages' own content. The pages place the
common bundle's blocks and name the style tokens of common/style.json. Run from anywhere; writes
next to this script (or under the folder given)."""
import json, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, bottom, right, center, top_left, band, node, image, key  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
BUNDLE = "self"

# ---------------------------------------------------------------- helpers


def text(style, color, align="MiddleLeft", value=""):
    return {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align,
            "raycastTarget": False}


def button(call=None, arg=None):
    b = {"type": "Button"}
    if call:
        b["onClick"] = [{"target": "", "call": call} if arg is None else {"target": "", "call": call, "arg": arg}]
    return b

def label(name, r, k, style, color, align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])

def value(name, r, style, color, align="MiddleLeft", v=""):
    return node(name, r, [text(style, color, align, v)])

def primary(name, r, textKey, call):
    return {"name": name, "place": "common:PrimaryButton", "rect": r,
            "components": {"Label": [key(textKey)]},
            "set": {"": {"Button": {"onClick": [{"target": "", "call": call}]}}}}

def page(name, titleKey, comps, children, overlays=()):
    """A full page drawn like the common Page block: status bar, top bar with its title, content."""
    return node(name, full(), [image("background", ray=True)] + list(comps), [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"name": "TopBar", "place": "common:TopBar", "components": {"Title": [key(titleKey)]}},
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -240]), [], children),
    ] + list(overlays))

def card(name, r, children=(), comps=(), color="surface"):
    return node(name, r, [image(color, "common:plate_card", True, True)] + list(comps), children)

def vlist(name, r, spacing=24, padding=(0, 0, 0, 0), comps=(), children=(), control_height=False):
    return node(name, r, [{"type": "VerticalLayoutGroup", "spacing": spacing, "padding": list(padding),
                           "childControlWidth": True, "childControlHeight": control_height,
                           "childForceExpandWidth": True, "childForceExpandHeight": False},
                          {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}] + list(comps), children)

def scroll(name, r, content, children):
    return node(name, r, [image("#FFFFFF00", ray=True), {"type": "Mask"},
                          {"type": "ScrollRect", "content": {"ref": content}, "horizontal": False, "vertical": True}],
                children)

def write(tmpl):
    folder = os.path.join(OUT, BUNDLE, "templates")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, tmpl["name"] + ".json"), "w") as f:
        json.dump(tmpl, f, ensure_ascii=False, indent=1)
        f.write("\n")

# ---------------------------------------------------------------- content

# (question, answer) per language, the same questions in the same order.
FAQ = {
    "Zh": [
        ("设备如何发现蚊子？",
         "Zove 用雷达扫描面前的半圆区域，再用摄像头确认目标的大小和飞行方式。只有确认是蚊子的目标，激光才会发射。"),
        ("激光对人和宠物安全吗？",
         "安全传感器一旦发现人或宠物进入工作区域，设备会立即停止发射激光。即便如此，也请不要直视激光发射口，"
         "并把设备放在儿童够不到的地方。"),
        ("添加设备时为什么找不到设备？",
         "请确认手机蓝牙已打开、设备已通电且指示灯在闪烁，并让手机靠近设备（3 米以内）。如果仍然找不到，"
         "请长按设备背面的按键 5 秒后重试。"),
        ("设备显示离线怎么办？",
         "设备通过 WiFi 连接云端。请检查路由器是否正常工作、WiFi 密码是否修改过。在设备信息页可以重新设置 WiFi。"),
        ("在哪里查看灭蚊记录和视频？",
         "在首页打开灭蚊记录，可以按时间查看每一次灭蚊的角度和距离，以及设备录下的视频。视频可以保存到手机相册。"),
    ],
    "En": [
        ("How does the device find mosquitoes?",
         "Zove scans the half circle in front of it with radar, then checks the size and flight of each target "
         "with its camera. The laser fires only at a target confirmed as a mosquito."),
        ("Is the laser safe for people and pets?",
         "The safety sensors stop the laser at once when a person or a pet enters the working area. Even so, "
         "never look into the laser opening, and place the device out of children's reach."),
        ("Why can't the app find my device?",
         "Check that Bluetooth is on, that the device is powered and its light is blinking, and keep the phone "
         "within 3 m of it. If it still cannot be found, hold the button on its back for 5 seconds and try again."),
        ("What if the device shows as offline?",
         "The device reaches the cloud over WiFi. Check that your router works and that the WiFi password has not "
         "changed. You can set the WiFi again on the device information page."),
        ("Where are my kill records and videos?",
         "Open the kill records from the home page to see the angle and distance of every kill by time, and the "
         "videos the device recorded. Videos can be saved to your phone's album."),
    ],
}

# (title, video, picture) per language; paths are on the app's cloud.
TILES = {
    "Zh": ["开箱与摆放", "添加设备", "定时与安全设置", "清洁与保养"],
    "En": ["Unboxing and placement", "Adding your Zove", "Schedules and safety", "Cleaning and care"],
}

def tile_address(lang, i, ext):
    return "/files/teaching/%s/%d.%s" % (lang.lower(), i + 1, ext)

# ---------------------------------------------------------------- FAQ and answers

FAQ_PAGE = "FAQPage"
ROW_H = 176

def question_row(i, q):
    return node("Q%d" % i, rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, ROW_H]), [
        image("surface", "common:plate_card", True, True), button(FAQ_PAGE + ".ShowQuestionPage", i),
        {"type": "LayoutElement", "preferredHeight": ROW_H}], [
        value("Text", rect([0, 0], [1, 1], [0, 0.5], [32, 0], [-32 - 24 - 72 - 16, -24]), "body", "textPrimary", v=q),
        node("Chevron", right(24, 72, 72), [image("textSecondary", "common:icon_chevron")]),
    ])

def question_list(lang):
    return vlist(lang, rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]), 24, (0, 0, 0, 32),
                 children=[question_row(i, q) for i, (q, _) in enumerate(FAQ[lang])])

def answer_name(lang, i): return "faqAnswer%s%d" % (lang, i)

def answer_page(lang, i):
    q, a = FAQ[lang][i]
    content = card("Card", top(32, 0, 48), [
        value("Question", top(0, 60), "heading", "textPrimary", "UpperLeft", q),
        value("Answer", top(0, 60), "body", "textSecondary", "UpperLeft", a)],
        [{"type": "VerticalLayoutGroup", "spacing": 24, "padding": [32, 32, 32, 40], "childControlWidth": True,
          "childControlHeight": True, "childForceExpandWidth": True, "childForceExpandHeight": False},
         {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}])
    return page(answer_name(lang, i), "help_faq_answer_title",
                [{"type": "FAQAnswerPage", "back": {"ref": "TopBar/Back"}}], [content])

faq_list = scroll("List", band(32, 48 + 120 + 24 + 56, 48), "Content/List/Zh",
                  [question_list("Zh"), question_list("En")])
faq_page = page("faqPage", "help_faq_title", [{
    "type": FAQ_PAGE, "questionLists": [{"ref": "Content/List/Zh"}, {"ref": "Content/List/En"}],
    "scrollRect": {"ref": "Content/List"},
    "cnQuestionPages": [answer_name("Zh", i) for i in range(len(FAQ["Zh"]))],
    "enQuestionPages": [answer_name("En", i) for i in range(len(FAQ["En"]))],
    "feedbackPageTemplate": "feedbackPage", "back": {"ref": "TopBar/Back"}}], [
    faq_list,
    label("More", bottom(48 + 120 + 16, 48, 48), "help_faq_more", "caption", "textSecondary", "MiddleCenter"),
    primary("Feedback", bottom("bottomSafe", "buttonHeight", 48), "help_faq_feedback", FAQ_PAGE + ".EnterFeedbackPage"),
])

write(faq_page)
for lang in ("Zh", "En"):
    for i in range(len(FAQ[lang])):
        write(answer_page(lang, i))

# ---------------------------------------------------------------- feedback form

FORM = "FeedbackPage"
TYPE_KEYS = ["help_type_technical", "help_type_suggestion", "help_type_consultation", "help_type_other"]
TYPE_W, TYPE_H = 480, 104
THUMB = 216

def type_button(i):
    x = (i % 2) * (TYPE_W + 24)
    y = (i // 2) * (TYPE_H + 16)
    return node("Type%d" % i, top_left(x, y, TYPE_W, TYPE_H),
                [image("surface", "common:pill", True, True), button(FORM + ".ChooseType", i)], [
        label("Label", full(), TYPE_KEYS[i], "body", "textPrimary", "MiddleCenter"),
        node("选中", full(), [image("primary", "common:pill", True)], [
            label("Label", full(), TYPE_KEYS[i], "body", "onPrimary", "MiddleCenter")], active=False),
    ])

PICS = "Content/Pictures"

thumbnail = node("Thumbnail", top_left(0, 0, THUMB, THUMB),
                 [image("divider", "common:plate_card", True), {"type": "LayoutElement", "preferredWidth": THUMB,
                                                               "preferredHeight": THUMB}], [
    node("Picture", full(8), [{"type": "RawImage", "color": "#FFFFFF", "raycastTarget": False}]),
    node("Delete", rect([1, 1], [1, 1], [1, 1], [0, 0], ["touchTarget", "touchTarget"]),
         [image("#FFFFFF00", ray=True), button()], [
        node("Disc", center(0, 0, 56, 56), [image("scrim", "common:dot")]),
        node("Icon", center(0, 0, 40, 40), [image("onPrimary", "common:icon_close")])]),
], active=False)

add_tile = node("Add", top_left(0, 0, THUMB, THUMB),
                [image("surface", "common:plate_card", True, True), button(),
                 {"type": "LayoutElement", "preferredWidth": THUMB, "preferredHeight": THUMB}], [
    node("Across", center(0, 0, 72, 6), [image("primary")]),
    node("Down", center(0, 0, 6, 72), [image("primary")]),
])

description = card("Description", top(392, 440, 48), [
    node("Input", rect([0, 0], [1, 1], [0.5, 1], [0, -24], [-48, -24 - 72]),
         [image("#FFFFFF00", ray=True),
          {"type": "InputField", "textComponent": {"ref": "Content/Description/Input/Text"},
           "placeholder": {"ref": "Content/Description/Input/Placeholder"}, "multiLine": True,
           "characterLimit": 300}], [
        node("Text", full(), [text("body", "textPrimary", "UpperLeft")]),
        node("Placeholder", full(), [text("body", "textDisabled", "UpperLeft"), key("help_feedback_hint")])]),
    value("Count", rect([1, 0], [1, 0], [1, 0], [-24, 16], [240, 48]), "small", "textSecondary", "MiddleRight", "0/300"),
])

form_page = page("feedbackPage", "help_feedback_title", [{
    "type": FORM, "issueTypeButtons": [{"ref": "Content/Types/Type%d" % i} for i in range(4)],
    "issueInput": {"ref": "Content/Description/Input"}, "textLimit": {"ref": "Content/Description/Count"},
    "screenShotLimit": {"ref": "Content/PictureCaption/Count"}, "addImageButton": {"ref": PICS + "/Add"},
    "selectImageTemplate": {"ref": PICS + "/Thumbnail"}, "imageParent": {"ref": PICS},
    "back": {"ref": "TopBar/Back"}}], [
    label("TypeCaption", top(32, 48, 48), "help_feedback_type", "caption", "textSecondary"),
    node("Types", top(96, 2 * TYPE_H + 16, 48), [], [type_button(i) for i in range(4)]),
    label("DescriptionCaption", top(328, 48, 48), "help_feedback_description", "caption", "textSecondary"),
    description,
    node("PictureCaption", top(864, 48, 48), [], [
        label("Label", rect([0, 0], [1, 1], [0, 0.5], [0, 0], [-240, 0]), "help_feedback_pictures", "caption",
              "textSecondary"),
        value("Count", right(0, 200, 48), "caption", "textSecondary", "MiddleRight", "（0/3）")]),
    node(PICS.split("/")[1], top(928, THUMB, 48),
         [{"type": "HorizontalLayoutGroup", "spacing": 24, "padding": [0, 0, 0, 0], "childAlignment": "UpperLeft",
           "childControlWidth": False, "childControlHeight": False, "childForceExpandWidth": False,
           "childForceExpandHeight": False}], [thumbnail, add_tile]),
    primary("Submit", bottom("bottomSafe", "buttonHeight", 48), "help_feedback_submit", FORM + ".SubmitFeedback"),
])

write(form_page)

# ---------------------------------------------------------------- teaching videos

TEACH = "DeviceTeachingPage"
TILE_W, TILE_H, PICTURE_H = 480, 416, 270

def tile(lang, i, title):
    base = "Content/Tiles/Tile%d" % i
    return node("Tile%d" % i, top_left(0, 0, TILE_W, TILE_H), [
        image("surface", "common:plate_card", True, True), button(),
        {"type": "DeviceTeachingVideo", "videoUrl": tile_address(lang, i, "mp4"),
         "imageUrl": tile_address(lang, i, "png"), "image": {"ref": base + "/Plate/Picture"}}], [
        node("Plate", top(12, PICTURE_H, 12), [image("primaryTint", "common:plate_card", True)], [
            node("Picture", full(), [image("#FFFFFF")], active=False),
            node("Disc", center(0, 0, 112, 112), [image("#FFFFFFCC", "common:dot")]),
            node("Play", center(6, 0, 64, 64), [image("primary", "common:play")])]),
        value("Title", band(12 + PICTURE_H + 8, 12, 24), "body", "textPrimary", "MiddleLeft", title),
    ])

def teaching_page(lang):
    tiles = TILES[lang]
    grid = node("Tiles", top(32, 2 * TILE_H + 32, 48), [
        {"type": "GridLayoutGroup", "cellSize": [TILE_W, TILE_H], "spacing": [24, 32], "padding": [0, 0, 0, 0],
         "childAlignment": "UpperLeft", "constraint": "FixedColumnCount", "constraintCount": 2}],
        [tile(lang, i, t) for i, t in enumerate(tiles)])
    overlay = node("VideoPlane", full(), [image("scrim", ray=True)], [
        card("Window", center(0, 0, 1032, 920), [
            {"name": "Player", "place": "common:VideoPlayer", "rect": top(120, 760)},
            node("Close", rect([1, 1], [1, 1], [1, 1], [-8, -8], ["touchTarget", "touchTarget"]),
                 [image("#FFFFFF00", ray=True), button(TEACH + ".CloseVideo")], [
                node("Icon", center(0, 0, "rowIcon", "rowIcon"), [image("textPrimary", "common:icon_close")])]),
        ]),
    ], active=False)
    return page("deviceTeachingPage" + lang, "help_teaching_title", [{
        "type": TEACH, "deviceTeachingVideos": [{"ref": "Content/Tiles/Tile%d" % i} for i in range(len(tiles))],
        "videoPlane": {"ref": "VideoPlane"}, "videoCtrl": {"ref": "VideoPlane/Window/Player"},
        "back": {"ref": "TopBar/Back"}}], [grid], [overlay])

for lang in ("Zh", "En"):
    write(teaching_page(lang))
