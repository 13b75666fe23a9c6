/*
 * Registers the safety exam's components with the fields templates may fill, and the page methods
 * that buttons may call. Fields are bound per component through member pointers, so a wrong member
 * name fails to compile, whereas a wrong string does not. Button calls take another path: they
 * ignore the object they are aimed at and go to the current page instance.
 */
#include "UI/Pages/Safetylearning/SafetylearningComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningPageCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningQuestion.h"
#include "UI/Pages/Safetylearning/SafetylearningTestPage.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

// The exam's buttons reach the page wherever they sit in it.
void PageCall(Runtime::ComponentRegistry& r, const char* name, void (SafetylearningPageCtrl::*method)()) {
    // The lambda keeps the member pointer by value, as the registry holds it after PageCall
    // returns. The page is looked up at each call and not captured, so the entry serves whichever
    // instance exists at that moment and does nothing when there is none.
    r.RegisterMethod(name, [method](Runtime::Object&, const nlohmann::json&) {
        if (auto* page = SafetylearningPageCtrl::Instance())
            (page->*method)();
    });
}

} // namespace

void SafetylearningComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // Checks the first component registered below and takes it as proof that the rest is present
    // too, so all the registrations should stay together in this function.
    if (r.Find("SafetylearningPageCtrl"))
        return;
    Runtime::ComponentFields<SafetylearningPageCtrl>()
        .Field("sonPages", &SafetylearningPageCtrl::sonPages)
        .Field("videoPage", &SafetylearningPageCtrl::videoPage)
        .Field("testPage", &SafetylearningPageCtrl::testPage)
        .Field("topUI", &SafetylearningPageCtrl::topUI)
        .Field("backTip", &SafetylearningPageCtrl::backTip)
        .RegisterIn(r, "SafetylearningPageCtrl");
    Runtime::ComponentFields<SafetylearningVideoPage>()
        .Field("videoPath", &SafetylearningVideoPage::videoPath)
        .Field("videoCtrl", &SafetylearningVideoPage::videoCtrl)
        .Field("nextButtons", &SafetylearningVideoPage::nextButtons)
        .RegisterIn(r, "SafetylearningVideoPage");
    // answerTemplate also appears under SafetylearningAnswer. The two do not clash, because each
    // field list belongs to its own component type.
    Runtime::ComponentFields<SafetylearningTestPage>()
        .Field("questionTemplate", &SafetylearningTestPage::questionTemplate)
        .Field("questionContainer", &SafetylearningTestPage::questionContainer)
        .Field("answerTemplate", &SafetylearningTestPage::answerTemplate)
        .Field("submitButton", &SafetylearningTestPage::submitButton)
        .Field("nextButton", &SafetylearningTestPage::nextButton)
        .RegisterIn(r, "SafetylearningTestPage");
    // Questions, options and answers are components in their own right, so each needs its own
    // entry besides those of the pages.
    Runtime::ComponentFields<SafetylearningQuestion>()
        .Field("questionIndexText", &SafetylearningQuestion::questionIndexText)
        .Field("questionText", &SafetylearningQuestion::questionText)
        .Field("optionTemplate", &SafetylearningQuestion::optionTemplate)
        .Field("answerContainer", &SafetylearningQuestion::answerContainer)
        .RegisterIn(r, "SafetylearningQuestion");
    // The colours and icons of the option's states are fields as well, so a template can restyle
    // them without a change in code. A state added to the class needs its field listed here before
    // a template can set it.
    Runtime::ComponentFields<SafetylearningOption>()
        .Field("background", &SafetylearningOption::background)
        .Field("icon", &SafetylearningOption::icon)
        .Field("labelText", &SafetylearningOption::labelText)
        .Field("contentText", &SafetylearningOption::contentText)
        .Field("button", &SafetylearningOption::button)
        .Field("normalColor", &SafetylearningOption::normalColor)
        .Field("selectedColor", &SafetylearningOption::selectedColor)
        .Field("rightColor", &SafetylearningOption::rightColor)
        .Field("wrongColor", &SafetylearningOption::wrongColor)
        .Field("contentNormalColor", &SafetylearningOption::contentNormalColor)
        .Field("contentRightColor", &SafetylearningOption::contentRightColor)
        .Field("contentWrongColor", &SafetylearningOption::contentWrongColor)
        .Field("rightIcon", &SafetylearningOption::rightIcon)
        .Field("wrongIcon", &SafetylearningOption::wrongIcon)
        .RegisterIn(r, "SafetylearningOption");
    Runtime::ComponentFields<SafetylearningAnswer>()
        .Field("correctAnswerText", &SafetylearningAnswer::correctAnswerText)
        .Field("answerTemplate", &SafetylearningAnswer::answerTemplate)
        .Field("video", &SafetylearningAnswer::video)
        .RegisterIn(r, "SafetylearningAnswer");

    // PageCall accepts only page methods without parameters or a result. One that needs the
    // template's argument has to be registered directly with RegisterMethod, reading the JSON
    // value itself. The string is the name a template calls, so it must stay the same when the C++
    // method is renamed.
    PageCall(r, "SafetylearningPageCtrl.ShowVideoPage", &SafetylearningPageCtrl::ShowVideoPage);
    PageCall(r, "SafetylearningPageCtrl.ShowTestPage", &SafetylearningPageCtrl::ShowTestPage);
    PageCall(r, "SafetylearningPageCtrl.BackToHomePage", &SafetylearningPageCtrl::BackToHomePage);
    PageCall(r, "SafetylearningPageCtrl.ConnectDevice", &SafetylearningPageCtrl::ConnectDevice);
    PageCall(r, "SafetylearningPageCtrl.BackAction", &SafetylearningPageCtrl::BackAction);
}

} // namespace Zove::UI::Pages
