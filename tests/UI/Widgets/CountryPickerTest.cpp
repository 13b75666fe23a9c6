/*
 * Tests the country sheet from opening to storing the choice. CountrySheet opens it from the
 * common bundle, records what its confirm callback hands over and reads the rows' state; Init must
 * run before a test looks at rows, because it builds them from the language manager's country
 * table. The first tests cover selection, centring, search and odd tables without a network.
 * CountrySubmit adds a local cloud server, the HTTP client and a signed-in session, so a submit
 * travels to the server and back into the session data and the callback.
 */
#include "Managers/LanguageManager.h"
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/Reachability/Reachability.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "Support/PageDriver.h"
#include "UI/Components/Account/SelectCountry.h"
#include "UI/Components/LoadingUI.h"
#include "UI/UIManager.h"
#include "cloud/CloudServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using Zove::Managers::LanguageManager;
using Zove::Testing::PageDriver;
using Language = PageDriver::Language;

namespace {

const std::string SHEET = "SelectCountry/Sheet/";

// The country sheet of the common bundle with every country of the shipped table.
struct CountrySheet {
    PageDriver page;
    SelectCountry* sheet = nullptr;
    // An entry without a value means the user went back; a code means the choice was stored.
    std::vector<std::optional<std::string>> confirmed;

    explicit CountrySheet(Language language = Language::Chinese) : page({.language = language}) {
        sheet = page.Open("common", "SelectCountry")->GetComponent<SelectCountry>();
        // The callback holds this object's address, so a CountrySheet has to stay where it was
        // built and must not be copied or moved.
        sheet->onConfirm = [this](const std::optional<std::string>& code) { confirmed.push_back(code); };
    }
    // The extra frame lets the new rows be laid out before a test measures, taps or scrolls them.
    void Init(const std::string& code, bool back) {
        sheet->Init(code, back);
        page.WaitFrames(1);
    }
    // Rows filtered out by a search stay in the list but are inactive, so they are skipped here.
    // The order is that of the rows, which lets a test compare it with the table's order.
    std::vector<std::string> ShownCodes() const {
        std::vector<std::string> out;
        for (auto& item : sheet->_items)
            if (item && item->GetObject().ActiveSelf())
                out.push_back(item->Code());
        return out;
    }
    // Finds a row whether or not it is currently shown, and gives null for a code without one.
    SelectCountryItem* Row(const std::string& code) const {
        for (auto& item : sheet->_items)
            if (item && item->Code() == code)
                return item.Get();
        return nullptr;
    }
    bool Marked(const std::string& code) const {
        auto* row = Row(code);
        return row && row->_selectGo && row->_selectGo->ActiveSelf();
    }
    bool SubmitShown() const { return page.IsShown(SHEET + "Submit"); }
    // The row's centre against the list's centre, in screen units.
    float OffCentre(const std::string& code) const {
        // The code must have a row, as the result of Row is used directly. Corners 0 and 1 sit at
        // the two ends of one vertical side, so half their sum is the centre height: 900 and 1050
        // give 975. Zero means the row is exactly in the middle of the view.
        auto* row = Row(code)->GetComponent<Runtime::RectTransform>();
        auto* view = sheet->scrollRect->Viewport();
        const auto r = row->GetWorldCorners(), v = view->GetWorldCorners();
        return (r[0].y + r[1].y) * 0.5f - (v[0].y + v[1].y) * 0.5f;
    }
};

// Works out the expected search result from the table itself, apart from the sheet's own filter.
// The search text must already be in lower case. A country is listed once even if several of its
// fields match, and in table order.
std::vector<std::string> CodesMatching(const std::string& lowered) {
    std::vector<std::string> out;
    for (const auto& c : LanguageManager::Instance()->countryList) {
        bool match = false;
        for (const auto& field : {c.name_zh, c.name_en, c.code}) {
            std::string f = field.value_or("");
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, and the bytes of Chinese names can be negative as plain char.
            for (auto& ch : f)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            match = match || f.find(lowered) != std::string::npos;
        }
        if (match)
            out.push_back(c.code.value_or(""));
    }
    return out;
}

} // namespace

TEST(CountryPicker, FromTheHomePageNothingIsChosenUntilARowIsTapped) {
    CountrySheet s;
    auto* ui = Zove::UI::UIManager::Instance();
    // A recognisable back action is put in place first, so the later check can tell whether Init
    // without a back button replaced it.
    ui->RegisterBackAction({[] {}, "Home"});
    s.Init("", false);
    ASSERT_EQ(s.sheet->_items.size(), LanguageManager::Instance()->countryList.size());
    EXPECT_GT(s.sheet->_items.size(), 150u);
    EXPECT_FALSE(s.page.IsShown(SHEET + "List/Content/Row")) << "the row template stays hidden";
    EXPECT_FALSE(s.SubmitShown());
    EXPECT_FALSE(s.page.IsShown(SHEET + "Back"));
    EXPECT_EQ(ui->GetBackAction().name, "Home") << "the back slot is left alone";
    // With nothing chosen there is no row to scroll to, so the list rests at its top, which is
    // position 1.
    EXPECT_EQ(s.sheet->scrollRect->VerticalNormalizedPosition(), 1.f);

    auto* first = s.sheet->_items.front().Get();
    s.page.Tap(first->GetObject());
    EXPECT_TRUE(s.Marked(first->Code()));
    EXPECT_TRUE(s.SubmitShown());
    EXPECT_EQ(s.sheet->GetSelectedCode(), first->Code());
    // The first of the text colours is the one a chosen row's name takes.
    EXPECT_EQ(first->_nameText->color, s.sheet->textColors[0]);
    EXPECT_EQ(first->_nameText->text, "阿富汗");
}

TEST(CountryPicker, FromTheProfileTheUsersRowIsMarkedAndCentredAndBackHandsBackNothing) {
    CountrySheet s(Language::English);
    s.Init("FR", true);
    EXPECT_TRUE(s.Marked("FR"));
    EXPECT_EQ(s.Row("FR")->_nameText->text, "France");
    EXPECT_TRUE(s.SubmitShown());
    // FR lies far enough from both ends of the list to be centred fully.
    EXPECT_NEAR(s.OffCentre("FR"), 0.f, 1.f) << "scrolled to the middle of the list";
    // These two rows sit at the ends of the list, where centring would need scrolling past the
    // edge. The position is held at 1 for AF and at 0 for ZW instead.
    for (const char* code : {"AF", "ZW"}) {
        SCOPED_TRACE(code);
        s.sheet->SelectCountryByCode(code);
        s.sheet->ScrollToSelected();
        s.page.WaitFrames(1);
        EXPECT_NEAR(s.sheet->scrollRect->VerticalNormalizedPosition(), std::string(code) == "AF" ? 1.f : 0.f,
                    1e-4f)
            << "as far as the list allows near its ends";
    }
    s.page.Tap(SHEET + "Back");
    ASSERT_EQ(s.confirmed.size(), 1u);
    // Going back hands over no value although FR is still marked, so the opener can tell it from a
    // confirmed choice.
    EXPECT_EQ(s.confirmed[0], std::nullopt);
    s.page.PressBack();
    EXPECT_EQ(s.confirmed.size(), 2u) << "the back key does the same";
    // Closing is left to the opener: two back actions in a row both reach the callback, and the
    // sheet is still there afterwards.
    EXPECT_FALSE(s.page.Find("SelectCountry")->IsDestroying()) << "the sheet never closes itself";
}

TEST(CountryPicker, SearchFiltersByEitherNameOrCodeInAnyCase) {
    for (auto language : {Language::Chinese, Language::English}) {
        SCOPED_TRACE(PageDriver::LanguageName(language));
        CountrySheet s(language);
        s.Init("CN", true);
        s.page.Tap(SHEET + "Search/Field");
        s.page.Type("CHI");
        const auto chi = s.ShownCodes();
        EXPECT_EQ(chi, CodesMatching("chi"));
        // Naming two countries that must be found keeps the comparison above from passing with two
        // empty lists.
        EXPECT_NE(std::find(chi.begin(), chi.end(), "CN"), chi.end());
        EXPECT_NE(std::find(chi.begin(), chi.end(), "CL"), chi.end()) << "Chile";
        s.page.Paste("");
        // One backspace for each of the three letters typed before, after which the filter has
        // nothing left to match.
        s.page.Backspace();
        s.page.Backspace();
        s.page.Backspace();
        EXPECT_EQ(s.ShownCodes().size(), s.sheet->_items.size()) << "an empty search shows every row";
        s.page.Paste("兰");
        const auto lan = s.ShownCodes();
        // The Chinese character has to find the same countries while the sheet is in English,
        // since both names are searched whatever language is shown.
        EXPECT_EQ(lan, CodesMatching("兰"));
        EXPECT_GE(lan.size(), 5u);
        EXPECT_EQ(std::find(lan.begin(), lan.end(), "CN"), lan.end());
        EXPECT_TRUE(s.SubmitShown()) << "a marked row filtered out stays chosen";
        EXPECT_EQ(s.sheet->GetSelectedCode(), "CN");
        s.page.WaitSeconds(0.5); // the shortened list springs back into view
        EXPECT_EQ(s.page.Overflowing(), std::vector<std::string>{});
        s.page.Screenshot("CountryPicker", "Search");
    }
}

TEST(CountryPicker, AnUnlistedCodeIsNoSelectionAndAShortListIsNotScrolled) {
    CountrySheet s;
    s.Init("XX", true);
    EXPECT_FALSE(s.sheet->_hasSelection);
    EXPECT_FALSE(s.SubmitShown()) << "nothing to submit until a row is tapped";
    EXPECT_EQ(s.sheet->GetSelectedCode(), std::nullopt);
    // Called directly because the button is hidden without a selection. The loading overlay
    // appears when a request starts, so its absence shows that none did.
    s.sheet->OnSubmit();
    EXPECT_FALSE(Zove::UI::Components::LoadingUI::IsShowing()) << "no request for a country nobody chose";

    auto& countries = LanguageManager::Instance()->countryList;
    // This is a reference to the manager's own table, so shortening it changes what the next Init
    // builds from. Three rows fit the view, and choosing the last of them must not move the list.
    countries.resize(3);
    s.Init(countries[2].code.value(), true);
    EXPECT_TRUE(s.Marked(*countries[2].code));
    EXPECT_EQ(s.sheet->scrollRect->Content()->anchoredPosition.y, 0.f) << "a list that fits is not scrolled";
    countries.clear();
    // AF is a known code in the full table, yet with the table emptied there must be neither rows
    // left over from the previous Init nor a failure.
    s.Init("AF", true);
    EXPECT_TRUE(s.sheet->_items.empty()) << "without a country table the sheet stays empty";
}

TEST(CountryPicker, ScreenshotsOfTheChosenRowInBothLanguages) {
    for (auto language : {Language::Chinese, Language::English}) {
        CountrySheet s(language);
        s.Init("DE", true);
        EXPECT_EQ(s.page.Overflowing(), std::vector<std::string>{});
        s.page.Screenshot("CountryPicker", "Chosen");
    }
}

namespace {

// The sheet with the cloud client against the stand-in cloud, signed in.
struct CountrySubmit : ::testing::Test {
    // The page comes first among the members, so its runtime exists before SetUp creates the
    // manager objects in it.
    CountrySheet s;
    ZoveCloud::CloudServer server;
    Zove::Managers::DataManager* data = nullptr;
    Runtime::LogCapture logs;
    // What the toast showed, read from its log line.
    std::vector<std::string> Toasts() const {
        std::vector<std::string> shown;
        for (const auto& e : logs.Entries()) {
            const auto at = e.text.find("[ToastUI] 提示: ");
            if (at != std::string::npos)
                shown.push_back(e.text.substr(at + std::string("[ToastUI] 提示: ").size()));
        }
        return shown;
    }
    std::string userId;

    // The order matters: the server must run before its address is known, the managers get a frame
    // before they are used, and the token can only be issued for a user the server already has.
    // The session's user carries no country, so one found there later must come from a submit.
    void SetUp() override {
        Platform::Reachability::SetOverride(std::nullopt);
        ASSERT_GT(server.Start(), 0);
        auto* http =
            Runtime::Object::Create("HttpRequestManager")->AddComponent<Zove::Network::HttpRequestManager>();
        http->SetBaseUrl(server.BaseUrl());
        http->AddGlobalHeader("Content-Type", "application/json");
        Runtime::Object::Create("NetworkCtrl")->AddComponent<Zove::Network::NetworkCtrl>();
        data = Runtime::Object::Create("DataManager")->AddComponent<Zove::Managers::DataManager>();
        s.page.WaitFrames(1);
        ZoveCloud::UserSeed seed;
        seed.email = "ann@zove.test";
        seed.pin = "246810";
        userId = server.State().AddUser(seed);
        Zove::Managers::UserInfo user;
        user.id = userId;
        user.email = seed.email;
        data->SetToken(server.State().IssueToken(userId), user);
        s.Init("", false);
    }
    // The server is stopped explicitly, before the page and the other members are destroyed.
    void TearDown() override { server.Stop(); }
    // Zero-length frames while a request is on the wire, so the manual clock never times it out.
    void AwaitReply() {
        for (int i = 0; i < 2'000'000 && (Platform::HttpClient::Main().ActiveCount() > 0 ||
                                          Zove::UI::Components::LoadingUI::IsShowing());
             ++i)
            s.page.Driver().Step(1, Platform::HttpClient::Main().ActiveCount() > 0 ? 0.0 : 0.25);
    }
};

} // namespace

TEST_F(CountrySubmit, AStoredCountryGoesIntoTheSessionAndBackToTheOpener) {
    s.sheet->SelectCountryByCode("JP");
    s.page.Tap(SHEET + "Submit");
    // The overlay is up right after the tap, before any reply can have been handled.
    EXPECT_TRUE(Zove::UI::Components::LoadingUI::IsShowing());
    AwaitReply();
    EXPECT_FALSE(Zove::UI::Components::LoadingUI::IsShowing());
    ASSERT_EQ(s.confirmed.size(), 1u);
    EXPECT_EQ(s.confirmed[0], "JP");
    EXPECT_EQ(data->userInfo.country_code, "JP");
    std::string stored;
    // Reads the server's own record, so the check does not rest on what the client believes it
    // sent. The text is copied out while the callback has access to the data.
    server.State().With([&](ZoveCloud::CloudData& d) { stored = d.FindAccount(userId)->countryCode; });
    EXPECT_EQ(stored, "JP");
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(CountrySubmit, ARefusalOnlyShowsTheServersMessageAndKeepsTheSheet) {
    // The transport succeeds with status 200 and the refusal is only in the body's code, so the
    // client has to judge by the body. The reply must be registered before the tap that sends the
    // request.
    server.Faults().Add(
        "PUT", "/api/v1/user/country-code",
        ZoveCloud::FaultAction::Reply(200, R"({"code": 500, "message": "服务繁忙", "data": null})"));
    s.sheet->SelectCountryByCode("JP");
    s.page.Tap(SHEET + "Submit");
    AwaitReply();
    EXPECT_FALSE(Zove::UI::Components::LoadingUI::IsShowing());
    EXPECT_TRUE(s.confirmed.empty());
    EXPECT_FALSE(data->userInfo.country_code.has_value());
    EXPECT_EQ(Toasts(), (std::vector<std::string>{"服务繁忙"}));
    EXPECT_TRUE(s.SubmitShown()) << "the user may submit again";
    EXPECT_EQ(s.sheet->GetSelectedCode(), "JP");
}
