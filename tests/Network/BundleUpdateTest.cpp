/*
 * Drives NetworkCtrl's bundle update from the version request to the saved manifest. A test lays
 * out the shipped, downloaded and cloud bundles, runs the steps, and then looks at the requests
 * sent, the files in the data folder, the log and what was shown. The order of the steps matters
 * because they hand results on through NetworkCtrl's fields: resourceVersion is compared with
 * nowResVersion, and the difference between newBundleList and nowBundleList decides what is
 * downloaded.
 */
#include "StartupRig.h"

#include "Runtime/Bundles/BundleManifest.h"
#include "Runtime/Bundles/DottedVersion.h"
#include "UI/AppFixture.h"

using namespace Zove::Network;

namespace {

// kHome and kHomeNew share a name but not their bytes, so going from one to the other is a changed
// bundle. kNested covers a file that needs sub-folders.
const BundleFile kCommon{"common.ab", "common bundle v1"};
const BundleFile kHome{"home.ab", "home bundle v1"};
const BundleFile kHomeNew{"home.ab", "home bundle v2"};
const BundleFile kNested{"pages/rank/rank.ab", "rank bundle v1"};

class BundleUpdate : public StartupRig {
protected:
    // Version request, clean-up and the update, as start-up runs them in bundle mode.
    void RunUpdate(NetworkCtrl& n) {
        Await(n.GetNewBundle());
        Await(n.CheckAndCleanOutdatedResources());
        Await(n.GetNowBundleList());
        const auto cloud = Runtime::DottedVersion::Parse(n.resourceVersion.value_or(""));
        // The manifest is asked for only when the cloud version parses and is strictly higher than
        // the one at hand. This has to come after the local manifests are read, since
        // nowResVersion speaks for them.
        if (!cloud || !(n.nowResVersion < *cloud))
            return;
        Await(n.GetBundleList());
        AwaitWithWaits(n.UpdateResources());
    }
};

} // namespace

TEST_F(BundleUpdate, VersionRequestSetsTheCloudVersionAndFolderUnderTheBusyOverlay) {
    CloudHas("1.4.0", {});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    Await(n->GetNewBundle());

    EXPECT_EQ(n->resourceVersion, "1.4.0");
    EXPECT_EQ(n->nowResourceUrl, server.BaseUrl() + "/bundles");
    const auto sent = server.Requests().Matching("GET", "/api/v1/app/version/bundle");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Param("version"), "1.0.0");
    EXPECT_EQ(sent[0].Param("platform"), "ANDROID");
    // The whole list is compared, which also rules out a toast or a second showing of the overlay.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"busy shown", "busy hidden"}));
}

TEST_F(BundleUpdate, FailedVersionRequestLeavesTheVersionAbsent) {
    struct Case {
        const char* what;
        ZoveCloud::FaultAction reply;
        std::vector<std::string> shown;
    };
    // A reply with HTTP status 200 can still fail. The transport failure shows a toast key, the
    // business failure shows the cloud's own message, and a success code without data shows
    // nothing besides the overlay.
    const Case cases[] = {
        {"transport failure", ZoveCloud::FaultAction::Reply(500, "down"), {"toast:100036"}},
        {"business failure",
         ZoveCloud::FaultAction::Reply(200, R"({"code":500,"message":"维护中"})"),
         {"toast:维护中"}},
        {"success without data", ZoveCloud::FaultAction::Reply(200, R"({"code":200,"message":"ok"})"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.Clear();
        // Retries are switched off so that the one scripted fault is the outcome; a second attempt
        // could reach the normal reply.
        auto* n =
            MakeNetworkCtrl([&] { return false; }(), [](NetworkCtrl& ctrl) { ctrl.defaultMaxRetries = 0; });
        MakeManagers(*n);
        server.Faults().Add("GET", "/api/v1/app/version/bundle", c.reply);
        Await(n->GetNewBundle());
        EXPECT_FALSE(n->resourceVersion.has_value());
        EXPECT_TRUE(n->nowResourceUrl.empty());
        std::vector<std::string> expected{"busy shown"};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        expected.push_back("busy hidden");
        EXPECT_EQ(Seen(), expected);
        Runtime::Object::Destroy(&n->GetObject());
        driver.Step();
    }
}

TEST_F(BundleUpdate, CleanUpRemovesDownloadsOnceTheShippedVersionHasCaughtUp) {
    struct Case {
        const char* what;
        const char* shipped;
        const char* downloaded;
        bool cleaned;
    };
    // Downloads go when the shipped version is equal or higher. Parts compare as numbers, so 1.9.0
    // is below 1.10.0, and a missing part sorts lower, so 1.2 is below 1.2.0 and the downloads
    // stay. If either version cannot be parsed, nothing is removed.
    const Case cases[] = {
        {"shipped 1.2 is lower than 1.2.0", "1.2", "1.2.0", false},
        {"equal versions", "1.2.0", "1.2.0", true},
        {"shipped newer after an upgrade", "1.3", "1.2.9", true},
        {"numbers compare as numbers", "1.9.0", "1.10.0", false},
        {"shipped version not dotted", "one", "1.0.0", false},
        {"downloaded version not dotted", "1.0.0", "1.0.0-beta", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.Clear();
        driver.Logs().Clear();
        ShippedHas(c.shipped, {kCommon});
        DownloadedHas(c.downloaded, {kHome, kNested});
        // The data folder holds more than bundles, and this file must survive in every case.
        Platform::Files::Write(data / "preferences.keep", "not a bundle");
        // An open bundle, which a clean-up closes before files go.
        AppEnvironment::WriteBundle(shipped.Path(), "extra", {});
        ASSERT_NE(res->LoadBundle("extra"), nullptr);
        auto* n = MakeNetworkCtrl();
        Await(n->CheckAndCleanOutdatedResources());

        EXPECT_EQ(Platform::Files::Exists(data / "list.json"), !c.cleaned);
        EXPECT_EQ(Platform::Files::Exists(data / kHome.name), !c.cleaned);
        EXPECT_EQ(Platform::Files::Exists(data / kNested.name), !c.cleaned);
        EXPECT_TRUE(Platform::Files::Exists(data / "preferences.keep"));
        EXPECT_EQ(res->loadedBundles.empty(), c.cleaned);
        // Cases without a clean-up leave the extra bundle open, so it is closed here before the
        // next case checks loadedBundles.
        res->UnloadAllBundles(true);
        EXPECT_EQ(driver.Logs().Contains("本地过期资源清理完成"), c.cleaned);
        Runtime::Object::Destroy(&n->GetObject());
        driver.Step();
    }
}

TEST_F(BundleUpdate, CleanUpWithoutManifestsChangesNothing) {
    auto* n = MakeNetworkCtrl();
    DownloadedHas("1.0.0", {kHome});
    Await(n->CheckAndCleanOutdatedResources());
    EXPECT_TRUE(driver.Logs().Contains("没有跟包资源"));
    EXPECT_TRUE(Platform::Files::Exists(data / kHome.name));

    // With the downloaded manifest gone there is no version to compare against, so even a shipped
    // 9.0.0 must not remove home.ab.
    Platform::Files::Delete(data / "list.json");
    ShippedHas("9.0.0", {kCommon});
    Await(n->CheckAndCleanOutdatedResources());
    EXPECT_TRUE(driver.Logs().Contains("没有本地资源"));
    EXPECT_TRUE(Platform::Files::Exists(data / kHome.name));
}

TEST_F(BundleUpdate, UpdateListHoldsNewAndChangedEntriesInCloudOrder) {
    using Entry = Runtime::BundleManifestEntry;
    struct Case {
        const char* what;
        std::optional<std::vector<Entry>> now;
        std::optional<std::vector<Entry>> cloud;
        std::vector<std::string> expected;
    };
    // The names are out of alphabetical order, so a sorted result would fail the test. The digest
    // of a.ab is in upper case to differ from the local "aaaa".
    const std::vector<Entry> cloud{{"b.ab", 1, "bbbb"}, {"a.ab", 1, "AAAA"}, {"c.ab", 1, "cccc"}};
    // An absent manifest is not the same as one without entries: no cloud manifest means nothing
    // to update, while no local one means everything. In the last case c.ab is listed twice; its
    // first digest matches the cloud's, but the later "old" counts, so c.ab is fetched.
    const Case cases[] = {
        {"no cloud manifest", std::vector<Entry>{}, std::nullopt, {}},
        {"no manifest at hand", std::nullopt, cloud, {"b.ab", "a.ab", "c.ab"}},
        {"manifest at hand without entries", std::vector<Entry>{}, cloud, {"b.ab", "a.ab", "c.ab"}},
        {"same digests are skipped, a digest in other case is not",
         std::vector<Entry>{{"a.ab", 1, "aaaa"}, {"b.ab", 1, "bbbb"}},
         cloud,
         {"a.ab", "c.ab"}},
        {"a later local entry of the same name wins",
         std::vector<Entry>{
             {"c.ab", 1, "cccc"}, {"c.ab", 1, "old"}, {"b.ab", 1, "bbbb"}, {"a.ab", 1, "AAAA"}},
         cloud,
         {"c.ab"}},
    };
    auto* n = MakeNetworkCtrl();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One NetworkCtrl serves all the cases, so a list left from the case before would stand in
        // for an absent one.
        n->nowBundleList.reset();
        n->newBundleList.reset();
        if (c.now)
            n->nowBundleList = Runtime::BundleManifest{"1.0.0", *c.now};
        if (c.cloud)
            n->newBundleList = Runtime::BundleManifest{"2.0.0", *c.cloud};
        std::vector<std::string> names;
        for (const auto& e : n->GetUpdateList())
            names.push_back(e.name);
        EXPECT_EQ(names, c.expected);
    }
}

TEST_F(BundleUpdate, DownloadsOnlyNewAndChangedBundlesWhenTheCloudIsNewer) {
    ShippedHas("1.0.0", {kCommon, kHome});
    CloudHas("1.1.0", {kCommon, kHomeNew, kNested});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);

    EXPECT_EQ(Requests("/bundles/list.json"), 1u);
    EXPECT_EQ(Requests("/bundles/common.ab"), 0u);
    EXPECT_EQ(Requests("/bundles/home.ab"), 1u);
    EXPECT_EQ(Requests("/bundles/pages/rank/rank.ab"), 1u);
    EXPECT_EQ(DataFile("home.ab"), kHomeNew.bytes);
    EXPECT_EQ(DataFile("pages/rank/rank.ab"), kNested.bytes);
    // The unchanged common.ab is not copied into the data folder, yet the saved manifest below
    // still lists all three cloud entries.
    EXPECT_FALSE(Platform::Files::Exists(data / "common.ab"));
    std::string error;
    const auto saved = Runtime::BundleManifest::Parse(DataFile("list.json"), error);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->version, "1.1.0");
    EXPECT_EQ(saved->assetbundles.size(), 3u);

    EXPECT_EQ(Count("progress shown"), 1u);
    EXPECT_EQ(Count("progress hidden"), 1u);
    // There is one report for each finished file, weighted by size. Both downloads have 14 bytes,
    // so the first report is 14 / 28 = 0.5 and the second is 1.
    EXPECT_EQ(ProgressReports(), 2u);
    EXPECT_TRUE(ReportedProgress(static_cast<float>(kHomeNew.bytes.size()) /
                                 (kHomeNew.bytes.size() + kNested.bytes.size())));
    EXPECT_TRUE(ReportedProgress(1.f));
    EXPECT_EQ(shell.percent->text, "100%");
    EXPECT_EQ(Count("toast:resource error"), 0u);
    EXPECT_FALSE(BusyShowing());

    // The next start compares against the saved manifest: nothing more to fetch.
    server.Requests().Clear();
    auto* again = MakeNetworkCtrl();
    RunUpdate(*again);
    EXPECT_EQ(again->nowResVersion, *Runtime::DottedVersion::Parse("1.1.0"));
    EXPECT_EQ(Requests("/bundles/list.json"), 0u);
}

TEST_F(BundleUpdate, CloudVersionNotNewerFetchesNoManifest) {
    // An equal version, a lower one and one that does not parse must all end before the manifest
    // request.
    for (const char* cloudVersion : {"1.0.0", "0.9", "not-a-version"}) {
        SCOPED_TRACE(cloudVersion);
        server.Requests().Clear();
        ShippedHas("1.0.0", {kCommon});
        CloudHas(cloudVersion, {kCommon, kNested});
        auto* n = MakeNetworkCtrl();
        MakeManagers(*n);
        RunUpdate(*n);
        EXPECT_EQ(Requests("/bundles/list.json"), 0u);
        EXPECT_FALSE(Platform::Files::Exists(data / kNested.name));
    }
}

// With neither a shipped nor a downloaded manifest the version at hand is 0.0.0, so even 0.0.1 is
// newer and both cloud entries are fetched.
TEST_F(BundleUpdate, WithNoManifestAnywhereEverythingIsFetched) {
    CloudHas("0.0.1", {kCommon, kHome});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    EXPECT_EQ(n->nowResVersion, *Runtime::DottedVersion::Parse("0.0.0"));
    EXPECT_EQ(DataFile("common.ab"), kCommon.bytes);
    EXPECT_EQ(DataFile("home.ab"), kHome.bytes);
}

TEST_F(BundleUpdate, FailingBundleIsTriedSixTimesWithGrowingWaitsThenReported) {
    ShippedHas("1.0.0", {kCommon, kHome});
    DownloadedHas("1.0.5", {kHome});
    CloudHas("1.1.0", {kHomeNew});
    // Six faults, one for each attempt, so that no attempt reaches the real file.
    server.Faults().Add("GET", "/bundles/home.ab",
                        std::vector<ZoveCloud::FaultAction>(6, ZoveCloud::FaultAction::Reply(503)));
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    Await(n->GetNewBundle());
    Await(n->GetNowBundleList());
    Await(n->GetBundleList());
    std::vector<double> starts;
    AwaitWithWaits(n->UpdateResources(), &starts);

    EXPECT_EQ(Requests("/bundles/home.ab"), 6u);
    ASSERT_EQ(starts.size(), 6u);
    // The gap between attempts grows by one second each time: 1, 2, 3, 4 and 5, which puts the
    // sixth start about 15 seconds after the first.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], static_cast<double>(i), 0.03) << i;
    EXPECT_EQ(driver.Logs().Count("(尝试 6/6)"), 1u);
    // The good copy from before and the old manifest stay.
    EXPECT_EQ(DataFile("home.ab"), kHome.bytes);
    EXPECT_FALSE(Platform::Files::Exists(data / "home.ab.part"));
    // Had the 1.1.0 manifest been saved, the next start would find the versions equal and have no
    // reason to fetch the bundle that failed.
    EXPECT_NE(DataFile("list.json").find("1.0.5"), std::string::npos);
    EXPECT_EQ(Count("toast:resource error"), 1u);
    EXPECT_EQ(Count("progress hidden"), 1u);
}

TEST_F(BundleUpdate, BadDigestNeverReplacesTheGoodCopy) {
    DownloadedHas("1.0.0", {kHome});
    BundleFile corrupt = kHomeNew;
    // The manifest now promises a digest that the served bytes do not have, so each download
    // arrives whole and is then refused. A mismatch is retried like a failed transfer, hence six
    // requests and six log lines.
    corrupt.md5 = Platform::Digest::Md5("something else");
    CloudHas("1.1.0", {corrupt});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);

    EXPECT_EQ(Requests("/bundles/home.ab"), 6u);
    EXPECT_EQ(driver.Logs().Count("MD5校验失败"), 6u);
    EXPECT_EQ(DataFile("home.ab"), kHome.bytes);
    EXPECT_FALSE(Platform::Files::Exists(data / "home.ab.part"));
    EXPECT_EQ(Count("toast:resource error"), 1u);
}

TEST_F(BundleUpdate, ABundlePastItsLimitIsAskedForOnceAndNeverReplacesTheGoodCopy) {
    DownloadedHas("1.0.0", {kHome});
    CloudHas("1.1.0", {kHomeNew});
    auto* n = MakeNetworkCtrl();
    // One byte less than the body: kHomeNew has 14 bytes, so the limit is 13.
    n->replyLimits.bundleBytes = static_cast<int64_t>(kHomeNew.bytes.size()) - 1;
    MakeManagers(*n);
    RunUpdate(*n);

    // Unlike a bad digest, this is not retried; the same file would pass the limit again.
    EXPECT_EQ(Requests("/bundles/home.ab"), 1u);
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, "bundleBytes"));
    EXPECT_EQ(DataFile("home.ab"), kHome.bytes);
    EXPECT_EQ(Platform::Files::Find(data.Path(), "*.part*").size(), 0u);
    EXPECT_EQ(Count("toast:resource error"), 1u);
}

TEST_F(BundleUpdate, ADamagedDownloadIsDeletedAtStartAndFetchedAgainAtTheSameVersion) {
    // The home bundle exists in two states here: version 1 shipped and version 2 downloaded. The
    // cloud stays at 1.1.0, the version already downloaded, so a comparison of versions alone
    // would find nothing to do.
    ShippedHas("1.0.0", {kHome, kCommon});
    DownloadedHas("1.1.0", {kHomeNew, kNested});
    ASSERT_TRUE(Platform::Files::Write(data / "home.ab", std::string_view("home bun"))); // cut short
    CloudHas("1.1.0", {kHomeNew, kNested});
    auto* n = MakeNetworkCtrl();
    n->HealDownloadedBundles();
    EXPECT_FALSE(Platform::Files::Exists(data / "home.ab"));
    EXPECT_EQ(DataFile(kNested.name), kNested.bytes); // a sound download stays
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, "下载的资源包已损坏，已删除: home.ab"));
    // The list now names the shipped copy, which is what the app opens meanwhile.
    std::string error;
    const auto healed = Runtime::BundleManifest::Parse(DataFile("list.json"), error);
    ASSERT_TRUE(healed);
    EXPECT_EQ(healed->version, "1.1.0");
    ASSERT_EQ(healed->assetbundles.size(), 2u);
    // The entry for home.ab takes the digest of the shipped copy while the manifest keeps version
    // 1.1.0. That digest differs from the cloud's, which puts home.ab on the update list again.
    EXPECT_EQ(healed->assetbundles[0].md5, kHome.md5);

    MakeManagers(*n);
    Await(n->GetNewBundle());
    // Both sides are at 1.1.0, yet the update must run because a bundle was deleted. Only home.ab
    // is fetched, since the digest of the nested bundle still matches.
    AwaitWithWaits(n->UpdateBundlesWhenNewer());
    EXPECT_EQ(Requests("/bundles/home.ab"), 1u);
    EXPECT_EQ(Requests("/bundles/" + kNested.name), 0u);
    EXPECT_EQ(DataFile("home.ab"), kHomeNew.bytes);
    EXPECT_FALSE(Platform::Files::Exists(data / "list.json.refetch"));

    // Healed: the next start checks, finds nothing, and fetches nothing.
    driver.Logs().Clear();
    n->HealDownloadedBundles();
    AwaitWithWaits(n->UpdateBundlesWhenNewer());
    EXPECT_FALSE(driver.Logs().Contains("已损坏"));
    EXPECT_EQ(Requests("/bundles/home.ab"), 1u);
}

TEST_F(BundleUpdate, ACloudManifestNamingAShippedOnlyBundleIsRefused) {
    // The list names the bundle as "main", without its ending, and this must match main.ab in the
    // manifest. One such entry refuses the whole manifest, so home.ab is not fetched either.
    ASSERT_TRUE(Platform::Files::Write(shipped / "SHIPPED_ONLY", std::string_view("# kept\nmain\n")));
    CloudHas("1.1.0", {kHome, BundleFile{"main.ab", "a replacement screen"}});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    EXPECT_FALSE(n->newBundleList);
    EXPECT_TRUE(driver.Logs().Contains("main.ab"));
    EXPECT_EQ(Requests("/bundles/main.ab"), 0u);
    EXPECT_EQ(Requests("/bundles/home.ab"), 0u);
    EXPECT_FALSE(Platform::Files::Exists(data / "main.ab"));
}

// This concerns the check of the downloaded bytes. GetUpdateList compares digests as they are
// written, so there a difference in case alone leads to a new download.
TEST_F(BundleUpdate, DigestIsComparedWithoutRegardToCase) {
    BundleFile upper = kHomeNew;
    std::transform(upper.md5.begin(), upper.md5.end(), upper.md5.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    CloudHas("1.1.0", {upper});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    EXPECT_EQ(Requests("/bundles/home.ab"), 1u);
    EXPECT_EQ(DataFile("home.ab"), kHomeNew.bytes);
}

TEST_F(BundleUpdate, EmptyBodyStopsAfterOneAttemptAndLaterEntriesAreNotTried) {
    CloudHas("1.1.0", {BundleFile{"empty.ab", ""}, kHome});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    EXPECT_EQ(Requests("/bundles/empty.ab"), 1u);
    // Downloads follow the order of the manifest and the first failure ends the run, so home.ab,
    // listed second, is not asked for. The manifest is not saved either.
    EXPECT_EQ(Requests("/bundles/home.ab"), 0u);
    EXPECT_TRUE(driver.Logs().Contains("下载文件内容为空"));
    EXPECT_FALSE(Platform::Files::Exists(data / "list.json"));
    EXPECT_EQ(Count("toast:resource error"), 1u);
}

TEST_F(BundleUpdate, UnsafeEntryNameStopsTheUpdateBeforeAnythingIsWritten) {
    for (const char* name : {"../outside.ab", "/tmp/zove-outside.ab", "preferences.db"}) {
        SCOPED_TRACE(name);
        seen.Clear();
        server.Requests().Clear();
        CloudHas("1.1.0", {kHome, BundleFile{name, "payload"}});
        auto* n = MakeNetworkCtrl();
        MakeManagers(*n);
        RunUpdate(*n);
        // home.ab has a good name and comes first, yet it is not requested: the names must all be
        // checked before the first download starts.
        EXPECT_EQ(Requests("/bundles/home.ab"), 0u);
        EXPECT_FALSE(Platform::Files::Exists(data / "home.ab"));
        EXPECT_FALSE(Platform::Files::Exists(data.Path().parent_path() / "outside.ab"));
        EXPECT_FALSE(Platform::Files::Exists("/tmp/zove-outside.ab"));
        EXPECT_FALSE(Platform::Files::Exists(data / "list.json"));
        EXPECT_EQ(Count("toast:resource error"), 1u);
    }
}

TEST_F(BundleUpdate, NothingToDownloadStillKeepsTheCloudManifest) {
    ShippedHas("1.0.0", {kCommon});
    CloudHas("1.2.0", {kCommon});
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    EXPECT_EQ(Requests("/bundles/list.json"), 1u);
    EXPECT_EQ(Count("progress shown"), 0u);
    // Saving the manifest raises the version at hand to 1.2.0 although no file changed; without
    // it, each start would ask for the cloud manifest again.
    EXPECT_NE(DataFile("list.json").find("1.2.0"), std::string::npos);
}

TEST_F(BundleUpdate, EntriesWithoutSizesStillMoveTheProgress) {
    server.State().SetBundleVersion("1.1.0");
    // The entries carry size 0, so there is no total to divide by and progress counts files
    // instead: 1 / 2 = 0.5 after the first and 1 after the second.
    server.State().SetBundleManifest(Manifest("1.1.0", {kCommon, kHome}, 0));
    server.State().PutBundleFile(kCommon.name, kCommon.bytes);
    server.State().PutBundleFile(kHome.name, kHome.bytes);
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    EXPECT_EQ(ProgressReports(), 2u);
    EXPECT_TRUE(ReportedProgress(0.5f));
    EXPECT_TRUE(ReportedProgress(1.f));
}

TEST_F(BundleUpdate, UnreadableCloudManifestSkipsTheUpdate) {
    ShippedHas("1.0.0", {kCommon});
    server.State().SetBundleVersion("1.1.0");
    server.Faults().Add("GET", "/bundles/list.json",
                        ZoveCloud::FaultAction::Reply(404, "gone", "text/plain"));
    auto* n = MakeNetworkCtrl();
    MakeManagers(*n);
    RunUpdate(*n);
    // The cloud version is newer, so UpdateResources still runs, but without a cloud manifest its
    // update list is empty and it logs that all is up to date. Nothing is saved, so the version at
    // hand stays 1.0.0 and a later start can try again.
    EXPECT_FALSE(n->newBundleList.has_value());
    EXPECT_TRUE(driver.Logs().Contains("获取资源列表失败"));
    EXPECT_TRUE(driver.Logs().Contains("资源已是最新版本"));
    EXPECT_EQ(Count("progress shown"), 0u);
    EXPECT_FALSE(Platform::Files::Exists(data / "list.json"));
}
