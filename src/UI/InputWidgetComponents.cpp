/*
 * Fills a component registry with the input widgets, so that templates can create them by type
 * name and set their members from JSON. Each registration is one chain: ComponentFields collects
 * pairs of a JSON key and a member pointer, and RegisterIn files the finished set under the type
 * name. No state is kept here; the result lives in the registry passed in. The scroll loader has a
 * helper of its own, because its event needs hand-written reading and copying.
 */
#include "UI/InputWidgetComponents.h"

#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/TemplateBinding.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/ButtonLook.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Components/NumPicker.h"
#include "UI/Components/RepeatSelection.h"
#include "UI/Components/SlideSelector.h"
#include "UI/Components/Switch.h"
#include "UI/Components/TimeSelection.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Components/VerticalScrollLoader.h"

namespace Zove::UI {

namespace {

using namespace Components;

// Describes a widget with an event among its fields. The threshold is a plain member, but the
// event holds bindings to other objects, so it takes two functions: one that builds the bindings
// from JSON and one that carries them from one loader to another.
void RegisterLoader(Runtime::ComponentRegistry& r) {
    Runtime::ComponentFields<VerticalScrollLoader>()
        .Field("triggerThreshold", &VerticalScrollLoader::triggerThreshold)
        .Custom(
            "onLoadTriggered",
            [](VerticalScrollLoader& loader, const nlohmann::json& v, const Runtime::ObjectMap& m) {
                // The loader's own object and the object map go along with the JSON, because a
                // binding points at objects and the text alone cannot supply them.
                Runtime::AddTemplateBindings(loader.onLoadTriggered,
                                             Runtime::TemplateBinding::ReadList(v, loader.GetObject(), m));
            },
            [](const VerticalScrollLoader& from, VerticalScrollLoader& to, const Runtime::ObjectMap& m) {
                // Works from the source loader's event instead of the JSON, with the object map of
                // this copy. Without this function the copied loader would have no way to receive
                // the bindings.
                Runtime::CopyTemplateBindings(from.onLoadTriggered, to.onLoadTriggered, m);
            })
        .RegisterIn(r, "VerticalScrollLoader");
}

} // namespace

// The string keys are the contract with the template files. A C++ member can be renamed freely as
// long as its key stays, while a changed key no longer meets the templates written with the old
// one. A new template-visible member needs its own line in the chain of its type.
void InputWidgetComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // Each chain starts from a temporary that ends at the semicolon, so RegisterIn closes it and
    // hands the collected fields on before they are gone.
    Runtime::ComponentFields<ButtonLook>()
        .Field("fill", &ButtonLook::fill)
        .Field("label", &ButtonLook::label)
        .Field("normalColor", &ButtonLook::normalColor)
        .Field("pressedColor", &ButtonLook::pressedColor)
        .Field("disabledColor", &ButtonLook::disabledColor)
        .Field("labelColor", &ButtonLook::labelColor)
        .Field("labelDisabledColor", &ButtonLook::labelDisabledColor)
        .Field("pressedScale", &ButtonLook::pressedScale)
        .RegisterIn(r, "ButtonLook");
    Runtime::ComponentFields<Switch>()
        .Field("sprites", &Switch::sprites)
        .Field("isOn", &Switch::isOn)
        .RegisterIn(r, "Switch");
    // Type names are compared as text, so templates must spell this one exactly as it stands here.
    Runtime::ComponentFields<MutiSelectPage>()
        .Field("options", &MutiSelectPage::options)
        .Field("textColors", &MutiSelectPage::textColors)
        .Field("bgColors", &MutiSelectPage::bgColors)
        .Field("nowSelectedIndex", &MutiSelectPage::nowSelectedIndex)
        .Field("confirmBtn", &MutiSelectPage::confirmBtn)
        .Field("cancelBtn", &MutiSelectPage::cancelBtn)
        .RegisterIn(r, "MutiSelectPage");
    // Three keys differ from their members: itemNum, itemObj and itemParent are written without
    // the leading underscore in templates and land in _itemNum, _itemObj and _itemParent.
    Runtime::ComponentFields<NumPicker>()
        .Field("minNum", &NumPicker::minNum)
        .Field("maxNum", &NumPicker::maxNum)
        .Field("itemNum", &NumPicker::_itemNum)
        .Field("itemObj", &NumPicker::_itemObj)
        .Field("itemParent", &NumPicker::_itemParent)
        .Field("normalColor", &NumPicker::normalColor)
        .Field("value", &NumPicker::value)
        .RegisterIn(r, "NumPicker");
    Runtime::ComponentFields<TimeSelection>()
        .Field("title", &TimeSelection::title)
        .Field("hourPicker", &TimeSelection::hourPicker)
        .Field("minutePicker", &TimeSelection::minutePicker)
        .Field("timeText", &TimeSelection::timeText)
        .Field("confirmButton", &TimeSelection::confirmButton)
        .Field("cancelButton", &TimeSelection::cancelButton)
        .RegisterIn(r, "TimeSelection");
    Runtime::ComponentFields<RepeatSelection>()
        .Field("repeatButtons", &RepeatSelection::repeatButtons)
        .Field("repeatSprites", &RepeatSelection::repeatSprites)
        .Field("weekStrKeys", &RepeatSelection::weekStrKeys)
        .Field("shortWeekStrKeys", &RepeatSelection::shortWeekStrKeys)
        .Field("dailyKey", &RepeatSelection::dailyKey)
        .Field("confirmButton", &RepeatSelection::confirmButton)
        .Field("cancelButton", &RepeatSelection::cancelButton)
        .Field("repeatText", &RepeatSelection::repeatText)
        .RegisterIn(r, "RepeatSelection");
    // The keys of this widget begin with a capital letter, unlike those of the other widgets here.
    // JSON keys are case-sensitive, so a template has to write "MinValue", not "minValue".
    Runtime::ComponentFields<SlideSelector>()
        .Field("MinValue", &SlideSelector::MinValue)
        .Field("MaxValue", &SlideSelector::MaxValue)
        .Field("DefaultValue", &SlideSelector::DefaultValue)
        .Field("Step", &SlideSelector::Step)
        .Field("DecimalPlaces", &SlideSelector::DecimalPlaces)
        .Field("TickSpacing", &SlideSelector::TickSpacing)
        .Field("NumberOffsetY", &SlideSelector::NumberOffsetY)
        .Field("ShowNumberOnAllTicks", &SlideSelector::ShowNumberOnAllTicks)
        .Field("MajorStep", &SlideSelector::MajorStep)
        .Field("MiddleStep", &SlideSelector::MiddleStep)
        .Field("MajorTickHeight", &SlideSelector::MajorTickHeight)
        .Field("MajorTickWidth", &SlideSelector::MajorTickWidth)
        .Field("MajorTickColor", &SlideSelector::MajorTickColor)
        .Field("MiddleTickHeight", &SlideSelector::MiddleTickHeight)
        .Field("MiddleTickWidth", &SlideSelector::MiddleTickWidth)
        .Field("MiddleTickColor", &SlideSelector::MiddleTickColor)
        .Field("MinorTickHeight", &SlideSelector::MinorTickHeight)
        .Field("MinorTickWidth", &SlideSelector::MinorTickWidth)
        .Field("MinorTickColor", &SlideSelector::MinorTickColor)
        .Field("NumberSize", &SlideSelector::NumberSize)
        .Field("NumberColor", &SlideSelector::NumberColor)
        .Field("NumberRectSize", &SlideSelector::NumberRectSize)
        .Field("SelectedTickColor", &SlideSelector::SelectedTickColor)
        .Field("SelectedNumberColor", &SlideSelector::SelectedNumberColor)
        .Field("SelectedScale", &SlideSelector::SelectedScale)
        .Field("NormalScale", &SlideSelector::NormalScale)
        .Field("SnapDuration", &SlideSelector::SnapDuration)
        .Field("Content", &SlideSelector::Content)
        .Field("Viewport", &SlideSelector::Viewport)
        .RegisterIn(r, "SlideSelector");
    Runtime::ComponentFields<VerificationCodeInput>()
        .Field("codeLength", &VerificationCodeInput::codeLength)
        .Field("autoSubmit", &VerificationCodeInput::autoSubmit)
        .Field("numericOnly", &VerificationCodeInput::numericOnly)
        .Field("digitTexts", &VerificationCodeInput::digitTexts)
        .Field("inputField", &VerificationCodeInput::inputField)
        .Field("placeholderChar", &VerificationCodeInput::placeholderChar)
        .Field("displayChar", &VerificationCodeInput::displayChar)
        .RegisterIn(r, "VerificationCodeInput");
    RegisterLoader(r);
}

} // namespace Zove::UI
