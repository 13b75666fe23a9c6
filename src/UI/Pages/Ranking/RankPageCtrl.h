#pragma once

#include "Managers/DataBase/StatisticsRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Object;
class Sprite;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

// A podium item, a row or the user's own row. Each fill counts as a new request for its
// avatar, so a picture that arrives after a later fill is dropped rather than shown over it.
class RankItem : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> nameText;
    Runtime::WeakRef<Runtime::Text> countText;
    Runtime::WeakRef<Runtime::Image> avatar;
    Runtime::WeakRef<Runtime::Text> rankText;
    Runtime::WeakRef<Runtime::Text> country;
    std::shared_ptr<Runtime::Sprite> normalAvatar;

    void SetData(const Managers::RankData& data);
    // The fill the avatar belongs to (tests follow loads by it).
    uint64_t Generation() const { return _generation; }

private:
    Runtime::Task<> LoadAvatar(std::string url, uint64_t generation);

    uint64_t _generation = 0;
};

// The users with the most kills for a period: a podium of three, rows for the rest and the
// signed-in user's own place.
class RankPageCtrl : public Runtime::Component {
public:
    enum class RankType : int32_t { daily = 0, weekly = 1, monthly = 2, cumulative = 3 };
    static std::string_view RankTypeName(RankType type);
    static constexpr const char* NETWORK_TOAST = "100036";

    Runtime::WeakRef<Runtime::Image> logoImage;
    std::vector<std::shared_ptr<Runtime::Sprite>> logos;
    Runtime::WeakRef<Runtime::Object> rankContent;
    Runtime::WeakRef<RankItem> rankItemTemplate;
    std::vector<Runtime::WeakRef<RankItem>> top3Rank;
    Runtime::WeakRef<RankItem> selfRank;
    Runtime::WeakRef<Runtime::Button> back;
    // 0-3 the selected looks of daily, weekly, monthly, cumulative; 4-7 their unselected looks.
    std::vector<Runtime::WeakRef<Runtime::Object>> changeTypeBtns;

    RankType rankType = RankType::daily;
    std::vector<Runtime::WeakRef<RankItem>> rankItems;

    Runtime::Task<> GetRankList();
    void OnClickRankType(int type);
    void InitRankUI(const std::vector<Managers::RankData>& ranks,
                    const std::optional<Managers::RankData>& self);
    void Back();

protected:
    void Start() override;

private:
    Runtime::Task<> _request;
    Runtime::Logger _log{"RankPageCtrl"};
};

} // namespace Zove::UI::Pages
