#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Runtime {
class Image;
class Object;
class Sprite;
} // namespace Runtime

namespace Zove::UI::Components {

// A frame-by-frame picture animation on the image of its own object, advanced on the fixed
// step. The image shows the current frame before the index moves on, so a frame change is
// seen one step after it is counted.
class PlayFlash : public Runtime::Component {
public:
    bool testPlay = false;
    // Frames advance only while set; play-once clears it at the end for good.
    bool isplayFlash = false;
    float fps = 25.f;
    std::vector<std::shared_ptr<Runtime::Sprite>> flashTextures;
    bool loop = false;
    bool playonce = false;
    bool useDelay = false;
    bool useTimeControl = false;
    // The start delay (useDelay) and the play-time limit (useTimeControl), in seconds.
    float PlayTime = 0.f;
    bool hideWhenOver = false;
    std::vector<Runtime::WeakRef<Runtime::Object>> overHideObjs;
    std::shared_ptr<Runtime::Sprite> defaultSprite;

    double hasplaytime = 0.0;
    double time = 0.0;
    int32_t currentIndex = 0;
    bool isplaying = false;
    bool hasdelay = false;
    std::function<void()> callback;

    // `cb` runs at the natural end, after a delayed start too.
    void Play(std::function<void()> cb = nullptr);
    void Stop();

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    Runtime::Task<> DelayThenPlay(std::function<void()> cb);
    Runtime::Image* OwnImage() const;
    void ShowFrame(const std::shared_ptr<Runtime::Sprite>& sprite);
    void HideOver(bool wholeObject);
    void FinishNaturally();
};

} // namespace Zove::UI::Components
