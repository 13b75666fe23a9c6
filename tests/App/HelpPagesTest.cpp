/*
 * Runs the help pages, questions with answers, the feedback form and the teaching videos, inside a
 * signed-in app against a scripted server and gallery. A plain opener object acts as the parent
 * page: pages open under it, layer on one another and hand the back action down as they close,
 * until the opener's own is registered again. The tests drive taps, typed text and queued
 * pictures, step frames until the work has landed, and compare the widgets with what the server
 * received. Server files, faults and gallery answers are set up before the action that consumes
 * them. The later tests run once per language, 0 for Chinese and 1 for English.
 */
#include "UI/Pages/SelfPage/HelpPages.h"
#include "App/ContentRig.h"
#include "Platform/DeviceFacts.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Runtime/Input.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "UI/Pages/SelfPage/DeviceTeachingPage.h"
#include "UI/Pages/SelfPage/FAQPage.h"
#include "UI/Pages/SelfPage/FeedbackPage.h"

#include <gtest/gtest.h>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;

constexpr const char* SUBMIT = "/api/v1/feedback/submit";

TEST(FeedbackCounters, CountUtf16UnitsAndPictures) {
    // The texts tell units from bytes and characters: the four Chinese characters are 12 bytes in
    // UTF-8 but 4 units, and the last text has 3 characters, 8 bytes and 1 + 2 + 1 = 4 units.
    const std::pair<const char*, const char*> texts[] = {
        {"", "0/300"},
        {"Laser stops!", "12/300"},
        {"激光停了", "4/300"},
        {"a\xF0\x9F\x98\x80中", "4/300"}, // a face outside the basic plane counts twice
    };
    for (auto [text, shown] : texts)
        EXPECT_EQ(FeedbackPage::TextLimitText(text), shown) << text;
    EXPECT_EQ(FeedbackPage::PictureCountText(3), "（3/3）");
    EXPECT_EQ(FeedbackPage::TypeName(FeedbackPage::FeedbackType::OtherIssues), "OtherIssues");
}

// The help pages opened under a plain parent on the signed-in home page, as the user centre
// opens them; the parent's back action comes back when they close.
class HelpPages : public ContentRig {
protected:
    // The raw pointer is taken before the move, as Platform::Gallery owns the scripted gallery
    // from then on. The device facts are fixed so that the submitted form can be compared word for
    // word.
    void SetUp() override {
        ContentRig::SetUp();
        auto owned = std::make_unique<Platform::ScriptedGallery>();
        gallery = owned.get();
        Platform::Gallery::ReplaceInstance(std::move(owned));
        Platform::DeviceFacts::Override("Zove Test Phone", "Linux 6.1 (Debian GNU/Linux 12)");
    }
    // Undoes the replacements before the base class takes the app down; they were set through
    // static calls and could otherwise reach the next test. The gallery pointer is not to be used
    // after this.
    void TearDown() override {
        Platform::DeviceFacts::Override(std::nullopt, std::nullopt);
        Platform::Gallery::ReplaceInstance(nullptr);
        ContentRig::TearDown();
    }

    // A full-screen object over the home page that hands out the help pages.
    Runtime::Object* Opener() {
        auto* home = UIManager::Instance()->nowPage.Get();
        EXPECT_NE(home, nullptr);
        opener = Runtime::Object::Create("Opener", home->Parent());
        auto* rect = opener->GetComponent<Runtime::RectTransform>();
        if (!rect)
            rect = opener->AddComponent<Runtime::RectTransform>();
        // Anchors at 0 and 1 with no size delta stretch the opener across its whole parent.
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        return opener;
    }
    // The open page of that kind under the opener, at once.
    template <typename C> C* Open() const {
        // A page already marked for destruction counts as closed, even while its object is still
        // in the tree.
        auto* c = opener ? opener->GetComponentInChildren<C>(true) : nullptr;
        return c && !c->GetObject().IsDestroying() ? c : nullptr;
    }
    // Counts the close and registers the opener's back action again, because an opened help page
    // puts its own in that place.
    std::function<void()> OnClose() {
        return [this] {
            ++closed;
            UIManager::Instance()->RegisterBackAction({[this] { ++openerBacks; }, "Opener.Back"});
        };
    }

    // Steps ten frames before looking, so a page just opened has time to appear and one just
    // closed has time to go. A null result therefore also serves as the check that a page is gone.
    template <typename C> C* Under(Runtime::Object* root) {
        for (int i = 0; i < 10; ++i)
            Step();
        auto* c = root->GetComponentInChildren<C>(true);
        return c && !c->GetObject().IsDestroying() ? c : nullptr;
    }

    // Reaches the form the way a user does, through the question page, so closing the form leaves
    // that page underneath. A null result is left to the caller to assert.
    FeedbackPage* OpenForm(Runtime::Object* opener) {
        OpenFaqPage(*opener, OnClose());
        auto* faq = Under<FAQPage>(opener);
        EXPECT_NE(faq, nullptr);
        if (!faq)
            return nullptr;
        // What sign-in still has on its way may hold a busy overlay over the page: let it land.
        Settle(2);
        Tap(*faq->GetObject().Find("Content/Feedback"));
        return Under<FeedbackPage>(opener);
    }

    // A picture file of one colour that the gallery hands out next.
    void QueuePicture(const std::string& name, Runtime::Color32 colour, int w = 40, int h = 30) {
        Runtime::Texture2D picture(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.SetPixel32(x, y, colour);
        const auto file = data.Path() / (name + ".png");
        ASSERT_TRUE(Platform::Files::Write(file, picture.EncodeToPNG()));
        gallery->QueuePick(file.string());
    }
    // Taps the add tile; a picture that should arrive is waited for (bounded), otherwise a few
    // frames pass for an answer that must change nothing.
    void AddPicture(FeedbackPage* form, bool arrives = true) {
        const size_t before = form->selectImageObjs.size();
        Tap(*form->addImageButton);
        const size_t asked = gallery->Requests().size();
        if (arrives)
            StepUntil([&] { return form->selectImageObjs.size() > before; }, 300);
        else
            StepUntil([&] { return gallery->Requests().size() > asked; }, 300);
        Settle(3);
    }
    // Typed text goes to the focused field, hence the order: tap to focus, clear what was there,
    // queue the text, step one frame to consume it, then end the editing. The text replaces the
    // old description instead of adding to it.
    void TypeDescription(FeedbackPage* form, const std::string& text) {
        Tap(*form->issueInput);
        form->issueInput->SetText("");
        Runtime::Input::QueueText(text);
        Step();
        form->issueInput->DeactivateInputField();
        Step();
    }
    // Returns once nothing is busy or the bound is reached, whatever the outcome; the caller
    // checks toast, form and server.
    void Submit(FeedbackPage* form) {
        Tap(*form->GetObject().Find("Content/Submit"));
        StepUntil([this] { return !Busy(); }, 900); // retries wait on the manual clock
        Settle(3);
    }
    // A reference whose text is gone yields "?", which fails the comparison instead of crashing
    // the test.
    static std::string Shown(const Runtime::WeakRef<Runtime::Text>& text) { return text ? text->text : "?"; }
    static bool Chosen(FeedbackPage* form, int i) {
        return form->issueTypeButtons[i]->GetObject().Find("选中")->ActiveSelf();
    }

    Platform::ScriptedGallery* gallery = nullptr;
    Runtime::Object* opener = nullptr;
    // Runs of the callback from OnClose: one per page closed directly under the opener, none for
    // an answer or form closed above it.
    int closed = 0;
    int openerBacks = 0;
};

TEST_F(HelpPages, FeedbackGoesOutAsOneFormInFixedOrderWithThePicturesLeft) {
    ASSERT_TRUE(OpenSignedIn(true));
    auto* form = OpenForm(Opener());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Chosen(form, 0)) << "a fresh form asks about a technical issue";
    // The chosen button is locked, so a second tap cannot act on it; choosing another type frees
    // it again.
    EXPECT_FALSE(form->issueTypeButtons[0]->interactable);
    EXPECT_EQ(Shown(form->textLimit), "0/300");
    EXPECT_EQ(Shown(form->screenShotLimit), "（0/3）");

    Tap(*form->issueTypeButtons[2]);
    EXPECT_TRUE(Chosen(form, 2));
    EXPECT_FALSE(Chosen(form, 0));
    EXPECT_TRUE(form->issueTypeButtons[0]->interactable);

    // Three distinct colours make the pictures recognisable later: after the middle one is
    // deleted, red and blue must arrive, in that order.
    QueuePicture("red", {220, 30, 30, 255});
    QueuePicture("green", {30, 200, 40, 255});
    QueuePicture("blue", {30, 40, 220, 255});
    for (int i = 0; i < 3; ++i)
        AddPicture(form);
    EXPECT_EQ(Shown(form->screenShotLimit), "（3/3）");
    EXPECT_FALSE(form->addImageButton->GetObject().ActiveSelf()) << "three pictures at most";
    EXPECT_EQ(gallery->Requests().at(0).mimeType, "image/*");

    Tap(*form->selectImageObjs.at(1)->Find("Delete"));
    EXPECT_EQ(Shown(form->screenShotLimit), "（2/3）");
    EXPECT_TRUE(form->addImageButton->GetObject().ActiveSelf());
    EXPECT_EQ(form->selectedImageList.size(), 2u);

    TypeDescription(form, "Laser stops!");
    EXPECT_EQ(Shown(form->textLimit), "12/300");
    Submit(form);

    const auto feedbacks = server.State().Feedbacks();
    ASSERT_EQ(feedbacks.size(), 1u);
    const auto& parts = feedbacks[0].parts;
    // Order matters: parts are compared by position, the six texts first and the pictures after
    // them, 6 + 2 = 8 parts.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"device_ble_mac", MAC},
        {"phone_model", "Zove Test Phone"},
        {"os_version", "Linux 6.1 (Debian GNU/Linux 12)"},
        {"app_version", Zove::Network::NetworkCtrl::Instance()->appVersion},
        {"description", "Laser stops!"},
        {"category", "UseConsultation"},
    };
    ASSERT_EQ(parts.size(), texts.size() + 2);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(parts[i].name, texts[i].first);
        EXPECT_EQ(parts[i].content, texts[i].second) << texts[i].first;
        EXPECT_TRUE(parts[i].filename.empty()) << texts[i].first;
    }
    // The expected version is read from the running app, so an empty one could match an empty part
    // unnoticed; this rules that out.
    EXPECT_FALSE(texts[3].second.empty());
    // The red and the blue picture, renumbered from 0, as JPEG.
    const Runtime::Color32 expected[] = {{220, 30, 30, 255}, {30, 40, 220, 255}};
    for (int i = 0; i < 2; ++i) {
        const auto& part = parts[texts.size() + i];
        EXPECT_EQ(part.name, "images");
        EXPECT_EQ(part.filename, "image_" + std::to_string(i) + ".jpg");
        EXPECT_EQ(part.contentType, "image/jpeg");
        const auto bytes =
            std::span(reinterpret_cast<const uint8_t*>(part.content.data()), part.content.size());
        ASSERT_TRUE(part.content.starts_with("\xFF\xD8")) << "JPEG data";
        auto picture = Runtime::Texture2D::Decode(bytes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Width(), 40);
        // The centre of the 40 by 30 picture. JPEG is lossy, hence a tolerance of 12, far below
        // the distance of 190 between the two pictures in red and in blue.
        const auto got = picture->GetPixel32(20, 15);
        EXPECT_NEAR(got.r, expected[i].r, 12);
        EXPECT_NEAR(got.b, expected[i].b, 12);
    }

    EXPECT_EQ(ToastCount("Feedback sent, thank you"), 1);
    EXPECT_FALSE(Busy());
    // Success closes only the form; the question page stays until the back press, and only then
    // does the OnClose callback run.
    EXPECT_EQ(Open<FeedbackPage>(), nullptr) << "the form closed";
    ASSERT_NE(Open<FAQPage>(), nullptr);
    driver.PressBack();
    Settle(2);
    EXPECT_EQ(Open<FAQPage>(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(UIManager::Instance()->backAction.name, "Opener.Back");
}

TEST_F(HelpPages, RefusedOrFailedSubmissionsKeepTheForm) {
    ASSERT_TRUE(OpenSignedIn(false, true, 0));
    auto* form = OpenForm(Opener());
    ASSERT_NE(form, nullptr);

    // The description is still empty, so the form must stop before any request goes out.
    Submit(form);
    EXPECT_EQ(ToastCount("请填写问题描述"), 1);
    EXPECT_TRUE(server.Requests().Matching("POST", SUBMIT).empty())
        << "nothing is sent without a description";

    QueuePicture("grey", {128, 128, 128, 255});
    AddPicture(form);
    TypeDescription(form, "激光不工作");

    // A refusal whose code is numeric text, then a connection lost on every attempt: each keeps
    // what was entered.
    const std::pair<std::vector<ZoveCloud::FaultAction>, const char*> failures[] = {
        {{ZoveCloud::FaultAction::Reply(200, R"({"code":"500","message":"服务器错误"})")}, "500"},
        {std::vector<ZoveCloud::FaultAction>(4, ZoveCloud::FaultAction::Drop()), "网络异常，请稍后重试"},
    };
    for (const auto& [faults, toast] : failures) {
        server.Faults().Add("POST", SUBMIT, faults);
        Submit(form);
        EXPECT_EQ(ToastCount(toast), 1) << toast;
        EXPECT_EQ(ToastCount("反馈已提交，感谢您的支持"), 0) << toast;
        ASSERT_EQ(Open<FeedbackPage>(), form) << toast;
        EXPECT_EQ(form->issueInput->GetText(), "激光不工作");
        EXPECT_EQ(form->selectedImageList.size(), 1u);
        EXPECT_EQ(Shown(form->screenShotLimit), "（1/3）");
        EXPECT_FALSE(Busy()) << toast;
    }
    EXPECT_TRUE(server.State().Feedbacks().empty());

    // Sends the form as the failures left it, with nothing typed or picked again, which shows that
    // it can still be submitted.
    Submit(form);
    EXPECT_EQ(ToastCount("反馈已提交，感谢您的支持"), 1);
    const auto feedbacks = server.State().Feedbacks();
    ASSERT_EQ(feedbacks.size(), 1u);
    EXPECT_EQ(feedbacks[0].parts.at(0).content, " ") << "no device: one blank";
    // Position 5 is the category; no type was tapped in this test, so the default goes out.
    EXPECT_EQ(feedbacks[0].parts.at(5).content, "TechnicalIssue");
    EXPECT_EQ(Open<FeedbackPage>(), nullptr);
}

TEST_F(HelpPages, PicturesComeOnlyWithPermissionAndWhenReadable) {
    ASSERT_TRUE(OpenSignedIn(false));
    auto* form = OpenForm(Opener());
    ASSERT_NE(form, nullptr);

    gallery->SetPermission(false);
    gallery->SetPermissionAnswer(false);
    Tap(*form->addImageButton);
    // The log line marks the moment the refusal was handled; checked earlier, the empty request
    // list would prove nothing.
    StepUntil([&] { return LogLine("[FeedbackPage] 相册权限被拒绝") >= 0; }, 300);
    EXPECT_EQ(gallery->PermissionRequests(), 1);
    EXPECT_TRUE(gallery->Requests().empty()) << "refused: no picker";

    // A refusal is not final: the next tap asks again, which makes two permission requests, and
    // this time the picker opens.
    gallery->SetPermissionAnswer(true);
    const auto junk = data.Path() / "junk.png";
    ASSERT_TRUE(Platform::Files::Write(junk, std::vector<uint8_t>{'n', 'o', 't'}));
    gallery->QueuePick(junk.string());
    Tap(*form->addImageButton);
    StepUntil([&] { return LogLine("[FeedbackPage] 图片无法读取") >= 0; }, 300);
    EXPECT_EQ(gallery->PermissionRequests(), 2);
    EXPECT_EQ(gallery->Requests().size(), 1u) << "granted: the picker follows";
    AddPicture(form, false); // nothing queued: the user cancels
    EXPECT_EQ(gallery->Requests().size(), 2u);
    // Neither the unreadable file nor the cancelled pick may take one of the three places.
    EXPECT_TRUE(form->selectImageObjs.empty());
    EXPECT_EQ(Shown(form->screenShotLimit), "（0/3）");
}

// The parameter is the language number and also the index of its question list, so 1 - language
// gives the other list.
class HelpPagesByLanguage : public HelpPages, public ::testing::WithParamInterface<int> {};

TEST_P(HelpPagesByLanguage, FaqAnswersAndFormBackChain) {
    const int language = GetParam();
    ASSERT_TRUE(OpenSignedIn(false, true, language));
    Opener();
    OpenFaqPage(*opener, OnClose());
    auto* faq = Under<FAQPage>(opener);
    ASSERT_NE(faq, nullptr);
    EXPECT_EQ(faq->languageType, language);
    auto* shown = faq->questionLists[language].Get();
    EXPECT_TRUE(shown->ActiveSelf());
    EXPECT_FALSE(faq->questionLists[1 - language]->ActiveSelf());
    // The scroll view must move the visible list; pointing at the hidden one would leave the
    // questions standing still.
    EXPECT_EQ(faq->scrollRect->Content(), shown->GetComponent<Runtime::RectTransform>());
    EXPECT_EQ(UIManager::Instance()->backAction.name, "FAQPage.Back");

    const std::string question = shown->Find("Q1/Text")->GetComponent<Runtime::Text>()->text;
    EXPECT_EQ(question, language ? "Is the laser safe for people and pets?" : "激光对人和宠物安全吗？");
    Tap(*shown->Find("Q1"));
    auto* answer = Under<FAQAnswerPage>(&faq->GetObject());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetObject().Name(), language ? "faqAnswerEn1" : "faqAnswerZh1");
    EXPECT_EQ(answer->GetObject().Find("Content/Card/Question")->GetComponent<Runtime::Text>()->text,
              question);
    Tap(*shown->Find("Q3")); // covered by the answer page
    EXPECT_EQ(faq->GetObject().ChildCount(), 4u) << "status bar, top bar, content and one answer";

    // One press closes the top layer only: the answer goes, the question page holds the back
    // action again and closed stays 0.
    driver.PressBack();
    Settle(2);
    EXPECT_EQ(Under<FAQAnswerPage>(&faq->GetObject()), nullptr);
    EXPECT_EQ(UIManager::Instance()->backAction.name, "FAQPage.Back");
    EXPECT_EQ(closed, 0);

    Tap(*faq->GetObject().Find("Content/Feedback"));
    auto* form = Under<FeedbackPage>(&faq->GetObject());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(UIManager::Instance()->backAction.name, "FeedbackPage.Back");
    Tap(*form->GetObject().Find("TopBar/Back"));
    EXPECT_EQ(Under<FeedbackPage>(&faq->GetObject()), nullptr);
    EXPECT_EQ(UIManager::Instance()->backAction.name, "FAQPage.Back");

    driver.PressBack();
    Settle(2);
    EXPECT_EQ(opener->GetComponentInChildren<FAQPage>(true), nullptr);
    EXPECT_EQ(closed, 1);
    // With the help pages gone, this press runs the action that OnClose registered.
    driver.PressBack();
    Settle(1);
    EXPECT_EQ(openerBacks, 1) << "the opener has its back action again";
}

TEST_P(HelpPagesByLanguage, TeachingTilePlaysItsVideoInTheOverlay) {
    const int language = GetParam();
    const std::string folder = language ? "teaching/en/" : "teaching/zh/";
    // PutVideo returns the address the player is expected to load. Files count from 1 and tiles
    // from 0, so 2.mp4 belongs to tile 1, and a mix-up of the two would show as another address.
    const std::string video = PutVideo(folder + "2.mp4");
    Runtime::Texture2D picture(64, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            picture.SetPixel32(x, y, {static_cast<uint8_t>(40 + x * 3), 120, 200, 255});
    const auto png = picture.EncodeToPNG();
    // One picture for each of the four tiles, put on the server before the page opens and asks for
    // them.
    for (int i = 1; i <= 4; ++i)
        server.State().PutFile(folder + std::to_string(i) + ".png", std::string(png.begin(), png.end()),
                               "image/png");
    ASSERT_TRUE(OpenSignedIn(false, true, language));
    Opener();
    OpenDeviceTeachingPage(*opener, OnClose());
    auto* teaching = Under<DeviceTeachingPage>(opener);
    ASSERT_NE(teaching, nullptr);
    EXPECT_EQ(teaching->GetObject().Name(), language ? "deviceTeachingPageEn" : "deviceTeachingPageZh");
    ASSERT_EQ(teaching->deviceTeachingVideos.size(), 4u);
    const auto pictured = [&] {
        for (auto& tile : teaching->deviceTeachingVideos)
            if (!tile->image || !tile->image->sprite)
                return false;
        return true;
    };
    StepUntil(pictured, 300); // the image cache reads and writes on its own thread
    // Repeats the condition tile by tile: the wait may end at its bound, and this names the
    // picture that did not arrive.
    for (auto& tile : teaching->deviceTeachingVideos)
        EXPECT_TRUE(tile->image && tile->image->sprite) << tile->imageUrl;

    Tap(*teaching->deviceTeachingVideos[1]);
    EXPECT_TRUE(teaching->videoPlane->ActiveSelf());
    EXPECT_EQ(teaching->videoCtrl->url, video);
    EXPECT_TRUE(UntilPrepared(teaching->videoCtrl));
    PlayFrames(teaching->videoCtrl, 3);

    // Closing has to stop playback as well as hide the overlay, or the video would go on unseen.
    Tap(*teaching->videoPlane->Find("Window/Close"));
    EXPECT_FALSE(teaching->videoPlane->ActiveSelf());
    EXPECT_FALSE(teaching->videoCtrl->isplaying);

    driver.PressBack();
    Settle(2);
    EXPECT_EQ(opener->GetComponentInChildren<DeviceTeachingPage>(true), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(UIManager::Instance()->backAction.name, "Opener.Back");
}

// Every help page drawn in the language: no text overflows, and the pictures are kept.
TEST_P(HelpPagesByLanguage, Screens) {
    const int language = GetParam();
    const std::string lang = language ? "en" : "zh";
    Runtime::Texture2D picture(320, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            picture.SetPixel32(
                x, y, {static_cast<uint8_t>(60 + x / 2), static_cast<uint8_t>(90 + y / 2), 210, 255});
    const auto png = picture.EncodeToPNG();
    for (int i = 1; i <= 4; ++i)
        server.State().PutFile("teaching/" + lang + "/" + std::to_string(i) + ".png",
                               std::string(png.begin(), png.end()), "image/png");
    PutVideo("teaching/" + lang + "/1.mp4");
    ASSERT_TRUE(OpenSignedIn(false, true, language));
    // Settles first so that the layout is done, then checks the texts below the opener and saves
    // the picture. File names carry the language, so the two runs do not overwrite each other's
    // screenshots.
    const auto shoot = [&](const std::string& name) {
        Settle(5);
        std::vector<std::string> overflowing;
        Overflowing(*opener, "", overflowing);
        EXPECT_TRUE(overflowing.empty()) << name << ": " << ::testing::PrintToString(overflowing);
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        display->Invalidate();
        driver.Step(1, 0.0);
        EXPECT_TRUE(display->SaveScreenshot(folder / ("help-" + name + "-" + lang + ".png")));
    };
    Opener();
    OpenFaqPage(*opener, OnClose());
    auto* faq = Under<FAQPage>(opener);
    ASSERT_NE(faq, nullptr);
    shoot("faq");
    // All five answers are checked for overflow, but only the one for Q1 is kept as a picture.
    for (int i = 0; i < 5; ++i) {
        Tap(*faq->questionLists[language]->Find("Q" + std::to_string(i)));
        ASSERT_NE(Under<FAQAnswerPage>(&faq->GetObject()), nullptr) << i;
        if (i == 1)
            shoot("faq-answer");
        std::vector<std::string> overflowing;
        Overflowing(*opener, "", overflowing);
        EXPECT_TRUE(overflowing.empty()) << i << ": " << ::testing::PrintToString(overflowing);
        driver.PressBack();
        Settle(2);
    }
    Tap(*faq->GetObject().Find("Content/Feedback"));
    auto* form = Under<FeedbackPage>(opener);
    ASSERT_NE(form, nullptr);
    shoot("feedback-empty");
    Tap(*form->issueTypeButtons[1]);
    QueuePicture("one", {220, 120, 40, 255}, 300, 200);
    QueuePicture("two", {40, 160, 120, 255}, 200, 300);
    AddPicture(form);
    AddPicture(form);
    TypeDescription(form, language ? "The laser stops after a few minutes and the light blinks red."
                                   : "激光工作几分钟后停止，指示灯闪红色。");
    shoot("feedback");
    // The first press closes the form and the second the question page, so the teaching page opens
    // with neither of them in the way.
    driver.PressBack();
    Settle(2);
    driver.PressBack();
    Settle(2);

    OpenDeviceTeachingPage(*opener, OnClose());
    auto* teaching = Under<DeviceTeachingPage>(opener);
    ASSERT_NE(teaching, nullptr);
    StepUntil(
        [&] {
            for (auto& tile : teaching->deviceTeachingVideos)
                if (!tile->image->sprite)
                    return false;
            return true;
        },
        300);
    shoot("teaching");
    // Tile 0 plays 1.mp4, the one video this test put on the server.
    Tap(*teaching->deviceTeachingVideos[0]);
    UntilPrepared(teaching->videoCtrl);
    PlayFrames(teaching->videoCtrl, 3);
    shoot("teaching-player");
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpPagesByLanguage, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

} // namespace
