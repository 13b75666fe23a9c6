/*
 * Fills the table of libnm function pointers at run time, from the one macro list that also
 * declares them.
 */
#include "Platform/Wifi/Libnm.h"

#include "Platform/SharedLibraries.h"
#include "Runtime/Log.h"

namespace Platform {

namespace {

const Runtime::Logger kLog("Libnm");

} // namespace

std::optional<Libnm> Libnm::Open(std::span<const std::string> libraries) {
    auto findAll = [](SharedLibraries& found, Libnm& api) {
#define ZOVE_LIBNM_FIND(name) found.Find(#name, api.name);
        // For g_free this expands to found.Find("g_free", api.g_free).
        ZOVE_LIBNM_FUNCTIONS(ZOVE_LIBNM_FIND)
#undef ZOVE_LIBNM_FIND
    };
    return SharedLibraries::Load<Libnm>(kLog, "the NetworkManager library", libraries, findAll);
}

const Libnm* Libnm::Api() {
    // A failed attempt is kept too, so later calls return null without trying again.
    static const std::optional<Libnm> api = [] {
        const std::string names[] = {"libnm.so.0"};
        return Open(names);
    }();
    return api ? &*api : nullptr;
}

} // namespace Platform
