#pragma once

#include "Runtime/Render/DrawCommand.h"
#include "Runtime/UI/Rect.h"

#include <vector>

namespace Runtime {

// The content of one clipped area (a list in its mask) moved by whole pixels since the last
// frame. Moving the area's pixels on screen by the offset and then drawing where the moved
// picture differs from the new commands gives the frame a full redraw gives, for much less
// than redrawing the area when the list scrolls a little.
struct ContentShift {
    Rect clip; // the clip that the moved commands share
    Rect area; // the pixels it clips to (whole pixels, y up, within the screen)
    int dx = 0;
    int dy = 0; // y up

    bool operator==(const ContentShift&) const = default;

    // The shifts worth trying between two frames' commands: quads under one clip that differ
    // from the last frame by a whole-pixel translation only.
    static std::vector<ContentShift> Candidates(const std::vector<DrawCommand>& before,
                                                const std::vector<DrawCommand>& after, int screenWidth,
                                                int screenHeight);

    // The last frame's commands as the moved picture shows them: the quads under the area's
    // clip translated by the offset. `damage` gets where the moved pixels are not what that
    // list draws: the strip moved in from outside the area, and wherever something that did
    // not move with the content (a background, an overlay) touched it.
    std::vector<DrawCommand> Move(const std::vector<DrawCommand>& before, int screenHeight,
                                  std::vector<Rect>& damage) const;
};

} // namespace Runtime
