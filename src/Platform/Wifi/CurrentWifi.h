#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Platform {

// The name of the WiFi network the machine is on, as the system reports it (quotes and
// placeholders included: callers clean it up).
class CurrentWifi {
public:
    virtual ~CurrentWifi() = default;
    // None without a WiFi link; throws when the system cannot be asked.
    virtual std::optional<std::string> RawName() = 0;

    // NetworkManager's active access point where NetworkManager runs, none otherwise.
    static CurrentWifi& Instance();
    static void ReplaceInstance(std::unique_ptr<CurrentWifi> wifi);
};

// For tests: a given name, none, or a failure.
class ScriptedWifi : public CurrentWifi {
public:
    std::optional<std::string> name;
    bool fails = false;
    std::optional<std::string> RawName() override;
};

} // namespace Platform
