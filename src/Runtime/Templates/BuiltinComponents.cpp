/*
 * Fills a ComponentRegistry with the UI component types, giving each a name and a list of JSON
 * keys bound to its members. Plain members are bound directly; a text style, which sets several
 * members at once, and references held behind a getter and a setter have their own readers.
 * RegisterIn hands the list to the registry as it stands, so it has to come after the fields of
 * its type. Keys are read in the order listed here, not in the order of the JSON, which matters
 * for Text.
 */
#include "Runtime/Templates/BuiltinComponents.h"

#include "Runtime/Log.h"
#include "Runtime/Render/TextRunCache.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/StyleTable.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/ContentSizeFitter.h"
#include "Runtime/UI/Events/EventSystem.h"
#include "Runtime/UI/GridLayoutGroup.h"
#include "Runtime/UI/HorizontalLayoutGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/LayoutElement.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/VerticalLayoutGroup.h"

namespace Runtime {

namespace {

// The position in this list is the enum value that gets stored: "UpperLeft" is 0, "MiddleCenter"
// is 4, "LowerRight" is 8. The order therefore has to match the alignment enums of Text and the
// layout groups.
const std::vector<std::string> ANCHORS = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                          "MiddleLeft", "MiddleCenter", "MiddleRight",
                                          "LowerLeft",  "LowerCenter",  "LowerRight"};

// The vertical and horizontal groups take the same settings, so one template serves both; T needs
// members with exactly these names.
template <typename T> void RegisterLinearGroup(ComponentRegistry& r, const char* name) {
    ComponentFields<T>()
        .Field("padding", &T::padding)
        .Enum("childAlignment", &T::childAlignment, ANCHORS)
        .Field("spacing", &T::spacing)
        .Field("childControlWidth", &T::childControlWidth)
        .Field("childControlHeight", &T::childControlHeight)
        .Field("childForceExpandWidth", &T::childForceExpandWidth)
        .Field("childForceExpandHeight", &T::childForceExpandHeight)
        .RegisterIn(r, name);
}

// "textStyle": "body" sets the size, the weight and the line height of a style token; the
// settings after it may still change each.
void ReadTextStyle(Text& text, const nlohmann::json& value, const ObjectMap& map) {
    // A value that is not a string is skipped without a warning, while an unknown name is logged
    // below. Either way the text keeps its settings.
    if (!value.is_string())
        return;
    const auto& token = value.get_ref<const std::string&>();
    // Without a style table the token counts as unknown.
    auto style = map.Style() ? map.Style()->FindTextStyle(token) : std::nullopt;
    if (!style) {
        Log::Warning("[Template] unknown text style '" + token + "'");
        return;
    }
    text.fontSize = style->size;
    text.fontStyle = style->bold ? Text::FontStyle::Bold : Text::FontStyle::Normal;
    // The style gives its line height as a multiple of the font size, but lineSpacing is a
    // multiple of the font's natural line height, so it is converted. With size 20, lineHeight 1.5
    // and a natural height of 24, the wanted 30 pixels give 30 / 24 = 1.25. A natural height of 0
    // would divide by zero, so the spacing falls back to 1.
    const int natural = TextRunCache::LineHeight(style->size, style->bold);
    text.lineSpacing =
        natural > 0 ? style->lineHeight * static_cast<float>(style->size) / static_cast<float>(natural) : 1.f;
}

// A reference kept behind a setter ({"ref": path}); clones get the copy's own object.
template <typename T, typename C> auto RefSetting(C* (T::*get)() const, void (T::*set)(C*)) {
    // Builds the reader and the copier for ComponentFields::Custom. Both go through a temporary
    // WeakRef, so the lookup and remapping rules of FieldCodec apply here too, and the setter is
    // called with the result.
    return std::make_pair(
        [set](T& t, const nlohmann::json& v, const ObjectMap& m) {
            // Starts empty, so a path that does not resolve passes null to the setter. A plain
            // WeakRef field would keep its old value instead.
            WeakRef<C> ref;
            FieldCodec<WeakRef<C>>::Read(v, m, ref);
            (t.*set)(ref.Get());
        },
        [get, set](const T& from, T& to, const ObjectMap& m) {
            // The getter gives a raw pointer, which may be null; it is wrapped because Copy works
            // on weak references. A target that was not cloned along is kept, so the clone then
            // refers to the same object as the original.
            C* c = (from.*get)();
            WeakRef<C> source = c ? c->template WeakAs<C>() : WeakRef<C>{};
            WeakRef<C> copy;
            FieldCodec<WeakRef<C>>::Copy(source, copy, m);
            (to.*set)(copy.Get());
        });
}

// Takes the field list by reference and adds to it, which is why the callers below keep the list
// in a named variable instead of one chained temporary.
template <typename T, typename C>
ComponentFields<T>& WithRef(ComponentFields<T>& fields, std::string key, C* (T::*get)() const,
                            void (T::*set)(C*)) {
    auto [read, copy] = RefSetting(get, set);
    return fields.Custom(std::move(key), read, copy);
}

} // namespace

// The key strings are what templates use, so renaming one makes existing templates lose that
// setting silently: a key nobody reads is ignored.
void BuiltinComponents::RegisterAll(ComponentRegistry& r) {
    ComponentFields<RectTransform>()
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("scale", &RectTransform::localScale)
        .Field("rotationZ", &RectTransform::localRotationZ)
        .RegisterIn(r, "RectTransform");
    ComponentFields<Canvas>()
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .RegisterIn(r, "Canvas");
    // For the enumerations the names stand in the order of the enum values, as with ANCHORS.
    // Inserting a name in the middle shifts the later ones: "Filled" is stored as 2 here.
    ComponentFields<Image>()
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("sprite", &Image::sprite)
        .Enum("imageType", &Image::type, {"Simple", "Sliced", "Filled"})
        .Enum("fillMethod", &Image::fillMethod, {"Horizontal", "Vertical", "Radial360"})
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .RegisterIn(r, "Image");
    // textStyle has to stay ahead of fontSize, fontStyle and lineSpacing, so that a template
    // naming both gets the style first and its own value on top. It needs no copier, since those
    // three fields carry its result to clones.
    ComponentFields<Text>()
        .Field("color", &Text::color)
        .Field("raycastTarget", &Text::raycastTarget)
        .Field("text", &Text::text)
        .Custom("textStyle", ReadTextStyle)
        .Field("fontSize", &Text::fontSize)
        .Enum("fontStyle", &Text::fontStyle, {"Normal", "Bold"})
        .Enum("alignment", &Text::alignment, ANCHORS)
        .Enum("horizontalOverflow", &Text::horizontalOverflow, {"Wrap", "Overflow"})
        .Enum("verticalOverflow", &Text::verticalOverflow, {"Truncate", "Overflow"})
        .Field("richText", &Text::richText)
        .Field("lineSpacing", &Text::lineSpacing)
        .RegisterIn(r, "Text");
    ComponentFields<Mask>().Field("showMaskGraphic", &Mask::showMaskGraphic).RegisterIn(r, "Mask");
    ComponentFields<CanvasGroup>().Field("alpha", &CanvasGroup::alpha).RegisterIn(r, "CanvasGroup");
    ComponentFields<EventSystem>()
        .Field("dragThreshold", &EventSystem::dragThreshold)
        .RegisterIn(r, "EventSystem");
    {
        ComponentFields<ScrollRect> fields;
        fields.Field("horizontal", &ScrollRect::horizontal)
            .Field("vertical", &ScrollRect::vertical)
            .Enum("movementType", &ScrollRect::movementType, {"Unrestricted", "Elastic", "Clamped"})
            .Field("elasticity", &ScrollRect::elasticity)
            .Field("inertia", &ScrollRect::inertia)
            .Field("decelerationRate", &ScrollRect::decelerationRate)
            .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
        // Content and viewport are reachable only through accessors here, so clones also receive
        // them through the setter.
        WithRef(fields, "content", &ScrollRect::Content, &ScrollRect::SetContent);
        WithRef(fields, "viewport", &ScrollRect::ViewportSetting, &ScrollRect::SetViewport);
        fields.RegisterIn(r, "ScrollRect");
    }
    {
        ComponentFields<InputField> fields;
        fields.Field("interactable", &InputField::interactable)
            .Enum("contentType", &InputField::contentType,
                  {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Password", "Pin"})
            .Field("characterLimit", &InputField::characterLimit)
            .Field("multiLine", &InputField::multiLine);
        WithRef(fields, "textComponent", &InputField::TextComponent, &InputField::SetTextComponent);
        WithRef(fields, "placeholder", &InputField::Placeholder, &InputField::SetPlaceholder);
        fields.RegisterIn(r, "InputField");
    }
    RegisterLinearGroup<VerticalLayoutGroup>(r, "VerticalLayoutGroup");
    RegisterLinearGroup<HorizontalLayoutGroup>(r, "HorizontalLayoutGroup");
    ComponentFields<GridLayoutGroup>()
        .Field("padding", &GridLayoutGroup::padding)
        .Enum("childAlignment", &GridLayoutGroup::childAlignment, ANCHORS)
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Enum("constraint", &GridLayoutGroup::constraint, {"Flexible", "FixedColumnCount", "FixedRowCount"})
        .Field("constraintCount", &GridLayoutGroup::constraintCount)
        .RegisterIn(r, "GridLayoutGroup");
    ComponentFields<ContentSizeFitter>()
        .Enum("horizontalFit", &ContentSizeFitter::horizontalFit, {"Unconstrained", "PreferredSize"})
        .Enum("verticalFit", &ContentSizeFitter::verticalFit, {"Unconstrained", "PreferredSize"})
        .RegisterIn(r, "ContentSizeFitter");
    ComponentFields<LayoutElement>()
        .Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .RegisterIn(r, "LayoutElement");
}

} // namespace Runtime
