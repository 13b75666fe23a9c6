#include "Runtime/Templates/DecodedAssetCache.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Sprite.h"
#include "Runtime/ZipBuilder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Runtime;

namespace {

std::vector<uint8_t> Png(int w, int h) {
    Texture2D t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel32(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9, 255});
    return t.EncodeToPNG();
}

// A page template, a broken one and a picture.
std::shared_ptr<AssetBundle> Bundle(const std::string& name = "page") {
    nlohmann::json index = {{"format", "ab1"},
                            {"bundle", name},
                            {"assets",
                             {{{"name", "Page"}, {"type", "template"}, {"entry", "Page.json"}},
                              {{"name", "Broken"}, {"type", "template"}, {"entry", "Broken.json"}},
                              {{"name", "icon"}, {"type", "sprite"}, {"entry", "icon.png"}}}}};
    ZipBuilder zip;
    zip.Add("Page.json", R"({"name": "Page", "children": [{"name": "Row"}]})");
    zip.Add("Broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchType"}]})");
    zip.AddBytes("icon.png", Png(4, 3));
    zip.Add("ab.json", index.dump());
    return AssetBundle::OpenFromMemory(name, zip.Build());
}

std::shared_ptr<Template> Read(const std::shared_ptr<AssetBundle>& bundle, const std::string& name) {
    auto asset = bundle->LoadAsset(name, AssetType::Template);
    return asset ? Template::FromAsset(*asset, bundle) : nullptr;
}

struct DecodedAssets : ::testing::Test {
    HeadlessDriver driver;
    void SetUp() override { DecodedAssetCache::Clear(); }
    void TearDown() override { DecodedAssetCache::Clear(); }
};

} // namespace

TEST_F(DecodedAssets, ATemplateIsReadOnceWhileItsBundleStaysLoaded) {
    auto bundle = Bundle();
    auto first = Read(bundle, "Page");
    ASSERT_TRUE(first);
    EXPECT_EQ(Read(bundle, "Page"), first);
    EXPECT_EQ(Template::Cached(*bundle, "Page"), first);
    // Instances of the one template are separate trees.
    Object* a = first->Instantiate();
    Object* b = first->Instantiate();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->ChildCount(), 1u);

    // A template that fails is read (and logged) again next time, not remembered.
    EXPECT_FALSE(Read(bundle, "Broken"));
    EXPECT_FALSE(Template::Cached(*bundle, "Broken"));

    // Another opening of the same file is another bundle; an unloaded one keeps nothing.
    auto again = Bundle();
    auto fresh = Read(again, "Page");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    bundle->Unload(false);
    EXPECT_FALSE(Template::Cached(*bundle, "Page"));
    EXPECT_EQ(Template::Cached(*again, "Page"), fresh);
}

TEST_F(DecodedAssets, ASpriteIsDecodedOnceAndKeptAfterItsUsersAreGone) {
    auto bundle = Bundle();
    const Sprite* decoded = nullptr;
    {
        auto sprite = Template::LoadSprite(*bundle, "icon");
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->texture()->Width(), 4);
        decoded = sprite.get();
        EXPECT_EQ(DecodedAssetCache::SpriteBytes(), 4u * 3u * 4u);
    }
    // Nothing holds it now, and the next page still gets the same pixels without a decode.
    auto later = Template::LoadSprite(*bundle, "icon");
    EXPECT_EQ(later.get(), decoded);
    EXPECT_EQ(Template::CachedSprite(*bundle, "icon"), later);
    EXPECT_FALSE(Template::LoadSprite(*bundle, "missing"));

    // A bundle that is gone takes its pixels with it, once the cache is next written.
    later.reset();
    bundle.reset();
    auto other = Bundle("other");
    ASSERT_TRUE(Template::LoadSprite(*other, "icon"));
    EXPECT_EQ(DecodedAssetCache::SpriteBytes(), 4u * 3u * 4u);
}

TEST_F(DecodedAssets, PastTheBudgetSpritesAreSharedOnlyWhileHeld) {
    auto bundle = Bundle();
    auto big = Sprite::Create(std::make_shared<Texture2D>(2048, 2048)); // 16 MB of pixels
    auto bigger = Sprite::Create(std::make_shared<Texture2D>(2048, 2048));
    auto over = Sprite::Create(std::make_shared<Texture2D>(64, 64));
    DecodedAssetCache::KeepSprite(*bundle, "big", big);
    DecodedAssetCache::KeepSprite(*bundle, "bigger", bigger);
    DecodedAssetCache::KeepSprite(*bundle, "over", over);
    EXPECT_EQ(DecodedAssetCache::SpriteBytes(), DecodedAssetCache::SPRITE_BUDGET);
    EXPECT_EQ(DecodedAssetCache::FindSprite(*bundle, "over"), over);
    over.reset();
    EXPECT_FALSE(DecodedAssetCache::FindSprite(*bundle, "over"));
    big.reset();
    EXPECT_TRUE(DecodedAssetCache::FindSprite(*bundle, "big"));
    // Keeping a name again replaces its pixels rather than counting them twice.
    DecodedAssetCache::KeepSprite(*bundle, "big", Sprite::Create(std::make_shared<Texture2D>(8, 8)));
    EXPECT_EQ(DecodedAssetCache::SpriteBytes(), (2048u * 2048u + 64u) * 4u);
}
