/*
 * Checks how the FFmpeg libraries are opened at run time and their functions looked up. The good
 * path asks for the shared tables for decoding and for devices, so the libraries must be
 * installed. The failing path opens chosen library lists and expects no table, plus a log line
 * that names the cause.
 */
#include "Platform/Media/Ffmpeg.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

using Platform::Ffmpeg;

TEST(FfmpegLibrariesTest, TheInstalledLibrariesGiveEveryFunction) {
    const Ffmpeg* decoding = Ffmpeg::Decoding();
    ASSERT_NE(decoding, nullptr);
    EXPECT_NE(decoding->avformat_open_input, nullptr);
    EXPECT_NE(decoding->swr_convert, nullptr);
    // The decoding table leaves the device functions null, so they may only be called through
    // Devices().
    EXPECT_EQ(decoding->avdevice_register_all, nullptr);
    EXPECT_EQ(Ffmpeg::Decoding(), decoding); // opened once

    const Ffmpeg* devices = Ffmpeg::Devices();
    ASSERT_NE(devices, nullptr);
    EXPECT_NE(devices->avdevice_list_input_sources, nullptr);
    EXPECT_NE(devices->sws_scale, nullptr);
}

TEST(FfmpegLibrariesTest, AMissingLibraryOrFunctionIsLoggedAndGivesNothing) {
    struct Case {
        std::vector<std::string> libraries;
        bool devices;
        const char* logged;
    };
    // The version numbers come from the FFmpeg headers, so the names match the libraries this test
    // was built for.
    const Case cases[] = {
        {{"libzove-no-such-library.so.1"}, false, "libzove-no-such-library.so.1"},
        // A library that opens but holds none of the functions.
        {{"libm.so.6"}, false, "av_strerror is in none of them"},
        // The decoding libraries without the device library.
        {{"libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
          "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
          "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
          "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
          "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR)},
         true,
         "avdevice_register_all is in none of them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // A fresh capture for each case, so a line logged by an earlier one can't satisfy the
        // checks.
        Runtime::LogCapture log;
        // One missing function is enough to get nothing; a half-filled table is never handed out.
        EXPECT_FALSE(Ffmpeg::Open(c.libraries, c.devices).has_value());
        EXPECT_TRUE(log.Contains(Runtime::LogLevel::Error, "[Ffmpeg] the media libraries cannot be opened"));
        EXPECT_TRUE(log.Contains(c.logged));
    }
}
