#!/usr/bin/env python3
"""Writes the sign-in page template (login/templates/loginPage.json): six panels, the consent tip
and the agreement texts, drawn with the common bundle's blocks and style tokens."""
import json, os

HERE = os.path.dirname(os.path.abspath(__file__))


def rect(amin, amax, pivot, pos, size):
    return {"anchorMin": amin, "anchorMax": amax, "pivot": pivot, "anchoredPosition": pos, "sizeDelta": size}


def full():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def top(y, h, inset=96):
    """A band `h` high whose top is `y` below the parent's top, the page margins left free."""
    return rect([0, 1], [1, 1], [0.5, 1], [0, -y], [-inset, h])


def at(x, y, w, h):
    """A box of w x h whose top-left corner is (x, y) from the parent's top-left."""
    return rect([0, 1], [0, 1], [0, 1], [x, -y], [w, h])


def node(name, r, comps=(), children=(), active=True):
    n = {"name": name, "rect": r}
    if not active:
        n["active"] = False
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def text(style, color, align="MiddleLeft", value="", wrap=True):
    c = {"type": "Text", "text": value, "textStyle": style, "color": color, "alignment": align, "raycastTarget": False}
    if not wrap:
        c["horizontalOverflow"] = "Overflow"
    return c


def key(k):
    return {"type": "MultiLanguageText", "textKey": k}


def label(name, r, k, style="body", color="textPrimary", align="MiddleLeft"):
    return node(name, r, [text(style, color, align), key(k)])


def image(color, sprite=None, sliced=False, ray=False):
    c = {"type": "Image", "color": color, "raycastTarget": ray}
    if sprite:
        c["sprite"] = {"sprite": sprite}
    if sliced:
        c["imageType"] = "Sliced"
    return c


def placed(block, name, r, k=None):
    n = {"place": "common:" + block, "name": name, "rect": r}
    if k:
        n["components"] = {"Label": [key(k)]}
    return n


def link(name, r, k, align="MiddleCenter"):
    """A text button in the primary colour, its hit area at least a touch target high."""
    return node(name, r, [image("#FFFFFF00", ray=True), {"type": "Button"}],
                [label("Label", full(), k, "body", "primary", align)])


def field(name, y, placeholder, content="Standard", limit=0):
    """A one-line entry on a card: surface, divider outline, body text."""
    path = "{0}/Text".format(name)
    comp = {"type": "InputField", "textComponent": {"ref": "./Text"}, "placeholder": {"ref": "./Placeholder"},
            "contentType": content}
    if limit:
        comp["characterLimit"] = limit
    return node(name, top(y, 128), [image("surface", "common:plate_card", True, True), comp], [
        node("Outline", full(), [image("divider", "common:outline_card", True)]),
        node("Text", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]), [text("body", "textPrimary")]),
        node("Placeholder", rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-64, 0]),
             [text("body", "textDisabled"), key(placeholder)]),
    ])


def error_line(y):
    return node("Error", top(y, 84), [text("caption", "danger")])


def consent(y):
    """The consent check box, its sentence and the link to the agreement."""
    return node("Consent", top(y, 120), [], [
        node("Toggle", at(0, 12, 96, 96), [image("#FFFFFF00", ray=True), {"type": "Toggle", "graphic": {"ref": "./Box/Check"}, "isOn": True}], [
            node("Box", at(24, 24, 48, 48), [image("textSecondary", "common:outline_button", True)], [
                node("Check", full(), [image("primary", "common:icon_check")])])]),
        label("Agree", at(96, 0, 900, 60), "login_consent", "caption", "textSecondary"),
        node("PrivacyLink", at(96, 60, 500, 60), [image("#FFFFFF00", ray=True), {"type": "Button"}],
             [label("Label", full(), "login_privacy_link", "caption", "primary")]),
    ])


def bar(title):
    return {"place": "common:TopBar", "name": "TopBar", "components": {"Title": [key(title)]}}


def panel(name, kind, comp, children, with_bar=None):
    c = dict(comp)
    c["pageType"] = kind
    kids = []
    if with_bar:
        kids.append(node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]))
        kids.append(bar(with_bar))
    kids.append(node("Content", rect([0, 0], [1, 1], [0.5, 1], [0, -240 if with_bar else -96],
                                     [0, -288 if with_bar else -144]), [], children))
    return node(name, full(), [image("background", ray=True), c], kids, active=(kind == "Login"))


C = "{0}/Content/{1}"


def login_panel():
    n = "Login"
    return panel(n, "Login", {
        "type": "LoginPanel", "emailInput": {"ref": C.format(n, "Email")},
        "privacyToggle": {"ref": C.format(n, "Consent/Toggle")}, "errorText": {"ref": C.format(n, "Error")},
        "loginBtn": {"ref": C.format(n, "Next")}, "toRegisterBtn": {"ref": C.format(n, "ToRegister")},
        "googleLoginBtn": {"ref": C.format(n, "Google")}, "appleLoginBtn": {"ref": C.format(n, "Apple")},
        "privacyLinkBtn": {"ref": C.format(n, "Consent/PrivacyLink")}}, [
        node("Logo", top(120, 200), [text("display", "primary", "MiddleCenter", "Zove")]),
        label("Title", top(340, 80), "login_title", "heading", "textPrimary", "MiddleCenter"),
        label("Subtitle", top(424, 60), "login_subtitle", "caption", "textSecondary", "MiddleCenter"),
        field("Email", 540, "login_email_hint"),
        error_line(672),
        consent(756),
        placed("PrimaryButton", "Next", top(900, "buttonHeight"), "login_next"),
        link("ToRegister", top(1040, 96), "login_to_register"),
        label("Or", top(1176, 60), "login_or", "caption", "textDisabled", "MiddleCenter"),
        placed("SecondaryButton", "Google", top(1256, "buttonHeight"), "login_google"),
        placed("SecondaryButton", "Apple", top(1400, "buttonHeight"), "login_apple"),
    ])


def password_panel():
    n = "LoginPassword"
    return panel(n, "LoginPassword", {
        "type": "LoginPasswordPanel", "passwordInput": {"ref": C.format(n, "Password")},
        "errorText": {"ref": C.format(n, "Error")}, "loginBtn": {"ref": C.format(n, "Login")},
        "forgotPasswordBtn": {"ref": C.format(n, "Forgot")}, "toRegisterBtn": {"ref": C.format(n, "ToRegister")}}, [
        label("Hint", top(48, 60), "login_password_caption", "caption", "textSecondary"),
        field("Password", 132, "login_password_hint", "Password", 16),
        error_line(264),
        placed("PrimaryButton", "Login", top(372, "buttonHeight"), "login_sign_in"),
        link("Forgot", rect([0, 1], [0.5, 1], [0, 1], [48, -516], [-48, 96]), "login_forgot", "MiddleLeft"),
        link("ToRegister", rect([0.5, 1], [1, 1], [1, 1], [-48, -516], [-48, 96]), "login_to_register", "MiddleRight"),
    ], "login_password_title")


def register_panel():
    n = "Register"
    return panel(n, "Register", {
        "type": "RegisterPanel", "emailInput": {"ref": C.format(n, "Email")},
        "privacyToggle": {"ref": C.format(n, "Consent/Toggle")}, "errorText": {"ref": C.format(n, "Error")},
        "nextBtn": {"ref": C.format(n, "Next")}, "toLoginBtn": {"ref": C.format(n, "ToLogin")},
        "privacyLinkBtn": {"ref": C.format(n, "Consent/PrivacyLink")}}, [
        label("Hint", top(48, 60), "login_register_caption", "caption", "textSecondary"),
        field("Email", 132, "login_email_hint"),
        error_line(264),
        consent(348),
        placed("PrimaryButton", "Next", top(492, "buttonHeight"), "login_get_code"),
        link("ToLogin", top(636, 96), "login_to_login"),
    ], "login_register_title")


def bind_panel():
    n = "ThirdPartyBind"
    return panel(n, "ThirdPartyBind", {
        "type": "ThirdPartyBindPanel", "emailInput": {"ref": C.format(n, "Email")},
        "errorText": {"ref": C.format(n, "Error")}, "nextBtn": {"ref": C.format(n, "Next")}}, [
        label("Hint", top(48, 100), "login_bind_caption", "caption", "textSecondary"),
        field("Email", 172, "login_email_hint"),
        error_line(304),
        placed("PrimaryButton", "Next", top(412, "buttonHeight"), "login_get_code"),
    ], "login_bind_title")


def code_panel():
    n = "VerificationCode"
    return panel(n, "VerificationCode", {
        "type": "VerificationCodePanel", "countdownText": {"ref": C.format(n, "Countdown")},
        "emailText": {"ref": C.format(n, "Email")}, "errorText": {"ref": C.format(n, "Error")},
        "codeInput": {"ref": C.format(n, "Code")}, "resendBtn": {"ref": C.format(n, "Resend")},
        "countdownSeconds": 60}, [
        label("Hint", top(48, 60), "login_code_caption", "caption", "textSecondary"),
        node("Email", top(112, 64), [text("body", "textPrimary")]),
        {"place": "common:VerificationCodeInput", "name": "Code", "rect": top(232, 150, 96)},
        error_line(406),
        node("Countdown", top(500, 96), [text("caption", "textSecondary", "MiddleCenter")], active=False),
        link("Resend", top(500, 96), "login_resend"),
    ], "login_code_title")


def mark_row(name, y, k):
    return node(name, top(y, 72, 0), [], [
        node("Mark", at(0, 12, 48, 48), [image("textDisabled", "common:icon_close")]),
        label("Label", rect([0, 0], [1, 1], [0, 0.5], [72, 0], [-72, 0]), k, "caption", "textSecondary"),
    ])


def kind_choice(y):
    """Two halves: the chosen kind drawn filled, the other one a tappable outline."""
    def half(name, left, chosen, k):
        anchor = [0, 1] if left else [0.5, 1]
        amax = [0.5, 1] if left else [1, 1]
        r = rect(anchor, amax, [0.5, 1], [0, 0], [-8, 96])
        if chosen:
            return node(name, r, [image("primary", "common:button", True)],
                        [label("Label", full(), k, "body", "onPrimary", "MiddleCenter")])
        return node(name, r, [image("surface", "common:button", True, True), {"type": "Button"}], [
            node("Outline", full(), [image("divider", "common:outline_button", True)]),
            label("Label", full(), k, "body", "textSecondary", "MiddleCenter")])
    return node("Kind", top(y, 96), [], [
        half("SimpleChosen", True, True, "login_kind_simple"),
        half("SimpleButton", True, False, "login_kind_simple"),
        half("ComplexChosen", False, True, "login_kind_complex"),
        half("ComplexButton", False, False, "login_kind_complex"),
    ])


def set_password_panel():
    n = "SetPassword"
    p = C.format(n, "{0}")
    comp = {
        "type": "SetPasswordPanel",
        "newPasswordInput": {"ref": p.format("New")}, "confirmPasswordInput": {"ref": p.format("Confirm")},
        "passwordTypeTips": [{"ref": p.format("TipSimple")}, {"ref": p.format("TipComplex")}],
        "confirmBtn": {"ref": p.format("Submit")}, "confirmBtnDisabled": {"ref": p.format("SubmitDisabled")},
        "changeTypeBtns": [{"ref": p.format("Kind/SimpleChosen")}, {"ref": p.format("Kind/SimpleButton")},
                           {"ref": p.format("Kind/ComplexChosen")}, {"ref": p.format("Kind/ComplexButton")}],
        "correctIconSprite": {"sprite": "common:icon_check"}, "incorrectIconSprite": {"sprite": "common:icon_close"},
        "correctColor": "success", "incorrectColor": "textDisabled",
        "simplePasswordRules": [{"ref": p.format("Rules/Simple/Digits/Mark")}],
        "simpleConfirmMatchRule": {"ref": p.format("Rules/Simple/Match/Mark")},
        "complexPasswordRules": [{"ref": p.format("Rules/Complex/Length/Mark")},
                                 {"ref": p.format("Rules/Complex/Classes/Mark")},
                                 {"ref": p.format("Rules/Complex/Runs/Mark")},
                                 {"ref": p.format("Rules/Complex/Email/Mark")}],
        "complexConfirmMatchRule": {"ref": p.format("Rules/Complex/Match/Mark")},
        "simpleRulesContainer": {"ref": p.format("Rules/Simple")},
        "complexRulesContainer": {"ref": p.format("Rules/Complex")},
    }
    return panel(n, "SetPassword", comp, [
        kind_choice(32),
        label("TipSimple", top(152, 100), "login_tip_simple", "caption", "textSecondary"),
        node("TipComplex", top(152, 100), [text("caption", "textSecondary"), key("login_tip_complex")], active=False),
        field("New", 268, "login_new_password_hint", "Pin", 6),
        field("Confirm", 420, "login_confirm_password_hint", "Pin", 6),
        node("Rules", top(572, 380), [], [
            node("Simple", full(), [], [
                mark_row("Digits", 0, "login_rule_digits"),
                mark_row("Match", 76, "login_rule_match")]),
            node("Complex", full(), [], [
                mark_row("Length", 0, "login_rule_length"),
                mark_row("Classes", 76, "login_rule_classes"),
                mark_row("Runs", 152, "login_rule_runs"),
                mark_row("Email", 228, "login_rule_email"),
                mark_row("Match", 304, "login_rule_match")], active=False)]),
        placed("PrimaryButton", "Submit", top(980, "buttonHeight"), "login_confirm"),
        node("SubmitDisabled", top(980, "buttonHeight"), [image("divider", "common:button", True)],
             [label("Label", full(), "login_confirm", "body", "textDisabled", "MiddleCenter")]),
    ], "login_set_password_title")


def consent_tip():
    return node("PrivacyTip", full(), [image("scrim", ray=True), {
        "type": "PrivacyTipPanel", "showPrivacyAgreementBtn": {"ref": "PrivacyTip/Dialog/Show"},
        "closeBtn": {"ref": "PrivacyTip/Dialog/Close"}, "agreeAndContinueBtn": {"ref": "PrivacyTip/Dialog/Agree"}}], [
        node("Dialog", rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 0], [-96, 720]),
             [image("surface", "common:plate_sheet", True, True)], [
            label("Title", top(56, 80, 288), "login_tip_title", "heading", "textPrimary", "MiddleCenter"),
            node("Close", rect([1, 1], [1, 1], [1, 1], [-16, -16], [120, 120]), [image("#FFFFFF00", ray=True), {"type": "Button"}],
                 [node("Icon", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], ["rowIcon", "rowIcon"]),
                       [image("textSecondary", "common:icon_close")])]),
            label("Body", top(160, 200), "login_tip_body", "body", "textSecondary"),
            link("Show", top(372, 96), "login_privacy_link"),
            placed("PrimaryButton", "Agree", top(520, "buttonHeight"), "login_tip_agree"),
        ])], active=False)


def agreement(name, title, body):
    return node(name, full(), [image("background", ray=True)], [
        node("StatusBar", rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, "statusBar"]), [image("surface")]),
        {"place": "common:TopBar", "name": "TopBar", "set": {"Title": {"Text": {"text": title}}}},
        node("Body", rect([0, 0], [1, 1], [0.5, 1], [0, -288], [-96, -336]),
             [text("body", "textPrimary", "UpperLeft", body)]),
    ], active=False)


ZH = ("Zove 尊重并保护您的隐私。我们仅为登录、设备管理和云端服务收集必要的信息：您的邮箱地址、"
      "设备的序列号与运行数据。密码与验证码仅用于验证您的身份，不会被出售或用于广告。"
      "您可以随时在个人中心修改密码或注销账号。继续使用即表示您同意本协议。")
EN = ("Zove respects and protects your privacy. We collect only what sign-in, device management and the "
      "cloud service need: your e-mail address, your devices' serial numbers and their working data. "
      "Passwords and codes only prove who you are; they are never sold or used for advertising. "
      "You can change your password or close your account in the user centre at any time. "
      "By continuing you agree to this policy.")


def page():
    panels = [login_panel(), password_panel(), register_panel(), code_panel(), set_password_panel(), bind_panel()]
    return node("loginPage", full(), [image("background"), {
        "type": "LoginPageCtrl",
        "subPages": [{"ref": p["name"]} for p in panels],
        "PrivacyAgreementTip": {"ref": "PrivacyTip"},
        "PrivacyAgreementPlane": [{"ref": "AgreementZh"}, {"ref": "AgreementEn"}]}],
        panels + [consent_tip(), agreement("AgreementZh", "隐私协议", ZH), agreement("AgreementEn", "Privacy Policy", EN)])


def resolve(n, path=None):
    """References written "./x" are from the node that holds them; templates want them from the root."""
    here = n["name"] if path is None else path + "/" + n["name"]
    rel = "" if path is None else (here.split("/", 1)[1] if "/" in here else "")
    comps = n.get("components", [])
    for c in comps if isinstance(comps, list) else []:
        for k, v in c.items():
            if isinstance(v, dict) and isinstance(v.get("ref"), str) and v["ref"].startswith("./"):
                v["ref"] = (rel + "/" if rel else "") + v["ref"][2:]
    for child in n.get("children", []):
        resolve(child, here)
    return n


def main():
    out = os.path.join(HERE, "login", "templates", "loginPage.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(resolve(page()), f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
