// The portal path of the gallery against a small stand-in of the desktop portal's file chooser,
// on a private session bus.
#include "Platform/Gallery/PortalGallery.h"
#include "Platform/Gallery/Gallery.h"
#include "Platform/RunUntil.h"
#include "Platform/ScopedEnv.h"
#include "PrivateBluez.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* FILE_CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";

using Options = std::map<std::string, sdbus::Variant>;

// Answers OpenFile as the portal does: the request's object path (from the caller's name and its
// token) as the reply, then the Response signal on that path with the scripted answer.
class PortalStandIn {
public:
    // The script for a pick. It stays in force until Script replaces it and is not used up by a
    // request.
    struct Answer {
        uint32_t response = 0; // 0 chosen, 1 cancelled
        std::vector<std::string> uris;
        bool ownPath = false; // answer on a path of its own, as older portals do
    };
    // What one OpenFile call carried, kept so that the test can compare it with what it asked for.
    struct Asked {
        std::string title;
        std::string token;
        std::string mimeType;
    };

    explicit PortalStandIn(const std::string& address)
        : _connection(sdbus::createSessionBusConnectionWithAddress(address)) {
        // The name is claimed before the object is there. A call that arrives in between waits,
        // because nothing is handled until the event loop starts as the last step.
        _connection->requestName(PORTAL);
        _object = sdbus::createObject(*_connection, PORTAL_PATH);
        // The signature stands for two strings (parent window and title) and a map of options; the
        // reply is one object path.
        _object->registerMethod(FILE_CHOOSER, "OpenFile", "ssa{sv}", "o",
                                [this](sdbus::MethodCall call) { OpenFile(std::move(call)); });
        _object->finishRegistration();
        _connection->enterEventLoopAsync();
    }
    // Stops the loop's thread before any member is destroyed; otherwise OpenFile could still be
    // using the mutex and the lists.
    ~PortalStandIn() { _connection->leaveEventLoop(); }

    void Script(Answer answer) {
        std::lock_guard lock(_mutex);
        _answer = std::move(answer);
    }
    // Returns a copy made under the lock, since the event loop's thread appends to the list.
    std::vector<Asked> Requests() const {
        std::lock_guard lock(_mutex);
        return _asked;
    }

private:
    // Runs on the event loop's thread, while Script and Requests are called from the test's
    // thread.
    void OpenFile(sdbus::MethodCall call) {
        std::string parent, title;
        Options options;
        // The arguments have to be read in the order of the registered signature.
        call >> parent >> title >> options;
        // A call without a handle_token makes at() throw, so a missing token does not pass
        // unnoticed.
        Asked asked{title, options.at("handle_token").get<std::string>(), ""};
        using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<uint32_t, std::string>>>;
        // A filter is a name with a list of (kind, pattern) pairs. The pattern of the first pair
        // in the first filter is kept, and mimeType stays empty without one.
        if (options.count("filters")) {
            auto filters = options.at("filters").get<std::vector<Filter>>();
            if (!filters.empty() && !std::get<1>(filters.front()).empty())
                asked.mimeType = std::get<1>(std::get<1>(filters.front()).front());
        }
        // Turns the caller's bus name into a path element: ":1.42" loses its colon and becomes
        // "1_42". With the token zove1 the path then ends in /request/1_42/zove1.
        std::string sender = call.getSender().substr(1);
        std::replace(sender.begin(), sender.end(), '.', '_');
        // Held until the signal is out, so the script cannot change halfway through an answer.
        std::lock_guard lock(_mutex);
        _asked.push_back(asked);
        const std::string path = std::string(PORTAL_PATH) + "/request/" + sender + "/" +
                                 (_answer.ownPath ? std::string("portal7") : asked.token);
        // The reply goes out before the signal, so the caller learns the request's path before the
        // answer on it arrives.
        auto reply = call.createReply();
        reply << sdbus::ObjectPath(path);
        reply.send();
        auto request = sdbus::createObject(*_connection, path);
        request->registerSignal(REQUEST, "Response", "ua{sv}");
        request->finishRegistration();
        Options results;
        // A cancelled answer has no addresses, and the key is then left out instead of sent as an
        // empty list.
        if (!_answer.uris.empty())
            results["uris"] = sdbus::Variant(_answer.uris);
        request->emitSignal("Response").onInterface(REQUEST).withArguments(_answer.response, results);
        // Kept in the list because the object leaves the bus when it is destroyed.
        _requests.push_back(std::move(request));
    }

    // Declared first and so destroyed last, after the objects that were created on it.
    std::unique_ptr<sdbus::IConnection> _connection;
    std::unique_ptr<sdbus::IObject> _object;
    mutable std::mutex _mutex;
    Answer _answer;
    std::vector<Asked> _asked;
    std::vector<std::unique_ptr<sdbus::IObject>> _requests;
};

} // namespace

TEST(PortalGallery, PicksThroughTheDesktopPortalOnTheSessionBus) {
    if (!std::filesystem::exists("/usr/bin/dbus-daemon"))
        GTEST_SKIP() << "no dbus-daemon on this machine (package dbus-daemon) to run a session bus";
    std::string error;
    Tools::PrivateBluez::Options quiet;
    quiet.withBluez = false; // a bare session bus
    auto bus = Tools::PrivateBluez::Start(quiet, error);
    ASSERT_TRUE(bus) << error;
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus->Address());

    // Nobody owns the portal's name yet: the stand-in gallery is taken.
    EXPECT_EQ(Platform::PortalGallery::Connect(), nullptr);
    PortalStandIn portal(bus->Address());
    auto gallery = Platform::PortalGallery::Connect();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(dynamic_cast<Platform::PortalGallery*>(Platform::Gallery::CreateDefault().get()));

    Runtime::Dispatcher::Clear();
    struct Case {
        const char* name;
        PortalStandIn::Answer answer;
        std::optional<std::string> picked;
        const char* logged;
    };
    // The first address must come back as a plain path, with %20 turned into a space. The last
    // case is a valid choice answered on the path ending in portal7 instead of the token's path,
    // and must end as no pick together with a warning.
    const Case cases[] = {
        {"chosen", {0, {"file:///home/u/a%20b.png"}}, "/home/u/a b.png", nullptr},
        {"cancelled", {1, {}}, std::nullopt, nullptr},
        {"not a local file", {0, {"https://example.org/a.png"}}, std::nullopt, nullptr},
        {"answered elsewhere", {0, {"file:///home/u/c.png"}, true}, std::nullopt, "unexpected request path"},
    };
    // Counts the picks made so far. It shows that a pick sends exactly one request, and it
    // predicts the tokens zove1 to zove4.
    size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the pick, because the answer is built on another thread as soon as
        // the call arrives.
        portal.Script(c.answer);
        Runtime::LogCapture log;
        std::vector<std::optional<std::string>> picks;
        const auto main = std::this_thread::get_id();
        std::thread::id answeredOn;
        gallery->PickImage("选择一张图片", "image/*", [&](std::optional<std::string> p) {
            answeredOn = std::this_thread::get_id();
            picks.push_back(std::move(p));
        });
        ASSERT_TRUE(RunUntil([&] { return !picks.empty(); }));
        EXPECT_EQ(picks.front(), c.picked);
        EXPECT_EQ(answeredOn, main);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(Runtime::LogLevel::Warning, c.logged));
        }

        const auto requests = portal.Requests();
        ASSERT_EQ(requests.size(), ++asked);
        EXPECT_EQ(requests.back().title, "选择一张图片");
        EXPECT_EQ(requests.back().mimeType, "image/*");
        // Every pick listens on a request path of its own.
        EXPECT_EQ(requests.back().token, "zove" + std::to_string(asked));
    }
}
