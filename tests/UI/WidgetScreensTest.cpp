/*
 * Places widgets from the shipped common bundle on an otherwise empty page, gives them data, and
 * saves screenshots in Chinese and English. The WidgetScreens fixture builds the app, a headless
 * display, the language table and the page; Place then instantiates a template on that page, and
 * Shoot draws a frame, saves it and checks that the texts fit. Because drawing happens when the
 * driver steps, a change to a widget has to be followed by a step before its pixels are read. Some
 * tests go further than the picture: they decode the QR code from the screen, or compare a partial
 * redraw with a full one.
 */
#include "Managers/LanguageManager.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Support/QrDecode.h"
#include "Support/TestVideo.h"
#include "UI/AppComponents.h"
#include "UI/Components/Account/AccountWidgetComponents.h"
#include "UI/Components/Account/AvatarSelection.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/ColorPicker.h"
#include "UI/Components/QRCodeGenerator.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Components/SectorScanEffect.h"
#include "UI/Components/VideoCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Zove::UI::Components;
using Runtime::Object;
namespace fs = std::filesystem;
using Language = Zove::Managers::LanguageManager::LanguageType;

namespace {

fs::path ScreensFolder() {
    // A sibling of the bundle folder: bundles in out/bundles put the pictures in out/screens.
    return fs::path(ZOVE_SHIPPED_BUNDLE_DIR).parent_path() / "screens";
}

// Texts whose laid-out lines do not fit their rectangle.
std::vector<std::string> Overflowing(const Object& root) {
    std::vector<std::string> found;
    for (auto* text : root.GetComponentsInChildren<Runtime::Text>()) {
        // An empty text draws nothing, so its rectangle does not matter.
        if (text->text.empty())
            continue;
        const auto size = text->GetObject().GetComponent<Runtime::RectTransform>()->Size();
        const auto& layout = text->Layout();
        // Half a unit of slack keeps rounding in the layout from being reported. The path and the
        // text are returned together, so a failed comparison with an empty list names the
        // offenders.
        if (layout.Width() > size.x + 0.5f || layout.Height() > size.y + 0.5f)
            found.push_back(text->GetObject().Path() + " \"" + text->text + "\"");
    }
    return found;
}

// The widgets of the common bundle on a plain page, in one language, drawn headless.
class WidgetScreens : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        // Registered before Place is first called, so that the components named in a template can
        // be found when it is built.
        Zove::UI::AppComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        Zove::UI::Components::AccountWidgetComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        display = Runtime::Display::Create({.headless = true});
        ASSERT_TRUE(display);
        display->Attach(driver.App());
        common = Runtime::AssetBundle::Open(ZOVE_SHIPPED_BUNDLE_DIR "/common.ab");
        ASSERT_TRUE(common);
        auto languageBundle = Runtime::AssetBundle::Open(ZOVE_SHIPPED_BUNDLE_DIR "/language.ab");
        ASSERT_TRUE(languageBundle);
        auto table = languageBundle->LoadAsset("language.json", Runtime::AssetType::Text);
        ASSERT_TRUE(table);
        {
            Runtime::AwakeBatch batch;
            languages = Object::Create("Languages")->AddComponent<Zove::Managers::LanguageManager>();
            languages->languageList = *Zove::Managers::LanguageManager::ParseLanguages(table->Text());
            languages->languageType = GetParam();
        }
        // Set again after the batch has closed, so that from here on the table and the tested
        // language hold whatever ran when the batch ended.
        languages->languageList = *Zove::Managers::LanguageManager::ParseLanguages(table->Text());
        languages->languageType = GetParam();
        Object* canvas = Object::Create("Canvas");
        canvas->AddComponent<Runtime::Canvas>();
        page = Object::Create("Page", canvas);
        auto* rect = page->AddComponent<Runtime::RectTransform>();
        // Anchored to all four corners with no extra size, so the page fills the canvas and widget
        // positions are offsets within the full screen.
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        page->AddComponent<Runtime::Image>()->color = {0xF4 / 255.f, 0xF6 / 255.f, 0xFA / 255.f, 1};
        driver.Step(1);
    }

    Object* Place(const std::string& name) {
        auto asset = common->LoadAsset(name, Runtime::AssetType::Template);
        // A function that returns a value cannot use ASSERT, so a failure is recorded here and
        // null returned. Callers assert on the result before using it.
        EXPECT_TRUE(asset) << name;
        if (!asset)
            return nullptr;
        auto tmpl = Runtime::Template::FromAsset(*asset, common);
        EXPECT_TRUE(tmpl) << name;
        return tmpl ? tmpl->Instantiate(page) : nullptr;
    }

    // Saves the screen as screens/widget_<name>_<zh|en>.png and checks every text fits.
    std::shared_ptr<Runtime::Texture2D> Shoot(const std::string& name, const Object& root) {
        // Draws what the test has just changed; without this step the picture would show the frame
        // before.
        driver.Step(1);
        const std::string file =
            "widget_" + name + "_" + (GetParam() == Language::Chinese ? "zh" : "en") + ".png";
        // Made on demand, and no error if it is already there.
        fs::create_directories(ScreensFolder());
        EXPECT_TRUE(display->SaveScreenshot(ScreensFolder() / file));
        // Text can only be measured sensibly with fonts, so without them the picture is still
        // saved but the fit is not checked. The check covers the widget passed as root, while the
        // picture is of the whole screen.
        if (Runtime::FontLibrary::IsAvailable()) {
            EXPECT_EQ(Overflowing(root), std::vector<std::string>{}) << file;
        }
        return display->ReadPixels();
    }

    // Declared before the display, so it is destroyed after it: the display is attached to this
    // driver's app.
    Runtime::HeadlessDriver driver;
    std::unique_ptr<Runtime::Display> display;
    std::shared_ptr<Runtime::AssetBundle> common;
    Zove::Managers::LanguageManager* languages = nullptr;
    // Belongs to the app's object tree, as does the language manager; the fixture only points at
    // them.
    Object* page = nullptr;
};

} // namespace

TEST_P(WidgetScreens, ChartAndHeatMapCards) {
    Object* chart = Place("BarChartCard");
    ASSERT_TRUE(chart);
    chart->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, 420};
    Object* heat = Place("HeatmapCard");
    ASSERT_TRUE(heat);
    heat->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, -320};
    // Runs one frame with the widgets in place before they are given data.
    driver.Step(1);
    chart->GetComponent<Barchart>()->Init({3, 5, 2, 9, 12, 4, 7});
    auto points = std::make_shared<std::vector<RadarHeatmap::HeatmapData>>();
    // Only the first pair names its type; the rest of the list takes it from there.
    for (auto [a, d] : {std::pair{60.f, 0.5f},
                        {70.f, 0.6f},
                        {75.f, 0.55f},
                        {90.f, 0.3f},
                        {95.f, 0.35f},
                        {100.f, 0.8f},
                        {110.f, 0.7f},
                        {30.f, 0.9f},
                        {150.f, 0.4f},
                        {88.f, 0.32f}})
        points->emplace_back(a, d);
    heat->GetComponent<RadarHeatmap>()->SetData(points);
    auto* scan = heat->Find("Radar/Scan")->GetComponent<SectorScanEffect>();
    scan->SetAngle(120);
    scan->SetDis(4);
    // Runs on for 1.1 s so that the picture is taken well after the data was set, not on the first
    // frame.
    driver.StepSeconds(1.1);
    // The largest of the seven values given to the chart.
    EXPECT_EQ(chart->Find("Axis/Y2")->GetComponent<Runtime::Text>()->text, "12");
    // One marker for each of the ten pairs.
    EXPECT_EQ(heat->Find("Radar/Points")->ChildCount(), 10u);
    Shoot("charts", *page);
}

namespace {

// Clearly different: a redrawn region blends its edges a level or two apart from a full redraw.
bool Apart(Runtime::Color32 a, Runtime::Color32 b) {
    // A difference of 8 in a channel still counts as equal and 9 does not; one channel is enough
    // to set two pixels apart.
    auto far = [](uint8_t x, uint8_t y) { return std::abs(static_cast<int>(x) - static_cast<int>(y)) > 8; };
    return far(a.r, b.r) || far(a.g, b.g) || far(a.b, b.b) || far(a.a, b.a);
}

} // namespace

TEST_P(WidgetScreens, ChartsGivenNewDataDrawAsAFullRedrawWould) {
    Object* chart = Place("BarChartCard");
    Object* heat = Place("HeatmapCard");
    ASSERT_TRUE(chart && heat);
    chart->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, 420};
    heat->GetComponent<Runtime::RectTransform>()->anchoredPosition = {0, -320};
    auto* bars = chart->GetComponent<Barchart>();
    auto* map = heat->GetComponent<RadarHeatmap>();
    bars->dataCount = 7;
    auto points = [](int count, float turn) {
        auto list = std::make_shared<std::vector<RadarHeatmap::HeatmapData>>();
        // Spreads the markers without randomness, so both languages and repeated runs see the same
        // data. Marker 5 gets 5 * 37 % 180 = 5 plus the turn, and 0.5. As 37 and 180 share no
        // factor, no two of the at most 60 markers get the same first value.
        for (int i = 0; i < count; ++i)
            list->emplace_back(static_cast<float>((i * 37) % 180) + turn, static_cast<float>(i % 10) / 10.f);
        return list;
    };
    bars->Init({3, 5, 2, 9, 12, 4, 7});
    map->SetData(points(40, 0));
    driver.Step(1);

    // Same counts (bars and markers reused), fewer markers, more markers, fewer bars.
    struct Change {
        const char* what;
        std::vector<int32_t> values;
        int dataCount, markers;
        float turn;
    };
    // Each row is named by its difference from the state before it, so their order matters:
    // markers go from 40 to 40, 12, 60 and 60, and bars stay at 7 until the last row drops to 3.
    // The turn differs from row to row, so the markers move even where their number stays.
    const Change changes[] = {
        {"same counts", {12, 1, 7, 0, 3, 9, 6}, 7, 40, 20},
        {"fewer markers", {2, 2, 2, 2, 2, 2, 2}, 7, 12, 5},
        {"more markers", {0, 0, 30, 0, 0, 0, 1}, 7, 60, 9},
        {"fewer bars", {5, 4, 3}, 3, 60, 11},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // Three pictures are taken: the old state, the new data after an ordinary step, and the
        // same data after the whole display was invalidated. The last is the reference, and it
        // becomes the old state of the next row.
        const auto before = display->ReadPixels();
        // Set before Init, so that the chart is built with the new number of bars.
        bars->dataCount = c.dataCount;
        bars->Init(c.values);
        map->SetData(points(c.markers, c.turn));
        driver.Step(1);
        const auto partial = display->ReadPixels();
        display->Invalidate();
        driver.Step(1);
        const auto full = display->ReadPixels();
        ASSERT_TRUE(before && partial && full);
        int changed = 0, stale = 0;
        for (int y = 0; y < full->Height(); ++y)
            for (int x = 0; x < full->Width(); ++x) {
                changed += Apart(before->GetPixel32(x, y), full->GetPixel32(x, y));
                stale += Apart(partial->GetPixel32(x, y), full->GetPixel32(x, y));
            }
        // Guards the check below: if the new data changed nothing on screen, a partial redraw
        // would match the full one without proving anything.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(stale, 0);
        int shownBars = 0;
        // Bars that are hidden or on their way to being destroyed are still children of the
        // parent, so counting the children alone could give 7 where 3 are shown.
        for (size_t i = 0; i < bars->parent->ChildCount(); ++i)
            if (Object* b = bars->parent->Child(i); b->ActiveSelf() && !b->IsDestroying())
                ++shownBars;
        EXPECT_EQ(shownBars, c.dataCount);
    }
}

TEST_P(WidgetScreens, QrCard) {
    Object* card = Place("QRCodeCard");
    ASSERT_TRUE(card);
    driver.Step(1);
    card->GetComponent<QRCodeGenerator>()->Generate("1024");
    auto shot = Shoot("qr", *card);
    ASSERT_TRUE(shot);
    // Read off the screen as a person's phone would.
    EXPECT_EQ(QrDecode::Texture(*shot), std::vector<std::string>{"1024"});
}

TEST_P(WidgetScreens, VideoPlayer) {
    TestVideo spec;
    spec.width = 320;
    spec.height = 180;
    // Each language runs in a process of its own, possibly at the same time.
    const auto file = Platform::Folders::DataFolder() /
                      ("screens-clip-" + std::to_string(static_cast<int>(GetParam())) + ".mp4");
    ASSERT_TRUE(spec.Write(file, nullptr, true));
    Object* player = Place("VideoPlayer");
    ASSERT_TRUE(player);
    driver.Step(1);
    auto* video = player->GetComponent<VideoCtrl>();
    // Taken before Init, while the widget has no file, so it shows the state in which the template
    // starts.
    Shoot("video_loading", *player);
    video->Init(file.string(), nullptr);
    auto* ffmpeg = dynamic_cast<Platform::FfmpegVideoPlayer*>(video->videoPlayer.get());
    ASSERT_TRUE(ffmpeg);
    // The player is ready only after some frames, and PlayVideo below is called directly instead
    // of through the button, so the loop waits for the player itself.
    for (int i = 0; i < 500 && !ffmpeg->IsPrepared(); ++i) {
        ffmpeg->WaitUntilBuffered(10);
        driver.Step(1);
    }
    video->PlayVideo();
    for (int i = 0; i < 60; ++i) {
        ffmpeg->WaitUntilBuffered(10);
        driver.Step(1);
    }
    EXPECT_TRUE(player->Find("Controls/PauseButton")->ActiveSelf());
    Shoot("video", *player);
    fs::remove(file);
}

TEST_P(WidgetScreens, AvatarCrop) {
    auto owned = std::make_unique<Platform::ScriptedGallery>();
    // Kept for queueing the pick, since the line below moves ownership away. It must not be used
    // once the instance is replaced again at the end.
    auto* gallery = owned.get();
    Platform::Gallery::ReplaceInstance(std::move(owned));
    Runtime::Texture2D photo(1200, 900);
    // A gradient across and down, so a shifted or turned crop can be seen in the picture. The
    // channels stay in range: red ends at 60 + 1199 / 8 = 209 and green at 100 + 899 / 8 = 212.
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x)
            photo.SetPixel32(x, y,
                             {static_cast<uint8_t>(60 + x / 8), static_cast<uint8_t>(100 + y / 8), 200, 255});
    const auto file = Platform::Folders::DataFolder() /
                      ("screens-photo-" + std::to_string(static_cast<int>(GetParam())) + ".png");
    ASSERT_TRUE(Platform::Files::Write(file, photo.EncodeToPNG()));
    // Queued before the selection starts, so the scripted gallery has an answer to give when it is
    // asked.
    gallery->QueuePick(file.string());
    Object* panel = Place("AvatarCrop");
    ASSERT_TRUE(panel);
    driver.Step(1);
    Shoot("avatar", *panel);
    panel->GetComponent<AvatarSelection>()->SelectPhotoFromGallery();
    // The crop view does not have to open within the call above, so frames are run until it is
    // active, up to a limit that fails the test.
    ASSERT_TRUE(driver.RunUntil([&] { return panel->Find("CropCanvas")->ActiveSelf(); }, 100000));
    Shoot("avatar_crop", *panel);
    Platform::Gallery::ReplaceInstance(nullptr);
    fs::remove(file);
}

TEST_P(WidgetScreens, ColorPicker) {
    Object* picker = Place("ColorPicker");
    ASSERT_TRUE(picker);
    driver.Step(1);
    // Given after a first frame, as with the other widgets; Shoot then draws the chosen colour and
    // checks the texts.
    picker->GetComponent<ColorPicker>()->Init({0.12f, 0.31f, 0.82f, 1});
    Shoot("color", *picker);
}

// Runs each WidgetScreens test once per language. The last argument names the runs, so one can be
// picked as Languages/WidgetScreens.QrCard/zh; such names have to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Languages, WidgetScreens, ::testing::Values(Language::Chinese, Language::English),
                         [](const auto& info) { return info.param == Language::Chinese ? "zh" : "en"; });
