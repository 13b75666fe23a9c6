/*
 * Makes the media and animation widgets usable from templates. RegisterAll first adds the toolkit
 * types that the registry does not know yet, then the JSON fields of each widget, then the named
 * methods that template bindings can call. A codec for animation steps lets the animator take a
 * list of steps as an ordinary field. At run time a binding calls a registered method with a
 * target object and a JSON argument; the wrapper finds the component on that object and forwards
 * the call. The registry holds all the results.
 */
#include "UI/MediaWidgets.h"

#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/TemplateBinding.h"
#include "Runtime/Tween/ClipPlayer.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Events/EventTrigger.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Slider.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/ColorPicker.h"
#include "UI/Components/MultiAnimationPLay.h"
#include "UI/Components/QRCodeGenerator.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Components/RadarHeatmapDemo.h"
#include "UI/Components/SectorScanEffect.h"
#include "UI/Components/ShowImageText.h"
#include "UI/Components/UIAnimator.h"
#include "UI/Components/VideoCtrl.h"

namespace Runtime {

// {"type": "Move", "delay": 0.2, "duration": 0.5, "ease": "OutQuad", "moveOffset": [x, y, z],
//  "targetScale": [..], "targetRotation": 0, "targetAlpha": 1}
template <> struct FieldCodec<::UIAnimator::UIAnimationStep> {
    // Fills one step from JSON and changes just the members whose keys are present. The others
    // keep what the step held before, so the defaults of UIAnimationStep apply to a short entry. A
    // value that is not an object leaves the whole step as it was.
    static void Read(const nlohmann::json& v, const ObjectMap& m, ::UIAnimator::UIAnimationStep& out) {
        if (!v.is_object())
            return;
        // The position in this array is the enum value, so its order must follow UIAnimationType.
        // Both forms are accepted: "Rotate" and 2 each match at i = 2 and give the type with value
        // 2. An unknown name or a number outside 0 to 3 matches nothing and keeps the type.
        static const char* types[] = {"Move", "Scale", "Rotate", "Alpha"};
        if (auto it = v.find("type"); it != v.end())
            for (int i = 0; i < 4; ++i)
                if ((it->is_string() && *it == types[i]) || (it->is_number_integer() && *it == i))
                    out.type = static_cast<::UIAnimator::UIAnimationType>(i);
        // A name that FromName does not know yields nothing, and the step keeps its ease.
        if (auto it = v.find("ease"); it != v.end() && it->is_string())
            if (auto ease = Easing::FromName(it->get<std::string>()))
                out.ease = *ease;
        // Numbers and vectors go through the codecs of their own types, so a step reads them by
        // the same rules as a normal field.
        if (auto it = v.find("delay"); it != v.end())
            FieldCodec<float>::Read(*it, m, out.delay);
        if (auto it = v.find("duration"); it != v.end())
            FieldCodec<float>::Read(*it, m, out.duration);
        if (auto it = v.find("moveOffset"); it != v.end())
            FieldCodec<Vector3>::Read(*it, m, out.moveOffset);
        if (auto it = v.find("targetScale"); it != v.end())
            FieldCodec<Vector3>::Read(*it, m, out.targetScale);
        if (auto it = v.find("targetRotation"); it != v.end())
            FieldCodec<float>::Read(*it, m, out.targetRotation);
        if (auto it = v.find("targetAlpha"); it != v.end())
            FieldCodec<float>::Read(*it, m, out.targetAlpha);
    }
};

} // namespace Runtime

namespace Zove::UI {

namespace {

using Runtime::ComponentFields;
using Runtime::Object;

// Registers a method name for template bindings. The component is looked up on the target at each
// call, not at registration, and a target without a C makes the call do nothing. C has to be
// written out by the caller, while F is deduced from the lambda. The lambda is copied into the
// registry's function, so it must not capture references to locals.
template <typename C, typename F> void Method(Runtime::ComponentRegistry& r, const char* name, F call) {
    r.RegisterMethod(name, [call](Object& target, const nlohmann::json& arg) {
        if (auto* c = target.GetComponent<C>())
            call(*c, arg);
    });
}

// Adds RawImage, Slider and EventTrigger. Each name is tested separately, so a registration made
// earlier wins and the remaining ones are still added. A toolkit that registers these types itself
// therefore has to do so before this runs.
void RegisterToolkit(Runtime::ComponentRegistry& r) {
    if (!r.Find("RawImage"))
        ComponentFields<Runtime::RawImage>()
            .Field("color", &Runtime::RawImage::color)
            .Field("raycastTarget", &Runtime::RawImage::raycastTarget)
            .RegisterIn(r, "RawImage");
    if (!r.Find("Slider"))
        r.Register<Runtime::Slider>(
            "Slider",
            [](Runtime::Component& c, const nlohmann::json& s, const Runtime::ObjectMap& map) {
                auto& slider = static_cast<Runtime::Slider&>(c);
                // Range and value are taken when they are numbers; a string such as "10" is
                // ignored and the slider keeps its current setting.
                if (auto it = s.find("minValue"); it != s.end() && it->is_number())
                    slider.minValue = it->get<float>();
                if (auto it = s.find("maxValue"); it != s.end() && it->is_number())
                    slider.maxValue = it->get<float>();
                // The JSON names an object while the slider wants that object's RectTransform. A
                // reference that does not resolve skips the call, so the slider keeps the rect it
                // has.
                if (auto it = s.find("fillRect"); it != s.end())
                    if (Object* o = map.Resolve(*it))
                        slider.SetFillRect(o->GetComponent<Runtime::RectTransform>());
                if (auto it = s.find("handleRect"); it != s.end())
                    if (Object* o = map.Resolve(*it))
                        slider.SetHandleRect(o->GetComponent<Runtime::RectTransform>());
                // The value comes last, when the range and both rects are in place. It is set
                // without notifying, because building the screen is not an edit and must not run
                // listeners of the slider.
                if (auto it = s.find("value"); it != s.end() && it->is_number())
                    slider.SetValueWithoutNotify(it->get<float>());
            },
            {});
    if (!r.Find("EventTrigger"))
        r.Register<Runtime::EventTrigger>(
            "EventTrigger",
            [](Runtime::Component& c, const nlohmann::json& s, const Runtime::ObjectMap& map) {
                auto& trigger = static_cast<Runtime::EventTrigger&>(c);
                // The position in this array is cast to EventTriggerType, so the order must follow
                // the enum: "Drag" stands at index 4 and its bindings go to the event with value
                // 4. A new event needs an entry here and a higher bound in both loops.
                static const char* events[] = {"PointerDown", "PointerUp", "PointerClick", "BeginDrag",
                                               "Drag",        "EndDrag",   "Scroll"};
                for (int i = 0; i < 7; ++i) {
                    // Each event has a key of its own in the JSON; a missing key means no bindings
                    // for that event.
                    auto it = s.find(events[i]);
                    if (it == s.end())
                        continue;
                    Runtime::AddTemplateBindings(trigger.On(static_cast<Runtime::EventTriggerType>(i)),
                                                 Runtime::TemplateBinding::ReadList(*it, c.GetObject(), map));
                }
            },
            [](const Runtime::Component& from, Runtime::Component& to, const Runtime::ObjectMap& map) {
                const auto& source = static_cast<const Runtime::EventTrigger&>(from);
                auto& copy = static_cast<Runtime::EventTrigger&>(to);
                // Goes through the same seven types as the reader. An event left out here would
                // lose its bindings in a copied trigger.
                for (int i = 0; i < 7; ++i) {
                    const auto type = static_cast<Runtime::EventTriggerType>(i);
                    Runtime::CopyTemplateBindings(source.On(type), copy.On(type), map);
                }
            });
}

} // namespace

// A widget that templates should use needs a field registration, and a call they should bind needs
// a Method line as well; neither follows from the other.
void MediaWidgets::RegisterAll(Runtime::ComponentRegistry& r) {
    RegisterToolkit(r);
    using namespace Components;

    ComponentFields<Barchart>()
        .Field("dataCount", &Barchart::dataCount)
        .Field("yAxisTexts", &Barchart::yAxisTexts)
        .Field("sonTemplate", &Barchart::sonTemplate)
        .Field("parent", &Barchart::parent)
        .RegisterIn(r, "Barchart");
    ComponentFields<RadarHeatmap>()
        .Field("radarBackground", &RadarHeatmap::radarBackground)
        .Field("radius", &RadarHeatmap::radius)
        .Field("heatPointTemplate", &RadarHeatmap::heatPointTemplate)
        .Field("heatPointContainer", &RadarHeatmap::heatPointContainer)
        .RegisterIn(r, "RadarHeatmap");
    ComponentFields<RadarHeatmapDemo>()
        .Field("heatmap", &RadarHeatmapDemo::heatmap)
        .Field("generateButton", &RadarHeatmapDemo::generateButton)
        .Field("clearButton", &RadarHeatmapDemo::clearButton)
        .Field("infoText", &RadarHeatmapDemo::infoText)
        .Field("testDataCount", &RadarHeatmapDemo::testDataCount)
        .Field("randomData", &RadarHeatmapDemo::randomData)
        .RegisterIn(r, "RadarHeatmapDemo");
    ComponentFields<SectorScanEffect>()
        .Field("image", &SectorScanEffect::image)
        .Field("line1", &SectorScanEffect::line1)
        .Field("line2", &SectorScanEffect::line2)
        .RegisterIn(r, "SectorScanEffect");
    ComponentFields<QRCodeGenerator>()
        .Field("qrCodeImage", &QRCodeGenerator::qrCodeImage)
        .Field("textureSize", &QRCodeGenerator::textureSize)
        .Field("foregroundColor", &QRCodeGenerator::foregroundColor)
        .Field("backgroundColor", &QRCodeGenerator::backgroundColor)
        .Field("margin", &QRCodeGenerator::margin)
        .RegisterIn(r, "QRCodeGenerator");
    // These are the references and the one option a template may set. State such as url,
    // isplaying, totalTime and currentFullImage is not registered, so it stays with the
    // component's code.
    ComponentFields<VideoCtrl>()
        .Field("needFullScreen", &VideoCtrl::needFullScreen)
        .Field("windowImage", &VideoCtrl::windowImage)
        .Field("fullImage", &VideoCtrl::fullImage)
        .Field("portraitFullImage", &VideoCtrl::portraitFullImage)
        .Field("playButton", &VideoCtrl::playButton)
        .Field("pauseButton", &VideoCtrl::pauseButton)
        .Field("totalTimeText", &VideoCtrl::totalTimeText)
        .Field("nowTime", &VideoCtrl::nowTime)
        .Field("slider", &VideoCtrl::slider)
        .Field("loading", &VideoCtrl::loading)
        .RegisterIn(r, "VideoCtrl");
    ComponentFields<ColorPicker>()
        .Field("hueBar", &ColorPicker::hueBar)
        .Field("hueBarImage", &ColorPicker::hueBarImage)
        .Field("hueHandle", &ColorPicker::hueHandle)
        .Field("svPanel", &ColorPicker::svPanel)
        .Field("svPanelImage", &ColorPicker::svPanelImage)
        .Field("svHandle", &ColorPicker::svHandle)
        .Field("previewImage", &ColorPicker::previewImage)
        .RegisterIn(r, "ColorPicker");
    // This animator lives in the global namespace, hence the leading colons. Its steps are read
    // through the FieldCodec specialisation at the top, which must be declared before this point,
    // where the field code for the step type is instantiated.
    ComponentFields<::UIAnimator>()
        .Field("steps", &::UIAnimator::steps)
        .Field("playOnAwake", &::UIAnimator::playOnAwake)
        .Field("autoAddCanvasGroup", &::UIAnimator::autoAddCanvasGroup)
        .RegisterIn(r, "UIAnimator");
    // The capital L in the name counts: templates have to write "MultiAnimationPLay" for the type
    // and for its two methods below.
    ComponentFields<MultiAnimationPLay>()
        .Field("autoPlay", &MultiAnimationPLay::autoPlay)
        .Field("animations", &MultiAnimationPLay::animations)
        .Field("waitTime", &MultiAnimationPLay::waitTime)
        .RegisterIn(r, "MultiAnimationPLay");
    ComponentFields<ShowImageText>()
        .Field("image", &ShowImageText::image)
        .Field("sprites", &ShowImageText::sprites)
        .Field("back", &ShowImageText::back)
        .RegisterIn(r, "ShowImageText");

    // The part before the dot is just text in the registered name. What decides the receiver is
    // the template argument, so both have to name the same type. The calls without parameters
    // ignore the JSON argument.
    Method<VideoCtrl>(r, "VideoCtrl.PlayVideo", [](VideoCtrl& v, const nlohmann::json&) { v.PlayVideo(); });
    Method<VideoCtrl>(r, "VideoCtrl.PauseVideo", [](VideoCtrl& v, const nlohmann::json&) { v.PauseVideo(); });
    Method<VideoCtrl>(r, "VideoCtrl.RePlay", [](VideoCtrl& v, const nlohmann::json&) { v.RePlay(); });
    Method<VideoCtrl>(r, "VideoCtrl.PointDown", [](VideoCtrl& v, const nlohmann::json&) { v.PointDown(); });
    Method<VideoCtrl>(r, "VideoCtrl.Draging", [](VideoCtrl& v, const nlohmann::json&) { v.Draging(); });
    Method<VideoCtrl>(r, "VideoCtrl.PointDownUp",
                      [](VideoCtrl& v, const nlohmann::json&) { v.PointDownUp(); });
    Method<VideoCtrl>(r, "VideoCtrl.SetFullScreen", [](VideoCtrl& v, const nlohmann::json& arg) {
        // Nothing but the JSON value true switches full screen on. False, a missing argument, the
        // number 1 and the string "true" all switch it off; the type test comes first because
        // get<bool> throws on another type.
        v.SetFullScreen(arg.is_boolean() && arg.get<bool>());
    });
    Method<QRCodeGenerator>(r, "QRCodeGenerator.SaveToGallery",
                            [](QRCodeGenerator& q, const nlohmann::json& arg) {
                                // The string argument is passed to SaveToGallery as it is. With
                                // any other kind of argument the call does nothing, since there is
                                // no default to put in its place.
                                if (arg.is_string())
                                    q.SaveToGallery(arg.get<std::string>());
                            });
    Method<ColorPicker>(r, "ColorPicker.Sure", [](ColorPicker& c, const nlohmann::json&) { c.Sure(); });
    Method<::UIAnimator>(r, "UIAnimator.Play", [](::UIAnimator& a, const nlohmann::json&) { a.Play(); });
    Method<::UIAnimator>(r, "UIAnimator.PlayReverse",
                         [](::UIAnimator& a, const nlohmann::json&) { a.PlayReverse(); });
    Method<MultiAnimationPLay>(r, "MultiAnimationPLay.PlayAni",
                               [](MultiAnimationPLay& m, const nlohmann::json&) { m.PlayAni(); });
    Method<MultiAnimationPLay>(r, "MultiAnimationPLay.StopAni",
                               [](MultiAnimationPLay& m, const nlohmann::json&) { m.StopAni(); });
    Method<ShowImageText>(r, "ShowImageText.Back", [](ShowImageText& s, const nlohmann::json&) { s.Back(); });
}

} // namespace Zove::UI
