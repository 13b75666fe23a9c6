/*
 * Opens a list of libraries, resolves functions across them and drops them all if anything is
 * missing. Load drives the order: Open, then a Lookup per function, then Keep. No destructor
 * closes the handles, so the function pointers outlive this object.
 */
#include "Platform/SharedLibraries.h"

#include <dlfcn.h>

namespace Platform {

std::optional<SharedLibraries> SharedLibraries::Open(const Runtime::Logger& log, std::string what,
                                                     std::span<const std::string> names) {
    SharedLibraries libraries(log, std::move(what));
    for (const auto& name : names) {
        // RTLD_NOW: a library that cannot bind fails here, on the loading thread, not at a call.
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Read and logged before Close, whose dlclose calls may replace the message.
            const char* why = dlerror();
            log.Error("{} cannot be opened: {}", libraries._what, why ? why : name);
            libraries.Close();
            return std::nullopt;
        }
        libraries._handles.push_back(handle);
    }
    return libraries;
}

void* SharedLibraries::Lookup(const char* symbol) {
    for (void* handle : _handles) {
        if (void* found = dlsym(handle, symbol))
            return found;
    }
    // Only the first missing name is kept; lookups continue, and Keep turns it into the failure.
    if (_missing.empty())
        _missing = symbol;
    return nullptr;
}

bool SharedLibraries::Keep() {
    if (_missing.empty())
        return true;
    _log->Error("{} cannot be opened: {} is in none of them", _what, _missing);
    Close();
    return false;
}

void SharedLibraries::Close() {
    for (void* handle : _handles)
        dlclose(handle);
    // Emptied so that a second Close cannot release the same handles again.
    _handles.clear();
}

} // namespace Platform
