/*
 * Wraps ZXing's reader for raw RGB pixels: the size is checked, the picture is viewed in place and
 * read up to twice, and a ZXing exception ends as a logged warning and no result.
 */
#include "Platform/Qr/QrDecoder.h"

#include "Runtime/Log.h"

// Texts as UTF-8 strings (the library's coming default).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace Platform {

std::optional<std::string> QrDecoder::DecodeRgb(std::span<const uint8_t> rgb, int width, int height) {
    // Widening to size_t before multiplying keeps the product from overflowing int. 640 x 480
    // needs 921600 bytes; a longer buffer passes and its tail is ignored.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3)
        return std::nullopt;
    try {
        const ZXing::ImageView view(rgb.data(), width, height, ZXing::ImageFormat::RGB);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        for (auto binarizer : {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram}) {
            hints.setBinarizer(binarizer);
            const auto result = ZXing::ReadBarcode(view, hints);
            if (result.isValid())
                return result.text();
        }
    } catch (const std::exception& e) {
        Runtime::Logger("QrDecoder").Warning("二维码解析失败: {}", e.what());
    }
    return std::nullopt;
}

} // namespace Platform
