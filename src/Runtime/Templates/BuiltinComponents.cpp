#include "Runtime/Templates/BuiltinComponents.h"

#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/ContentSizeFitter.h"
#include "Runtime/UI/GridLayoutGroup.h"
#include "Runtime/UI/HorizontalLayoutGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/LayoutElement.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/VerticalLayoutGroup.h"

namespace Runtime {

namespace {

const std::vector<std::string> ANCHORS = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                          "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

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

} // namespace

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
    ComponentFields<Text>()
        .Field("color", &Text::color)
        .Field("raycastTarget", &Text::raycastTarget)
        .Field("text", &Text::text)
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
