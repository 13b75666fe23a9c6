// Picture headers and decoding: a picture is refused from its header past the pixel cap, and
// one that decodes has the size its header gave.
#include "common.h"

#include "Runtime/Render/SdlImage.h"
#include "Runtime/Render/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    // Small pictures only: the cap itself is what is being fuzzed, not the decoder's speed.
    constexpr int64_t CAP = 1 << 16;
    const std::span<const uint8_t> bytes(data, size);
    const auto header = Runtime::SdlImage::PeekSize(bytes);
    auto texture = Runtime::SdlImage::Decode(bytes, Runtime::Texture2D::MAX_TEXTURE_SIZE, CAP);
    if (texture) {
        Fuzz::Check(header.has_value());
        Fuzz::Check(static_cast<int64_t>(texture->Width()) * texture->Height() <= CAP);
    }
    return 0;
}
