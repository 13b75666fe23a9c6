#pragma once

#include <optional>

namespace Platform {

// Whether the host can reach a network: from its interfaces, or from an override set by tests.
class Reachability {
public:
    enum class Status : int {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    };

    // The override when one is set, else the interfaces.
    static Status Query();
    // Any interface that is up, running, not loopback and has an address counts as a
    // local-area network; Linux has no carrier data.
    static Status FromInterfaces();
    // Tests set any answer, also values the enumeration does not name; nullopt clears it.
    static void SetOverride(std::optional<Status> status);
};

} // namespace Platform
