/*
 * Drives the app's message centre with taps, drags and the back key against a cloud server whose
 * data, faults and request log the tests control, then checks rows, badges, toasts and requests.
 * The helpers form a chain: OpenCentre gives the page that OpenKind needs, and OpenKind gives the
 * list that the drag helpers scroll. Sign-in comes before seeding, because messages are filed
 * under the signed-in user, and seeding comes before the page that fetches them is opened. The
 * fixture sets the process time zone, so shown times can be compared as fixed text. A
 * parameterised suite at the end reuses it for screenshots in two languages.
 */
#include "App/ContentRig.h"
#include "Platform/ScopedEnv.h"
#include "Runtime/UI/ScrollRect.h"
#include "UI/Components/Switch.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Pages/HomePage/MessageListPage.h"
#include "UI/Pages/HomePage/MessageTypeListPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Zove::UI::Pages;
using ZoveCloud::FaultAction;
using Json = nlohmann::json;

constexpr const char* LIST = "/api/v1/notifications/list";
constexpr const char* ANNOUNCEMENTS = "/api/v1/announcement/list";
constexpr const char* EMAIL = "/api/v1/notifications/email-setting";
constexpr const char* UNREAD = "/api/v1/notifications/unread-count";

// The app on its shipped home page; the message centre is opened from its bell, as a person does.
class MessagePages : public ContentRig {
protected:
    void SetUp() override {
        ContentRig::SetUp();
        // A fatal assertion in the base returns only from the base's own SetUp, so without this
        // check the copy below would run on a half-built rig.
        if (HasFatalFailure())
            return;
        // Without overwrite_existing, copy_file reports an error when the target is already there.
        std::filesystem::copy_file(ZOVE_BUILT_SHIPPED_DIR "/home.ab", shipped / "home.ab",
                                   std::filesystem::copy_options::overwrite_existing);
        // Eight hours east of UTC, with no zone database needed.
        tz.emplace("TZ", "CST-8");
        ::tzset();
    }
    // GoogleTest calls this even when SetUp ended early; tz is then empty and its reset does
    // nothing. The second tzset has to follow the reset, since the C library keeps the zone it
    // last read until told to look again.
    void TearDown() override {
        ContentRig::TearDown();
        tz.reset();
        ::tzset();
    }

    // `count` messages of a kind for the signed-in user, minute by minute (no zone: UTC).
    void AddMessages(const std::string& type, int count, bool read = false) {
        // Titles count from 1 and minutes from 0: three device messages are "device 1" at 08:00 to
        // "device 3" at 08:02. The remainder keeps the minute valid, so a 61st message would be
        // stamped 08:00 again. Call it after sign-in, when userId names the account whose list is
        // opened.
        server.State().With([&](ZoveCloud::CloudData& d) {
            for (int i = 0; i < count; ++i)
                d.messages.push_back({d.NewId("M"), userId, type, fmt::format("{} {}", type, i + 1),
                                      "Text of the message.", fmt::format("2026-07-01 08:{:02}:00", i % 60),
                                      read});
        });
    }

    // Gives null when there is no home page or no centre opened, so callers assert on the result.
    // The outcome of the wait is not looked at: a centre still busy when the limit is reached
    // shows up only in the checks that follow.
    MessageTypeListPage* OpenCentre() {
        auto* home = Page();
        if (!home)
            return nullptr;
        // The start-up's lock plane is the password page's business, not these tests'.
        if (auto* plane = home->LockButtonPlane.Get())
            plane->SetActive(false);
        home->waitLockTime = 0;
        Tap(*home->GetObject().Find("TopBar/MessageButton"));
        // Until both calls of the centre have ended (a failed one after its retries).
        StepUntil([this] { return !Busy(); }, 3000);
        Settle(5);
        return Centre();
    }
    // The index picks the button: 0 is device messages, 1 warnings, 2 announcements. The centre
    // must not be null. The list is looked for among the centre's own children, and the result is
    // null when the tap opened none.
    MessageListPage* OpenKind(MessageTypeListPage* centre, int index) {
        Tap(*centre->typeButtons[index].Get());
        Settle(5);
        return ActiveChild<MessageListPage>(centre->GetObject());
    }
    // The open one, not the template the page keeps hidden.
    template <typename C> static C* ActiveChild(const Runtime::Object& parent) {
        // Looks at direct children only and takes the first match. A page that was just closed can
        // still be in the child list while it waits to be destroyed, so the IsDestroying test
        // keeps it from being taken for the open one.
        for (size_t i = 0; i < parent.ChildCount(); ++i)
            if (auto* o = parent.Child(i); o->ActiveSelf() && !o->IsDestroying())
                if (auto* c = o->GetComponent<C>())
                    return c;
        return nullptr;
    }
    // Searched afresh on each call, so a null result is how the tests tell that the centre has
    // been closed.
    static MessageTypeListPage* Centre() {
        return Page() ? ActiveChild<MessageTypeListPage>(Page()->GetObject()) : nullptr;
    }

    // A finger drag up the list, from near its bottom.
    void DragUp(MessageListPage* list) {
        // The layout is brought up to date before the corners are read; otherwise rows added a
        // moment ago could leave them stale. Corners 0 and 2 are diagonal opposites, so their mean
        // x is the middle of the list. The finger starts 100 above the bottom edge and rises in
        // ten moves of 120, 1200 in all, which brings later rows into view. It lifts where the
        // last move ended, so the release adds no distance.
        auto* rect = list->scrollLoader->GetObject().GetComponent<Runtime::RectTransform>();
        Runtime::Canvas::ForceUpdateCanvases();
        const auto c = rect->GetWorldCorners();
        const Runtime::Vector2 start{(c[0].x + c[2].x) / 2, c[0].y + 100};
        driver.TouchDown(start);
        for (int i = 1; i <= 10; ++i)
            driver.TouchMove({start.x, start.y + i * 120.0f});
        driver.TouchUp({start.x, start.y + 1200.0f});
        Settle(20);
    }
    // Makes a fixed number of drags and does not detect the end. DragUp settles after each one,
    // which gives a page started by one drag time to arrive before the next. Drags beyond the end
    // are useful too: they show that nothing more is requested.
    void DragToEnd(MessageListPage* list, int drags = 6) {
        for (int i = 0; i < drags; ++i)
            DragUp(list);
    }

    // One entry for each logged GET, in log order, so a page asked for twice appears twice. It
    // also checks that each request asked for 20 rows; the message list names that parameter
    // page_size, the announcement list limit, hence sizeKey.
    std::vector<std::string> PagesAsked(const char* path, const char* sizeKey = "page_size") {
        std::vector<std::string> pages;
        for (const auto& r : server.Requests().Matching("GET", path)) {
            EXPECT_EQ(r.Param(sizeKey), "20");
            pages.push_back(r.Param("page"));
        }
        return pages;
    }

    // False as well when the object behind the weak reference is gone, so a caller needs no null
    // check of its own.
    static bool Shown(const Runtime::WeakRef<Runtime::Object>& o) { return o.Get() && o->ActiveSelf(); }
    // An empty string stands for a missing or hidden badge, which lets a test compare "no badge"
    // and "badge with this number" in the same way.
    static std::string Badge(MessageTypeListPage* centre, int i) {
        auto* point = centre->redPoints[i].Get();
        if (!point || !point->ActiveSelf())
            return "";
        return point->GetComponentInChildren<Runtime::Text>(true)->text;
    }

    // Signed in with this many device messages, their list open on its first page.
    MessageListPage* OpenDeviceMessages(int count) {
        // Sign-in must come first, as AddMessages files the rows under userId. The first page
        // holds at most 20, so 45 messages give 20 rows here and 7 would give 7. A wrong row count
        // is recorded as a failure but the list is still returned; callers have to check for null.
        if (!OpenSignedIn(true))
            return nullptr;
        AddMessages("device", count);
        auto* centre = OpenCentre();
        auto* list = centre ? OpenKind(centre, 0) : nullptr;
        EXPECT_TRUE(list && list->messageList.size() == std::min<size_t>(count, 20));
        return list;
    }

    // Optional so that the variable's scope can be ended inside TearDown, ahead of the last tzset,
    // and not only when the fixture is destroyed.
    std::optional<ScopedEnv> tz;
};

TEST_F(MessagePages, DeviceMessagesPageByTwentyAsTheListIsScrolled) {
    auto* list = OpenDeviceMessages(45);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->titleText->text, "Device messages");
    EXPECT_TRUE(list->hasMoreData);

    // One page in flight at a time: a second trigger while it loads asks for nothing.
    list->OnScrollToLoad();
    // No step runs between the two calls, so the second one meets page 2 still in flight. Had both
    // been served, the log would hold a third request and the list more than 40 rows.
    list->OnScrollToLoad();
    Settle(5);
    EXPECT_EQ(PagesAsked(LIST), (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(list->messageList.size(), 40u);

    // The 45 messages arrive as 20, 20 and 5. The two further drags below are made with everything
    // loaded, and the log must still end at page 3.
    DragToEnd(list);
    ASSERT_EQ(list->messageList.size(), 45u) << "page 3 brings 5 and ends the list";
    EXPECT_FALSE(list->hasMoreData);
    EXPECT_TRUE(list->scrollLoader->allDataLoaded);
    DragToEnd(list, 2);
    EXPECT_EQ(PagesAsked(LIST), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(server.Requests().Matching("GET", LIST).back().Param("type"), "device");
    EXPECT_FALSE(Shown(list->emptyTip));
}

TEST_F(MessagePages, TheNextPageIsAskedForOnceTheListIsEightTenthsScrolled) {
    auto* list = OpenDeviceMessages(45);
    ASSERT_NE(list, nullptr);
    auto* scroll = list->scrollLoader->scrollRect.Get();
    ASSERT_NE(scroll, nullptr);
    const struct {
        float down; // how far down the scroll range
        std::vector<std::string> pages;
    } cases[] = {
        {0.5f, {"1"}},
        {0.79f, {"1"}},
        {0.81f, {"1", "2"}},
    };
    // The cases share one list and one request log, so their order matters: each expected value is
    // the whole log so far, and the positions only go down. Once page 2 arrives the content is
    // longer, and the same fraction would mean another row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.down);
        // The normalized position is 1 at the top and 0 at the bottom, the reverse of `down`: 0.81
        // down is position 0.19. The cases at 0.79 and 0.81 close in on the threshold from both
        // sides.
        scroll->SetVerticalNormalizedPosition(1.f - c.down);
        Settle(5);
        EXPECT_EQ(PagesAsked(LIST), c.pages);
    }
}

TEST_F(MessagePages, TheFirstPageDecidesWhetherMoreAreAskedFor) {
    const struct {
        int count;
        const char* body; // instead of the cloud's own reply when set
        // The last two fields differ on purpose in the final case: no rows after an error is not
        // the same as an empty list, so the empty tip stays hidden. A null list with code 200 does
        // count as empty. With 20 of 20 the first page is full, yet page 2 must not be requested.
        size_t rows;
        bool emptyTip;
    } cases[] = {
        {7, nullptr, 7, false},
        {20, nullptr, 20, false}, // exactly 20 of 20
        {0, nullptr, 0, true},
        {0, R"({"code":200,"message":"ok","data":{"total":0,"list":null}})", 0, true},
        {0, R"({"code":500,"message":"busy"})", 0, false},
    };
    ASSERT_TRUE(OpenSignedIn(true));
    for (const auto& c : cases) {
        // All cases run in one signed-in session, so messages and the request log are emptied
        // before each; otherwise rows and page numbers of the case before would be counted again.
        server.State().With([](ZoveCloud::CloudData& d) { d.messages.clear(); });
        AddMessages("warning", c.count);
        if (c.body)
            server.Faults().Add("GET", LIST, {FaultAction::Reply(200, c.body)});
        server.Requests().Clear();
        // Toasts are not cleared between cases, so the total is noted here and compared after the
        // list has been opened and dragged.
        const auto toasts = Toasts().size();
        auto* centre = OpenCentre();
        ASSERT_NE(centre, nullptr);
        auto* list = OpenKind(centre, 1);
        ASSERT_NE(list, nullptr);
        DragToEnd(list, 3);
        EXPECT_EQ(list->messageList.size(), c.rows) << c.count;
        EXPECT_EQ(PagesAsked(LIST), std::vector<std::string>{"1"}) << c.count;
        EXPECT_EQ(Shown(list->emptyTip), c.emptyTip) << c.count;
        EXPECT_FALSE(list->hasMoreData);
        EXPECT_EQ(Toasts().size(), toasts) << "the list calls show no toast";
        // The first press leaves the list for the centre, the second leaves the centre for home,
        // where the next case can open it anew.
        driver.PressBack();
        Settle(3);
        driver.PressBack();
        Settle(5);
        ASSERT_EQ(Centre(), nullptr);
    }
}

TEST_F(MessagePages, AFailedPageEndsThePagingAndKeepsTheRows) {
    ASSERT_TRUE(OpenSignedIn(true));
    // Sixty messages make three pages, so there is still more to load when page 2 fails. Stopping
    // is therefore due to the failure and not to the end of the data.
    AddMessages("device", 60);
    auto* list = OpenKind(OpenCentre(), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->messageList.size(), 20u);
    // Four drops cover the call together with its retries, so page 2 fails for good and is not
    // rescued by a later try.
    server.Faults().Add("GET", LIST, std::vector<FaultAction>(4, FaultAction::Drop()));
    DragToEnd(list, 2);
    DragToEnd(list, 3);
    EXPECT_EQ(list->messageList.size(), 20u);
    // Counting the children of the content as well as the data shows that the failed page left no
    // extra row objects behind.
    EXPECT_EQ(list->contentParent->ChildCount(), 20u);
    EXPECT_FALSE(Shown(list->emptyTip)) << "not for a later page";
    EXPECT_EQ(list->currentPage, 2) << "not rolled back";
    const auto asked = PagesAsked(LIST);
    ASSERT_FALSE(asked.empty());
    // Only the last entry is compared, because retries may put page 2 in the log more than once. A
    // 3 here would mean that paging went on after the failure.
    EXPECT_EQ(asked.back(), "2") << "no page after the failure";
    EXPECT_EQ(ToastCount("Network error, please try again"), 0);
}

TEST_F(MessagePages, RowsShowTheirTimeInTheLocalZoneAndAnnouncementsTheirPublishTime) {
    ASSERT_TRUE(OpenSignedIn(true));
    server.State().With([&](ZoveCloud::CloudData& d) {
        // The fixture's zone is UTC+8. M1 has no offset and is read as UTC, so 20:30 becomes 04:30
        // on the next day. M2 is 20:30 at +02:00, which is 18:30 UTC and so 02:30 on the next day.
        // M2 was added last and is expected first although its moment is the earlier one, so the
        // row order cannot be derived from the shown times. A1, at 16:05:09 UTC, becomes 00:05:09
        // on March 2.
        d.messages.push_back({"M1", userId, "device", "No zone", "t", "2026-07-01 20:30:00", false});
        d.messages.push_back({"M2", userId, "device", "Offset", "t", "2026-07-01T20:30:00+02:00", true});
        d.announcements.push_back({"A1", "Spring", "Longer evenings", "2026-03-01T16:05:09Z", {}});
    });
    auto* centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    // Without counts the tap marks nothing read, so the list shows the cloud's unread mark.
    centre->messageTypeDatas.reset();
    auto* list = OpenKind(centre, 0);
    ASSERT_NE(list, nullptr);
    auto rows = list->contentParent->GetComponentsInChildren<OneMessage>();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->titleText->text, "Offset") << "newest first";
    EXPECT_EQ(rows[0]->createTimeText->text, "2026-07-02 02:30:00");
    EXPECT_FALSE(rows[0]->unReadPoint->ActiveSelf());
    EXPECT_EQ(rows[1]->createTimeText->text, "2026-07-02 04:30:00") << "no zone is UTC";
    EXPECT_TRUE(rows[1]->unReadPoint->ActiveSelf());
    driver.PressBack();
    Settle(3);

    list = OpenKind(centre, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->titleText->text, "Announcements");
    EXPECT_EQ(PagesAsked(ANNOUNCEMENTS, "limit"), std::vector<std::string>{"1"});
    ASSERT_EQ(list->messageList.size(), 1u);
    EXPECT_EQ(list->messageList[0].type, "announcement");
    // The rows are collected again because this is another list; the earlier pointers belong to
    // the one the back key closed.
    rows = list->contentParent->GetComponentsInChildren<OneMessage>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->titleText->text, "Spring");
    EXPECT_EQ(rows[0]->contentText->text, "Longer evenings");
    EXPECT_EQ(rows[0]->createTimeText->text, "2026-03-02 00:05:09");
    // A message without a time gives empty text, not a made-up date.
    EXPECT_EQ(OneMessage::LocalTimeText(std::nullopt), "");
}

TEST_F(MessagePages, OpeningAKindMarksItReadAndLeavingRefreshesTheHomeBadge) {
    ASSERT_TRUE(OpenSignedIn(true));
    AddMessages("device", 3);
    server.State().AddAnnouncement("Spring", "Longer evenings");
    auto* home = Page();
    // The messages were added after the home page had opened, so the page is told to ask again
    // before its red point can be expected.
    home->GetMessageTypeList();
    ASSERT_TRUE(StepUntil([&] { return home->tipPoint->ActiveSelf(); }, 300));

    auto* centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(centre->messageTypeDatas.has_value());
    EXPECT_EQ(Badge(centre, 0), "3");
    EXPECT_EQ(Badge(centre, 1), "");
    EXPECT_EQ(Badge(centre, 2), "1");

    // Nothing unread: no read mark.
    OpenKind(centre, 1);
    driver.PressBack();
    Settle(3);
    EXPECT_EQ(Requests("POST", "/api/v1/notifications/read-by-type"), 0u);

    // Three unread: the badge goes at once, before any reply.
    centre->ClickTypeButton(0);
    EXPECT_EQ(Badge(centre, 0), "");
    Settle(5);
    ASSERT_EQ(Requests("POST", "/api/v1/notifications/read-by-type"), 1u);
    EXPECT_EQ(Json::parse(server.Requests().Matching("POST", "/api/v1/notifications/read-by-type")[0].body),
              Json({{"type", "device"}}));
    driver.PressBack();
    Settle(3);
    ASSERT_NE(Centre(), nullptr) << "the back key leaves the list for the centre";

    // The back key leaves the centre; the home badge is asked for again and still shows the announcement.
    const auto asked = Requests("GET", UNREAD);
    driver.PressBack();
    Settle(5);
    EXPECT_EQ(Centre(), nullptr);
    EXPECT_EQ(Requests("GET", UNREAD), asked + 1);
    EXPECT_TRUE(home->tipPoint->ActiveSelf());

    // Reading the announcement (a failed mark still clears the local badge) and leaving by the top bar.
    centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    server.Faults().Add("POST", "/api/v1/announcement/read-all",
                        {FaultAction::Reply(200, R"({"code":500,"message":"busy"})")});
    OpenKind(centre, 2);
    EXPECT_EQ(Badge(centre, 2), "");
    EXPECT_EQ(Requests("POST", "/api/v1/announcement/read-all"), 1u);
    EXPECT_GE(ToastCount("busy"), 1);
    driver.PressBack();
    Settle(3);
    // The read mark was answered with an error, so the cloud still holds the announcement as
    // unread. It is marked by hand here, so that the counts fetched on leaving are zero and the
    // home point can go out.
    server.State().With([&](ZoveCloud::CloudData& d) {
        for (auto& a : d.announcements)
            a.readBy.insert(userId);
    });
    Tap(*centre->back.Get());
    Settle(5);
    EXPECT_EQ(Centre(), nullptr);
    EXPECT_FALSE(home->tipPoint->ActiveSelf());
}

TEST_F(MessagePages, WithoutCountsOpeningAKindMarksNothingRead) {
    ASSERT_TRUE(OpenSignedIn(true));
    // Three messages really are unread, so the absence of a read request below comes from the
    // missing counts and not from there being nothing to mark.
    AddMessages("device", 3);
    server.Faults().Add("GET", UNREAD, std::vector<FaultAction>(4, FaultAction::Drop()));
    auto* centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    // Failed counts leave the optional empty, which is a different state from counts of zero. The
    // centre opens all the same, and unlike the list calls this failure does show a toast.
    EXPECT_FALSE(centre->messageTypeDatas.has_value());
    EXPECT_GE(ToastCount("Network error, please try again"), 1);
    OpenKind(centre, 0);
    EXPECT_EQ(Requests("POST", "/api/v1/notifications/read-by-type"), 0u);
}

TEST_F(MessagePages, TheEmailSwitchFollowsTheReplyAndKeepsTheUsersChoice) {
    const struct {
        const char* body; // null: no reply at all
        // What the switch must show once the centre has opened. A code of "200" in text is
        // accepted like the number, an error reply shows off, and no reply at all shows on. That
        // last case follows one that ended off, so its on cannot be left over from the case
        // before.
        bool on;
    } cases[] = {
        {R"({"code":200,"message":"ok","data":{"enabled":false}})", false},
        {R"({"code":"200","message":"ok","data":{"enabled":true}})", true},
        {R"({"code":"500","message":"busy"})", false}, // an error code in text is an error
        {R"({"code":500,"message":"busy"})", false},
        {nullptr, true},
    };
    ASSERT_TRUE(OpenSignedIn(true));
    for (const auto& c : cases) {
        if (c.body)
            server.Faults().Add("GET", EMAIL, {FaultAction::Reply(200, c.body)});
        else
            server.Faults().Add("GET", EMAIL, std::vector<FaultAction>(4, FaultAction::Drop()));
        auto* centre = OpenCentre();
        ASSERT_NE(centre, nullptr);
        EXPECT_EQ(centre->emailMessage->isOn, c.on) << (c.body ? c.body : "no reply");
        driver.PressBack();
        Settle(5);
    }

    // The cloud's own setting, turned off by a tap; a failed change keeps the new state too.
    auto* centre = OpenCentre();
    ASSERT_TRUE(centre->emailMessage->isOn);
    Tap(*centre->emailMessage.Get());
    Settle(5);
    EXPECT_FALSE(centre->emailMessage->isOn);
    const auto puts = server.Requests().Matching("PUT", EMAIL);
    // Exactly one PUT shows that setting the switch from the replies in the loop above sent
    // nothing back to the cloud; only the tap did.
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Json::parse(puts[0].body), Json({{"enabled", false}}));
    EXPECT_FALSE(server.State().With(
        [&](ZoveCloud::CloudData& d) { return d.FindAccount(userId)->emailNotifications; }));
    server.Faults().Add("PUT", EMAIL, std::vector<FaultAction>(4, FaultAction::Drop()));
    Tap(*centre->emailMessage.Get());
    EXPECT_TRUE(StepUntil([this] { return !Busy(); }, 3000)) << "the overlay goes after the failure";
    EXPECT_TRUE(centre->emailMessage->isOn);
}

// ---------------------------------------------------------------- screenshots

class MessageScreens : public MessagePages, public ::testing::WithParamInterface<int> {
protected:
    // The assertion below returns from this helper only, so the calling test goes on to its next
    // page. The overflow check starts at the centre, and since an open list is a child of the
    // centre, it is covered as well.
    void Shoot(const std::string& name) {
        Settle(5);
        auto* centre = Centre();
        ASSERT_NE(centre, nullptr);
        std::vector<std::string> overflowing;
        Overflowing(centre->GetObject(), "", overflowing);
        EXPECT_TRUE(overflowing.empty()) << name << ": " << ::testing::PrintToString(overflowing);
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        // Asks for a redraw and runs one step before saving, so the picture shows the page as it
        // is now. The parameter goes into the name, for example messages-centre-zh.png for 0,
        // which keeps the two languages from overwriting each other.
        display->Invalidate();
        driver.Step(1, 0.0);
        EXPECT_TRUE(
            display->SaveScreenshot(folder / ("messages-" + name + (GetParam() ? "-en" : "-zh") + ".png")));
    }
};

TEST_P(MessageScreens, EveryPageFitsInBothLanguages) {
    ASSERT_TRUE(OpenSignedIn(true, true, GetParam()));
    server.State().With([&](ZoveCloud::CloudData& d) {
        const char* titles[][2] = {{"设备已上线", "Device online"},
                                   {"固件已更新", "Firmware updated"},
                                   {"激光已暂停", "Laser paused"}};
        // Only the first of the three is unread, so rows with and without the mark are both in the
        // picture. The day and minute patterns hold one digit each, which limits this loop to nine
        // messages.
        for (int i = 0; i < 3; ++i)
            d.messages.push_back({d.NewId("M"), userId, "device", titles[i][GetParam()],
                                  GetParam()
                                      ? "The living-room Zove paused its laser because someone came close."
                                      : "检测到有人靠近，客厅 Zove 暂停了激光。",
                                  fmt::format("2026-07-0{} 12:3{}:00", i + 1, i), i > 0});
        d.messages.push_back({d.NewId("M"), userId, "warning", "w", "c", "2026-07-01 08:00:00", false});
    });
    server.State().AddAnnouncement("Spring", "Longer evenings");
    auto* centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    Shoot("centre");
    OpenKind(centre, 0);
    Shoot("device");
    driver.PressBack();
    Settle(3);
    // Cleared while the centre stays open: the announcement list fetches its page when it is
    // opened, so it comes up empty and the empty tip can be checked for fit.
    server.State().With([](ZoveCloud::CloudData& d) { d.announcements.clear(); });
    OpenKind(centre, 2);
    Shoot("empty");
}

// The values serve as the language passed at sign-in and as the column of the titles table, so
// they have to stay 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, MessageScreens, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

} // namespace
