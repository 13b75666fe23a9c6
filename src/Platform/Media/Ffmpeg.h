#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <optional>
#include <span>
#include <string>

namespace Platform {

// FFmpeg's libraries bring over a hundred shared libraries with them (each codec's and device's
// own), which cost the whole app's start when linked. They are opened on first use instead, off
// the main thread where the caller allows; these are the functions the app calls.
#define ZOVE_FFMPEG_DECODING(X)                                                                              \
    X(av_strerror)                                                                                           \
    X(av_dict_set)                                                                                           \
    X(av_dict_free)                                                                                          \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_unref)                                                                                        \
    X(av_channel_layout_default)                                                                             \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_unref)                                                                                       \
    X(avcodec_find_decoder)                                                                                  \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_open2)                                                                                         \
    X(avcodec_send_packet)                                                                                   \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_flush_buffers)                                                                                 \
    X(avformat_alloc_context)                                                                                \
    X(avformat_open_input)                                                                                   \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_close_input)                                                                                  \
    X(av_find_best_stream)                                                                                   \
    X(av_find_input_format)                                                                                  \
    X(av_guess_frame_rate)                                                                                   \
    X(av_read_frame)                                                                                         \
    X(av_seek_frame)                                                                                         \
    X(sws_getContext)                                                                                        \
    X(sws_getCachedContext)                                                                                  \
    X(sws_scale)                                                                                             \
    X(sws_freeContext)                                                                                       \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_init)                                                                                              \
    X(swr_get_out_samples)                                                                                   \
    X(swr_convert)                                                                                           \
    X(swr_free)

#define ZOVE_FFMPEG_DEVICES(X)                                                                               \
    X(avdevice_register_all)                                                                                 \
    X(avdevice_list_input_sources)                                                                           \
    X(avdevice_free_list_devices)

struct Ffmpeg {
#define ZOVE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    ZOVE_FFMPEG_DECODING(ZOVE_FFMPEG_POINTER)
    ZOVE_FFMPEG_DEVICES(ZOVE_FFMPEG_POINTER)
#undef ZOVE_FFMPEG_POINTER

    // Formats, codecs, picture scaling and sound resampling: opened once, on the first call; null
    // (and logged once) when a library or a function cannot be found.
    static const Ffmpeg* Decoding();
    // The same and the device library (cameras); the device functions are null in Decoding().
    static const Ffmpeg* Devices();

    // Opens the given libraries (names as for dlopen) and finds every decoding function, and the
    // device functions when asked for, in them; logs why and gives nothing when that fails. The
    // libraries stay open.
    static std::optional<Ffmpeg> Open(std::span<const std::string> libraries, bool devices);
};

} // namespace Platform
