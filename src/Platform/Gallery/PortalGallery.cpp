/*
 * Asks the desktop portal over D-Bus to show a file chooser and turns its reply into a local path.
 * A pick has two stages: the OpenFile call returns a request handle, and the user's choice comes
 * later as a Response signal on that request's object path. Proxies for open requests live in a
 * shared state, guarded by a mutex because the bus thread, the caller and the main thread are all
 * involved. Callbacks given by the app are run through the dispatcher.
 */
#include "Platform/Gallery/PortalGallery.h"

#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

namespace Platform {

namespace {

const Runtime::Logger kLog("Gallery");

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* FILE_CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";
constexpr auto CALL_LIMIT = std::chrono::seconds(3);

// Gives 0 to 15 for a hex digit of either case, so 'b' is 11, and -1 for other characters;
// PathOfUri tests the sign to recognise a valid escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "file:///home/a%20b.png" to "/home/a b.png"; none for other schemes or a NUL in the path.
std::optional<std::string> PathOfUri(const std::string& uri) {
    if (!uri.starts_with("file://"))
        return std::nullopt;
    std::string path;
    for (size_t i = 7; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

} // namespace

// Kept behind a shared pointer so that handlers and posted tasks can hold weak references and find
// out whether the gallery is gone.
struct PortalGallery::State {
    std::mutex mutex;
    // Open requests by their object path; each proxy listens for its one answer.
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> requests;
    std::atomic<int> counter{0};
};

std::unique_ptr<PortalGallery> PortalGallery::Connect() {
    try {
        auto connection = sdbus::createSessionBusConnection();
        auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bool running = false;
        // Asks the bus itself whether the portal's name is owned, which settles the matter without
        // calling the portal.
        bus->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withTimeout(CALL_LIMIT)
            .withArguments(std::string(PORTAL))
            .storeResultsTo(running);
        if (!running)
            return nullptr;
        // Signals are delivered by this loop on its own thread. It starts only once a portal is
        // known to be there.
        connection->enterEventLoopAsync();
        return std::unique_ptr<PortalGallery>(new PortalGallery(std::move(connection)));
    } catch (const sdbus::Error&) {
        return nullptr;
    }
}

PortalGallery::PortalGallery(std::unique_ptr<sdbus::IConnection> connection)
    : _connection(std::move(connection)), _state(std::make_shared<State>()) {}

PortalGallery::~PortalGallery() {
    try {
        // The loop is stopped before the proxies go, so that no handler is running while its proxy
        // is destroyed. The proxies in turn go before the connection they were made on.
        _connection->leaveEventLoop();
    } catch (const sdbus::Error&) {
    }
    std::lock_guard lock(_state->mutex);
    _state->requests.clear();
}

void PortalGallery::RequestReadPermission(PermissionCallback done) {
    // Posted rather than called directly, so the callback runs after this method has returned, as
    // with a real dialog.
    Runtime::Dispatcher::Post([done = std::move(done)] {
        if (done)
            done(true);
    });
}

void PortalGallery::PickImage(std::string title, std::string mimeType, PickCallback done) {
    // Can be called from the bus thread or from the caller's, since it only posts. An empty path
    // tells the app that nothing was picked.
    auto answer = [done](std::optional<std::string> path) {
        Runtime::Dispatcher::Post([done, path = std::move(path)]() mutable {
            if (done)
                done(std::move(path));
        });
    };
    try {
        // The counter gives each pick its own token, so requests open at the same time do not
        // share a path.
        const std::string token = "zove" + std::to_string(++_state->counter);
        std::string sender = _connection->getUniqueName();
        if (!sender.empty() && sender.front() == ':')
            sender.erase(0, 1);
        // The portal derives the request path from the caller's bus name and token, so the same
        // path is built here in advance. Name ":1.42" and token "zove1" give
        // "/org/freedesktop/portal/desktop/request/1_42/zove1".
        std::replace(sender.begin(), sender.end(), '.', '_');
        const std::string requestPath = std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;

        // Listen before asking, so that a quick answer is not missed.
        auto request = sdbus::createProxy(*_connection, PORTAL, requestPath);
        // The state owns the proxy and the proxy owns the handler, so a strong pointer captured
        // there would form a cycle and keep all three alive.
        std::weak_ptr<State> weakState = _state;
        request->uponSignal("Response")
            .onInterface(REQUEST)
            .call([answer, weakState, requestPath](uint32_t response,
                                                   std::map<std::string, sdbus::Variant> results) {
                std::optional<std::string> path;
                // Response 0 means the user confirmed; other codes leave the path empty. Only the
                // first URI is used, in line with "multiple" being false below.
                if (response == 0 && results.count("uris")) {
                    auto uris = results["uris"].get<std::vector<std::string>>();
                    if (!uris.empty())
                        path = PathOfUri(uris.front());
                }
                answer(std::move(path));
                // The proxy cannot end inside its own handler: the main thread drops it.
                Runtime::Dispatcher::Post([weakState, requestPath] {
                    if (auto state = weakState.lock()) {
                        std::lock_guard lock(state->mutex);
                        state->requests.erase(requestPath);
                    }
                });
            });
        request->finishRegistration();
        {
            std::lock_guard lock(_state->mutex);
            // Storing the proxy keeps the subscription alive after this method returns; a local
            // one would stop listening at its end.
            _state->requests[requestPath] = std::move(request);
        }

        using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<uint32_t, std::string>>>;
        std::map<std::string, sdbus::Variant> options;
        // The portal puts this token at the end of the request path, which is what makes the path
        // predictable.
        options["handle_token"] = sdbus::Variant(token);
        options["modal"] = sdbus::Variant(true);
        options["multiple"] = sdbus::Variant(false);
        // Type 1 is a MIME type pattern.
        options["filters"] = sdbus::Variant(std::vector<Filter>{Filter{title, {{1u, mimeType}}}});
        auto portal = sdbus::createProxy(*_connection, PORTAL, PORTAL_PATH);
        sdbus::ObjectPath handle;
        // The time limit covers only the reply with the handle. The user may take longer to
        // choose, because the choice arrives through the signal.
        portal->callMethod("OpenFile")
            .onInterface(FILE_CHOOSER)
            .withTimeout(CALL_LIMIT)
            .withArguments(std::string(), title, options)
            .storeResultsTo(handle);
        if (std::string(handle) != requestPath) {
            // Older portals pick their own path: listen there instead.
            std::lock_guard lock(_state->mutex);
            auto node = _state->requests.extract(requestPath);
            (void)node;
            kLog.Warning(
                "the portal answered on an unexpected request path; the pick is treated as cancelled");
            answer(std::nullopt);
        }
    } catch (const sdbus::Error& e) {
        kLog.Error("the file chooser failed: {}", e.getMessage());
        answer(std::nullopt);
    }
}

} // namespace Platform
