/*
 * Captures pictures from V4L2 devices through FFmpeg functions reached by a table of pointers.
 * Open sets up the input and decoder and hands both to a feed, which reads nothing until Play
 * starts its thread. That thread reads packets, decodes them, converts each picture to RGBA and
 * publishes it as the newest frame. The mutex covers only the frame pointer; the stop and playing
 * flags are atomics shared between the caller and the thread.
 */
#include "Platform/Camera/V4l2Camera.h"

#include "Runtime/Log.h"

#include "Platform/Media/Ffmpeg.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

const Runtime::Logger kLog("V4l2Camera");

// Null (logged once) without the media libraries or their video4linux2 input.
const AVInputFormat* V4l2Format() {
    // The static initialiser runs once even with several threads calling, so a failed lookup is
    // remembered as null too. Devices must be registered before the format can be found by name.
    static const AVInputFormat* format = []() -> const AVInputFormat* {
        const Ffmpeg* av = Ffmpeg::Devices();
        if (!av)
            return nullptr;
        av->avdevice_register_all();
        const AVInputFormat* found = av->av_find_input_format("video4linux2");
        if (!found)
            kLog.Warning("FFmpeg has no video4linux2 input");
        return found;
    }();
    return format;
}

std::string AvError(const Ffmpeg& av, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

// Owns the input, the decoder and the scaler, and frees them when destroyed. It keeps a reference
// to the function table, which must therefore outlive it.
class V4l2Feed : public CameraFeed {
public:
    V4l2Feed(const Ffmpeg& av, AVFormatContext* input, AVCodecContext* codec, int stream)
        : _av(av), _input(input), _codec(codec), _stream(stream) {}

    ~V4l2Feed() override {
        // The thread uses the decoder, input and scaler, so it has to be joined before any of them
        // is freed.
        Stop();
        _av.avcodec_free_context(&_codec);
        _av.avformat_close_input(&_input);
        _av.sws_freeContext(_scale);
    }

    bool IsPlaying() const override { return _playing; }
    void Play() override {
        if (_playing)
            return;
        // Both flags are set before the thread starts; otherwise its loop could see a stop left
        // over from the previous run and end at once.
        _playing = true;
        _stop = false;
        _thread = std::thread([this] { Run(); });
    }
    void Stop() override {
        // The loop looks at this flag between reads, so the join below lasts until the read in
        // progress returns.
        _stop = true;
        // Joinable is false if Play was never called, but still true for a thread that ended by
        // itself after a read error; that one needs joining too.
        if (_thread.joinable())
            _thread.join();
        _playing = false;
    }
    std::shared_ptr<const CameraFrame> Frame() const override {
        // Held just long enough to copy the pointer. A published frame is not changed any more, so
        // the caller may read it without the lock.
        std::lock_guard lock(_mutex);
        return _frame;
    }
    void SetAutoFocusPoint(float, float) override {}

private:
    void Run() {
        AVPacket* packet = _av.av_packet_alloc();
        AVFrame* picture = _av.av_frame_alloc();
        uint64_t sequence = 0;
        while (!_stop) {
            const int read = _av.av_read_frame(_input, packet);
            // No data is ready yet; this is not a failure, so the loop tries again.
            if (read == AVERROR(EAGAIN))
                continue;
            if (read < 0) {
                kLog.Warning("reading the camera failed: {}", AvError(_av, read));
                break;
            }
            if (packet->stream_index == _stream && _av.avcodec_send_packet(_codec, packet) >= 0) {
                // One packet may yield no picture or several, so the decoder is drained until it
                // reports that it has none left.
                while (_av.avcodec_receive_frame(_codec, picture) >= 0)
                    Publish(*picture, ++sequence);
            }
            // The packet is reused for the next read, so its data is released whether or not it
            // went to the decoder.
            _av.av_packet_unref(packet);
        }
        _av.av_frame_free(&picture);
        _av.av_packet_free(&packet);
        // Cleared by the thread itself, so IsPlaying also turns false when a read error ended the
        // loop.
        _playing = false;
    }

    // Into RGBA with the bottom row first, as textures hold pictures.
    void Publish(const AVFrame& picture, uint64_t sequence) {
        const int w = picture.width, h = picture.height;
        // The scaler is reused while size and pixel format stay the same and rebuilt when they
        // change. Input and output sizes are equal, so only the pixel format is converted.
        _scale = _av.sws_getCachedContext(_scale, w, h, static_cast<AVPixelFormat>(picture.format), w, h,
                                          AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!_scale)
            return;
        auto frame = std::make_shared<CameraFrame>();
        frame->width = w;
        frame->height = h;
        frame->sequence = sequence;
        frame->rgba.resize(static_cast<size_t>(w) * h * 4);
        // Starts at the last row and steps backwards to flip the picture. For 4 x 3 pixels a row
        // is 16 bytes: the top row goes to offset 32, the next to 16 and the bottom one to 0.
        uint8_t* dst[1] = {frame->rgba.data() + static_cast<size_t>(h - 1) * w * 4};
        int dstStride[1] = {-w * 4};
        _av.sws_scale(_scale, picture.data, picture.linesize, 0, h, dst, dstStride);
        // Taken only after the conversion, so readers never wait for the scaling.
        std::lock_guard lock(_mutex);
        _frame = std::move(frame);
    }

    const Ffmpeg& _av;
    AVFormatContext* _input;
    AVCodecContext* _codec;
    int _stream;
    SwsContext* _scale = nullptr;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _playing{false};
    std::thread _thread;
    mutable std::mutex _mutex;
    std::shared_ptr<const CameraFrame> _frame;
};

} // namespace

std::vector<CameraDevice> V4l2Camera::Devices() {
    std::vector<CameraDevice> devices;
    const AVInputFormat* format = V4l2Format();
    if (!format)
        return devices;
    const Ffmpeg& av = *Ffmpeg::Devices();
    AVDeviceInfoList* list = nullptr;
    const int found = av.avdevice_list_input_sources(format, nullptr, nullptr, &list);
    if (found < 0) {
        kLog.Info("no cameras listed: {}", AvError(av, found));
    } else {
        // The device name, not its description, is listed, since Open passes the name on to FFmpeg
        // as what to open.
        for (int i = 0; i < list->nb_devices; ++i)
            devices.push_back({list->devices[i]->device_name, false});
    }
    av.avdevice_free_list_devices(&list);
    return devices;
}

std::unique_ptr<CameraFeed> V4l2Camera::Open(const std::string& name, int width, int height, int fps) {
    const AVInputFormat* format = V4l2Format();
    if (!format)
        return nullptr;
    const Ffmpeg& av = *Ffmpeg::Devices();
    AVFormatContext* input = nullptr;
    AVDictionary* options = nullptr;
    // FFmpeg takes options as text: 640 and 480 become "640x480".
    av.av_dict_set(&options, "video_size", (std::to_string(width) + "x" + std::to_string(height)).c_str(), 0);
    av.av_dict_set(&options, "framerate", std::to_string(fps).c_str(), 0);
    int opened = av.avformat_open_input(&input, name.c_str(), format, &options);
    // Opening leaves the options it did not use in the dictionary, which remains the caller's to
    // free.
    av.av_dict_free(&options);
    if (opened < 0) {
        // The camera may not offer the asked size at all: take what it offers.
        input = nullptr;
        opened = av.avformat_open_input(&input, name.c_str(), format, nullptr);
    }
    if (opened < 0) {
        kLog.Warning("cannot open camera {}: {}", name, AvError(av, opened));
        return nullptr;
    }
    const int stream = av.av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder =
        stream >= 0 ? av.avcodec_find_decoder(input->streams[stream]->codecpar->codec_id) : nullptr;
    AVCodecContext* codec = decoder ? av.avcodec_alloc_context3(decoder) : nullptr;
    // The codec is null when there is no video stream or no decoder, so the stream index is used
    // here only when it is valid.
    if (!codec || av.avcodec_parameters_to_context(codec, input->streams[stream]->codecpar) < 0 ||
        av.avcodec_open2(codec, decoder, nullptr) < 0) {
        kLog.Warning("camera {} gives no picture this build can decode", name);
        // Nothing owns these two until a feed exists, so this path frees them itself; a null codec
        // is accepted.
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&input);
        return nullptr;
    }
    return std::make_unique<V4l2Feed>(av, input, codec, stream);
}

} // namespace Platform
