#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZoveCloud {

// A piece of an event stream and the pause before it is written.
struct StreamPiece {
    std::chrono::milliseconds pauseBefore{0};
    std::string text;
};

// What the server does with one attempt of a scripted method and path.
struct FaultAction {
    enum class Kind {
        Reply,    // the given status and body instead of normal handling
        Delay,    // wait, then handle normally
        Silence,  // hold the connection without a reply until the wait ends, then close it
        Drop,     // close the connection without a reply
        Truncate, // handle normally, but send only the first bytes of the body under the full length
        Stream,   // an event stream of the given pieces, then close
    };

    Kind kind = Kind::Reply;
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds wait{0};
    std::size_t sentBytes = 0;
    std::vector<StreamPiece> pieces;

    static FaultAction Reply(int status, std::string body = {}, std::string contentType = "application/json");
    static FaultAction Delay(std::chrono::milliseconds wait);
    static FaultAction Silence(std::chrono::milliseconds limit);
    static FaultAction Drop();
    static FaultAction Truncate(std::size_t sentBytes);
    static FaultAction Stream(std::vector<StreamPiece> pieces);
};

// Per method and path, the actions for the next attempts, used up one per request;
// once a script has run out, requests are handled normally.
class FaultScript {
public:
    void Add(std::string_view method, std::string_view path, std::vector<FaultAction> actions);
    void Add(std::string_view method, std::string_view path, FaultAction action);
    void Clear();

    std::optional<FaultAction> Next(std::string_view method, std::string_view path);
    std::size_t Remaining(std::string_view method, std::string_view path) const;

private:
    static std::string Key(std::string_view method, std::string_view path);

    mutable std::mutex _mutex;
    std::map<std::string, std::deque<FaultAction>> _scripts;
};

} // namespace ZoveCloud
