/*
 * Hands one registry to the learning, ranking, video, self and help page groups in turn, so that a
 * single call registers the component types these content pages need; it keeps no state itself.
 */
#include "UI/Pages/ContentPageComponents.h"

#include "UI/Pages/Ranking/RankingComponents.h"
#include "UI/Pages/Safetylearning/SafetylearningComponents.h"
#include "UI/Pages/SelfPage/HelpPageComponents.h"
#include "UI/Pages/SelfPage/SelfPageComponents.h"
#include "UI/Pages/VideoPage/VideoPageComponents.h"

namespace Zove::UI::Pages {

void ContentPageComponents::RegisterAll(Runtime::ComponentRegistry& registry) {
    SafetylearningComponents::RegisterAll(registry);
    RankingComponents::RegisterAll(registry);
    VideoPageComponents::RegisterAll(registry);
    SelfPageComponents::RegisterAll(registry);
    HelpPageComponents::RegisterAll(registry);
}

} // namespace Zove::UI::Pages
