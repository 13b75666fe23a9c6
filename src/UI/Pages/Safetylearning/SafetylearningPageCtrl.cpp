/*
 * Drives the safety exam page by showing one step object at a time and sharing one question list
 * between the steps. Start shows the introduction and begins loading the list. ShowVideoPage then
 * takes the first entry for its video, and ShowTestPage hands the remaining entries to the test
 * page. The test page comes back through Instance() to ShowFinishPage, which reports completion to
 * the cloud. nowPage records the step on display, and questionsLoaded tells an empty reply from a
 * load that has not succeeded.
 */
#include "UI/Pages/Safetylearning/SafetylearningPageCtrl.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/Safetylearning/ExamText.h"
#include "UI/Pages/Safetylearning/SafetylearningTestPage.h"
#include "UI/UIManager.h"

#include <exception>

namespace Zove::UI::Pages {

namespace {

using Components::LoadingUI;
using Components::ToastUI;
using Managers::ResponseModels::NoDataResponse;
using Managers::ResponseModels::QuestionListResponse;

// Holds a weak reference, so it does not keep the page alive; Awake of a newer page replaces it.
Runtime::WeakRef<SafetylearningPageCtrl>& LivePage() {
    static Runtime::WeakRef<SafetylearningPageCtrl> page;
    return page;
}

} // namespace

// ---------------------------------------------------------------- video step

void SafetylearningVideoPage::Init(const std::string& url) {
    if (nextButtons.size() > 0 && nextButtons[0].Get())
        nextButtons[0].Get()->SetActive(true);
    if (nextButtons.size() > 1 && nextButtons[1].Get())
        nextButtons[1].Get()->SetActive(false);
    // An empty address keeps the videoPath already set on the component.
    if (!url.empty())
        videoPath = url;
    if (auto* video = videoCtrl.Get())
        video->Init(videoPath, Guard([this] { PLayOver(); }));
}

void SafetylearningVideoPage::PLayOver() {
    if (nextButtons.size() > 0 && nextButtons[0].Get())
        nextButtons[0].Get()->SetActive(false);
    if (nextButtons.size() > 1 && nextButtons[1].Get())
        nextButtons[1].Get()->SetActive(true);
}

// ---------------------------------------------------------------- page

SafetylearningPageCtrl* SafetylearningPageCtrl::Instance() {
    return LivePage().Get();
}

void SafetylearningPageCtrl::Awake() {
    LivePage() = WeakAs<SafetylearningPageCtrl>();
}

void SafetylearningPageCtrl::Start() {
    // ShowStep hides only the step it leaves, so any step object left active beforehand has to be
    // switched off here.
    for (auto& page : sonPages)
        if (auto* p = page.Get())
            p->SetActive(false);
    ShowStep(Introduction);
    if (auto* top = topUI.Get())
        top->SetActive(true);
    LoadQuestions();
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { BackAction(); }), "SafetylearningPageCtrl.BackAction"});
}

// Hides the old step before showing the new one. The order matters when both are the same: Start
// calls this with step 0 while nowPage is already 0, and the reverse order would leave the
// introduction hidden. Indexes outside sonPages show nothing.
void SafetylearningPageCtrl::ShowStep(int step) {
    if (nowPage >= 0 && nowPage < static_cast<int>(sonPages.size()))
        if (auto* p = sonPages[nowPage].Get())
            p->SetActive(false);
    nowPage = step;
    if (step >= 0 && step < static_cast<int>(sonPages.size()))
        if (auto* p = sonPages[step].Get())
            p->SetActive(true);
}

Runtime::Task<> SafetylearningPageCtrl::LoadQuestions() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    LoadingUI::Show();
    try {
        const auto response = co_await network->Get<QuestionListResponse>(Network::CloudApi::EXAM_QUESTIONS);
        LoadingUI::Hide();
        Network::ResponseCodeHandler::HandleResponse<QuestionListResponse>(
            response,
            [this](const QuestionListResponse& reply) {
                questions = reply.data ? reply.data->list.value_or(std::vector<Managers::QuestionInfo>{})
                                       : std::vector<Managers::QuestionInfo>{};
                // Set even when the reply held no list, so ShowVideoPage does not request an empty
                // list again. A failed load leaves it false, which allows a retry.
                questionsLoaded = true;
                _log.Info("题目数量: {}", questions.size());
            },
            [this](int code, const std::string&) {
                _log.Error("获取题目失败: {}", code);
                ToastUI::Show(LOAD_FAILED_TOAST);
            });
    } catch (const std::exception& e) {
        LoadingUI::Hide();
        _log.Error(std::string("获取题目异常: ") + e.what());
        ToastUI::Show(LOAD_FAILED_TOAST);
    }
}

// The introduction entry carries the video; without it there is nothing to show yet.
void SafetylearningPageCtrl::ShowVideoPage() {
    // No step change happens here; after a failed load the user gets a toast and a new request,
    // and has to press again once it has finished.
    if (questions.empty()) {
        _log.Warning("题目尚未加载");
        ToastUI::Show(LOAD_FAILED_TOAST);
        if (!questionsLoaded)
            LoadQuestions();
        return;
    }
    ShowStep(Video);
    // Copied, because the erase below would invalidate a reference to the first entry. Removing it
    // keeps the introduction out of the test: 11 loaded entries leave 10 to ask.
    const auto intro = questions.front();
    questions.erase(questions.begin());
    if (auto* video = videoPage.Get())
        video->Init(InLanguage(intro.videoUrl, intro.videoUrlEn, IsEnglish()));
}

void SafetylearningPageCtrl::ShowTestPage() {
    if (auto* video = videoPage.Get())
        if (auto* ctrl = video->videoCtrl.Get())
            ctrl->Stop();
    ShowStep(Test);
    // The test page takes its list by value, so retiring questions there leaves this one
    // unchanged.
    if (auto* test = testPage.Get())
        test->Init(questions);
}

void SafetylearningPageCtrl::ShowFinishPage() {
    // The task is kept in a member while the request runs; the finish step appears without waiting
    // for the reply.
    _completion = ExamCompletion();
    if (auto* top = topUI.Get())
        top->SetActive(false);
    ShowStep(Finish);
}

Runtime::Task<> SafetylearningPageCtrl::ExamCompletion() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    LoadingUI::Show();
    const auto response = co_await network->Post<NoDataResponse>(Network::CloudApi::EXAM_COMPLETION);
    LoadingUI::Hide();
    Network::ResponseCodeHandler::HandleResponse<NoDataResponse>(response, [this](const NoDataResponse&) {
        // The local flag follows only an accepted reply, so the session matches what the cloud has
        // recorded.
        if (auto* data = Managers::DataManager::Instance())
            data->userInfo.exam_completed = true;
        _log.Info("安全考试已完成");
    });
}

void SafetylearningPageCtrl::BackToHomePage() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::homePage, {}, true);
}

void SafetylearningPageCtrl::ConnectDevice() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::connectDevicePage, {}, true);
}

void SafetylearningPageCtrl::BackAction() {
    auto* tip = backTip.Get();
    // Without a confirmation dialog the page is left at once. Otherwise the first callback leaves
    // and the second only closes the dialog.
    if (!tip) {
        SureBack();
        return;
    }
    tip->Init(Guard([this] { SureBack(); }), Guard([this] {
                  if (auto* t = backTip.Get())
                      t->GetObject().SetActive(false);
              }));
    tip->GetObject().SetActive(true);
}

void SafetylearningPageCtrl::SureBack() {
    BackToHomePage();
}

} // namespace Zove::UI::Pages
