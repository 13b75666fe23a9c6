#!/usr/bin/env python3
"""Writes the templates of the message centre that the home page opens from its bell:
home/templates/MessageTypeListPage.json (the kinds with their unread counts and the e-mail
switch) and home/templates/MessageListPage.json (one kind's paged list and its row). They place
the common bundle's blocks and name the style tokens of common/style.json. Run from anywhere;
writes next to this script (or under the folder given)."""
import json, os, sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
CLEAR = "#FFFFFF00"


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, node, image, key  # noqa: E402

def text(style, color, align="MiddleLeft", value="", wrap=True):
    c = {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align, "raycastTarget": False}
    if not wrap: c["horizontalOverflow"] = "Overflow"
    return c

def page(name, title_key, component, content, extra=()):
    """The common page's parts under a root of our own, so the home page can place it."""
    return node(name, full(), [image("background", ray=True), component], [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"place": "common:TopBar", "name": "TopBar", "components": {"Title": [key(title_key)]}},
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -240]), [], content),
    ] + list(extra))

def write(name, tmpl):
    folder = os.path.join(OUT, "home", "templates")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".json"), "w") as f:
        json.dump(tmpl, f, ensure_ascii=False, indent=1)
        f.write("\n")

# ---------------------------------------------------------------- the message centre

KINDS = [("Device", "100243", "msg_device_caption", "device"),
         ("Warning", "100244", "msg_warning_caption", "warning"),
         ("Announcement", "100245", "msg_announcement_caption", "bell")]
ICON_X = 48
TEXT_X = ICON_X + 72 + 32   # after the icon
RIGHT = 108 + 24 + 96       # the chevron, a gap and the count badge

def hint(caption_key, x, right):
    """The caption under a row's title (the block's own caption starts hidden)."""
    return node("Hint", rect([0, 0.5], [1, 0.5], [0, 1], [x, -2], [-x - right, 44]),
                [text("caption", "textSecondary"), key(caption_key)])

def kind_row(i, name, title_key, caption_key, sprite):
    """A common list row with the kind's icon, a caption and the unread badge before the chevron."""
    return {"place": "common:ListRow", "name": name, "rect": {"anchoredPosition": [0, -i * 180], "sizeDelta": [0, 180]},
            "components": {"Title": [key(title_key)]},
            "set": {"": {"Image": {"color": CLEAR, "raycastTarget": True}},
                    "Title": {"rect": {"anchoredPosition": [TEXT_X, 26], "sizeDelta": [-TEXT_X - RIGHT, 56]}}},
            "children": [
                hint(caption_key, TEXT_X, RIGHT),
                node("KindIcon", rect([0, 0.5], [0, 0.5], [0, 0.5], [ICON_X, 0], ["rowIcon", "rowIcon"]),
                     [image("primary", sprite)]),
                node("Badge", rect([1, 0.5], [1, 0.5], [1, 0.5], [-132, 0], [96, 56]),
                     [image("danger", "common:pill", True)],
                     [node("Count", full(), [text("small", "onPrimary", "MiddleCenter", "", wrap=False)])],
                     active=False),
            ]}

kinds = {"place": "common:Card", "name": "Kinds", "rect": top(32, 540, 48),
         "children": [kind_row(i, *k) for i, k in enumerate(KINDS)]}
# The card's edge closes the last row; no divider under it.
kinds["children"][-1]["set"]["Divider"] = {"Image": {"color": CLEAR}}

email = {"place": "common:Card", "name": "Email", "rect": top(604, 180, 48), "children": [
    {"place": "common:ListRow", "name": "Row", "rect": {"sizeDelta": [0, 180]},
     "components": {"Title": [key("msg_email_title")]},
     "set": {"": {"Image": {"color": CLEAR}}, "Chevron": {"Image": {"color": CLEAR}},
             "Divider": {"Image": {"color": CLEAR}},
             "Title": {"rect": {"anchoredPosition": [ICON_X, 26], "sizeDelta": [-ICON_X - 240, 56]}}},
     "children": [hint("msg_email_caption", ICON_X, 240),{"place": "common:Switch", "name": "Switch",
                   "rect": rect([1, 0.5], [1, 0.5], [1, 0.5], [-48, 0], [144, 88])}]},
]}

centre = page("MessageTypeListPage", "msg_center", {"type": "MessageTypeListPage",
    "typeButtons": [{"ref": "Content/Kinds/" + k[0]} for k in KINDS],
    "redPoints": [{"ref": "Content/Kinds/" + k[0] + "/Badge"} for k in KINDS],
    "emailMessage": {"ref": "Content/Email/Row/Switch"},
    "messageListPageTemplate": {"ref": "Templates/List"},
    "back": {"ref": "TopBar/Back"}},
    [kinds, email],
    [node("Templates", full(), [], [{"place": "MessageListPage", "name": "List"}], active=False)])

# ---------------------------------------------------------------- one kind's list

ROW = "Templates/Row"
row = node("Row", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 200]), [
    image("surface", "common:plate_card", True),
    {"type": "VerticalLayoutGroup", "spacing": 8, "padding": [72, 32, 28, 28], "childControlWidth": True,
     "childControlHeight": True, "childForceExpandWidth": True, "childForceExpandHeight": False},
    {"type": "OneMessage", "titleText": {"ref": ROW + "/Title"}, "contentText": {"ref": ROW + "/Content"},
     "createTimeText": {"ref": ROW + "/Time"}, "unReadPoint": {"ref": ROW + "/Unread"}}], [
    node("Unread", rect([0, 1], [0, 1], [0.5, 0.5], [40, -56], [20, 20]),
         [image("danger", "common:dot"), {"type": "LayoutElement", "ignoreLayout": True}]),
    node("Title", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [-104, 56]), [text("body", "textPrimary", "MiddleLeft")]),
    node("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [-104, 44]), [text("caption", "textSecondary", "UpperLeft")]),
    node("Time", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [-104, 40]), [text("small", "textDisabled", "MiddleLeft")]),
], active=False)

lst = node("List", full(), [image(CLEAR, ray=True), {"type": "Mask"},
    {"type": "ScrollRect", "content": {"ref": "Content/List/Content"}, "horizontal": False, "vertical": True},
    {"type": "VerticalScrollLoader", "triggerThreshold": 0.8}], [
    node("Content", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 0]), [
        {"type": "VerticalLayoutGroup", "spacing": 24, "padding": [48, 48, 32, 48], "childControlWidth": True,
         "childControlHeight": True, "childForceExpandWidth": True, "childForceExpandHeight": False},
        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}])])

empty = {"name": "Empty", "place": "common:EmptyState", "rect": full(), "active": False,
         "components": {"Heading": [key("msg_empty")], "Caption": [key("widget_empty_caption")]}}

list_page = page("MessageListPage", "100243", {"type": "MessageListPage",
    "scrollLoader": {"ref": "Content/List"}, "contentParent": {"ref": "Content/List/Content"},
    "messageItemTemplate": {"ref": ROW}, "emptyTip": {"ref": "Content/Empty"},
    "titleText": {"ref": "TopBar/Title"}, "back": {"ref": "TopBar/Back"}},
    [lst, empty], [node("Templates", full(), [], [row], active=False)])

write("MessageListPage", list_page)
write("MessageTypeListPage", centre)
