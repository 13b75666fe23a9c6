/*
 * Ties the names written in UI templates to C++ types and calls. Widgets with plain members list
 * them through ComponentFields, while Button and ClipPlayer have hand-written JSON readers because
 * their click bindings and animation clips are nested data. RegisterAll runs those two helpers and
 * two other registration classes first, then adds the app's own components, and ends with the
 * methods that a template binding can call by name. The strings are the template's spelling, so a
 * renamed C++ member can keep its key, but a changed key needs the templates changed with it.
 */
#include "UI/AppComponents.h"

#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Managers/MultiLanguageText.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/TemplateBinding.h"
#include "Runtime/Tween/ClipPlayer.h"
#include "Runtime/Tween/Easing.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/PlayFlash.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/InputWidgetComponents.h"
#include "UI/MediaWidgets.h"
#include "UI/UIManager.h"

#include <optional>
#include <string>
#include <vector>

namespace Zove::UI {

namespace {

// The position of a name in the result equals the numeric value of its Ease, which lets a name be
// turned into the enum by its index. This holds while the values run from 0 to InOutBounce without
// gaps; an easing added after InOutBounce stays out of the list until the loop's bound is moved.
std::vector<std::string> EaseNames() {
    std::vector<std::string> names;
    for (int i = 0; i <= static_cast<int>(Runtime::Ease::InOutBounce); ++i)
        names.emplace_back(Runtime::Easing::Name(static_cast<Runtime::Ease>(i)));
    return names;
}

// A button with its "onClick" bindings, for as long as the toolkit does not register one.
void RegisterButton(Runtime::ComponentRegistry& r) {
    // An earlier registration wins, so a Button that the toolkit brings is not replaced and a
    // second RegisterAll changes nothing here.
    if (r.Find("Button"))
        return;
    r.Register<Runtime::Button>(
        "Button",
        [](Runtime::Component& c, const nlohmann::json& s, const Runtime::ObjectMap& map) {
            auto& button = static_cast<Runtime::Button&>(c);
            // A missing or non-boolean value leaves the component's own default in place.
            if (auto it = s.find("interactable"); it != s.end() && it->is_boolean())
                button.interactable = it->get<bool>();
            auto it = s.find("onClick");
            if (it == s.end())
                return;
            // The bindings are added to onClick as listeners. ReadList gets the button's object
            // and the object map so that a binding can be tied to objects of this template
            // instance.
            Runtime::AddTemplateBindings(button.onClick,
                                         Runtime::TemplateBinding::ReadList(*it, c.GetObject(), map));
        },
        [](const Runtime::Component& from, Runtime::Component& to, const Runtime::ObjectMap& map) {
            const auto& source = static_cast<const Runtime::Button&>(from);
            auto& copy = static_cast<Runtime::Button&>(to);
            // A copied button does not pass through the JSON reader above, so what that reader
            // sets has to be carried over here as well. A new template field for Button needs a
            // line in both functions.
            copy.interactable = source.interactable;
            Runtime::CopyTemplateBindings(source.onClick, copy.onClick, map);
        });
}

// {"name", "loop", "curves": [{"path", "property", "keys": [[time, value], ...]}]}
std::optional<Runtime::AnimationClip> ReadClip(const nlohmann::json& j) {
    // Without a string name the whole clip is refused, whereas a bad curve or key further down is
    // dropped alone and the rest of the clip is kept.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return std::nullopt;
    Runtime::AnimationClip clip(j["name"].get<std::string>(), j.value("loop", false));
    for (const auto& c : j.value("curves", nlohmann::json::array())) {
        if (!c.is_object() || !c.contains("property") || !c["property"].is_string())
            continue;
        // An unknown property name gives no value, and the curve is skipped because there would be
        // nothing for it to animate.
        auto property = Runtime::AnimationClip::PropertyFromName(c["property"].get<std::string>());
        if (!property)
            continue;
        Runtime::AnimationCurve curve;
        curve.path = c.value("path", std::string());
        curve.property = *property;
        // Keys are taken in the order written, without sorting, and anything but a pair of numbers
        // is passed over: [[0, 1], [0.5], [1, 0]] gives the two keys (0, 1) and (1, 0).
        for (const auto& k : c.value("keys", nlohmann::json::array()))
            if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
                curve.keys.push_back({k[0].get<float>(), k[1].get<float>()});
        clip.AddCurve(std::move(curve));
    }
    return clip;
}

// A clip player with its clips, for as long as the toolkit does not register one.
void RegisterClipPlayer(Runtime::ComponentRegistry& r) {
    if (r.Find("ClipPlayer"))
        return;
    r.Register<Runtime::ClipPlayer>(
        "ClipPlayer",
        [](Runtime::Component& c, const nlohmann::json& s, const Runtime::ObjectMap&) {
            auto& player = static_cast<Runtime::ClipPlayer&>(c);
            if (auto it = s.find("playAutomatically"); it != s.end() && it->is_boolean())
                player.playAutomatically = it->get<bool>();
            if (auto it = s.find("speed"); it != s.end() && it->is_number())
                player.speed = it->get<float>();
            // Clips are added one by one, so an entry that ReadClip refuses does not cost the
            // player the others.
            if (auto it = s.find("clips"); it != s.end() && it->is_array())
                for (const auto& j : *it)
                    if (auto clip = ReadClip(j))
                        player.AddClip(std::move(*clip));
        },
        {});
}

} // namespace

// Has to run before a template that uses these names is loaded, because the names are looked up in
// this registry.
void AppComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    RegisterButton(r);
    RegisterClipPlayer(r);
    InputWidgetComponents::RegisterAll(r);
    MediaWidgets::RegisterAll(r);

    // With no Field calls the type is registered by name alone, and a template can attach it but
    // has no members to set through this list.
    Runtime::ComponentFields<Managers::LoadRes>().RegisterIn(r, "LoadRes");
    Runtime::ComponentFields<Managers::LanguageManager>().RegisterIn(r, "LanguageManager");
    Runtime::ComponentFields<Managers::MultiLanguageText>()
        .Field("textKey", &Managers::MultiLanguageText::textKey)
        .RegisterIn(r, "MultiLanguageText");
    Runtime::ComponentFields<UIManager>().Field("bg", &UIManager::bg).RegisterIn(r, "UIManager");

    using namespace Components;
    Runtime::ComponentFields<LoadingUI>()
        .Field("loadingPanel", &LoadingUI::loadingPanel)
        .Field("loadingAni", &LoadingUI::loadingAni)
        .RegisterIn(r, "LoadingUI");
    // Templates give easeType as a name, and EaseNames supplies the accepted names in enum order.
    Runtime::ComponentFields<ToastUI>()
        .Field("toastPanel", &ToastUI::toastPanel)
        .Field("messageText", &ToastUI::messageText)
        .Field("showPosition", &ToastUI::showPosition)
        .Field("hidePosition", &ToastUI::hidePosition)
        .Field("slideInDuration", &ToastUI::slideInDuration)
        .Field("stayDuration", &ToastUI::stayDuration)
        .Field("slideOutDuration", &ToastUI::slideOutDuration)
        .Enum("easeType", &ToastUI::easeType, EaseNames())
        .RegisterIn(r, "ToastUI");
    // Keys are matched as spelled, so precent has to read the same here and in the templates.
    Runtime::ComponentFields<UpdateLoadingUI>()
        .Field("loadingPanel", &UpdateLoadingUI::loadingPanel)
        .Field("loadingAni", &UpdateLoadingUI::loadingAni)
        .Field("precent", &UpdateLoadingUI::precent)
        .RegisterIn(r, "UpdateLoadingUI");
    Runtime::ComponentFields<WindowTipCtrl>()
        .Field("confirmButton", &WindowTipCtrl::confirmButton)
        .Field("cancelButton", &WindowTipCtrl::cancelButton)
        .RegisterIn(r, "WindowTipCtrl");
    Runtime::ComponentFields<PlayFlash>()
        .Field("testPlay", &PlayFlash::testPlay)
        .Field("isplayFlash", &PlayFlash::isplayFlash)
        .Field("fps", &PlayFlash::fps)
        .Field("flashTextures", &PlayFlash::flashTextures)
        .Field("loop", &PlayFlash::loop)
        .Field("playonce", &PlayFlash::playonce)
        .Field("useDelay", &PlayFlash::useDelay)
        .Field("useTimeControl", &PlayFlash::useTimeControl)
        .Field("PlayTime", &PlayFlash::PlayTime)
        .Field("hideWhenOver", &PlayFlash::hideWhenOver)
        .Field("overHideObjs", &PlayFlash::overHideObjs)
        .Field("defaultSprite", &PlayFlash::defaultSprite)
        .RegisterIn(r, "PlayFlash");

    // The top bar's back chevron does what the back key does.
    r.RegisterMethod("UIManager.OnBackPressed", [](Runtime::Object&, const nlohmann::json&) {
        // The manager is fetched at the time of the call, not at registration, so the binding may
        // be registered before a UIManager exists; without one the press is ignored.
        if (auto* ui = UIManager::Instance())
            ui->OnBackPressed();
    });
    r.RegisterMethod("ToastUI.Hide", [](Runtime::Object&, const nlohmann::json&) { ToastUI::Hide(); });
    // Unlike the two calls above, this one acts on the object the binding targets, so that object
    // must carry the LoadingUI itself; otherwise nothing happens.
    r.RegisterMethod("LoadingUI.OnHideAnimationComplete", [](Runtime::Object& target, const nlohmann::json&) {
        if (auto* loading = target.GetComponent<LoadingUI>())
            loading->OnHideAnimationComplete();
    });
}

} // namespace Zove::UI
