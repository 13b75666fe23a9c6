/*
 * Checks text from markup to measured lines: how tags split into styled spans, how lines wrap,
 * what a missing font does, and whether a changed text changes the settings digest. Expected
 * widths come from TextRunCache::Measure, because they depend on the installed font, and tests
 * that need real glyphs are skipped without one. Several tests alter the same Text repeatedly and
 * read it again at once, so a layout kept from the previous value would fail them.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Render/TextRunCache.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/RichText.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

using namespace Runtime;

TEST(UIRichText, ReadsTheTagSubsetAndKeepsTheRestLiteral) {
    // Supplies the style for text outside tags; the expected spans show it is white and not bold
    // unless a tag says otherwise.
    TextSpan base;
    base.size = 20;
    const Color red{1, 0, 0, 1};
    struct Case {
        const char* what;
        const char* text;
        std::vector<TextSpan> spans;
    };
    // Spans list text, size, bold and colour. Closing a tag returns to the enclosing style: after
    // the colour ends, x is white again but still 30. A tag that can't be read stays in the text
    // as part of one span, while a valid tag left open lasts to the end.
    const Case cases[] = {
        {"plain", "abc", {{"abc", 20, false, Color::White()}}},
        {"bold",
         "a<b>b</b>c",
         {{"a", 20, false, Color::White()},
          {"b", 20, true, Color::White()},
          {"c", 20, false, Color::White()}}},
        {"nested size and colour",
         "<size=30><color=#FF0000>红</color>x</size>",
         {{"红", 30, false, red}, {"x", 30, false, Color::White()}}},
        {"named colour", "<color=red>r</color>", {{"r", 20, false, red}}},
        {"unknown tag", "<i>x</i>", {{"<i>x</i>", 20, false, Color::White()}}},
        {"bad size", "<size=big>x</size>", {{"<size=big>x</size>", 20, false, Color::White()}}},
        {"stray close", "x</b>", {{"x</b>", 20, false, Color::White()}}},
        {"unclosed", "<b>x", {{"x", 20, true, Color::White()}}},
        {"lone bracket", "a < b", {{"a < b", 20, false, Color::White()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RichText::Parse(c.text, base), c.spans);
    }
}

TEST(UIText, WrapsLatinAtWordsAndChineseAnywhere) {
    if (!FontLibrary::IsAvailable())
        GTEST_SKIP() << "no UI font installed";
    HeadlessDriver driver;
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* o = Object::Create("Label", canvas);
    auto* rt = o->AddComponent<RectTransform>();
    auto* text = o->AddComponent<Text>();
    text->fontSize = 40;

    const float word = static_cast<float>(TextRunCache::Measure("hello ", 40, false));
    const float han = static_cast<float>(TextRunCache::Measure("蚊", 40, false));
    // Two and a half words wide: two fit and the third moves down. The space at the break stays on
    // the first line.
    rt->sizeDelta = {word * 2.5f, 500};
    text->text = "hello hello hello";
    ASSERT_EQ(text->Layout().Lines().size(), 2u);
    EXPECT_EQ(text->Layout().Lines()[0].runs[0].span.text, "hello hello ");

    // Room for three and a half characters splits seven into 3 + 3 + 1, with no spaces needed to
    // break at.
    rt->sizeDelta = {han * 3.5f, 500};
    text->text = "灭蚊器灭蚊器灭";
    ASSERT_EQ(text->Layout().Lines().size(), 3u);
    EXPECT_EQ(text->Layout().Lines()[0].runs[0].span.text, "灭蚊器");
    // Layout asks for the unwrapped width and the wrapped height in turn; a new text answers both.
    EXPECT_NEAR(*text->PreferredSize(0), TextRunCache::Measure("灭蚊器灭蚊器灭", 40, false), 1.f);
    // Taken while the text fills three lines. The two-character text fits on one, so its height
    // must be a third of this, and asking for the width in between must not disturb it.
    const float threeLines = *text->PreferredSize(1);
    text->text = "灭蚊";
    EXPECT_NEAR(*text->PreferredSize(0), TextRunCache::Measure("灭蚊", 40, false), 1.f);
    EXPECT_NEAR(*text->PreferredSize(1), threeLines / 3, 1.f);

    text->text = "a\nb";
    EXPECT_EQ(text->Layout().Lines().size(), 2u);
    // The rectangle is still three and a half characters wide, but now its width no longer breaks
    // the line.
    text->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    text->text = "灭蚊器灭蚊器灭";
    EXPECT_EQ(text->Layout().Lines().size(), 1u);
    EXPECT_NEAR(*text->PreferredSize(0), TextRunCache::Measure("灭蚊器灭蚊器灭", 40, false), 1.f);
}

TEST(UIText, MarkupIsReadOnlyWhenAskedFor) {
    if (!FontLibrary::IsAvailable())
        GTEST_SKIP() << "no UI font installed";
    HeadlessDriver driver;
    auto* o = Object::Create("Label");
    o->AddComponent<RectTransform>()->sizeDelta = {1000, 100};
    auto* text = o->AddComponent<Text>();
    text->text = "<b>x</b>";
    EXPECT_EQ(text->Layout().Lines()[0].runs[0].span.text, "<b>x</b>"); // outside text stays as typed
    // Only the flag changes, not the text, and the next Layout call must already reflect it.
    text->richText = true;
    EXPECT_EQ(text->Layout().Lines()[0].runs[0].span.text, "x");
    EXPECT_TRUE(text->Layout().Lines()[0].runs[0].span.bold);
}

TEST(UIText, AMissingFontIsLoggedOnceAndDrawsNothing) {
    HeadlessDriver driver;
    // The font path is shared by the whole process, so it is saved here and put back at the end.
    // The checks are EXPECTs, which do not leave the test on failure, so the last line is still
    // reached.
    const std::string original = FontLibrary::FontPath();
    FontLibrary::SetFontPath("/nonexistent/font.ttc");
    // Runs already made with the real font would otherwise still be found, and the missing file
    // would go unnoticed.
    TextRunCache::Clear();
    auto* o = Object::Create("Label");
    o->AddComponent<RectTransform>();
    auto* text = o->AddComponent<Text>();
    text->text = "蚊子";
    EXPECT_EQ(TextRunCache::Get("蚊子", 20, false), nullptr);
    EXPECT_EQ(*text->PreferredSize(0), 0.f);
    // Both the direct lookup and the size query need the font, yet one message is allowed.
    EXPECT_EQ(driver.Logs().Count("[FontLibrary] font file not found: /nonexistent/font.ttc"), 1u);
    FontLibrary::SetFontPath(original);
}

// Texts are digested eight bytes at a time: a change anywhere (a full word, the short tail, the
// length alone) must still change the digest the frame compares.
TEST(UIText, AnyChangedByteChangesTheSettingsDigest) {
    // In UTF-8 this is 42 bytes: five full words of eight and a tail of two.
    const std::string base = "客厅 Zove 按计划进入扫描模式。";
    struct Case {
        const char* what;
        std::string text;
    };
    // Byte 11 is a space in the second word, bytes 8 to 15. The added zero byte matters because a
    // tail padded with zeros would look the same without the length. Some edits cut a character
    // apart, which does no harm as the digest works on bytes.
    const Case cases[] = {
        {"first byte", "X" + base.substr(1)},
        {"inside the second word", base.substr(0, 11) + "Q" + base.substr(12)},
        {"last byte of the tail", base.substr(0, base.size() - 1) + "!"},
        {"one byte longer", base + "a"},
        {"a zero byte longer", base + std::string(1, '\0')},
        {"one byte shorter", base.substr(0, base.size() - 1)},
    };
    HeadlessDriver driver;
    auto* text = Object::Create("Label")->AddComponent<Text>();
    text->text = base;
    const uint64_t before = text->Settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text->text = c.text;
        EXPECT_NE(text->Settings(), before);
    }
    text->text = base;
    // The digest depends on the content, not on how often the text was assigned.
    EXPECT_EQ(text->Settings(), before);
}
