#!/usr/bin/env python3
"""Writes the user centre's template (self/templates/selfPage.json): the page itself and, under
its Templates node, the sub-pages it makes copies of (QR card, profile, language, the two picture
pages, rename dialog, country sheet and the two password panels). Drawn from the common bundle's
blocks and style tokens; references written "./x" are from the node holding them. Run from
anywhere; writes next to this script (or under the folder given)."""
import json, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_blocks import rect, full, top, bottom, left, right, center_top, node, image, key  # noqa: E402
import make_login_templates as login  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
PAGE = "SelfPage"
T = "Templates/"  # where the sub-page prototypes live, from the template's root

# ---------------------------------------------------------------- helpers


def text(style, color, align="MiddleLeft", value=""):
    return {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align, "raycastTarget": False}

def ref(path): return {"ref": path}
def label(name, r, k, style="body", color="textPrimary", align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])
def value(name, r, style="body", color="textPrimary", align="MiddleLeft"):
    return node(name, r, [text(style, color, align)])
def card(name, r, children=(), comps=()):
    return node(name, r, [image("surface", "common:plate_card", True)] + list(comps), children)

def placed(block, name, r=None, textKey=None, onClick=None, active=True):
    n = {"name": name, "place": "common:" + block}
    if r is not None: n["rect"] = r
    if not active: n["active"] = False
    if textKey: n["components"] = {"Label": [key(textKey)]}
    if onClick: n["set"] = {"": {"Button": {"onClick": [{"target": "", "call": onClick}]}}}
    return n

def top_bar(title):
    """The common top bar; its back chevron is bound by the page's code, not by the block."""
    return {"name": "TopBar", "place": "common:TopBar", "components": {"Title": [key(title)]},
            "set": {"Back": {"Button": {"onClick": []}}}}

def page(name, title, comps, children, overlays=(), active=True):
    """A full page: status bar, top bar with its title, content below them."""
    return node(name, full(), [image("background", ray=True)] + list(comps), [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        top_bar(title),
        node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240], [0, -240]), [], children),
    ] + list(overlays), active)

def row(name, y, icon, titleKey, onClick=None, valueKey=None, valueText=False, divider=True, valueWidth=300):
    """A list row: icon, title, optional value, chevron; the whole row is the button."""
    b = {"type": "Button"}
    if onClick: b["onClick"] = [{"target": "", "call": onClick}]
    right_room = 108 + (valueWidth + 16 if (valueKey or valueText) else 0)
    kids = [node("Icon", left(48, "rowIcon", "rowIcon"), [image("primary", icon)]),
            label("Title", rect([0, 0.5], [1, 0.5], [0, 0.5], [152, 0], [-152 - right_room, 60]), titleKey)]
    if valueKey:
        kids.append(label("Value", right(108, valueWidth, 60), valueKey, "caption", "textSecondary", "MiddleRight"))
    elif valueText:
        kids.append(value("Value", right(108, valueWidth, 60), "caption", "textSecondary", "MiddleRight"))
    kids.append(node("Chevron", right(36, 56, 56), [image("textSecondary", "common:icon_chevron")]))
    if divider:
        kids.append(node("Divider", rect([0, 0], [1, 0], [0.5, 0], [24, 0], [-48 - 152 + 48, 2]), [image("divider")]))
    return node(name, top(y, "rowHeight"), [image("#FFFFFF00", ray=True), b], kids)

def avatar(name, r, frameColor="surface"):
    """The avatar: the mask draws the placeholder until a picture has loaded into Avatar; the
    frame over it, in the card's colour, rounds the square picture."""
    return node(name, r, [image("#FFFFFF", "self:avatar"), {"type": "Mask"}], [
        node("Avatar", full(), [image("#FFFFFF", "self:avatar")], active=False),
        node("Frame", full(), [image(frameColor, "self:avatar_frame")]),
    ])

def resolve(n, path=None):
    """Turns "./x" references (also inside lists, and in what a placement adds by path) into paths
    from the template's root."""
    here = n["name"] if path is None else path + "/" + n["name"]
    def fix(v, holder):
        rel = holder.split("/", 1)[1] if "/" in holder else ""
        if isinstance(v, dict) and isinstance(v.get("ref"), str) and v["ref"].startswith("./"):
            tail = v["ref"][2:]
            v["ref"] = "/".join(x for x in (rel, tail) if x)
        elif isinstance(v, list):
            for x in v: fix(x, holder)
    comps = n.get("components", [])
    by_path = comps.items() if isinstance(comps, dict) else [("", comps)]
    for sub, lst in by_path:
        for c in lst:
            for v in c.values(): fix(v, here + ("/" + sub if sub else ""))
    kids = n.get("children", [])
    by_path = kids.items() if isinstance(kids, dict) else [("", kids)]
    for sub, lst in by_path:
        for child in lst:
            resolve(child, here + ("/" + sub if sub else ""))
    return n

# ---------------------------------------------------------------- the user centre

profile = card("Profile", top(32, 280, 48), [
    avatar("AvatarMask", left(40, 184, 184)),
    value("Name", rect([0, 0.5], [1, 0.5], [0, 0], [256, 4], [-256 - 120, 64]), "heading"),
    value("Email", rect([0, 0.5], [1, 0.5], [0, 1], [256, -4], [-256 - 120, 48]), "caption", "textSecondary"),
    node("Chevron", right(36, 56, 56), [image("textSecondary", "common:icon_chevron")]),
], [{"type": "Button"}])
profile["components"][0]["raycastTarget"] = True

account = card("Account", top(344, 450, 48), [
    row("QrRow", 0, "self:qr", "self_row_qr"),
    row("ExamRow", 150, "self:shield", "self_row_exam"),
    row("LanguageRow", 300, "self:globe", "self_row_language", valueKey="self_language_current", divider=False),
])

help_card = card("Help", top(826, 600, 48), [
    row("SafeRow", 0, "self:star", "self_row_safe", PAGE + ".EnterSafePage"),
    row("StatusRow", 150, "self:pulse", "self_row_status", PAGE + ".EnterStatusPage"),
    row("FaqRow", 300, "self:question", "self_row_faq", PAGE + ".EnterFaqPage"),
    row("TeachingRow", 450, "self:teach", "self_row_teaching", PAGE + ".EnterDeviceTeachingPage", divider=False),
])

# ---------------------------------------------------------------- QR card

qr_page = page("Qr", "self_qr_title", [{"type": "SelfQrcodePage", "backButton": ref("./TopBar/Back"),
    "usernameText": ref("./Content/Card/Name"), "emailText": ref("./Content/Card/Email"),
    "userIdText": ref("./Content/Card/UserId"), "qrCodeGenerator": ref("./Content/Card/Code"),
    "avatarImage": ref("./Content/Card/AvatarMask/Avatar"), "avatarMask": ref("./Content/Card/AvatarMask")}], [
    card("Card", top(32, 1240, 48), [
        avatar("AvatarMask", center_top(48, 184, 184)),
        value("Name", top(256, 64, 24), "heading", "textPrimary", "MiddleCenter"),
        value("Email", top(328, 48, 24), "caption", "textSecondary", "MiddleCenter"),
        node("Code", center_top(416, 600, 600), [{"type": "RawImage", "raycastTarget": False},
             {"type": "QRCodeGenerator", "qrCodeImage": ref("./"), "textureSize": 600, "margin": 2}]),
        value("UserId", top(1040, 56, 24), "body", "textPrimary", "MiddleCenter"),
        label("Caption", top(1104, 104, 48), "self_qr_caption", "caption", "textSecondary", "MiddleCenter"),
    ])], active=False)

# ---------------------------------------------------------------- profile

INFO_AVATAR_Y = 240 + 32 + 40

info_rows = card("Rows", top(464, 450, 48), [
    row("NameRow", 0, "self:pen", "self_nickname", valueText=True, valueWidth=360),
    row("CountryRow", 150, "self:globe", "self_country", valueText=True, valueWidth=360),
    row("PasswordRow", 300, "self:lock", "self_password", divider=False),
])

sign_out_tip = {"name": "SignoutTip", "place": "common:Dialog", "rect": full(), "active": False,
                "components": {"": [{"type": "WindowTipCtrl", "confirmButton": ref("./Panel/ConfirmButton"),
                                     "cancelButton": ref("./Panel/CancelButton")}],
                               "Panel/Title": [key("self_sign_out_title")],
                               "Panel/Content": [key("self_sign_out_text")]}}

avatar_crop = {"name": "AvatarCrop", "place": "common:AvatarCrop", "rect": full(),
               "set": {"": {"AvatarSelection": {"avatarSize": 256}},
                       "Preview": {"rect": {"anchoredPosition": [0, -INFO_AVATAR_Y], "sizeDelta": [220, 220]}},
                       "SelectButton": {"rect": {"anchoredPosition": [0, -(240 + 32 + 284)], "sizeDelta": [-192, 96]},
                                        "Image": {"color": "#FFFFFF00"}},
                       "SelectButton/Text": {"Text": {"color": "primary"}}},
               "children": {"Preview": [node("Frame", full(), [image("surface", "self:avatar_frame")])]}}

info_page = page("Info", "self_info_title", [{"type": "SelfInfoPage", "backButton": ref("./TopBar/Back"),
    "resetPassword": ref("./Content/Rows/PasswordRow"), "renameButton": ref("./Content/Rows/NameRow"),
    "signoutButton": ref("./Content/SignOut"), "selectCountryButton": ref("./Content/Rows/CountryRow"),
    "avatarImage": ref("./Content/AvatarCard/AvatarMask/Avatar"), "avatarMask": ref("./Content/AvatarCard/AvatarMask"),
    "nicknameText": ref("./Content/Rows/NameRow/Value"), "countryText": ref("./Content/Rows/CountryRow/Value"),
    "signoutTip": ref("./SignoutTip"),
    "renamePageTemplate": ref(T + "Rename"), "selectCountryTemplate": ref(T + "Country"),
    "verificationCodePanelTemplate": ref(T + "SelfCode"), "setPasswordPanelTemplate": ref(T + "SelfPassword")}], [
    card("AvatarCard", top(32, 400, 48), [avatar("AvatarMask", center_top(40, 220, 220))]),
    info_rows,
    placed("DestructiveButton", "SignOut", top(946, "buttonHeight", 48), "self_sign_out"),
], [avatar_crop, sign_out_tip], active=False)

# ---------------------------------------------------------------- language

def language_row(i, k):
    return node("Language%d" % i, top(150 * i, "rowHeight"), [image("#FFFFFF00", ray=True), {"type": "Button"}], [
        label("Title", rect([0, 0.5], [1, 0.5], [0, 0.5], [48, 0], [-48 - 120, 60]), k),
        node("icon", right(40, 64, 64), [image("primary", "common:icon_check")], active=False),
    ] + ([node("Divider", rect([0, 0], [1, 0], [0.5, 0], [0, 0], [-48, 2]), [image("divider")])] if i == 0 else []))

language_page = page("Language", "self_language_title", [{"type": "ChangeLanguagePage",
    "languageButtons": [ref("./Content/Card/Language0"), ref("./Content/Card/Language1")],
    "confirmButton": ref("./Content/Confirm"), "backButton": ref("./TopBar/Back")}], [
    card("Card", top(32, 300, 48), [language_row(0, "self_language_zh"), language_row(1, "self_language_en")]),
    placed("PrimaryButton", "Confirm", bottom("bottomSafe", "buttonHeight", 48), "widget_confirm"),
], active=False)

# ---------------------------------------------------------------- picture pages

def picture_page(name, title, sprite, bodyKey):
    return page(name, title, [{"type": "ShowImageText", "image": ref("./Content/Card/Picture"),
                               "sprites": [{"sprite": sprite}, {"sprite": sprite}], "back": ref("./TopBar/Back")}], [
        card("Card", top(32, 1000, 48), [
            node("Picture", center_top(48, 720, 440), [image("#FFFFFF", sprite)]),
            label("Body", top(536, 420, 48), bodyKey, "body", "textPrimary", "UpperLeft"),
        ])], active=False)

safe_page = picture_page("Safe", "self_row_safe", "self:safety", "self_safe_text")
status_page = picture_page("Status", "self_row_status", "self:status", "self_status_text")

# ---------------------------------------------------------------- rename dialog and country sheet

rename_page = node("Rename", full(), [image("scrim", ray=True),
    {"type": "RenamePage", "nameInput": ref("./Panel/Name"), "confirmBtn": ref("./Panel/Confirm"),
     "cancelBtn": ref("./Panel/Cancel")}], [
    node("Panel", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [984, 520]),
         [image("surface", "common:plate_sheet", True, True)], [
        label("Title", top(56, 70, 48), "self_rename_title", "heading", "textPrimary", "MiddleCenter"),
        login.field("Name", 170, "self_rename_hint", "Standard", 32),
        placed("SecondaryButton", "Cancel", rect([0, 0], [0.5, 0], [0.5, 0], [0, 48], [-72, "buttonHeight"]), "widget_cancel"),
        placed("PrimaryButton", "Confirm", rect([0.5, 0], [1, 0], [0.5, 0], [0, 48], [-72, "buttonHeight"]), "widget_confirm"),
    ])], active=False)

country = {"name": "Country", "place": "common:SelectCountry", "active": False}

# ---------------------------------------------------------------- password panels

code_panel = page("SelfCode", "login_code_title", [{"type": "SelfVerificationCodePanel",
    "countdownText": ref("./Content/Countdown"), "emailText": ref("./Content/Email"),
    "errorText": ref("./Content/Error"), "codeInput": ref("./Content/Code"), "resendBtn": ref("./Content/Resend"),
    "backButton": ref("./TopBar/Back"), "countdownSeconds": 60}], [
    label("Hint", login.top(48, 60), "login_code_caption", "caption", "textSecondary"),
    node("Email", login.top(112, 64), [text("body", "textPrimary")]),
    {"place": "common:VerificationCodeInput", "name": "Code", "rect": login.top(232, 150, 96)},
    login.error_line(406),
    node("Countdown", login.top(500, 96), [text("caption", "textSecondary", "MiddleCenter")], active=False),
    login.link("Resend", login.top(500, 96), "login_resend"),
], active=False)

def password_panel():
    p = "./Content/"
    comp = {
        "type": "SelfSetPasswordPanel", "backBtn": ref("./TopBar/Back"),
        "newPasswordInput": ref(p + "New"), "confirmPasswordInput": ref(p + "Confirm"),
        "confirmBtn": ref(p + "Submit"), "confirmBtnDisabled": ref(p + "SubmitDisabled"),
        "changeTypeBtns": [ref(p + "Kind/SimpleChosen"), ref(p + "Kind/SimpleButton"),
                           ref(p + "Kind/ComplexChosen"), ref(p + "Kind/ComplexButton")],
        "correctIconSprite": {"sprite": "common:icon_check"}, "incorrectIconSprite": {"sprite": "common:icon_close"},
        "correctColor": "success", "incorrectColor": "textDisabled",
        "simplePasswordRules": [ref(p + "Rules/Simple/Digits/Mark")],
        "simpleConfirmMatchRule": ref(p + "Rules/Simple/Match/Mark"),
        "complexPasswordRules": [ref(p + "Rules/Complex/Length/Mark"), ref(p + "Rules/Complex/Classes/Mark"),
                                 ref(p + "Rules/Complex/Runs/Mark"), ref(p + "Rules/Complex/Email/Mark")],
        "complexConfirmMatchRule": ref(p + "Rules/Complex/Match/Mark"),
        "simpleRulesContainer": ref(p + "Rules/Simple"), "complexRulesContainer": ref(p + "Rules/Complex"),
    }
    return page("SelfPassword", "self_password", [comp], [
        login.kind_choice(32),
        login.field("New", 160, "login_new_password_hint", "Pin", 6),
        login.field("Confirm", 312, "login_confirm_password_hint", "Pin", 6),
        node("Rules", login.top(464, 380), [], [
            node("Simple", full(), [], [
                login.mark_row("Digits", 0, "login_rule_digits"),
                login.mark_row("Match", 76, "login_rule_match")]),
            node("Complex", full(), [], [
                login.mark_row("Length", 0, "login_rule_length"),
                login.mark_row("Classes", 76, "login_rule_classes"),
                login.mark_row("Runs", 152, "login_rule_runs"),
                login.mark_row("Email", 228, "login_rule_email"),
                login.mark_row("Match", 304, "login_rule_match")], active=False)]),
        placed("PrimaryButton", "Submit", login.top(872, "buttonHeight"), "login_confirm"),
        node("SubmitDisabled", login.top(872, "buttonHeight"), [image("divider", "common:button", True)],
             [label("Label", full(), "login_confirm", "body", "textDisabled", "MiddleCenter")]),
    ], active=False)

# ---------------------------------------------------------------- the page

self_page = page("selfPage", "page_self", [{"type": PAGE, "backButton": ref("./TopBar/Back"),
    "showQrCodeButton": ref("./Content/Account/QrRow"), "showInfoButton": ref("./Content/Profile"),
    "safetyTestButton": ref("./Content/Account/ExamRow"), "languageSettingButton": ref("./Content/Account/LanguageRow"),
    "avatarImage": ref("./Content/Profile/AvatarMask/Avatar"), "avatarMask": ref("./Content/Profile/AvatarMask"),
    "nicknameText": ref("./Content/Profile/Name"), "emailText": ref("./Content/Profile/Email"),
    "selfInfoPageTemplate": ref(T + "Info"), "changeLanguagePageTemplate": ref(T + "Language"),
    "qrCodePanelTemplate": ref(T + "Qr"), "safeHighlightPageTemplate": ref(T + "Safe"),
    "statusPageTemplate": ref(T + "Status")}],
    [profile, account, help_card],
    [node("Templates", full(), [], [qr_page, info_page, language_page, safe_page, status_page, rename_page,
                                    country, code_panel, password_panel()], active=False)])


def main():
    folder = os.path.join(OUT, "self", "templates")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "selfPage.json"), "w", encoding="utf-8") as f:
        json.dump(resolve(self_page), f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
