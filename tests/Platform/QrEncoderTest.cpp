#include "Platform/Qr/QrEncoder.h"
#include "Support/QrDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Platform::QrEncoder;

namespace {

std::vector<uint8_t> Grey(const Platform::QrMatrix& m) {
    std::vector<uint8_t> grey(static_cast<size_t>(m.Width()) * m.Height());
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            grey[static_cast<size_t>(y) * m.Width() + x] = m.Get(x, y) ? 0 : 255;
    return grey;
}

// The first dark pixel on the diagonal from the top-left corner.
int QuietPixels(const Platform::QrMatrix& m) {
    for (int i = 0; i < m.Width(); ++i)
        if (m.Get(i, i))
            return i;
    return m.Width();
}

} // namespace

TEST(QrEncoder, EncodesTextsThatAnIndependentDecoderReadsBack) {
    const std::string texts[] = {
        "42", "1024", "USER:7", "DEVICE:ZV-01:7", "用户 张三", std::string(300, 'a')};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto result = QrEncoder::Encode(text, {});
        ASSERT_TRUE(result.matrix) << result.error;
        EXPECT_EQ(result.matrix->Width(), 256);
        EXPECT_EQ(result.matrix->Height(), 256);
        EXPECT_EQ(QrDecode::Grey(Grey(*result.matrix), 256, 256), std::vector<std::string>{text});
    }
}

TEST(QrEncoder, KeepsAQuietZoneOfTheMarginInModulesAndLevelM) {
    auto modules = QrEncoder::EncodeModules("1024");
    ASSERT_TRUE(modules.matrix);
    // A short number at level M still fits version 1 (21 modules).
    EXPECT_EQ(modules.matrix->Width(), 21);
    for (int margin : {0, 2, 4}) {
        SCOPED_TRACE(margin);
        auto result = QrEncoder::Encode("1024", {256, 256, margin});
        ASSERT_TRUE(result.matrix);
        const int scale = 256 / (21 + 2 * margin);
        EXPECT_GE(QuietPixels(*result.matrix), margin * scale);
        EXPECT_EQ(QuietPixels(*result.matrix), (256 - 21 * scale) / 2);
    }
    // Level M holds at most 2,331 bytes (less the character-set header) in the largest symbol;
    // level L would take 2,953.
    EXPECT_TRUE(QrEncoder::EncodeModules(std::string(2300, 'x')).matrix);
    EXPECT_FALSE(QrEncoder::EncodeModules(std::string(2400, 'x')).matrix);
}

TEST(QrEncoder, RefusesWhatCannotBeDrawn) {
    EXPECT_FALSE(QrEncoder::Encode("", {}).matrix);
    auto tooLong = QrEncoder::Encode(std::string(5000, 'x'), {});
    EXPECT_FALSE(tooLong.matrix);
    EXPECT_FALSE(tooLong.error.empty());
    // 21 modules and 2 x 2 quiet ones do not fit into 20 pixels.
    EXPECT_FALSE(QrEncoder::Encode("1", {20, 20, 2}).matrix);
    EXPECT_FALSE(QrEncoder::Encode("1", {0, 256, 2}).matrix);
    EXPECT_FALSE(QrEncoder::Encode("1", {256, 256, -1}).matrix);
}
