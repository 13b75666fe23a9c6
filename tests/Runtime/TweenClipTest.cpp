/*
 * Checks clips made of keyed curves and the player that applies them to objects. A curve names its
 * object by a path from the player's own, where the empty path means that object itself, and a
 * property to write. The fixture builds a root with group and player and an Icon child; frames of
 * 0.1 s then move the clip, so the expected values follow from counting frames.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Tween/ClipPlayer.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

#include <gtest/gtest.h>

using namespace Runtime;

namespace {

AnimationCurve Curve(std::string path, ClipProperty property, std::vector<Keyframe> keys) {
    return {std::move(path), property, std::move(keys)};
}

// A spinner: the "Icon" child turns once a second, the player's own group fades in over 0.5 s.
AnimationClip Spin(bool loop) {
    AnimationClip clip("spin", loop);
    clip.AddCurve(Curve("Icon", ClipProperty::RotationZ, {{0.f, 0.f}, {1.f, -360.f}}));
    // The keys are out of time order, so the alpha values checked below rely on their being
    // sorted. Past 0.5 s the curve holds 1.
    clip.AddCurve(Curve("", ClipProperty::GroupAlpha, {{0.5f, 1.f}, {0.f, 0.f}}));
    return clip;
}

struct ClipFixture : ::testing::Test {
    HeadlessDriver driver{0.1};
    Object* root = nullptr;
    RectTransform* icon = nullptr;
    CanvasGroup* group = nullptr;
    ClipPlayer* player = nullptr;

    void SetUp() override {
        root = Object::Create("Loading");
        RectTransform::Ensure(*root);
        group = root->AddComponent<CanvasGroup>();
        icon = RectTransform::Ensure(*Object::Create("Icon", root));
        player = root->AddComponent<ClipPlayer>();
        // The first frame has no duration; running it here makes the later ones count 0.1 s in
        // full.
        driver.Step(1);
    }
};

} // namespace

TEST(AnimationCurve, BlendsBetweenKeysAndHoldsOutside) {
    AnimationClip clip("c");
    // From 0 to 1 s the value rises to 10, so 0.25 gives 2.5; from 1 to 2 s it falls back to 0, so
    // 1.5 gives 5. The order of the keys in this list must not matter.
    clip.AddCurve(Curve("", ClipProperty::FillAmount, {{1.f, 10.f}, {0.f, 0.f}, {2.f, 0.f}}));
    const auto& curve = clip.Curves().front();
    struct Case {
        float t, v;
    };
    for (const Case c : {Case{-1.f, 0.f}, Case{0.f, 0.f}, Case{0.25f, 2.5f}, Case{1.f, 10.f}, Case{1.5f, 5.f},
                         Case{9.f, 0.f}}) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.v);
    }
    EXPECT_FLOAT_EQ(clip.Length(), 2.f);
    EXPECT_EQ(AnimationCurve{}.Evaluate(1.f), 0.f);
}

TEST(AnimationClip, PropertyNames) {
    EXPECT_EQ(AnimationClip::PropertyFromName("localRotationZ"), ClipProperty::RotationZ);
    EXPECT_EQ(AnimationClip::PropertyFromName("anchoredPosition.y"), ClipProperty::AnchoredPositionY);
    EXPECT_EQ(AnimationClip::PropertyFromName("alpha"), ClipProperty::GroupAlpha);
    EXPECT_EQ(AnimationClip::PropertyFromName("color.a"), ClipProperty::ColorA);
    EXPECT_EQ(AnimationClip::PropertyFromName("m_Color.a"), std::nullopt);
}

TEST_F(ClipFixture, PlaysForwardsFromTheStartAndStopsAtTheEnd) {
    player->AddClip(Spin(false));
    ASSERT_TRUE(player->Play("spin"));
    EXPECT_FLOAT_EQ(group->alpha, 0.f) << "the first moment shows at once";
    // 0.3 s in, the icon stands at -360 * 0.3 = -108 and the fade of 0.5 s at 0.3 / 0.5 = 0.6.
    driver.Step(3);
    EXPECT_NEAR(icon->localRotationZ, -108.f, 1e-3f);
    EXPECT_NEAR(group->alpha, 0.6f, 1e-5f);
    driver.Step(7);
    EXPECT_FLOAT_EQ(icon->localRotationZ, -360.f);
    EXPECT_FALSE(player->IsPlaying());
    driver.Step(3);
    EXPECT_FLOAT_EQ(player->GetTime(), 1.f);
}

TEST_F(ClipFixture, AtSpeedMinusOnePlaysBackwardsFromTheEnd) {
    player->AddClip(Spin(false));
    player->speed = -1.f;
    player->Play("spin");
    EXPECT_FLOAT_EQ(icon->localRotationZ, -360.f);
    // Time runs down from 1 s, so four frames leave it at 0.6 s, and -360 * 0.6 = -216.
    driver.Step(4);
    EXPECT_NEAR(icon->localRotationZ, -216.f, 1e-3f);
    EXPECT_TRUE(player->IsPlaying("spin"));
    driver.Step(6);
    EXPECT_FLOAT_EQ(icon->localRotationZ, 0.f);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(ClipFixture, ALoopingClipWrapsUntilStopped) {
    player->AddClip(Spin(true));
    player->Play();
    // 2.5 s of a clip 1 s long: two full rounds drop out and 0.5 s is left, which is half a turn.
    driver.Step(25);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NEAR(player->GetTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(icon->localRotationZ, -180.f, 1e-2f);
    player->Stop();
    driver.Step(3);
    EXPECT_NEAR(icon->localRotationZ, -180.f, 1e-2f) << "a stopped clip stays where it stands";
}

TEST_F(ClipFixture, SetTimeShowsThatMoment) {
    player->AddClip(Spin(false));
    player->Play();
    player->Stop();
    // Works on a stopped player and without a frame. A quarter of the turn is -90, and 0.25 s is
    // half of the fade.
    player->SetTime(0.25f);
    EXPECT_FLOAT_EQ(icon->localRotationZ, -90.f);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
}

TEST_F(ClipFixture, MissingClipsObjectsAndComponentsAreHarmless) {
    EXPECT_FALSE(player->Play()) << "no clip at all";
    // Two of the three curves find nothing to write to. The third must still run and reach half of
    // 50 after 0.5 s.
    AnimationClip clip("odd");
    clip.AddCurve(Curve("Nowhere", ClipProperty::RotationZ, {{0.f, 1.f}, {1.f, 2.f}}));
    clip.AddCurve(Curve("Icon", ClipProperty::FillAmount, {{0.f, 1.f}, {1.f, 0.f}})); // no image there
    clip.AddCurve(Curve("Icon", ClipProperty::AnchoredPositionX, {{0.f, 0.f}, {1.f, 50.f}}));
    player->AddClip(std::move(clip));
    EXPECT_FALSE(player->Play("spin"));
    EXPECT_TRUE(player->Play("odd"));
    driver.Step(5);
    EXPECT_NEAR(icon->anchoredPosition.x, 25.f, 1e-3f);
}

TEST_F(ClipFixture, TheDefaultClipIsTheFirstUnlessNamedAndCanPlayOnActivation) {
    player->AddClip(AnimationClip("first"));
    player->AddClip(Spin(true));
    EXPECT_EQ(player->DefaultClip()->Name(), "first");
    player->SetDefaultClip("spin");
    player->playAutomatically = true;
    // Switching the object off and on triggers the automatic start; neither a Play call nor a
    // frame is needed.
    root->SetActive(false);
    EXPECT_FALSE(player->IsPlaying());
    root->SetActive(true);
    EXPECT_TRUE(player->IsPlaying("spin"));
}
