#pragma once

#include "cloud/ApiCall.h"
#include "cloud/ApiReply.h"

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace ZoveCloud {

// Who may call a route: anyone, a "token" header of a signed-in user, or the same token
// given as the "token" query parameter (the event stream, which cannot always set headers).
enum class Access { Public, Token, TokenOrQuery };

class Router {
public:
    using Handler = std::function<ApiReply(const ApiCall&)>;
    // The user id behind a token; nothing for an unknown token.
    using TokenCheck = std::function<std::optional<std::string>(const std::string&)>;

    void Add(std::string method, const std::string& pattern, Access access, Handler handler);

    // A handler that calls a member function of an endpoint class.
    template <class Api> static Handler Method(Api* api, ApiReply (Api::*fn)(const ApiCall&)) {
        return [api, fn](const ApiCall& call) { return (api->*fn)(call); };
    }

    // Nothing when no route matches the method and path.
    std::optional<ApiReply> Dispatch(const LoggedRequest& request, const std::string& baseUrl,
                                     const TokenCheck& tokens) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Access access;
        Handler handler;
    };
    std::vector<Route> _routes;
};

} // namespace ZoveCloud
