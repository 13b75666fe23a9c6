#pragma once

#include "Platform/Qr/QrMatrix.h"

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Text to a QR code symbol: UTF-8, error-correction level M, a quiet zone of `margin` modules.
// The symbol is scaled by a whole number of pixels per module and centred in width x height,
// so the quiet zone is at least `margin` modules wide.
class QrEncoder {
public:
    struct Options {
        int width = 256;
        int height = 256;
        int margin = 2;
    };
    struct Result {
        std::optional<QrMatrix> matrix;
        // Why there is none.
        std::string error;
    };

    static Result Encode(std::string_view content, const Options& options);
    // The symbol's own modules, one bit each, without a quiet zone.
    static Result EncodeModules(std::string_view content);
};

} // namespace Platform
