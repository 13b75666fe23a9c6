#pragma once

#include <cstdint>

namespace Platform {

// How large each kind of reply may grow before its request is stopped and failed. Set by the
// installation ("limits"); the defaults are generous for what each reply holds.
struct ReplyLimits {
    int64_t jsonReplyBytes = 8ll << 20;
    int64_t pictureBytes = 20ll << 20;
    int64_t bundleBytes = 64ll << 20;
    int64_t firmwareBytes = 32ll << 20;
    // One line, and one event (up to its blank line), of an event stream.
    int64_t eventLineBytes = 64ll << 10;
    int64_t eventBytes = 1ll << 20;
    // Pictures are refused from their header above this many pixels.
    int64_t pictureMaxPixels = 16ll << 20;
};

} // namespace Platform
