/*
 * Shows the leaderboard of one period and lets the user change the period. Opening the page or
 * choosing a tab starts a request for the current rankType, and its reply rebuilds the whole list:
 * the first three entries fill fixed podium items, later ones fill rows cloned from a template.
 * Each item fills its texts at once and fetches its picture afterwards, with a generation number
 * tying the picture to the fill that asked for it.
 */
#include "UI/Pages/Ranking/RankPageCtrl.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

using Managers::ResponseModels::RankDataListResponse;
constexpr const char* NO_VALUE = "--";

void SetText(const Runtime::WeakRef<Runtime::Text>& text, std::string value) {
    if (auto* t = text.Get())
        t->text = std::move(value);
}

} // namespace

// ---------------------------------------------------------------- item

void RankItem::SetData(const Managers::RankData& data) {
    const uint64_t generation = ++_generation;
    // The default picture goes in first, so a reused item does not show the previous user's while
    // loading, and it stays when there is no address or the load fails.
    if (auto* a = avatar.Get())
        a->sprite = normalAvatar;
    SetText(nameText, data.nickname.value_or(""));
    SetText(countText, std::to_string(data.kill_count));
    const std::string code = data.country_code.value_or("");
    if (code.empty()) {
        SetText(country, NO_VALUE);
    } else {
        auto* language = Managers::LanguageManager::Instance();
        // A code the language manager cannot name leaves the text empty, while a missing code
        // shows the dashes.
        SetText(country, language ? language->GetCountryStr(code).value_or("") : std::string());
    }
    if (!data.avatar.value_or("").empty())
        LoadAvatar(*data.avatar, generation);
    // Ranks start at 1: 12 shows as 12, while 0 or a negative number shows the dashes.
    SetText(rankText, data.rank <= 0 ? std::string(NO_VALUE) : std::to_string(data.rank));
}

// The address is taken by value because the coroutine goes on after SetData has returned, when the
// caller's data may be gone.
Runtime::Task<> RankItem::LoadAvatar(std::string url, uint64_t generation) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    auto texture = co_await network->LoadImageAsync(std::move(url));
    // If an item is filled twice, the first load carries 1 while _generation is 2, so its picture
    // is dropped and the second one's is kept.
    if (!texture || generation != _generation)
        co_return;
    if (auto* a = avatar.Get())
        a->sprite = Runtime::Sprite::Create(std::move(texture), std::nullopt, {0.5f, 0.5f});
}

// ---------------------------------------------------------------- page

std::string_view RankPageCtrl::RankTypeName(RankType type) {
    switch (type) {
    case RankType::daily:
        return "daily";
    case RankType::weekly:
        return "weekly";
    case RankType::monthly:
        return "monthly";
    case RankType::cumulative:
        return "cumulative";
    }
    // Reached only by a number cast to RankType that names none of its values.
    return "daily";
}

void RankPageCtrl::Start() {
    _request = GetRankList();
    auto* language = Managers::LanguageManager::Instance();
    // The language's number is the index into logos, with 1 used when there is no language
    // manager. An index past the end, or an empty entry, keeps the logo already in place.
    const size_t index = language ? static_cast<size_t>(language->languageType) : 1;
    if (auto* logo = logoImage.Get(); logo && index < logos.size() && logos[index]) {
        logo->sprite = logos[index];
        logo->SetNativeSize();
    }
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "RankPageCtrl.Back"});
    if (auto* b = back.Get()) {
        // Cleared first so that one click runs Back once, whatever was bound to the button before.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Back(); }));
    }
}

void RankPageCtrl::Back() {
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

void RankPageCtrl::OnClickRankType(int type) {
    // The number comes from the template's call, so it is checked before the cast to RankType and
    // before the looks change.
    if (type < 0 || type > 3)
        return;
    for (int i = 0; i < static_cast<int>(changeTypeBtns.size()); ++i) {
        auto* look = changeTypeBtns[i].Get();
        if (!look)
            continue;
        // For type 2, index 2 is the only one shown among 0-3, and index 6 the only one hidden
        // among 4-7.
        look->SetActive(i < 4 ? i == type : i != type + 4);
    }
    // Must precede the request, which reads rankType to build its address.
    rankType = static_cast<RankType>(type);
    _request = GetRankList();
}

Runtime::Task<> RankPageCtrl::GetRankList() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    // Shown only after the check for a network, so the early return cannot leave the loading
    // display open.
    Components::LoadingUI::Show();
    const auto response =
        co_await network->Get<RankDataListResponse>(Network::CloudApi::Leaderboard(RankTypeName(rankType)));
    Components::LoadingUI::Hide();
    Network::ResponseCodeHandler::HandleResponse<RankDataListResponse>(
        response,
        [this](const RankDataListResponse& reply) {
            // A reply without data keeps the list on screen; data without a top_list counts as an
            // empty list and clears it.
            if (!reply.data)
                return;
            InitRankUI(reply.data->top_list.value_or(std::vector<Managers::RankData>{}), reply.data->my_rank);
        },
        [this](int code, const std::string& message) { _log.Error("获取排行榜失败: {} {}", code, message); });
}

void RankPageCtrl::InitRankUI(const std::vector<Managers::RankData>& ranks,
                              const std::optional<Managers::RankData>& self) {
    // Rows are clones made by an earlier fill and are destroyed. Podium items are reused, so they
    // are only hidden until an entry claims them.
    for (auto& row : rankItems)
        if (auto* r = row.Get())
            Runtime::Object::Destroy(&r->GetObject());
    rankItems.clear();
    for (auto& item : top3Rank)
        if (auto* i = item.Get())
            i->GetObject().SetActive(false);
    // Of five entries, indexes 0-2 go to the podium and 3-4 become rows. An entry whose podium
    // item is missing is skipped, not moved to a row.
    for (size_t i = 0; i < ranks.size(); ++i) {
        RankItem* item = nullptr;
        if (i < 3) {
            item = i < top3Rank.size() ? top3Rank[i].Get() : nullptr;
        } else if (auto* prototype = rankItemTemplate.Get(); prototype && rankContent.Get()) {
            auto* copy = Runtime::ObjectCloner::Clone(prototype->GetObject(), rankContent.Get());
            item = copy ? copy->GetComponent<RankItem>() : nullptr;
            // Remembered so that the next fill can destroy the row.
            if (item)
                rankItems.push_back(item->WeakAs<RankItem>());
        }
        if (!item)
            continue;
        item->SetData(ranks[i]);
        // Needed for the podium items hidden above, and done after the fill so that old texts do
        // not appear first.
        item->GetObject().SetActive(true);
    }
    if (self)
        if (auto* own = selfRank.Get())
            own->SetData(*self);
}

} // namespace Zove::UI::Pages
