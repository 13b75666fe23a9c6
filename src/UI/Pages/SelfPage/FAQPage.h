#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"

#include <functional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class ScrollRect;
} // namespace Runtime

namespace Zove::UI::Pages {

// One answer of the FAQ, a page of its own over the list.
class FAQAnswerPage : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Button> back;
    std::function<void()> callback;

    void Init(std::function<void()> onClose);
    void Back();
};

// The questions in the user's language; a question opens its answer page, and the page leads
// on to the feedback form.
class FAQPage : public Runtime::Component {
public:
    static constexpr const char* TEMPLATE = "faqPage";

    // 0 Chinese, 1 English.
    std::vector<Runtime::WeakRef<Runtime::Object>> questionLists;
    Runtime::WeakRef<Runtime::ScrollRect> scrollRect;
    // Answer page templates of the "self" bundle, one per question in list order.
    std::vector<std::string> cnQuestionPages;
    std::vector<std::string> enQuestionPages;
    std::string feedbackPageTemplate;
    Runtime::WeakRef<Runtime::Button> back;
    int languageType = 0;
    std::function<void()> callback;

    void Init(std::function<void()> onClose);
    void ShowQuestionPage(int index);
    void EnterFeedbackPage();
    void Back();

private:
    void TakeBack();
    // While an answer page or the form is open, the list under it does nothing.
    bool ChildOpen() const;

    Runtime::WeakRef<Runtime::Object> _child;
    Runtime::Logger _log{"FAQPage"};
};

} // namespace Zove::UI::Pages
