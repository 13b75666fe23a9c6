/*
 * Builds library names from the header versions, then has SharedLibraries open them and fill a
 * table of function pointers. Decoding() and Devices() each keep a table of their own, made on the
 * first call. Both go through Open, which differs for them only in the device library and its
 * functions.
 */
#include "Platform/Media/Ffmpeg.h"

#include "Platform/SharedLibraries.h"
#include "Runtime/Log.h"

#include <vector>

namespace Platform {

namespace {

const Runtime::Logger kLog("Ffmpeg");

// The names the headers were built for: a library of another major version has another ABI.
std::string Soname(const char* name, int major) {
    // With major version 61, "avcodec" becomes "libavcodec.so.61".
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
    auto findAll = [devices](SharedLibraries& found, Ffmpeg& api) {
// Turns a listed name into both the symbol text and the member that receives it, so the header's
// lists alone decide what is looked up.
#define ZOVE_FFMPEG_FIND(name) found.Find(#name, api.name);
        ZOVE_FFMPEG_DECODING(ZOVE_FFMPEG_FIND)
        if (devices) {
            ZOVE_FFMPEG_DEVICES(ZOVE_FFMPEG_FIND)
        }
#undef ZOVE_FFMPEG_FIND
    };
    return SharedLibraries::Load<Ffmpeg>(kLog, "the media libraries", libraries, findAll);
}

const Ffmpeg* Ffmpeg::Decoding() {
    // A failed load is kept too: later calls return null without trying again.
    static const std::optional<Ffmpeg> api = Loaded(false);
    return api ? &*api : nullptr;
}

const Ffmpeg* Ffmpeg::Devices() {
    static const std::optional<Ffmpeg> api = Loaded(true);
    return api ? &*api : nullptr;
}

} // namespace Platform
