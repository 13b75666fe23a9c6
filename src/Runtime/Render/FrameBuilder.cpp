#include "Runtime/Render/FrameBuilder.h"

#include "Runtime/Render/DrawBuilder.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Graphic.h"

namespace Runtime {

std::vector<DrawCommand> FrameBuilder::Build() {
    Canvas::ForceUpdateCanvases();
    std::vector<DrawCommand> commands;
    DrawBuilder builder(commands);
    for (auto* canvas : Canvas::RootCanvases()) {
        for (const auto& item : canvas->CollectDrawItems()) {
            builder.Begin(item.world, item.alpha, item.clip);
            item.graphic->Populate(builder);
        }
    }
    return commands;
}

} // namespace Runtime
