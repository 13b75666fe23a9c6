/*
 * Turns text into a grid of dark and light pixels in two stages: ZXing produces the bare symbol,
 * then whole-number scaling paints it into a light picture of the requested size. Either stage
 * reports failure as a result without a matrix and with an error text, and exceptions from the
 * ZXing stage are turned into such a result.
 */
#include "Platform/Qr/QrEncoder.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace Platform {

namespace {

// The writer's level scale is 0..8; (level - 1) / 2 picks L, M, Q, H, so 4 is M.
constexpr int ECC_LEVEL_M = 4;
// Largest side accepted, in pixels. QrMatrix spends a byte per pixel, so 8192 x 8192 already takes
// 64 MiB.
constexpr int MAX_SIDE = 8192;

} // namespace

QrEncoder::Result QrEncoder::EncodeModules(std::string_view content) {
    if (content.empty())
        return {std::nullopt, "empty content"};
    try {
        // Width and height 0 and no margin yield the bare modules, one bit each.
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                          .setEncoding(ZXing::CharacterSet::UTF8)
                                          .setEccLevel(ECC_LEVEL_M)
                                          .setMargin(0)
                                          .encode(std::string(content), 0, 0);
        QrMatrix modules(bits.width(), bits.height());
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                modules.Set(x, y, bits.get(x, y));
        return {std::move(modules), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

QrEncoder::Result QrEncoder::Encode(std::string_view content, const Options& options) {
    if (options.width <= 0 || options.height <= 0 || options.width > MAX_SIDE || options.height > MAX_SIDE)
        return {std::nullopt, fmt::format("size {}x{} out of range", options.width, options.height)};
    if (options.margin < 0 || options.margin > 64)
        return {std::nullopt, fmt::format("margin {} out of range", options.margin)};
    auto modules = EncodeModules(content);
    if (!modules.matrix)
        return modules;
    const QrMatrix& code = *modules.matrix;
    const int totalW = code.Width() + 2 * options.margin;
    const int totalH = code.Height() + 2 * options.margin;
    // Integer division rounds down, so modules get the same whole number of pixels. For 25
    // modules, margin 2 and 256 x 256, the total is 29 and the scale 256 / 29 = 8.
    const int scale = std::min(options.width / totalW, options.height / totalH);
    // Without this check a scale of 0 would paint nothing and return a blank picture as a success.
    if (scale < 1)
        return {std::nullopt, fmt::format("{} modules with the quiet zone do not fit into {}x{}", totalW,
                                          options.width, options.height)};
    QrMatrix out(options.width, options.height);
    // Centring leaves the margin out, so pixels lost to rounding widen the quiet zone: 25 x 8 =
    // 200 leaves 28 pixels a side, 3.5 modules.
    const int left = (options.width - code.Width() * scale) / 2;
    const int top = (options.height - code.Height() * scale) / 2;
    for (int y = 0; y < code.Height() * scale; ++y)
        for (int x = 0; x < code.Width() * scale; ++x)
            if (code.Get(x / scale, y / scale))
                out.Set(left + x, top + y, true);
    return {std::move(out), {}};
}

} // namespace Platform
