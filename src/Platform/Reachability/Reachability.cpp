/*
 * Answers from a process-wide override when one is stored, otherwise by walking the host's
 * interface list. Nothing is sent, so a positive answer speaks of a local interface, not of a
 * server that responds.
 */
#include "Platform/Reachability/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>

namespace Platform {

namespace {

// Lies outside the named statuses; an override with this very value would read as none.
constexpr int NO_OVERRIDE = -1000;
std::atomic<int> g_override{NO_OVERRIDE};

} // namespace

Reachability::Status Reachability::Query() {
    const int value = g_override.load();
    if (value != NO_OVERRIDE)
        return static_cast<Status>(value);
    return FromInterfaces();
}

Reachability::Status Reachability::FromInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return Status::NotReachable;
    bool reachable = false;
    for (ifaddrs* i = list; i && !reachable; i = i->ifa_next) {
        // An entry may carry no address, and its family must not be read then.
        if (!i->ifa_addr)
            continue;
        const int family = i->ifa_addr->sa_family;
        const unsigned flags = i->ifa_flags;
        reachable = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    // Frees from the head, which is why the loop walks with its own pointer.
    freeifaddrs(list);
    return reachable ? Status::ReachableViaLocalAreaNetwork : Status::NotReachable;
}

void Reachability::SetOverride(std::optional<Status> status) {
    g_override.store(status ? static_cast<int>(*status) : NO_OVERRIDE);
}

} // namespace Platform
