/*
 * Checks how PlayFlash runs through its sprites by stepping a headless driver and reading which
 * sprite the image holds. The fixture makes an object with an image and ten frames; a test then
 * sets its options, calls Play and counts steps, so that durations become exact step numbers. The
 * counter ends tells how often the callback handed to Play has run. The step counts in the tests
 * hold only for steps of 0.02 s.
 */
#include "UI/Components/PlayFlash.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zove::UI::Components;
using Runtime::Object;
using Runtime::Sprite;

namespace {

// Makes a new sprite on each call, so frames can be told apart by pointer although their textures
// are all 1 by 1.
std::shared_ptr<Sprite> NewSprite() {
    return Sprite::Create(std::make_shared<Runtime::Texture2D>(1, 1));
}

// Frames of one fixed step (0.02 s, 50 steps a second).
struct Flash : ::testing::Test {
    Runtime::HeadlessDriver driver{0.02};
    Object* object = nullptr;
    Runtime::Image* image = nullptr;
    PlayFlash* flash = nullptr;
    std::vector<std::shared_ptr<Sprite>> frames;
    int ends = 0;

    void SetUp() override {
        object = Object::Create("Flash");
        image = object->AddComponent<Runtime::Image>();
        flash = object->AddComponent<PlayFlash>();
        for (int i = 0; i < 10; ++i)
            frames.push_back(NewSprite());
        flash->flashTextures = frames;
        flash->isplayFlash = true;
        driver.Step(1); // the first frame has no duration
    }
    int Shown() const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (image->sprite == frames[i])
                return static_cast<int>(i);
        // None of the frames is showing, for example because the default sprite is.
        return -1;
    }
    void PlayCounting() {
        flash->Play([this] { ++ends; });
    }
};

} // namespace

TEST_F(Flash, EachFrameStaysFourHundredthsAndTheEndComesAfterPointFour) {
    PlayCounting();
    std::vector<int> shown;
    for (int step = 0; step < 20; ++step) {
        driver.Step(1);
        shown.push_back(Shown());
        // The last of the 20 steps is left out, since the callback runs in it.
        if (step < 19) {
            EXPECT_EQ(ends, 0) << "step " << step;
        }
    }
    // Ten frames in 0.4 s make 0.04 s a frame, which is two steps each.
    const std::vector<int> expected{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ends, 1) << "the natural end after 0.4 s";
    EXPECT_FALSE(flash->isplaying);
    EXPECT_EQ(flash->currentIndex, 0);
    driver.Step(10);
    EXPECT_EQ(ends, 1);
}

TEST_F(Flash, PlayOnceNeverShowsFramesAgain) {
    auto resting = NewSprite();
    struct Case {
        const char* what;
        std::shared_ptr<Sprite> defaultSprite;
        int restingFrame; // -1: the default sprite
    };
    const Case cases[] = {{"with a default sprite", resting, -1}, {"without one", nullptr, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flash->playonce = true;
        // The case before has left isplayFlash off on this same object, so it is switched on
        // again.
        flash->isplayFlash = true;
        flash->defaultSprite = c.defaultSprite;
        PlayCounting();
        driver.Step(20);
        ASSERT_FALSE(flash->isplayFlash);
        // The run before has switched isplayFlash off, so this Play must leave the resting sprite
        // alone.
        flash->Play();
        driver.Step(25);
        if (c.restingFrame < 0) {
            EXPECT_EQ(image->sprite, resting);
        } else {
            EXPECT_EQ(Shown(), c.restingFrame);
        }
    }
}

TEST_F(Flash, TimeLimitStopsALoopAndDisablesTheImage) {
    flash->loop = true;
    flash->useTimeControl = true;
    flash->PlayTime = 3.f;
    PlayCounting();
    // 3 s are 150 steps: after 149 the loop still runs, and one more ends it.
    driver.Step(149);
    EXPECT_TRUE(flash->isplaying);
    EXPECT_TRUE(image->Enabled());
    driver.Step(1);
    EXPECT_FALSE(flash->isplaying) << "stops after 3 s";
    EXPECT_FALSE(image->Enabled());
    EXPECT_EQ(ends, 0) << "looping never ends naturally";
}

TEST_F(Flash, DelayedStartKeepsTheCallbackAndEveryPlayWaitsAgain) {
    flash->useDelay = true;
    // With useDelay, PlayTime is the wait before the start, here 50 steps; with useTimeControl it
    // is the limit on playing.
    flash->PlayTime = 1.f;
    PlayCounting();
    driver.Step(49);
    EXPECT_FALSE(flash->isplaying);
    driver.Step(1);
    EXPECT_TRUE(flash->isplaying) << "plays after 1 s";
    driver.Step(20);
    EXPECT_FALSE(flash->isplaying);
    EXPECT_EQ(ends, 1) << "the callback is kept over the delay and runs at the end";

    flash->Play();
    // 10 steps and then 40 add up to the same wait of 50.
    driver.Step(10);
    EXPECT_FALSE(flash->isplaying) << "the next Play waits again";
    driver.Step(40);
    EXPECT_TRUE(flash->isplaying);
}

TEST_F(Flash, StopHidesShowsTheDefaultAndResumesFromTheSameFrame) {
    auto* other = Object::Create("Other");
    auto resting = NewSprite();
    flash->defaultSprite = resting;
    flash->hideWhenOver = true;
    PlayCounting();
    // 7 steps are 0.14 s; at 0.04 s a frame, three frames are over and the index stands at 3.
    driver.Step(7); // frame 3 counted
    flash->Stop();
    EXPECT_FALSE(flash->isplaying);
    EXPECT_FALSE(object->ActiveSelf()) << "without objects to hide, the own object goes";
    EXPECT_EQ(image->sprite, resting);
    EXPECT_EQ(flash->currentIndex, 3);

    flash->overHideObjs = {other->Weak()};
    flash->Play();
    EXPECT_TRUE(object->ActiveSelf());
    // One step is enough to show that Play goes on from currentIndex and not from frame 0.
    driver.Step(1);
    EXPECT_EQ(Shown(), 3);
    flash->Stop();
    EXPECT_FALSE(other->ActiveSelf());
    EXPECT_TRUE(object->ActiveSelf()) << "the named objects are hidden instead";
}

TEST_F(Flash, StopDoesNotHaltWhileFramesAreOff) {
    flash->isplayFlash = false;
    flash->Play();
    // With isplayFlash off, Stop leaves isplaying set.
    flash->Stop();
    EXPECT_TRUE(flash->isplaying);
}
