#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Platform {

// The name of the WiFi network the machine is on, as the system reports it (quotes and
// placeholders included: callers clean it up).
class CurrentWifi {
public:
    // What the system said: a name, none without a WiFi link, or why it could not be asked.
    struct Reading {
        std::optional<std::string> name;
        std::optional<std::string> error;
    };

    virtual ~CurrentWifi() = default;
    virtual Reading RawName() = 0;

    // NetworkManager's active access point where NetworkManager runs, none otherwise.
    static CurrentWifi& Instance();
    static void ReplaceInstance(std::unique_ptr<CurrentWifi> wifi);
};

// For tests: a given name, none, or a failure.
class ScriptedWifi : public CurrentWifi {
public:
    std::optional<std::string> name;
    bool fails = false;
    Reading RawName() override;
};

} // namespace Platform
