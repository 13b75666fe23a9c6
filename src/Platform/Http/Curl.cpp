#include "Platform/Http/Curl.h"

#include "Platform/SharedLibraries.h"
#include "Runtime/Log.h"

#include <future>

namespace Platform {

namespace {

const Runtime::Logger kLog("Curl");

// The soname of libcurl's ABI since 7.16, whatever the release.
constexpr const char* LIBRARY = "libcurl.so.4";

std::optional<Curl> Loaded() {
    const std::string names[] = {LIBRARY};
    auto api = Curl::Open(names);
    if (api && api->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        kLog.Error("the HTTP library cannot be initialised");
        return std::nullopt;
    }
    return api;
}

} // namespace

std::optional<Curl> Curl::Open(std::span<const std::string> libraries) {
    auto findAll = [](SharedLibraries& found, Curl& api) {
#define ZOVE_CURL_FIND(name) found.Find("curl_" #name, api.name);
        ZOVE_CURL_FUNCTIONS(ZOVE_CURL_FIND)
#undef ZOVE_CURL_FIND
    };
    return SharedLibraries::Load<Curl>(kLog, "the HTTP library", libraries, findAll);
}

const Curl* Curl::Api() {
    static const std::optional<Curl> api = Loaded();
    return api ? &*api : nullptr;
}

void Curl::OpenEarly() {
    // Joined at exit (the future's destructor) rather than left running past main.
    static const std::future<void> opening = std::async(std::launch::async, [] { Api(); });
}

} // namespace Platform
