#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class InputField;
class Object;
class Text;
class Texture2D;
} // namespace Runtime

namespace Zove::UI::Pages {

// The feedback form: a category, a description and up to three pictures from the gallery, sent
// to the cloud as one multipart form.
class FeedbackPage : public Runtime::Component {
public:
    enum class FeedbackType {
        TechnicalIssue = 0,
        ProductSuggestion = 1,
        UseConsultation = 2,
        OtherIssues = 3
    };

    static constexpr const char* TEMPLATE = "feedbackPage";
    static constexpr int MAX_PICTURES = 3;
    static constexpr int JPEG_QUALITY = 85;
    static constexpr const char* EMPTY_TOAST = "100301";
    static constexpr const char* SENT_TOAST = "100280";

    std::vector<Runtime::WeakRef<Runtime::Button>> issueTypeButtons;
    Runtime::WeakRef<Runtime::InputField> issueInput;
    Runtime::WeakRef<Runtime::Text> textLimit;
    Runtime::WeakRef<Runtime::Text> screenShotLimit;
    Runtime::WeakRef<Runtime::Button> addImageButton;
    // A thumbnail: a "Picture" raw image and a "Delete" button inside.
    Runtime::WeakRef<Runtime::Object> selectImageTemplate;
    Runtime::WeakRef<Runtime::Object> imageParent;
    Runtime::WeakRef<Runtime::Button> back;

    FeedbackType feedbackType = FeedbackType::TechnicalIssue;
    std::shared_ptr<Runtime::Texture2D> selectedImage;
    std::vector<std::shared_ptr<Runtime::Texture2D>> selectedImageList;
    std::vector<Runtime::WeakRef<Runtime::Object>> selectImageObjs;
    std::function<void()> callback;

    void Init(std::function<void()> onClose);
    void ChooseType(int index);
    void OnTextValueChanged(const std::string& text);
    void SelectPhotoFromGallery();
    void PickImage();
    void ShowSelectImage();
    void DelImageFromList(Runtime::Object* thumbnail);
    Runtime::Task<> SubmitFeedback();
    void Back();

    static std::string_view TypeName(FeedbackType type);
    // "N/300": the length in UTF-16 units, as the phone's text field counts it.
    static std::string TextLimitText(std::string_view text);
    // "（N/3）" with full-width parentheses.
    static std::string PictureCountText(int count);

private:
    void UpdatePictureCount();

    bool _sending = false;
    Runtime::Logger _log{"FeedbackPage"};
};

} // namespace Zove::UI::Pages
