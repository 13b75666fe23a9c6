#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <functional>
#include <memory>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Sprite;
} // namespace Runtime

namespace Zove::UI::Components {

// A full-screen picture page in the app's language (sprites[0] Chinese, [1] English) that closes
// on its back button or the back key.
class ShowImageText : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Image> image;
    std::vector<std::shared_ptr<Runtime::Sprite>> sprites;
    Runtime::WeakRef<Runtime::Button> back;
    std::function<void()> callback;

    void Init(std::function<void()> onBack);
    void Back();
};

} // namespace Zove::UI::Components
