/*
 * Tests how a JSON template places other templates, how style tokens become values, and when a
 * text is reported as too large. The fixture builds zip bundles in memory and installs a lookup
 * that finds them by name. A page is read from its bundle with its placements resolved, then
 * instantiated into objects that the tests find by path. Reading and instantiating are separate
 * steps: a bad placement fails the read and gives null, while an unknown style token leaves a
 * warning and a usable page. The lookup is static state, set before each fixture test and cleared
 * after it.
 */
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/Templates/BuiltinComponents.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/StyleTable.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Runtime/ZipBuilder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Runtime;

namespace {

// Keeps its reference and a number so that tests can see what a placement did to them.
struct Holder : Component {
    // Filled from a "ref" path in the JSON, so a test can see which object the path led to after
    // placing.
    WeakRef<Object> target;
    float width = 0.f;
};

// Built on the first call and shared by the tests after that. Holder is registered beside the
// built-in components, so the JSON can name it as a type and set its two fields.
ComponentRegistry& Registry() {
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        BuiltinComponents::RegisterAll(r);
        ComponentFields<Holder>()
            .Field("target", &Holder::target)
            .Field("width", &Holder::width)
            .RegisterIn(r, "Holder");
        return r;
    }();
    return registry;
}

// Colours come with and without alpha: scrim ends in 80, a half-transparent black, while primary
// has none and reads as opaque. The text styles give no line height of their own, so the table's
// 1.3 serves for them. Number names may be used with a leading minus, as "-margin" is in the
// button below.
const char* kStyle = R"({
  "colors": {"primary": "#1F4FD1", "surface": "#FFFFFF", "scrim": "#00000080"},
  "textStyles": {"title": {"size": 56, "bold": true}, "body": {"size": 38}},
  "lineHeight": 1.3,
  "numbers": {"margin": 48, "buttonHeight": 120}
})";

// A "common" bundle with a bar and a button, and a page bundle placing them.
struct Bundles : ::testing::Test {
    HeadlessDriver driver;
    // Stands for the set of open bundles: a name absent here is what the tests mean by a bundle
    // that is not open.
    std::map<std::string, std::shared_ptr<AssetBundle>> open;
    // Calls of the bundle lookup by name (the app's opens the file each time).
    std::map<std::string, int> lookups;

    // Packs the templates as zip entries and lists them in the index under the same entry names,
    // so an asset name leads to its JSON. The style table is added only when given, under the
    // fixed asset name that StyleTable uses. The index is written last, once its asset list is
    // complete.
    static std::shared_ptr<AssetBundle>
    Make(const std::string& name, const std::vector<std::pair<std::string, std::string>>& templates,
         const char* style = nullptr) {
        nlohmann::json index = {{"format", "ab1"}, {"bundle", name}, {"assets", nlohmann::json::array()}};
        ZipBuilder zip;
        for (const auto& [asset, json] : templates) {
            index["assets"].push_back({{"name", asset}, {"type", "template"}, {"entry", asset + ".json"}});
            zip.Add(asset + ".json", json);
        }
        if (style) {
            index["assets"].push_back(
                {{"name", StyleTable::ASSET}, {"type", "text"}, {"entry", "style.json"}});
            zip.Add("style.json", style);
        }
        zip.Add("ab.json", index.dump());
        return AssetBundle::OpenFromMemory(name, zip.Build());
    }

    void SetUp() override {
        // Bar places Button by its bare name, which is looked up in the bundle that holds Bar.
        // Loop places itself, and A and B place each other; these fail only a page that places
        // them, so the other tests can share the bundle.
        open["common"] =
            Make("common",
                 {{"Bar", R"({"name": "Bar", "rect": {"sizeDelta": [1080, 144], "pivot": [0.5, 1]},
                                  "components": [{"type": "Image", "color": "surface", "sprite": {"sprite": "panel"}},
                                                 {"type": "Holder", "target": {"ref": "Title"}}],
                                  "children": [{"name": "Title", "components": [{"type": "Text", "textStyle": "title", "color": "primary"}]},
                                               {"name": "Back", "place": "Button", "rect": {"sizeDelta": [144, 144]}}]})"},
                  {"Button", R"({"name": "Button", "rect": {"sizeDelta": ["-margin", "buttonHeight"]},
                                  "components": [{"type": "Image", "color": "primary"}, {"type": "Holder", "target": {"ref": "Label"}, "width": "margin"}],
                                  "children": [{"name": "Label", "components": [{"type": "Text", "textStyle": "body"}]}]})"},
                  {"Loop", R"({"name": "Loop", "children": [{"name": "Inner", "place": "Loop"}]})"},
                  {"A", R"({"name": "A", "children": [{"name": "B", "place": "B"}]})"},
                  {"B", R"({"name": "B", "children": [{"name": "A", "place": "common:A"}]})"}},
                 kStyle);
        // The lookup captures this fixture, so TearDown must clear it or it would point at a
        // destroyed object. A name that is not open gives null, and the count goes up for failed
        // lookups too.
        Template::SetBundleLookup([this](std::string_view name) -> std::shared_ptr<AssetBundle> {
            ++lookups[std::string(name)];
            auto it = open.find(std::string(name));
            return it == open.end() ? nullptr : it->second;
        });
    }
    void TearDown() override { Template::SetBundleLookup({}); }

    // Wraps the JSON in a bundle of its own and reads it as a template. A second call with the
    // same bundle name replaces the first bundle in the map. The result is null when the asset is
    // missing and also when the template does not load, so the failure tests check the log as
    // well.
    std::shared_ptr<Template> Page(const std::string& json, const std::string& bundle = "page") {
        open[bundle] = Make(bundle, {{"Page", json}});
        auto asset = open[bundle]->LoadAsset("Page", AssetType::Template);
        return asset ? Template::FromAsset(*asset, open[bundle], Registry()) : nullptr;
    }
};

} // namespace

TEST_F(Bundles, APlacedTemplateKeepsItsOwnReferencesUnderItsNewNameAndTakesTheOverrides) {
    // "set" is keyed by an object path inside the placed tree, then by component name or "rect".
    // "children" is keyed by such a path too, where the empty path means the placed root.
    auto page = Page(R"({"name": "Page", "children": [
        {"name": "TopBar", "place": "common:Bar", "rect": {"anchoredPosition": [0, -96]},
         "set": {"Title": {"Text": {"text": "设置"}}, "Back/Label": {"Text": {"text": "<"}}}},
        {"name": "Ok", "place": "common:Button", "active": false, "set": {"Label": {"rect": {"sizeDelta": [10, 20]}}},
         "children": {"": [{"name": "Badge", "components": [{"type": "Holder", "target": {"ref": "TopBar/Title"}}]}],
                      "Label": [{"name": "Dot"}]}}]})");
    ASSERT_TRUE(page);
    Object* root = page->Instantiate(nullptr, Registry());
    ASSERT_TRUE(root);

    Object* bar = root->Find("TopBar");
    ASSERT_TRUE(bar);
    // Bar refers to "Title", a path within Bar itself. After placing, it must mean TopBar/Title,
    // the copy under this placement.
    EXPECT_EQ(bar->GetComponent<Holder>()->target.Get(), root->Find("TopBar/Title"))
        << "remapped like a clone";
    auto* barRect = bar->GetComponent<RectTransform>();
    EXPECT_EQ(barRect->anchoredPosition, Vector2(0, -96)) << "the placement's rectangle key";
    EXPECT_EQ(barRect->sizeDelta, Vector2(1080, 144)) << "the placed root's other keys stay";
    EXPECT_EQ(root->Find("TopBar/Title")->GetComponent<Text>()->text, "设置");
    // The path Back/Label starts in Bar and goes on into the Button that Bar places, so the
    // override crosses two levels.
    EXPECT_EQ(root->Find("TopBar/Back/Label")->GetComponent<Text>()->text, "<")
        << "into a placement inside a placement";
    EXPECT_EQ(root->Find("TopBar/Back")->GetComponent<Holder>()->target.Get(),
              root->Find("TopBar/Back/Label"));
    // Button's own size comes from style numbers; the rectangle that Bar gives its placement
    // replaces it with 144 x 144.
    EXPECT_EQ(root->Find("TopBar/Back")->GetComponent<RectTransform>()->sizeDelta, Vector2(144, 144));

    Object* ok = root->Find("Ok");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->ActiveSelf());
    EXPECT_EQ(ok->GetComponent<Holder>()->target.Get(), root->Find("Ok/Label"));
    // Badge sits under Ok, but its path starts at the page, because the page's JSON wrote it. Read
    // from Button's root, "TopBar/Title" would lead nowhere.
    EXPECT_EQ(root->Find("Ok/Badge")->GetComponent<Holder>()->target.Get(), root->Find("TopBar/Title"))
        << "what the placing template adds is read in the placing template";
    EXPECT_NE(root->Find("Ok/Label/Dot"), nullptr) << "children added inside the placed tree";
    EXPECT_EQ(root->Find("Ok/Label")->GetComponent<RectTransform>()->sizeDelta, Vector2(10, 20));
}

TEST_F(Bundles, StyleTokensOfTheCommonBundleStandForColoursTypeAndNumbers) {
    // The page's own bundle has no style table, so the tokens used by Hint can come only from the
    // common one.
    auto page = Page(R"({"name": "Page", "children": [{"name": "Ok", "place": "common:Button"},
        {"name": "Hint", "components": [{"type": "Text", "textStyle": "body", "fontSize": 30, "color": "scrim"}]}]})");
    ASSERT_TRUE(page);
    Object* root = page->Instantiate(nullptr, Registry());
    ASSERT_TRUE(root);
    EXPECT_EQ(Color32::From(root->Find("Ok")->GetComponent<Image>()->color),
              (Color32{0x1F, 0x4F, 0xD1, 0xFF}));
    // "-margin" is the number 48 negated and "buttonHeight" is 120. The next check shows a number
    // token working in a component field as well as in a rectangle.
    EXPECT_EQ(root->Find("Ok")->GetComponent<RectTransform>()->sizeDelta, Vector2(-48, 120));
    EXPECT_EQ(root->Find("Ok")->GetComponent<Holder>()->width, 48.f);
    auto* label = root->Find("Ok/Label")->GetComponent<Text>();
    EXPECT_EQ(label->fontSize, 38);
    // The body style does not mention bold, so the label keeps the normal style; the title further
    // down does and becomes bold.
    EXPECT_EQ(label->fontStyle, Text::FontStyle::Normal);
    auto* hint = root->Find("Hint")->GetComponent<Text>();
    EXPECT_EQ(hint->fontSize, 30) << "a setting after the style wins";
    EXPECT_EQ(Color32::From(hint->color), (Color32{0, 0, 0, 0x80}));

    auto bar = Page(R"({"name": "Page", "children": [{"name": "Bar", "place": "common:Bar"}]})");
    Object* withBar = bar->Instantiate(nullptr, Registry());
    auto* title = withBar->Find("Bar/Title")->GetComponent<Text>();
    EXPECT_EQ(title->fontSize, 56);
    EXPECT_EQ(title->fontStyle, Text::FontStyle::Bold);

    driver.Logs().Clear();
    // A misspelt token is not a load error: the page still loads and instantiates, and the log
    // carries one warning for the colour and one for the text style.
    auto unknown = Page(
        R"({"name": "Page", "components": [{"type": "Image", "color": "primaryy"}, {"type": "Text", "textStyle": "huge"}]})");
    Object* odd = unknown->Instantiate(nullptr, Registry());
    EXPECT_EQ(odd->GetComponent<Image>()->color, Color::White()) << "an unknown token leaves the default";
    EXPECT_TRUE(driver.Logs().Contains(LogLevel::Warning, "[Template] unknown colour 'primaryy'"));
    EXPECT_TRUE(driver.Logs().Contains(LogLevel::Warning, "[Template] unknown text style 'huge'"));
}

TEST_F(Bundles, AReadAndAnInstantiationLookEachBundleUpOnce) {
    auto page = Page(R"({"name": "Page", "children": [{"name": "Bar", "place": "common:Bar"},
        {"name": "Ok", "place": "common:Button"}, {"name": "Again", "place": "common:Button"}]})");
    ASSERT_TRUE(page);
    // The read keeps the bundle it found, so further placements from the same one do not ask
    // again.
    EXPECT_EQ(lookups["common"], 1) << "three placements and the button inside the bar";
    lookups.clear();
    ASSERT_TRUE(page->Instantiate(nullptr, Registry()));
    EXPECT_EQ(lookups["common"], 1) << "the style table and the bar's sprite";
    // The counter is not cleared between the two calls, so 2 here means one lookup for each
    // instantiation.
    ASSERT_TRUE(page->Instantiate(nullptr, Registry()));
    EXPECT_EQ(lookups["common"], 2) << "each instantiation looks anew";
}

TEST_F(Bundles, AMissingOrRecursivePlacementFailsTheLoadNamingIt) {
    struct Case {
        const char* what;
        const char* json;
        // A part of the expected log text, which is why some cases leave out the "[Template]
        // Page:" prefix.
        const char* logged;
    };
    // A placement without a name takes the placed template's name, so these cases report Page/Bar.
    // Cycles are compared by full name: Loop places plain "Loop", which counts as common:Loop and
    // closes the chain at Page/X/Inner. In the same way A leads to B and back to common:A, though
    // one step is written without its bundle and the other with it.
    const Case cases[] = {
        {"missing template",
         R"({"name": "Page", "children": [{"name": "Bar", "place": "common:NoSuchBar"}]})",
         "[Template] Page: placed template 'common:NoSuchBar' not found (at Page/Bar)"},
        {"bundle not open", R"({"name": "Page", "children": [{"name": "Bar", "place": "gone:Bar"}]})",
         "placed template 'gone:Bar' not found: bundle 'gone' is not open (at Page/Bar)"},
        {"own bundle lacks it", R"({"name": "Page", "children": [{"place": "Bar"}]})",
         "placed template 'Bar' not found (at Page/Bar)"},
        {"places itself", R"({"name": "Page", "children": [{"name": "X", "place": "common:Loop"}]})",
         "placed template 'common:Loop' places itself (common:Loop > common:Loop) (at Page/X/Inner)"},
        {"through another", R"({"name": "Page", "children": [{"name": "X", "place": "common:A"}]})",
         "places itself (common:A > common:B > common:A)"},
        {"setting for no object",
         R"({"name": "Page", "children": [{"place": "common:Bar", "set": {"Subtitle": {"Text": {}}}}]})",
         "placed template 'common:Bar' has no object 'Subtitle' (at Page/Bar)"},
        {"setting for no component",
         R"({"name": "Page", "children": [{"place": "common:Bar", "set": {"Title": {"Image": {}}}}]})",
         "has no component 'Image' on 'Title'"},
        {"children for no object",
         R"({"name": "Page", "children": [{"place": "common:Bar", "children": {"Nope": []}}]})",
         "placed template 'common:Bar' has no object 'Nope' to add children to"},
        {"place is not a name", R"({"name": "Page", "children": [{"name": "X", "place": 7}]})",
         "'place' is not a template name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a message from an earlier one cannot satisfy this check.
        driver.Logs().Clear();
        EXPECT_EQ(Page(c.json), nullptr);
        // On a mismatch the last logged text is printed, with a guard because the log may be
        // empty.
        EXPECT_TRUE(driver.Logs().Contains(LogLevel::Error, c.logged))
            << (driver.Logs().Entries().empty() ? "" : driver.Logs().Entries().back().text);
    }
    driver.Logs().Clear();
    // Parsed straight from text, the template belongs to no bundle, so a bare name has nowhere to
    // be looked up.
    EXPECT_EQ(Template::Parse(R"({"name": "Self", "place": "Self"})", "Self", Registry()), nullptr);
    EXPECT_TRUE(driver.Logs().Contains("placed template 'Self' has no bundle to come from"));
}

TEST_F(Bundles, AStyleTableWithABadEntryIsRefusedByName) {
    // One fault in each: a colour that does not parse, a text size of zero, a number given as a
    // string, a root that is not an object, and a negative line height. One bad entry refuses the
    // whole table.
    const char* bad[] = {R"({"colors": {"primary": "blue-ish"}})", R"({"textStyles": {"body": {"size": 0}}})",
                         R"({"numbers": {"margin": "48"}})", R"([1, 2])", R"({"lineHeight": -1})"};
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        driver.Logs().Clear();
        EXPECT_EQ(StyleTable::Parse(json, "common:style.json"), nullptr);
        // The name passed to Parse must open the message, so the log tells which table was
        // refused.
        EXPECT_TRUE(driver.Logs().Contains(LogLevel::Error, "[StyleTable] common:style.json: "));
    }
    auto table = StyleTable::Parse(kStyle, "ok");
    ASSERT_TRUE(table);
    // The minus is not part of the stored name: buttonHeight is found as 120 and then negated.
    EXPECT_EQ(table->FindNumber("-buttonHeight"), -120.f);
    EXPECT_FALSE(table->FindNumber("buttonheight")) << "tokens are exact";
    // Body has no line height of its own and takes the table's 1.3.
    EXPECT_NEAR(table->FindTextStyle("body")->lineHeight, 1.3f, 1e-6f);
}

TEST(TextFit, ReportsATextLargerThanItsRectangleAndLogsItOnceByPath) {
    // Fitting depends on measured glyphs, so without a font the test is skipped and does not fail.
    if (!FontLibrary::IsAvailable())
        GTEST_SKIP() << "no UI font installed";
    HeadlessDriver driver;
    auto* canvas = Object::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* o = Object::Create("Label", canvas);
    auto* rt = o->AddComponent<RectTransform>();
    auto* text = o->AddComponent<Text>();
    text->fontSize = 38;
    text->text = "Every day";
    rt->sizeDelta = {400, 60};
    EXPECT_TRUE(text->Fits());
    // At 100 wide the text wraps, and it is the height of 60 that fails. Letting it overflow
    // sideways, as below, removes the wrapping, so then the width fails.
    rt->sizeDelta = {100, 60};
    EXPECT_FALSE(text->Fits()) << "wrapped onto more lines than the height holds";
    text->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    EXPECT_FALSE(text->Fits()) << "one line wider than the rectangle";
    text->text = "";
    // An empty text fits even though the rectangle is still the narrow one.
    EXPECT_TRUE(text->Fits());

    text->text = "Every day";
    // The text still overflows in a 100 wide rectangle, so both builds meet the misfit, but the
    // same path is logged once.
    FrameBuilder::Build();
    FrameBuilder::Build();
    EXPECT_EQ(driver.Logs().Count("[Text] 'Canvas/Label' does not fit its rectangle"), 1u);
    rt->sizeDelta = {400, 60};
    // At 400 wide the text fits again, so this build adds nothing and the count stays at 1.
    FrameBuilder::Build();
    EXPECT_EQ(driver.Logs().Count("does not fit"), 1u);
}
