/*
 * Checks the statistics endpoints: uploading and paging kill records, period charts, the heatmap,
 * the leaderboard and the video list. SetUp signs in a user who owns one device. Records enter
 * either by an HTTP upload, when the upload rules are under test, or directly through
 * server.State(), when only the reading side matters. Dates are fixed in the requests, so results
 * do not depend on the day of the run; the daily leaderboard takes no date and uses kills from
 * 2020 instead.
 */
#include "CloudFixture.h"

#include "cloud/StatsApi.h"

using namespace ZoveCloud;

namespace {

const char* MAC = "AA:BB:CC:DD:EE:01";

// Builds one record as an upload carries it. The time is passed through unchecked, so a test can
// also put in text that is no date.
nlohmann::json Kill(const std::string& time, double angle = 10.2, double distance = 1.5) {
    return {{"device_sn", MAC}, {"record_time", time}, {"angle", angle}, {"distance", distance}};
}

} // namespace

class CloudStats : public CloudFixture {
protected:
    // SignIn has to precede AddDevice, because it fills the userId that becomes the device's
    // owner.
    void SetUp() override {
        CloudFixture::SetUp();
        SignIn();
        server.State().AddDevice({MAC, "Zove", userId, true});
    }
};

TEST_F(CloudStats, UploadedRecordsReadBackNewestFirstByPage) {
    // Deliberately out of order, with the newest in the middle: a reply in upload order or in
    // reverse would put a different record on page 1.
    nlohmann::json upload = nlohmann::json::array(
        {Kill("2026-03-01 08:00:00"), Kill("2026-03-02 09:30:00", -20.5, 2.25), Kill("2026-03-01 23:59:59")});
    EXPECT_EQ(Call("POST", "/api/v1/stats/device/records", upload.dump())["code"], 200);

    auto last = Call("GET", std::string("/api/v1/stats/device/records?device_sn=") + MAC +
                                "&type=1&page=1&page_size=1")["data"];
    // The total counts the stored records, not those on the page, which holds one.
    EXPECT_EQ(last["total"], 3);
    ASSERT_EQ(last["records"].size(), 1u);
    EXPECT_EQ(last["records"][0]["time"], "2026-03-02 09:30:00");
    EXPECT_DOUBLE_EQ(last["records"][0]["angle"].get<double>(), -20.5);
    // With one record a page, page 3 is the third newest and so the oldest of the three.
    auto page3 = Call("GET", std::string("/api/v1/stats/device/records?device_sn=") + MAC +
                                 "&type=1&page=3&page_size=1")["data"]["records"];
    ASSERT_EQ(page3.size(), 1u);
    EXPECT_EQ(page3[0]["time"], "2026-03-01 08:00:00");
}

TEST_F(CloudStats, AnUploadIsTakenWholeOrNotAtAll) {
    nlohmann::json tooMany = nlohmann::json::array();
    // The <= makes one record more than the limit.
    for (std::size_t i = 0; i <= StatsApi::MAX_RECORDS_PER_UPLOAD; ++i) {
        tooMany.push_back(Kill("2026-03-01 08:00:00"));
    }
    EXPECT_EQ(Call("POST", "/api/v1/stats/device/records", tooMany.dump())["code"], 603);
    tooMany.erase(tooMany.begin());
    tooMany.push_back(Kill("yesterday"));
    EXPECT_EQ(Call("POST", "/api/v1/stats/device/records", tooMany.dump())["code"], 603);
    // A single record as a bare object is refused too; the upload has to be a list.
    EXPECT_EQ(Call("POST", "/api/v1/stats/device/records", Kill("2026-03-01 08:00:00").dump())["code"], 603);
    // Looks at the stored state after the three refusals, so a partly stored upload would show
    // here.
    EXPECT_TRUE(server.State().KillRecords(MAC).empty());

    // Removes the last entry again, which leaves exactly the maximum number of valid records: the
    // limit itself is still allowed.
    tooMany.erase(tooMany.end() - 1);
    EXPECT_EQ(Call("POST", "/api/v1/stats/device/records", tooMany.dump())["code"], 200);
    EXPECT_EQ(server.State().KillRecords(MAC).size(), StatsApi::MAX_RECORDS_PER_UPLOAD);
}

TEST_F(CloudStats, ChartsCountThePeriodThatHoldsTheDate) {
    for (const char* t : {"2026-03-02 09:10:00", "2026-03-02 09:50:00", "2026-03-02 23:00:00",
                          "2026-02-27 12:00:00", "2026-01-15 12:00:00"}) {
        server.State().AddKillRecord(MAC, t, 10, 1.5);
    }
    // busiestBar is a zero-based index into "stats", so hour 9 is bar 9, but the 2nd of a month is
    // bar 1 and March is bar 2.
    struct Case {
        const char* type;
        std::size_t bars;
        int total;
        std::size_t busiestBar;
        int busiestCount;
    };
    // For 2026-03-02, daily counts that day's three kills, two of them in hour 9. Weekly ends on
    // the date: bar 6 holds the three, and 27 February makes the total 4. Monthly covers March
    // alone, so 3. Annual adds February and January to March's three, so 5.
    const Case cases[] = {
        {"daily", 24, 3, 9, 2}, {"weekly", 7, 4, 6, 3}, {"monthly", 31, 3, 1, 3}, {"annual", 12, 5, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto data = Call("GET", std::string("/api/v1/stats/device/kill-count?device_sn=") + MAC +
                                    "&time_type=" + c.type + "&date=2026-03-02")["data"];
        ASSERT_EQ(data["stats"].size(), c.bars);
        EXPECT_EQ(data["total_count"], c.total);
        EXPECT_EQ(data["stats"][c.busiestBar]["count"], c.busiestCount);
    }
    // An unknown period is refused with 603, not replaced by a default.
    EXPECT_EQ(Call("GET", std::string("/api/v1/stats/device/kill-count?device_sn=") + MAC +
                              "&time_type=hourly&date=2026-03-02")["code"],
              603);
}

TEST_F(CloudStats, HeatmapTakesTheTimesWithTheirSpaces) {
    server.State().AddKillRecord(MAC, "2026-03-02 09:10:00", 10.2, 1.52);
    server.State().AddKillRecord(MAC, "2026-03-02 09:20:00", 9.8, 1.48);
    server.State().AddKillRecord(MAC, "2026-03-01 09:20:00", 40, 3);
    // The client sends the caller-built query with its spaces encoded as %20.
    auto data = Call("GET", std::string("/api/v1/stats/device/heatmap?device_sn=") + MAC +
                                "&start_time=2026-03-02%2000:00:00&end_time=2026-03-02%2023:59:59")["data"];
    ASSERT_EQ(data["points"].size(), 1u);
    EXPECT_EQ(data["points"][0]["count"], 2);
    EXPECT_DOUBLE_EQ(data["points"][0]["angle"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(data["points"][0]["distance"].get<double>(), 1.5);
}

TEST_F(CloudStats, LeaderboardRanksOwnersByKillsAndNamesTheCallersRank) {
    // Adding Bob does not change the fixture's token, so the calls below are still Ann's and
    // my_rank is hers.
    std::string bob = server.State().AddUser({.email = "bob@zove.test", .username = "bob"});
    server.State().AddDevice({"AA:BB:CC:DD:EE:02", "Bob's", bob, true});
    server.State().AddKillRecord("AA:BB:CC:DD:EE:02", "2020-01-01 00:00:00", 0, 1);
    server.State().AddKillRecord("AA:BB:CC:DD:EE:02", "2020-01-02 00:00:00", 0, 1);
    server.State().AddKillRecord(MAC, "2020-01-01 00:00:00", 0, 1);

    auto data = Call("GET", "/api/v1/stats/device/leaderboard?time_type=cumulative")["data"];
    // Ranks start at 1: Bob leads with two kills and Ann's single kill gives her rank 2. The daily
    // list below still has an entry, with a count of 0, so owners without kills are not left out.
    ASSERT_EQ(data["top_list"].size(), 2u);
    EXPECT_EQ(data["top_list"][0]["nickname"], "bob");
    EXPECT_EQ(data["top_list"][0]["kill_count"], 2);
    EXPECT_EQ(data["my_rank"]["rank"], 2);
    EXPECT_EQ(data["my_rank"]["kill_count"], 1);
    // Long-past kills are not today's.
    EXPECT_EQ(
        Call("GET", "/api/v1/stats/device/leaderboard?time_type=daily")["data"]["top_list"][0]["kill_count"],
        0);
}

TEST_F(CloudStats, VideosListByDevice) {
    server.State().AddVideo(MAC, "http://x/v1.mp4", "http://x/c1.jpg", "2026-03-01 08:00:00");
    // Belongs to another address, so it must appear neither in the list nor in the total.
    server.State().AddVideo("AA:BB:CC:DD:EE:09", "http://x/v9.mp4", "", "2026-03-01 08:00:00");
    auto data = Call("GET", std::string("/api/v1/stats/device/videos?device_sn=") + MAC +
                                "&page=1&page_size=30")["data"];
    EXPECT_EQ(data["total"], 1);
    EXPECT_EQ(data["list"][0]["video_url"], "http://x/v1.mp4");
    EXPECT_EQ(data["list"][0]["record_time"], "2026-03-01 08:00:00");
}
