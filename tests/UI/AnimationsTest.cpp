/*
 * Drives the step animator, the staggered clip players and the language picture on pages built in
 * code, then reads positions, alphas and playing states back at chosen moments. Simulated time
 * advances through the page's waits, so expected values follow from step lengths and delays. The
 * animator tests share a fixture whose Make has to run before the animator is used; the other two
 * tests build their own page and objects.
 */
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Tween/ClipPlayer.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Sprite.h"
#include "Support/PageDriver.h"
#include "UI/Components/MultiAnimationPLay.h"
#include "UI/Components/ShowImageText.h"
#include "UI/Components/UIAnimator.h"

#include <gtest/gtest.h>

using namespace Zove::UI::Components;
using Runtime::Object;
using Zove::Testing::PageDriver;

namespace {

// No template carries these; a page builds them in code, here on the app's screen at 100 frames a
// second.
struct Animator : ::testing::Test {
    // Initialisers run in declaration order: the object needs the page's root and the rect needs
    // the object, so these three must keep their order.
    PageDriver page{{.frameSeconds = 0.01}};
    Object* object = Object::Create("Card", page.PageRoot());
    Runtime::RectTransform* rect = object->AddComponent<Runtime::RectTransform>();
    UIAnimator* animator = nullptr;

    void Make(bool autoGroup = true) {
        // The batch stays open until Make returns, so the flag and both steps are already set when
        // it closes.
        Runtime::AwakeBatch batch;
        animator = object->AddComponent<UIAnimator>();
        animator->autoAddCanvasGroup = autoGroup;
        UIAnimator::UIAnimationStep move;
        move.type = UIAnimator::UIAnimationType::Move;
        move.moveOffset = {100, 0, 0};
        move.ease = Runtime::Ease::Linear;
        UIAnimator::UIAnimationStep fade;
        fade.type = UIAnimator::UIAnimationType::Alpha;
        fade.delay = 0.2f;
        fade.targetAlpha = 0;
        fade.ease = Runtime::Ease::Linear;
        animator->steps = {move, fade};
    }
    // Needs a CanvasGroup on the object, so it suits Make(true) but not Make(false), where the
    // group stays null.
    float Alpha() const { return object->GetComponent<Runtime::CanvasGroup>()->alpha; }
    void Seconds(double s) { page.WaitSeconds(s); }
};

} // namespace

TEST_F(Animator, PlaysStepsInTurnForwardsAndBackwards) {
    Make();
    page.WaitFrames(1);
    // Move 0.5 s, delay 0.2 s, fade 0.5 s. The move therefore fills 0 to 0.5 and the fade 0.7 to
    // 1.2, which puts the checks below at 0.25, 0.6, 0.95 and 1.25 s.
    EXPECT_FLOAT_EQ(animator->TotalDuration(), 1.2f);
    animator->Play();
    Seconds(0.25);
    EXPECT_NEAR(rect->anchoredPosition.x, 50, 2);
    Seconds(0.35);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 100);
    EXPECT_FLOAT_EQ(Alpha(), 1); // the fade waits 0.2 s
    Seconds(0.35);
    EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
    Seconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(), 0);

    // Backwards the order is delay, fade, move: 0 to 0.2, 0.2 to 0.7, 0.7 to 1.2. At 0.15 s the
    // alpha has not moved, at 0.69 s it is about 0.98, and at 1.21 s the card is back at 0.
    animator->PlayReverse();
    Seconds(0.15);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    Seconds(0.54);
    EXPECT_NEAR(Alpha(), 1, 0.03f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 100); // the move back waits for the fade
    Seconds(0.52);
    EXPECT_FLOAT_EQ(Alpha(), 1);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 0);
}

TEST_F(Animator, ANewPlayStopsTheOldWhereItStandsAndAFadeNeedsAGroup) {
    Make(false);
    page.WaitFrames(1);
    animator->Play();
    EXPECT_TRUE(
        page.Logs().Contains("[UIAnimator] Alpha动画需要CanvasGroup，请手动添加或开启autoAddCanvasGroup"));
    Seconds(0.25);
    const float at = rect->anchoredPosition.x;
    // Restarted about halfway, near x = 50. The offset counts from where the card stands now, so
    // it ends near 150 instead of 100.
    animator->Play();
    Seconds(1.0);
    EXPECT_NEAR(rect->anchoredPosition.x, at + 100, 1e-3f);
    EXPECT_EQ(object->GetComponent<Runtime::CanvasGroup>(), nullptr);
    animator->Stop();
    EXPECT_FALSE(animator->sequence);
}

TEST(MultiAnimation, StartsEachPlayerWaitTimeAfterTheLast) {
    PageDriver page({.frameSeconds = 0.01});
    Object* root = Object::Create("Root", page.PageRoot());
    std::vector<Runtime::ClipPlayer*> players;
    for (int i = 0; i < 3; ++i) {
        Object* o = Object::Create("P" + std::to_string(i), root);
        o->AddComponent<Runtime::RectTransform>();
        auto* player = o->AddComponent<Runtime::ClipPlayer>();
        Runtime::AnimationClip clip("pop");
        // The curve runs for 5 s, longer than the 1.01 s of staggered starts, so a player that has
        // started is still playing when the later counts are taken.
        clip.AddCurve({"", *Runtime::AnimationClip::PropertyFromName("scale"), {{0, 0}, {5, 1}}});
        player->AddClip(std::move(clip));
        o->SetActive(false);
        players.push_back(player);
    }
    auto* multi = root->AddComponent<MultiAnimationPLay>();
    for (auto* p : players)
        multi->animations.push_back(p->WeakAs<Runtime::ClipPlayer>());
    multi->waitTime = 0.5f;
    page.WaitFrames(1);
    multi->PlayAni();
    auto started = [&] {
        int n = 0;
        for (auto* p : players)
            n += p->IsPlaying() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(started(), 1);
    // With a wait of 0.5 s the starts fall at 0, 0.5 and 1.0 s; the counts are taken at 0.49, 0.51
    // and 1.01 s, just beside those limits.
    page.WaitSeconds(0.49);
    EXPECT_EQ(started(), 1);
    page.WaitSeconds(0.02);
    EXPECT_EQ(started(), 2);
    page.WaitSeconds(0.5);
    EXPECT_EQ(started(), 3);

    multi->StopAni();
    EXPECT_EQ(started(), 0);
    for (auto* p : players)
        EXPECT_FALSE(p->GetObject().ActiveSelf());
    // A stop also ends the sequence: nothing starts afterwards.
    multi->PlayAni();
    multi->StopAni();
    // 1.5 s is longer than both waits together, so a start left pending by StopAni would show up
    // here.
    page.WaitSeconds(1.5);
    EXPECT_EQ(started(), 0);
}

TEST(ShowImage, ShowsThePictureOfTheLanguageAndTheBackKeyCloses) {
    PageDriver page({.language = PageDriver::Language::English});
    Object* picturePage = Object::Create("Safety", page.PageRoot());
    picturePage->AddComponent<Runtime::RectTransform>();
    auto* image = picturePage->AddComponent<Runtime::Image>();
    Object* back = Object::Create("Back", picturePage);
    back->AddComponent<Runtime::RectTransform>();
    auto* button = back->AddComponent<Runtime::Button>();
    auto* show = picturePage->AddComponent<ShowImageText>();
    for (int i = 0; i < 2; ++i)
        show->sprites.push_back(Runtime::Sprite::Create(std::make_shared<Runtime::Texture2D>(1, 1)));
    show->image = image->WeakAs<Runtime::Image>();
    show->back = button->WeakAs<Runtime::Button>();
    page.WaitFrames(1);
    int calls = 0;
    show->Init([&] { ++calls; });
    // Two sprites are given and English takes index 1.
    EXPECT_EQ(image->sprite, show->sprites[1]);
    page.PressBack();
    page.WaitFrames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page.Find("Safety"), nullptr);
}
