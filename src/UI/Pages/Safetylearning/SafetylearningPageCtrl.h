#pragma once

#include "Managers/DataBase/ExamRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <string>
#include <vector>

namespace Runtime {
class Object;
}
namespace Zove::UI::Components {
class VideoCtrl;
class WindowTipCtrl;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

class SafetylearningTestPage;

// The introductory video: the next button waits until the video has played to its end.
class SafetylearningVideoPage : public Runtime::Component {
public:
    std::string videoPath;
    Runtime::WeakRef<Components::VideoCtrl> videoCtrl;
    // 0 the waiting look, 1 the active button that leads to the test.
    std::vector<Runtime::WeakRef<Runtime::Object>> nextButtons;

    void Init(const std::string& url);
    void PLayOver();
};

// The safety exam in four steps on one page: introduction, video, test and finish. Passing is
// reported to the cloud, which keeps it as the account's exam flag.
class SafetylearningPageCtrl : public Runtime::Component {
public:
    static constexpr const char* LOAD_FAILED_TOAST = "100062";

    enum Step { Introduction = 0, Video = 1, Test = 2, Finish = 3 };

    // The live exam page, or none.
    static SafetylearningPageCtrl* Instance();

    std::vector<Runtime::WeakRef<Runtime::Object>> sonPages;
    Runtime::WeakRef<SafetylearningVideoPage> videoPage;
    Runtime::WeakRef<SafetylearningTestPage> testPage;
    Runtime::WeakRef<Runtime::Object> topUI;
    Runtime::WeakRef<Components::WindowTipCtrl> backTip;

    int nowPage = Introduction;
    std::vector<Managers::QuestionInfo> questions;
    bool questionsLoaded = false;

    Runtime::Task<> LoadQuestions();
    Runtime::Task<> ExamCompletion();
    void ShowVideoPage();
    void ShowTestPage();
    void ShowFinishPage();
    void BackToHomePage();
    void ConnectDevice();
    void BackAction();
    void SureBack();

protected:
    void Awake() override;
    void Start() override;

private:
    void ShowStep(int step);

    Runtime::Task<> _completion;
    Runtime::Logger _log{"SafetylearningPageCtrl"};
};

} // namespace Zove::UI::Pages
