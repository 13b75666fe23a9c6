/*
 * Makes the help pages usable from templates by registering their components and the methods a
 * template may call. Each component lists its bindable fields under a string key, and each call is
 * stored under a "Page.Method" name. When such a call fires, the wrapper looks up the page
 * component on the target object and passes the JSON argument on. Registration has to happen
 * before a template that uses these names is created.
 */
#include "UI/Pages/SelfPage/HelpPageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/Pages/SelfPage/DeviceTeachingPage.h"
#include "UI/Pages/SelfPage/FAQPage.h"
#include "UI/Pages/SelfPage/FeedbackPage.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

// A call on the template's page component: {"call": "FeedbackPage.ChooseType", "arg": 2}.
template <typename Page>
void Call(Runtime::ComponentRegistry& r, const std::string& name,
          std::function<void(Page&, const nlohmann::json&)> f) {
    // The handler is moved into the stored closure, so it outlives this function. A target without
    // the page component is ignored.
    r.RegisterMethod(name, [f = std::move(f)](Runtime::Object& target, const nlohmann::json& arg) {
        if (auto* page = target.GetComponent<Page>())
            f(*page, arg);
    });
}

int IntArg(const nlohmann::json& arg) {
    // Only JSON integers pass: 2 gives 2, while "2", 2.0 and null give -1. Both callers,
    // ChooseType and ShowQuestionPage, reject -1, so a bad argument has no effect.
    return arg.is_number_integer() ? arg.get<int>() : -1;
}

} // namespace

void HelpPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // This component is the first one registered below, so finding it means an earlier call
    // already ran; a second call then adds nothing.
    if (r.Find("FeedbackPage"))
        return;
    // The string keys are the names templates use; renaming a C++ member is harmless, but changing
    // a key breaks the templates that set it.
    Runtime::ComponentFields<FeedbackPage>()
        .Field("issueTypeButtons", &FeedbackPage::issueTypeButtons)
        .Field("issueInput", &FeedbackPage::issueInput)
        .Field("textLimit", &FeedbackPage::textLimit)
        .Field("screenShotLimit", &FeedbackPage::screenShotLimit)
        .Field("addImageButton", &FeedbackPage::addImageButton)
        .Field("selectImageTemplate", &FeedbackPage::selectImageTemplate)
        .Field("imageParent", &FeedbackPage::imageParent)
        .Field("back", &FeedbackPage::back)
        .RegisterIn(r, "FeedbackPage");
    // The language index is not bindable, because Init derives it from the language manager.
    Runtime::ComponentFields<FAQPage>()
        .Field("questionLists", &FAQPage::questionLists)
        .Field("scrollRect", &FAQPage::scrollRect)
        .Field("cnQuestionPages", &FAQPage::cnQuestionPages)
        .Field("enQuestionPages", &FAQPage::enQuestionPages)
        .Field("feedbackPageTemplate", &FAQPage::feedbackPageTemplate)
        .Field("back", &FAQPage::back)
        .RegisterIn(r, "FAQPage");
    Runtime::ComponentFields<FAQAnswerPage>()
        .Field("back", &FAQAnswerPage::back)
        .RegisterIn(r, "FAQAnswerPage");
    Runtime::ComponentFields<DeviceTeachingVideo>()
        .Field("videoUrl", &DeviceTeachingVideo::videoUrl)
        .Field("imageUrl", &DeviceTeachingVideo::imageUrl)
        .Field("image", &DeviceTeachingVideo::image)
        .RegisterIn(r, "DeviceTeachingVideo");
    // The close callback is left out here, as code passes it in through Init.
    Runtime::ComponentFields<DeviceTeachingPage>()
        .Field("deviceTeachingVideos", &DeviceTeachingPage::deviceTeachingVideos)
        .Field("videoPlane", &DeviceTeachingPage::videoPlane)
        .Field("videoCtrl", &DeviceTeachingPage::videoCtrl)
        .Field("back", &DeviceTeachingPage::back)
        .RegisterIn(r, "DeviceTeachingPage");

    // The argument is the zero-based category: 2 selects UseConsultation.
    Call<FeedbackPage>(r, "FeedbackPage.ChooseType",
                       [](FeedbackPage& p, const nlohmann::json& a) { p.ChooseType(IntArg(a)); });
    Call<FeedbackPage>(r, "FeedbackPage.SelectPhotoFromGallery",
                       [](FeedbackPage& p, const nlohmann::json&) { p.SelectPhotoFromGallery(); });
    Call<FeedbackPage>(r, "FeedbackPage.SubmitFeedback",
                       [](FeedbackPage& p, const nlohmann::json&) { p.SubmitFeedback(); });
    // The argument is the question's position in the list, also counted from zero; the page picks
    // the language itself.
    Call<FAQPage>(r, "FAQPage.ShowQuestionPage",
                  [](FAQPage& p, const nlohmann::json& a) { p.ShowQuestionPage(IntArg(a)); });
    Call<FAQPage>(r, "FAQPage.EnterFeedbackPage",
                  [](FAQPage& p, const nlohmann::json&) { p.EnterFeedbackPage(); });
    Call<DeviceTeachingPage>(r, "DeviceTeachingPage.CloseVideo",
                             [](DeviceTeachingPage& p, const nlohmann::json&) { p.CloseVideo(); });
}

} // namespace Zove::UI::Pages
