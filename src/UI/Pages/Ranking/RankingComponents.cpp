/*
 * Makes the leaderboard's two components and its tab call known to the registry, linking the names
 * used in templates to C++ members. The tab call ends in RankPageCtrl::OnClickRankType, which
 * loads the chosen period.
 */
#include "UI/Pages/Ranking/RankingComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"
#include "UI/Pages/Ranking/RankPageCtrl.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

void RankingComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // The page's name stands for the whole set, so a repeated call registers nothing twice.
    if (r.Find("RankPageCtrl"))
        return;
    // The strings are the lookup names: renaming a member leaves templates working as long as its
    // string stays the same.
    Runtime::ComponentFields<RankItem>()
        .Field("nameText", &RankItem::nameText)
        .Field("countText", &RankItem::countText)
        .Field("avatar", &RankItem::avatar)
        .Field("rankText", &RankItem::rankText)
        .Field("country", &RankItem::country)
        .Field("normalAvatar", &RankItem::normalAvatar)
        .RegisterIn(r, "RankItem");
    Runtime::ComponentFields<RankPageCtrl>()
        .Field("logoImage", &RankPageCtrl::logoImage)
        .Field("logos", &RankPageCtrl::logos)
        .Field("rankContent", &RankPageCtrl::rankContent)
        .Field("rankItemTemplate", &RankPageCtrl::rankItemTemplate)
        .Field("top3Rank", &RankPageCtrl::top3Rank)
        .Field("selfRank", &RankPageCtrl::selfRank)
        .Field("back", &RankPageCtrl::back)
        .Field("changeTypeBtns", &RankPageCtrl::changeTypeBtns)
        .RegisterIn(r, "RankPageCtrl");
    // The tab buttons name their period: {"call": "RankPageCtrl.OnClickRankType", "arg": 2}.
    r.RegisterMethod("RankPageCtrl.OnClickRankType", [](Runtime::Object& target, const nlohmann::json& arg) {
        // Looks on the target object itself, so the call has to be aimed at the object that
        // carries the page.
        auto* page = target.GetComponent<RankPageCtrl>();
        // The integer 2 passes, while 2.0 or a quoted 2 is ignored. Range checking is left to
        // OnClickRankType.
        if (page && arg.is_number_integer())
            page->OnClickRankType(arg.get<int>());
    });
}

} // namespace Zove::UI::Pages
