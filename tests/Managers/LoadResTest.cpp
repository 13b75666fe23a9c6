/*
 * Exercises LoadRes against real bundle files written into a shipped folder and a download folder.
 * Tests write a file, request an asset or run Init, and step the headless driver until the task is
 * done. What LoadRes holds open is visible in loadedBundles, and much of the checking is about
 * when an entry there is kept, dropped or replaced. Init also refreshes the tables of the
 * LanguageManager, which the fixture places on the same object.
 */
#include "Managers/LoadRes.h"
#include "Managers/LanguageManager.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/Template.h"
#include "UI/AppFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using Zove::Managers::LanguageManager;
using Zove::Managers::LoadRes;

namespace {

struct Bundles : ::testing::Test {
    AppEnvironment env;
    Runtime::HeadlessDriver driver;
    LoadRes* res = nullptr;

    void SetUp() override {
        auto* managers = Runtime::Object::Create("Managers");
        res = managers->AddComponent<LoadRes>();
        managers->AddComponent<LanguageManager>();
        // One frame passes before a test body begins, so the components have been through a step
        // by the time they are used.
        driver.Step(1);
    }

    // The text of an asset loaded the asynchronous way; none when nothing came.
    std::optional<std::string> TextOf(const std::string& bundle, const std::string& asset) {
        auto task = res->LoadAssetAsync<LoadRes::TextAsset>(bundle, asset);
        // A non-fatal check is needed because ASSERT macros only work in functions returning void.
        // The test for IsDone below therefore repeats the condition before the result is read.
        EXPECT_TRUE(Settle(driver, [&] { return task.IsDone(); }));
        if (!task.IsDone() || !task.Result())
            return std::nullopt;
        return task.Result()->text;
    }
    // Taking the task by const reference lets callers pass res->Init() directly, as the temporary
    // lives until the full expression ends.
    bool Finish(const Runtime::Task<>& task) {
        return Settle(driver, [&] { return task.IsDone(); });
    }
};

} // namespace

TEST_F(Bundles, TheDownloadedCopyWinsOverTheShippedOne) {
    env.WriteShipped("common", {{"note", "text", "shipped"}});
    EXPECT_EQ(TextOf("common", "note"), "shipped");
    // Dropping the open bundle makes the next request look for the file again, and by then the
    // downloaded copy exists.
    res->UnloadBundle("common");
    env.WriteDownloaded("common", {{"note", "text", "downloaded"}});
    EXPECT_EQ(TextOf("common", "note"), "downloaded");
    EXPECT_EQ(LoadRes::BundleFile("common"), env.DataFolder() / "common.ab");
    EXPECT_EQ(res->LoadAsset<LoadRes::TextAsset>("common", "note")->text, "downloaded");
}

TEST_F(Bundles, FailuresAreLoggedAndNeverCached) {
    EXPECT_EQ(TextOf("home", "note"), std::nullopt);
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "[LoadRes] 资源包加载失败: home"));
    // A failed load must leave no entry behind, or the retry after the file appears would meet the
    // old failure.
    EXPECT_TRUE(res->loadedBundles.empty());
    env.WriteShipped("home", {{"note", "text", "here now"}});
    EXPECT_EQ(TextOf("home", "note"), "here now") << "the next request tries again";
    EXPECT_EQ(res->loadedBundles.count("home"), 1u);
    // The bundle "home" is open at this point, so only the capital letter makes this request fail.
    EXPECT_EQ(res->LoadBundle("Home"), nullptr) << "names are exact";
}

TEST_F(Bundles, AMissingAssetOrOneOfAnotherTypeGivesNothingSilently) {
    env.WriteShipped("common",
                     {{"note", "text", "x"}, {"page", "template", AppEnvironment::PageTemplate("page")}});
    // Clearing here makes the two log checks at the end speak only for the requests in between.
    driver.Logs().Clear();
    EXPECT_EQ(TextOf("common", "absent"), std::nullopt);
    EXPECT_EQ(TextOf("common", "page"), std::nullopt);
    // The asset exists but is text, so asking for a template finishes normally with a null result
    // instead of an error.
    auto tmpl = res->LoadAssetAsync<Runtime::Template>("common", "note");
    ASSERT_TRUE(Settle(driver, [&] { return tmpl.IsDone(); }));
    EXPECT_EQ(tmpl.Result(), nullptr);
    EXPECT_FALSE(driver.Logs().Contains(Runtime::LogLevel::Error, "[LoadRes]"));
    EXPECT_FALSE(driver.Logs().Contains(Runtime::LogLevel::Warning, "[LoadRes]"));
}

TEST_F(Bundles, TemplatesLoadByNameAndInstantiate) {
    env.WriteShipped("login",
                     {{"loginPage", "template", AppEnvironment::PageTemplate("loginPage", "EmailPanel")}});
    auto tmpl = res->LoadAssetAsync<Runtime::Template>("login", "loginPage");
    ASSERT_TRUE(Settle(driver, [&] { return tmpl.IsDone(); }));
    ASSERT_NE(tmpl.Result(), nullptr);
    auto* page = tmpl.Result()->Instantiate();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->Find("EmailPanel"), nullptr);
}

TEST_F(Bundles, LocalModeLoadsNothing) {
    env.WriteShipped("common", {{"note", "text", "x"}});
    // The file is present in the shipped folder, so it is this mode alone that makes both the
    // asynchronous and the direct load come back empty.
    res->resPosition = LoadRes::ResPosition::本地;
    EXPECT_EQ(TextOf("common", "note"), std::nullopt);
    EXPECT_EQ(res->LoadBundle("common"), nullptr);
}

TEST_F(Bundles, UnloadKeepsWhatWasTakenAndTheNextLoadReadsTheFileAgain) {
    env.WriteShipped("common", {{"note", "text", "old"}});
    auto first = res->LoadBundle("common");
    // The asset is taken before the unload so that its text can be read once the bundle has left
    // loadedBundles.
    auto taken = first->LoadAsset("note", Runtime::AssetType::Text);
    res->UnloadBundle("common");
    EXPECT_EQ(res->loadedBundles.count("common"), 0u);
    EXPECT_EQ(taken->Text(), "old") << "assets already taken stay usable";
    env.WriteShipped("common", {{"note", "text", "new"}});
    EXPECT_EQ(TextOf("common", "note"), "new");
}

TEST_F(Bundles, InitOpensTheCommonBundlesInOrderAndReopensThemFromNewerFiles) {
    env.WriteShipped("common", {{"note", "text", "shipped"}});
    env.WriteLanguages(env.ShippedFolder(), {{{"key", "100001"}, {"zh", "旧"}, {"en", "old"}}});
    // The name without a file stands in the middle, so "language" opening after it shows that Init
    // carries on; two of the three names end up loaded.
    res->commonList = {"common", "missing", "language"};
    ASSERT_TRUE(Finish(res->Init()));
    EXPECT_TRUE(driver.Logs().Contains("[LoadRes] 资源初始化"));
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "missing"))
        << "a name that fails is skipped";
    EXPECT_EQ(res->loadedBundles.size(), 2u);
    EXPECT_EQ(LanguageManager::Instance()->GetLanguage("100001"), "old");

    // The bundle update brought newer files; the second start-up pass reopens them.
    env.WriteDownloaded("common", {{"note", "text", "downloaded"}});
    // This copy goes to the download folder, which wins over the shipped one. The new text shows
    // that Init parses the tables again and does not just reopen the bundle.
    env.WriteLanguages(env.DataFolder(), {{{"key", "100001"}, {"zh", "新"}, {"en", "new"}}});
    ASSERT_TRUE(Finish(res->Init()));
    EXPECT_EQ(res->LoadAsset<LoadRes::TextAsset>("common", "note")->text, "downloaded");
    EXPECT_EQ(LanguageManager::Instance()->GetLanguage("100001"), "new");
}

TEST_F(Bundles, InitKeepsWhatIsUnchangedAndRereadsWhatChanged) {
    env.WriteShipped("common", {{"note", "text", "old"}});
    env.WriteLanguages(env.ShippedFolder(), {{{"key", "100001"}, {"zh", "旧"}, {"en", "old"}}});
    res->commonList = {"common", "language"};
    ASSERT_TRUE(Finish(res->Init()));
    // The handle and the table's buffer address are kept so that the next pass can be checked for
    // identity; equal content alone would not show that nothing was reopened or parsed.
    const auto common = res->loadedBundles.at("common");
    const auto* table = LanguageManager::Instance()->languageList.data();

    const auto again = res->Init();
    // This has to be asked before Finish, which may step the driver and would hide a wait of one
    // frame.
    EXPECT_TRUE(again.IsDone()) << "nothing changed: no frame is waited for";
    ASSERT_TRUE(Finish(again));
    EXPECT_EQ(res->loadedBundles.at("common"), common) << "unchanged: not reopened";
    EXPECT_EQ(LanguageManager::Instance()->languageList.data(), table) << "unchanged: not parsed again";

    // The same files rewritten in place: only their bytes tell.
    env.WriteShipped("common", {{"note", "text", "new"}});
    env.WriteLanguages(env.ShippedFolder(), {{{"key", "100001"}, {"zh", "新"}, {"en", "new"}}});
    ASSERT_TRUE(Finish(res->Init()));
    EXPECT_NE(res->loadedBundles.at("common"), common);
    EXPECT_FALSE(common->IsLoaded()) << "the changed bundle is closed";
    EXPECT_EQ(TextOf("common", "note"), "new");
    EXPECT_EQ(LanguageManager::Instance()->GetLanguage("100001"), "new");
}

TEST_F(Bundles, ABundleOpenedBeforeStartUpIsKeptUnlessItsFileChanged) {
    env.WriteShipped("common", {{"note", "text", "shipped"}});
    res->commonList = {"common"};
    const auto opened = Runtime::AssetBundle::Open(LoadRes::BundleFile("common"));
    ASSERT_TRUE(opened);
    // Admit hands LoadRes a bundle that was opened elsewhere and returns that same bundle, which
    // Init then finds in place.
    EXPECT_EQ(res->Admit("common", opened), opened);
    ASSERT_TRUE(Finish(res->Init()));
    EXPECT_EQ(res->loadedBundles.at("common"), opened) << "the same file: not opened again";

    // A download that appeared after the bundle was opened (a healed or updated copy) is read.
    env.WriteDownloaded("common", {{"note", "text", "downloaded"}});
    // The name now resolves to the downloaded file, so the bundle opened from the shipped one no
    // longer matches and Init closes and replaces it.
    ASSERT_TRUE(Finish(res->Init()));
    EXPECT_FALSE(opened->IsLoaded());
    EXPECT_EQ(TextOf("common", "note"), "downloaded");
}
