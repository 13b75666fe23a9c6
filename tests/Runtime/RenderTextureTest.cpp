/*
 * Checks the pixel side of the render classes: row order, block copies, encoding and decoding,
 * scaled copies, and the limits on picture size. Small textures with known colours go through one
 * operation and single pixels are then compared by value. Rows count from the bottom, so index 0
 * is the bottom-left pixel. The refusal tests feed bare headers, where a null result must come
 * with no pixel data present. The pixel cap is static state, so the test that lowers it puts the
 * old value back.
 */
#include "Runtime/Render/RenderTexture.h"
#include "Runtime/Log.h"
#include "Runtime/Render/SdlImage.h"
#include "Runtime/Render/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Runtime;

namespace {

// Red grows by 50 per column and green by 100 per row, so no two pixels are equal and a swapped
// axis or flipped row shows. The largest value is 200, which fits a byte.
std::shared_ptr<Texture2D> Pattern() {
    auto t = std::make_shared<Texture2D>(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            t->SetPixel32(x, y, {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7, 255});
    return t;
}

} // namespace

TEST(RenderTexture, PixelsAndBlocksCountRowsFromTheBottom) {
    auto t = Pattern();
    EXPECT_EQ(t->GetPixels32()[0], (Color32{0, 0, 7, 255}));   // bottom-left first
    EXPECT_EQ(t->GetPixels32()[5], (Color32{0, 100, 7, 255})); // next row up
    // The block runs row by row from its own bottom-left: index 2 is its second row, first column,
    // which is source pixel (1, 2), so red 50 and green 200.
    const auto block = t->GetPixels32(1, 1, 2, 2);
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(block[2], (Color32{50, 200, 7, 255}));
    EXPECT_FALSE(t->SetPixels32(4, 2, 2, 2, block)); // would pass the edge
    EXPECT_TRUE(t->SetPixels32(0, 0, 2, 2, block));
    EXPECT_EQ(t->GetPixel32(0, 1), (Color32{50, 200, 7, 255}));
    const auto before = t->Version();
    t->Apply();
    EXPECT_GT(t->Version(), before);
}

TEST(RenderTexture, PngRoundTripsExactlyAndJpegClosely) {
    auto t = Pattern();
    auto png = Texture2D::Decode(t->EncodeToPNG());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetPixels32(), t->GetPixels32());

    // JPEG is lossy, so a single flat colour is used and red may be off by up to 6.
    auto flat = std::make_shared<Texture2D>(16, 16);
    flat->Fill({200, 40, 90, 255});
    const auto jpg = flat->EncodeToJPG(90);
    ASSERT_GE(jpg.size(), 4u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    auto back = Texture2D::Decode(jpg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 16);
    EXPECT_LE(std::abs(back->GetPixel32(8, 8).r - 200), 6);
    EXPECT_EQ(SdlImage::PeekSize(jpg), (std::pair{16, 16}));
}

TEST(RenderTexture, RefusesOversizedOrUnknownPicturesBeforeDecoding) {
    // A PNG header that claims 100000 x 10 pixels, with no data behind it.
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                 'I',  'H', 'D', 'R', 0x00, 0x01, 0x86, 0xA0, 0, 0, 0, 10};
    // The width bytes 00 01 86 A0 are big-endian for 100000.
    EXPECT_EQ(SdlImage::PeekSize(huge), (std::pair{100000, 10}));
    EXPECT_EQ(Texture2D::Decode(huge), nullptr);
    const std::vector<uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(Texture2D::Decode(junk), nullptr);
    Texture2D keep(2, 2);
    keep.Fill({1, 2, 3, 4});
    EXPECT_FALSE(keep.LoadImage(junk));
    EXPECT_EQ(keep.GetPixel32(1, 1), (Color32{1, 2, 3, 4})); // a failed load changes nothing
}

TEST(RenderTexture, BlitScalesACutIntoTheTarget) {
    Texture2D source(4, 2);
    source.filterMode = FilterMode::Point;
    for (int x = 0; x < 4; ++x) {
        source.SetPixel32(x, 0, {static_cast<uint8_t>(x * 60), 0, 0, 255});
        source.SetPixel32(x, 1, {0, 255, 0, 255});
    }
    RenderTexture target(4, 4);
    const auto before = target.Version();
    // The cut is 2 x 1 source pixels, x 2 and 3 of row 0. With point filtering the target's left
    // half takes x 2 (2 * 60 = 120) and its right half x 3 (180), with no green from row 1.
    target.Blit(source, {0.5f, 0, 0.5f, 0.5f}); // right half of the bottom row, doubled each way
    EXPECT_GT(target.Version(), before);
    EXPECT_EQ(target.GetPixel32(0, 0), (Color32{120, 0, 0, 255}));
    EXPECT_EQ(target.GetPixel32(3, 3), (Color32{180, 0, 0, 255}));

    source.filterMode = FilterMode::Bilinear;
    RenderTexture column(1, 2);
    // One source column of two rows lands on a 1 x 2 target, so samples fall on pixel centres and
    // bilinear filtering blends nothing in.
    column.Blit(source, {0, 0, 0.25f, 1}); // the left column: red-free bottom, green top
    EXPECT_EQ(column.GetPixel32(0, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(column.GetPixel32(0, 1), (Color32{0, 255, 0, 255}));
}

TEST(RenderTexture, PicturesPastThePixelCapAreRefusedFromTheirHeader) {
    LogCapture logs;
    // 8192 x 8192: each side allowed, 64 megapixels in all.
    const std::vector<uint8_t> bomb = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,    13,
                                       'I',  'H', 'D', 'R', 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00};
    EXPECT_EQ(Texture2D::Decode(bomb), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                              "[SdlImage] picture of 8192x8192 refused (pictureMaxPixels 16777216)"));

    const int64_t installed = Texture2D::MaxPixels();
    // With a cap of 150, 10 x 10 = 100 pixels pass and 20 x 10 = 200 are refused, whichever format
    // holds them.
    Texture2D::SetMaxPixels(150);
    Texture2D small(10, 10), wide(20, 10);
    EXPECT_NE(Texture2D::Decode(small.EncodeToPNG()), nullptr);
    EXPECT_EQ(Texture2D::Decode(wide.EncodeToPNG()), nullptr);
    EXPECT_EQ(Texture2D::Decode(wide.EncodeToJPG()), nullptr);
    Texture2D::SetMaxPixels(0); // not a cap: ignored
    EXPECT_EQ(Texture2D::MaxPixels(), 150);
    Texture2D::SetMaxPixels(installed);
}
