/*
 * Makes the country picker, its list item and the avatar picker available to templates by name.
 * RegisterAll lists for each type the members a template may fill, mostly references to other
 * widgets, and hands the result to the registry it is given. It has to run before a template that
 * names these types is loaded.
 */
#include "UI/Components/Account/AccountWidgetComponents.h"

#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "UI/Components/Account/AvatarSelection.h"
#include "UI/Components/Account/SelectCountry.h"

namespace Zove::UI::Components {

void AccountWidgetComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    Runtime::ComponentFields<SelectCountry>()
        .Field("countryTemplate", &SelectCountry::countryTemplate)
        .Field("countryParent", &SelectCountry::countryParent)
        .Field("submitButton", &SelectCountry::submitButton)
        .Field("backButton", &SelectCountry::backButton)
        .Field("searchInput", &SelectCountry::searchInput)
        .Field("scrollRect", &SelectCountry::scrollRect)
        .Field("textColors", &SelectCountry::textColors)
        .RegisterIn(r, "SelectCountry");
    // The item has no template fields, so it is registered by name alone.
    Runtime::ComponentFields<SelectCountryItem>().RegisterIn(r, "SelectCountryItem");
    // The chosen photo, the finished avatar, the photo's rectangle and the crop handler are left
    // out of this list because AvatarSelection fills them itself at run time.
    Runtime::ComponentFields<AvatarSelection>()
        .Field("selectPhotoButton", &AvatarSelection::selectPhotoButton)
        .Field("avatarPreview", &AvatarSelection::avatarPreview)
        .Field("cropCanvas", &AvatarSelection::cropCanvas)
        .Field("cropImagePreview", &AvatarSelection::cropImagePreview)
        .Field("cropArea", &AvatarSelection::cropArea)
        .Field("confirmCropButton", &AvatarSelection::confirmCropButton)
        .Field("cancelCropButton", &AvatarSelection::cancelCropButton)
        .Field("avatarSize", &AvatarSelection::avatarSize)
        .RegisterIn(r, "AvatarSelection");
}

} // namespace Zove::UI::Components
