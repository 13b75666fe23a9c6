#include "Platform/Media/Ffmpeg.h"

#include "Runtime/Log.h"

#include <dlfcn.h>

#include <type_traits>
#include <vector>

namespace Platform {

namespace {

const Runtime::Logger kLog("Ffmpeg");

// The names the headers were built for: a library of another major version has another ABI.
std::string Soname(const char* name, int major) {
    return std::string("lib") + name + ".so." + std::to_string(major);
}

std::vector<std::string> DecodingLibraries() {
    return {Soname("avutil", LIBAVUTIL_VERSION_MAJOR), Soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
            Soname("avformat", LIBAVFORMAT_VERSION_MAJOR), Soname("swscale", LIBSWSCALE_VERSION_MAJOR),
            Soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};
}

std::optional<Ffmpeg> Loaded(bool devices) {
    auto libraries = DecodingLibraries();
    if (devices)
        libraries.push_back(Soname("avdevice", LIBAVDEVICE_VERSION_MAJOR));
    return Ffmpeg::Open(libraries, devices);
}

} // namespace

std::optional<Ffmpeg> Ffmpeg::Open(std::span<const std::string> libraries, bool devices) {
    std::vector<void*> handles;
    auto fail = [&](const std::string& why) -> std::optional<Ffmpeg> {
        kLog.Error("the media libraries cannot be opened: {}", why);
        for (void* handle : handles)
            dlclose(handle);
        return std::nullopt;
    };
    for (const auto& name : libraries) {
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            return fail(why ? why : name);
        }
        handles.push_back(handle);
    }
    Ffmpeg api;
    const char* missing = nullptr;
    auto find = [&](const char* symbol, auto& pointer) {
        for (void* handle : handles) {
            if (void* found = dlsym(handle, symbol)) {
                pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(found);
                return;
            }
        }
        if (!missing)
            missing = symbol;
    };
#define ZOVE_FFMPEG_FIND(name) find(#name, api.name);
    ZOVE_FFMPEG_DECODING(ZOVE_FFMPEG_FIND)
    if (devices) {
        ZOVE_FFMPEG_DEVICES(ZOVE_FFMPEG_FIND)
    }
#undef ZOVE_FFMPEG_FIND
    if (missing)
        return fail(std::string(missing) + " is in none of them");
    return api;
}

const Ffmpeg* Ffmpeg::Decoding() {
    static const std::optional<Ffmpeg> api = Loaded(false);
    return api ? &*api : nullptr;
}

const Ffmpeg* Ffmpeg::Devices() {
    static const std::optional<Ffmpeg> api = Loaded(true);
    return api ? &*api : nullptr;
}

} // namespace Platform
