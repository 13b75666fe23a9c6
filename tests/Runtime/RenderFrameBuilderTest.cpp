#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include "RenderBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Runtime;

// A rebuilt canvas keeps the commands of the graphics that did not change. Whatever changes,
// the kept list must equal one built from scratch: a kept command that should have been built
// again (a child moved with its parent, a stretched child resized, a texture written in place,
// a graphic replaced at a freed one's address, a change made while hidden) shows here.
TEST(RenderFrameBuilder, KeptCommandsEqualAFreshBuildAfterEveryKindOfChange) {
    HeadlessDriver driver;
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* panel = RenderBox("Panel", canvas, {100, 100, 400, 300}, {0.2f, 0.2f, 0.2f, 1});
    auto* child = RenderBox("Child", &panel->GetObject(), {10, 10, 50, 50}, {1, 0, 0, 1});
    auto* stretched = RenderBox("Stretched", &panel->GetObject(), {0, 0, 0, 0}, {0, 1, 0, 0.5f});
    stretched->rectTransform()->anchorMax = {1, 1};
    auto* viewport = RenderBox("Viewport", canvas, {600, 100, 200, 100}, {0, 0, 0, 1});
    viewport->GetObject().AddComponent<Mask>();
    auto* row = RenderBox("Row", &viewport->GetObject(), {0, 0, 200, 300}, {0, 0, 1, 1});
    auto* labelObject = Object::Create("Label", canvas);
    auto* labelRect = labelObject->AddComponent<RectTransform>();
    labelRect->sizeDelta = {300, 60};
    auto* label = labelObject->AddComponent<Text>();
    label->text = "Zove 12";
    label->fontSize = 30;
    auto* pictureObject = Object::Create("Picture", canvas);
    pictureObject->AddComponent<RectTransform>()->sizeDelta = {64, 32};
    auto* picture = pictureObject->AddComponent<RawImage>();
    picture->texture = std::make_shared<Texture2D>(4, 2);
    auto* hidden = RenderBox("Hidden", canvas, {0, 0, 30, 30}, {1, 1, 0, 1});
    hidden->GetObject().SetActive(false);
    driver.Step();

    FrameBuilder builder;
    builder.Update();
    ASSERT_EQ(builder.Commands(), FrameBuilder::Build());

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"own colour",
         [&] {
             child->color = {1, 1, 0, 1};
         }},
        {"parent moved", [&] { panel->rectTransform()->anchoredPosition.x += 7; }},
        {"parent resized",
         [&] {
             panel->rectTransform()->sizeDelta = {380, 250};
         }},
        {"strip scrolled in its mask", [&] { row->rectTransform()->anchoredPosition.y -= 40; }},
        {"mask moved", [&] { viewport->rectTransform()->anchoredPosition.y += 5; }},
        {"group alpha", [&] { panel->GetObject().AddComponent<CanvasGroup>()->alpha = 0.5f; }},
        {"text", [&] { label->text = "Zove 345"; }},
        {"texture written in place",
         [&] {
             picture->texture->Fill({9, 8, 7, 255});
             picture->texture->Apply();
         }},
        {"changed while hidden, then shown",
         [&] {
             hidden->color = {0, 1, 1, 1};
             hidden->rectTransform()->anchoredPosition = {40, 40};
             driver.Step();
             builder.Update();
             hidden->GetObject().SetActive(true);
         }},
        {"replaced by a new graphic",
         [&] {
             Object::Destroy(&child->GetObject());
             driver.Step();
             builder.Update();
             child = RenderBox("Child", &panel->GetObject(), {20, 20, 50, 50}, {1, 0, 1, 1});
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        driver.Step();
        EXPECT_TRUE(builder.Update());
        EXPECT_EQ(builder.Commands(), FrameBuilder::Build());
        EXPECT_FALSE(builder.Update());
    }
}
