/*
 * Checks the QR card from the text handed to Generate to the picture a person would scan or save.
 * The fixture opens the card's template in a PageDriver and points the pictures folder into a
 * temporary folder. The tests then read the texture pixel by pixel, decode it, or press the card's
 * save button and look at the files. The last test makes a page driver for each language and
 * decodes a screenshot of the whole screen.
 */
#include "UI/Components/QRCodeGenerator.h"
#include "Platform/Files.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/PageDriver.h"
#include "Support/QrDecode.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Zove::UI::Components;
using Zove::Testing::PageDriver;

namespace {

// Dark as seen on screen, with row 0 at the top.
bool Dark(const Runtime::Texture2D& t, int x, int yFromTop) {
    // Row 0 of the texture is at the bottom, so y is turned over: in a height of 256, row 0 from
    // the top is row 255. Red alone is enough for black and white codes.
    return t.GetPixel32(x, t.Height() - 1 - yFromTop).r < 128;
}

// The 1:1:3:1:1 row through the middle of a finder pattern whose top-left module is at (x, y).
bool FinderAt(const Runtime::Texture2D& t, int x, int y, int scale) {
    // Each of the 7 modules is sampled at its centre, in the fourth row: at scale 10, the points
    // are x + 5, x + 15 and so on, at y + 35.
    const bool expected[7] = {true, false, true, true, true, false, true};
    for (int m = 0; m < 7; ++m)
        if (Dark(t, x + m * scale + scale / 2, y + 3 * scale + scale / 2) != expected[m])
            return false;
    return true;
}

std::shared_ptr<Runtime::Texture2D> ReadPng(const std::filesystem::path& file) {
    auto bytes = Platform::Files::Read(file);
    // Null stands for a file that could not be read, so callers assert on the result first.
    return bytes ? Runtime::Texture2D::Decode(*bytes) : nullptr;
}

// The QR card of the common bundle on the app's screen; pictures are saved under a folder of
// the test's own.
struct QrCard : ::testing::Test {
    TempFolder temp;
    // Members are built in the order they are declared: the folder first, then the variable that
    // needs its path, then the page driver, which thus starts with the variable in place.
    ScopedEnv pictures{"XDG_PICTURES_DIR", (temp / "Pictures").string()};
    PageDriver page;
    QRCodeGenerator* qr = nullptr;
    Runtime::RawImage* view = nullptr;

    void SetUp() override {
        ASSERT_TRUE(page.Open("common", "QRCodeCard"));
        page.WaitFrames(1);
        qr = page.Get<QRCodeGenerator>("QRCodeCard");
        view = page.Get<Runtime::RawImage>("QRCodeCard/Code");
        ASSERT_TRUE(qr && view);
    }
};

} // namespace

TEST_F(QrCard, ShowsTheUserIdUprightAt256PixelsWithATwoModuleQuietZone) {
    qr->Generate("1024");
    page.WaitFrames(1);
    auto texture = qr->GetCurrentTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 256);
    EXPECT_EQ(texture->Height(), 256);
    EXPECT_EQ(texture->filterMode, Runtime::FilterMode::Point);
    EXPECT_EQ(view->texture, texture);
    // The view becomes a square of the code's size.
    EXPECT_EQ(view->GetObject().GetComponent<Runtime::RectTransform>()->Size(), (Runtime::Vector2{256, 256}));
    EXPECT_TRUE(page.Logs().Contains("[QRCodeGenerator] 二维码生成成功: 1024"));

    EXPECT_EQ(QrDecode::Texture(*texture), std::vector<std::string>{"1024"});
    // Version 1: 21 modules of 10 pixels, 23 pixels of quiet zone on each side.
    const int scale = 10, edge = 23, far = 256 - edge - 7 * scale;
    EXPECT_GE(edge, 2 * scale);
    // Walks the diagonal inwards from two opposite corners, through the 23 pixels of quiet zone at
    // each.
    for (int i = 0; i < edge; ++i) {
        EXPECT_FALSE(Dark(*texture, i, i));
        EXPECT_FALSE(Dark(*texture, 255 - i, 255 - i));
    }
    // Finder patterns top-left, top-right and bottom-left as seen: upright, not mirrored.
    EXPECT_TRUE(FinderAt(*texture, edge, edge, scale));
    EXPECT_TRUE(FinderAt(*texture, far, edge, scale));
    EXPECT_TRUE(FinderAt(*texture, edge, far, scale));
    // A QR code has no finder pattern in its fourth corner; a mirrored or turned code would show
    // one here.
    EXPECT_FALSE(FinderAt(*texture, far, far, scale));
}

TEST_F(QrCard, ColoursModulesAndKeepsTheLastGoodCode) {
    qr->foregroundColor = {1, 1, 1, 1};
    qr->backgroundColor = {0, 0, 0, 1};
    qr->Generate("7");
    auto inverted = qr->GetCurrentTexture();
    // The corner pixel lies in the quiet zone, so it has the background colour.
    EXPECT_EQ(inverted->GetPixel32(0, 0), (Runtime::Color32{0, 0, 0, 255}));

    qr->foregroundColor = {0, 0, 0, 0.5f};
    qr->backgroundColor = {1, 1, 1, 1};
    qr->Generate("8");
    auto translucent = qr->GetCurrentTexture();
    EXPECT_NE(translucent, inverted);
    EXPECT_EQ(translucent->GetPixel32(0, 0), (Runtime::Color32{255, 255, 255, 255}));
    // Seen from the top, this is the first pixel of the top-left finder pattern. It keeps the
    // foreground's alpha: 0.5 of 255, rounded up to 128.
    EXPECT_EQ(translucent->GetPixel32(23, 255 - 23), (Runtime::Color32{0, 0, 0, 128}));

    qr->Generate("");
    EXPECT_TRUE(page.Logs().Contains("[QRCodeGenerator] 内容为空，无法生成二维码"));
    // 5000 bytes are more than the largest QR code can hold, which is 2953, so encoding fails.
    qr->Generate(std::string(5000, 'x'));
    EXPECT_TRUE(page.Logs().Contains("[QRCodeGenerator] 生成二维码失败: "));
    // Neither the empty nor the oversized text may replace the code on show; only Clear takes it
    // away.
    EXPECT_EQ(qr->GetCurrentTexture(), translucent);
    EXPECT_EQ(view->texture, translucent);

    qr->Clear();
    EXPECT_FALSE(qr->GetCurrentTexture());
    EXPECT_FALSE(view->texture);
}

TEST_F(QrCard, TheSaveButtonWritesAPlainNameIntoThePicturesFolderOnly) {
    // Nothing has been generated yet, so the button may only log and must not write a file.
    page.Tap("QRCodeCard/SaveButton");
    EXPECT_TRUE(page.Logs().Contains("[QRCodeGenerator] 没有可保存的二维码"));
    EXPECT_FALSE(std::filesystem::exists(temp / "Pictures" / "zove_qr.png"));

    qr->Generate("1024");
    page.Tap("QRCodeCard/SaveButton");
    // Saving twice under one name must leave a single file, as the count at the end confirms.
    page.Tap("QRCodeCard/SaveButton");
    EXPECT_EQ(page.TextOf("Canvas/ToastUI/Panel/Message"), "二维码已保存到相册");
    auto saved = ReadPng(temp / "Pictures" / "zove_qr.png");
    ASSERT_TRUE(saved);
    EXPECT_EQ(QrDecode::Texture(*saved), std::vector<std::string>{"1024"});
    // The button's name comes from a template, and templates arrive in downloaded bundles.
    for (const char* bad : {"../card", "a/b", "", "..", "x\\y"}) {
        SCOPED_TRACE(bad);
        // Names that are empty, climb up or hold a slash or backslash are refused.
        EXPECT_FALSE(qr->SaveToGallery(bad));
    }
    // The temporary folder holds only Pictures: a name such as ../card would have added a file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "Pictures"), {}), 1);
}

TEST(QrCardScreen, ReadsOffTheScreenInBothLanguagesWithNoTextOverflowing) {
    for (auto language : {PageDriver::Language::Chinese, PageDriver::Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        PageDriver page({.language = language});
        ASSERT_TRUE(page.Open("common", "QRCodeCard"));
        page.WaitFrames(1);
        page.Get<QRCodeGenerator>("QRCodeCard")->Generate("1024");
        page.WaitFrames(1);
        // Comparing with an empty list makes a failure print the texts that overflow.
        EXPECT_EQ(page.Overflowing(), std::vector<std::string>{});
        // Read off the screen as a person's phone would.
        auto shot = ReadPng(page.Screenshot("QRCard", "UserId"));
        ASSERT_TRUE(shot);
        EXPECT_EQ(QrDecode::Texture(*shot), std::vector<std::string>{"1024"});
    }
}
