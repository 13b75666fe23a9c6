/*
 * Routes are tried in the order they were added, and the first whose method and whole path match
 * decides the reply. A failed token check therefore ends the search with Unauthorized instead of
 * moving on to later routes. Handlers receive the path's capture groups and the user id through
 * ApiCall.
 */
#include "cloud/Router.h"

namespace ZoveCloud {

void Router::Add(std::string method, const std::string& pattern, Access access, Handler handler) {
    _routes.push_back({std::move(method), std::regex(pattern), access, std::move(handler)});
}

std::optional<ApiReply> Router::Dispatch(const LoggedRequest& request, const std::string& baseUrl,
                                         const TokenCheck& tokens) const {
    for (const auto& route : _routes) {
        std::smatch match;
        if (route.method != request.method || !std::regex_match(request.path, match, route.pattern)) {
            continue;
        }
        ApiCall call{request, {}, {}, baseUrl};
        for (std::size_t i = 1; i < match.size(); ++i) {
            call.groups.push_back(match[i].str());
        }
        if (route.access != Access::Public) {
            std::string token = request.Header("token");
            // A "token" query parameter wins over the header even when it is empty, which then
            // counts as no token.
            if (route.access == Access::TokenOrQuery && request.HasParam("token")) {
                token = request.Param("token");
            }
            auto user = token.empty() ? std::nullopt : tokens(token);
            if (!user) {
                return ApiReply::Unauthorized();
            }
            call.userId = *user;
        }
        return route.handler(call);
    }
    return std::nullopt;
}

} // namespace ZoveCloud
