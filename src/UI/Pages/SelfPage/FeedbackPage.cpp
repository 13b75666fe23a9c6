/*
 * Collects a category, a description and pictures, and sends them as one multipart request. Init
 * resets the visible state and binds the listeners; picking a picture passes through the
 * permission check, the gallery and the decoder before a thumbnail appears. Thumbnails and
 * textures sit in two parallel lists whose indexes must match, because deletion uses the position
 * in one to erase from the other. SubmitFeedback is a coroutine guarded by a sending flag, and it
 * closes the page only after a successful answer.
 */
#include "UI/Pages/SelfPage/FeedbackPage.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/PageRecords.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/DeviceFacts.h"
#include "Platform/Gallery/Gallery.h"
#include "Platform/Http/MultipartSection.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace Zove::UI::Pages {

namespace {

using Components::ToastUI;

constexpr const char* TYPE_NAMES[] = {"TechnicalIssue", "ProductSuggestion", "UseConsultation",
                                      "OtherIssues"};
constexpr const char* PICK_TITLE = "选择图片";

} // namespace

std::string_view FeedbackPage::TypeName(FeedbackType type) {
    const int i = static_cast<int>(type);
    // A value outside the enum falls back to the first name, so the category sent is one of the
    // four.
    return i >= 0 && i < 4 ? TYPE_NAMES[i] : TYPE_NAMES[0];
}

// Counts UTF-16 units straight from the UTF-8 bytes, without decoding. For a Latin letter, a
// Chinese character and an emoji (1 + 3 + 4 bytes) the lead bytes add 1 + 1 + 2, which gives
// "4/300".
std::string FeedbackPage::TextLimitText(std::string_view text) {
    size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes have the bits 10xxxxxx; their character was already counted at its
        // lead byte.
        if ((byte & 0xC0) == 0x80)
            continue;                  // continuation byte
        units += byte >= 0xF0 ? 2 : 1; // four-byte sequences lie outside the basic plane
    }
    return fmt::format("{}/300", units);
}

std::string FeedbackPage::PictureCountText(int count) {
    return fmt::format("（{}/{}）", count, MAX_PICTURES);
}

void FeedbackPage::Init(std::function<void()> onClose) {
    ChooseType(0);
    if (auto* input = issueInput.Get()) {
        input->onValueChanged.RemoveAllListeners();
        input->onValueChanged.AddListener(
            Guard([this](const std::string& text) { OnTextValueChanged(text); }));
        input->SetText("");
    }
    // Called directly as well, so the counter reads "0/300" even when there is no input field to
    // report the change.
    OnTextValueChanged("");
    UpdatePictureCount();
    if (auto* add = addImageButton.Get()) {
        add->onClick.RemoveAllListeners();
        add->onClick.AddListener(Guard([this] { SelectPhotoFromGallery(); }));
    }
    callback = std::move(onClose);
    if (auto* b = back.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Back(); }));
    }
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "FeedbackPage.Back"});
}

// Works like a radio group: the chosen button shows its mark and stops being clickable, while the
// others become clickable again. An index outside 0 to 3, such as -1, leaves the earlier choice in
// place.
void FeedbackPage::ChooseType(int index) {
    if (index < 0 || index > 3)
        return;
    feedbackType = static_cast<FeedbackType>(index);
    for (int i = 0; i < static_cast<int>(issueTypeButtons.size()); ++i) {
        auto* button = issueTypeButtons[i].Get();
        if (!button)
            continue;
        button->interactable = i != index;
        if (auto* mark = button->GetObject().Find("选中"))
            mark->SetActive(i == index);
    }
}

void FeedbackPage::OnTextValueChanged(const std::string& text) {
    if (auto* t = textLimit.Get())
        t->text = TextLimitText(text);
}

void FeedbackPage::SelectPhotoFromGallery() {
    auto& gallery = Platform::Gallery::Instance();
    if (gallery.HasReadPermission()) {
        PickImage();
        return;
    }
    // The answer arrives through a callback, so picking continues there; a refusal is only logged
    // and the form stays usable.
    gallery.RequestReadPermission(Guard([this](bool granted) {
        if (granted)
            PickImage();
        else
            _log.Warning("相册权限被拒绝");
    }));
}

void FeedbackPage::PickImage() {
    Platform::Gallery::Instance().PickImage(
        PICK_TITLE, "image/*", Guard([this](std::optional<std::string> path) {
            if (!path)
                return; // cancelled
            std::string why;
            // The decoder gets the largest texture size as its limit and puts the reason for a
            // failure into why.
            auto picture =
                Platform::Gallery::LoadImageAtPath(*path, Runtime::Texture2D::MAX_TEXTURE_SIZE, &why);
            if (!picture) {
                _log.Error("图片无法读取: {}", why);
                return;
            }
            // ShowSelectImage takes the picture from this member, so it must be set before the
            // call.
            selectedImage = std::move(picture);
            ShowSelectImage();
        }));
}

void FeedbackPage::ShowSelectImage() {
    auto* prototype = selectImageTemplate.Get();
    auto* parent = imageParent.Get();
    // The limit is checked here too, since the hidden add tile alone does not stop a pick that is
    // already under way.
    if (!prototype || !parent || !selectedImage || static_cast<int>(selectedImageList.size()) >= MAX_PICTURES)
        return;
    auto* thumbnail = Runtime::ObjectCloner::Clone(*prototype, parent);
    if (!thumbnail)
        return;
    if (auto* picture = thumbnail->Find("Picture"))
        if (auto* raw = picture->GetComponent<Runtime::RawImage>())
            raw->texture = selectedImage;
    if (auto* del = thumbnail->Find("Delete"))
        if (auto* button = del->GetComponent<Runtime::Button>()) {
            button->onClick.RemoveAllListeners();
            // The listener holds the thumbnail weakly: if the object is gone, Get yields null and
            // DelImageFromList returns.
            auto weak = thumbnail->Weak();
            button->onClick.AddListener(Guard([this, weak] { DelImageFromList(weak.Get()); }));
        }
    thumbnail->SetActive(true);
    // Both lists grow together and only after the clone succeeded, which keeps thumbnail i and
    // texture i the same picture.
    selectImageObjs.push_back(thumbnail->Weak());
    selectedImageList.push_back(selectedImage);
    // The add tile stays after the thumbnails.
    if (auto* add = addImageButton.Get())
        if (&add->GetObject() != parent && add->GetObject().Parent() == parent)
            add->GetObject().SetSiblingIndex(static_cast<int>(parent->ChildCount()) - 1);
    UpdatePictureCount();
}

void FeedbackPage::DelImageFromList(Runtime::Object* thumbnail) {
    if (!thumbnail)
        return;
    const auto it =
        std::find_if(selectImageObjs.begin(), selectImageObjs.end(),
                     [&](const Runtime::WeakRef<Runtime::Object>& o) { return o.Get() == thumbnail; });
    if (it == selectImageObjs.end())
        return;
    // The index is taken before the erase, which invalidates the iterator. Deleting the second of
    // three thumbnails gives index 1, removes entry 1 from both lists and brings the count to 2,
    // so the add tile returns.
    const auto index = static_cast<size_t>(it - selectImageObjs.begin());
    Runtime::Object::Destroy(thumbnail);
    selectImageObjs.erase(it);
    if (index < selectedImageList.size())
        selectedImageList.erase(selectedImageList.begin() + static_cast<std::ptrdiff_t>(index));
    UpdatePictureCount();
}

void FeedbackPage::UpdatePictureCount() {
    // The count comes from the list, not from the parent's children, which can include the add
    // tile. At three pictures the tile is hidden.
    const int count = static_cast<int>(selectImageObjs.size());
    if (auto* add = addImageButton.Get())
        add->GetObject().SetActive(count < MAX_PICTURES);
    if (auto* t = screenShotLimit.Get())
        t->text = PictureCountText(count);
}

Runtime::Task<> FeedbackPage::SubmitFeedback() {
    auto* input = issueInput.Get();
    const std::string description = input ? input->GetText() : std::string();
    if (description.empty()) {
        ToastUI::Show(EMPTY_TOAST);
        co_return;
    }
    auto* network = Network::NetworkCtrl::Instance();
    // While a request is awaited the page still takes calls; the flag makes a second submit return
    // without sending the form twice.
    if (!network || _sending)
        co_return;
    _sending = true;
    // Hidden on every way out, also when the form goes first.
    Components::LoadingScope busy;

    auto* session = Managers::DataManager::Instance();
    const std::string mac = session ? session->selectedDevice.ble_mac.value_or("") : std::string();
    // With no device address the field carries a single space instead of an empty value.
    std::vector<Platform::MultipartSection> form{
        Platform::MultipartSection::Text("device_ble_mac", mac.empty() ? " " : mac),
        Platform::MultipartSection::Text("phone_model", Platform::DeviceFacts::PhoneModel()),
        Platform::MultipartSection::Text("os_version", Platform::DeviceFacts::OsDescription()),
        Platform::MultipartSection::Text("app_version", network->appVersion),
        Platform::MultipartSection::Text("description", description),
        Platform::MultipartSection::Text("category", std::string(TypeName(feedbackType))),
    };
    for (size_t i = 0; i < selectedImageList.size(); ++i) {
        // Each texture is encoded again as JPEG at quality 85, and its bytes go into a string as
        // the section's body. The file name is built from the picture's zero-based index.
        const auto jpeg = selectedImageList[i]->EncodeToJPG(JPEG_QUALITY);
        form.push_back(Platform::MultipartSection::File(
            std::string(Network::CloudApi::FEEDBACK_IMAGES_FIELD), std::string(jpeg.begin(), jpeg.end()),
            Network::CloudApi::FeedbackImageName(static_cast<int>(i)), "image/jpeg"));
    }
    _log.Info("提交反馈: {} 张图片", selectedImageList.size());
    const auto response =
        co_await network->PostFormData<Managers::FeedbackResponse>(Network::CloudApi::FEEDBACK_SUBMIT, form);
    // Cleared whatever the answer was, so after a failure the same text and pictures can be
    // submitted again.
    _sending = false;
    // The success handler only records the result. Back destroys the page, so it waits until the
    // handler has returned and the loading display has ended; the flag is read right after the
    // call, which relies on the handler having run by then.
    bool sent = false;
    Network::ResponseCodeHandler::HandleResponse<Managers::FeedbackResponse>(
        response, [&](const Managers::FeedbackResponse&) { sent = true; },
        [this](int code, const std::string&) {
            _log.Warning("反馈提交失败: {}", code);
            ToastUI::ShowText(std::to_string(code));
        });
    busy.End();
    if (sent) {
        ToastUI::Show(SENT_TOAST);
        Back();
    }
}

void FeedbackPage::Back() {
    // The opener takes its back action again before this object is destroyed.
    if (callback)
        callback();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
