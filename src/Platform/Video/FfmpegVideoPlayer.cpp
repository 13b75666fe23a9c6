/*
 * Plays one video file or stream by splitting the work between a worker thread, which reads,
 * decodes and scales, and the main thread, which paces and draws. The two meet in Shared: requests
 * such as quit, seeks and the target size go in under its mutex, and decoded frames and the
 * video's facts come back the same way. Prepare starts RunWorker, whose Decoder fills a bounded
 * frame queue; Update takes the frames that are due by the clock, and Show and Draw put the chosen
 * one into the target texture. A generation number, raised by each SetFrame, keeps pictures
 * decoded before a seek out of the queue after it. Close must stop and join the worker before the
 * audio device and the shared state go away.
 */
#include "Platform/Video/FfmpegVideoPlayer.h"

#include "Platform/Folders.h"
#include "Platform/Http/UrlText.h"
#include "Platform/Media/Ffmpeg.h"
#include "Platform/Video/VideoSource.h"
#include "Runtime/Log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace Platform {

namespace {

const Runtime::Logger kLog("VideoPlayer");

using Pixels = std::vector<Runtime::Color32>;

// The pixels are held by shared_ptr so that a frame can be on show and still wait in the queue, as
// happens for the first frame and for a seek while paused.
struct DecodedFrame {
    uint64_t generation;
    int64_t index;
    // BGRA, the size the target had when the frame was scaled.
    std::shared_ptr<Pixels> pixels;
    int width = 0;
    int height = 0;
};

std::string AvError(const Ffmpeg& av, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Both threads hold it through a shared_ptr. The plain fields that change while both run are
// exchanged under the mutex; the atomics are read without it.
struct FfmpegVideoPlayer::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // Atomic because FFmpeg polls it through the interrupt callback in the middle of blocking
    // reads, where the mutex is not taken.
    std::atomic<bool> abort{false};
    std::thread worker;

    // To the worker.
    bool quit = false;
    // Holds one target at most: several SetFrame calls made before the worker looks collapse into
    // the last one.
    std::optional<int64_t> seekTo;
    // Raised with each seek request. The worker keeps the value it started decoding with, and a
    // frame whose value no longer matches is thrown away.
    uint64_t generation = 0;
    // The target's size, which frames are scaled to; the video's own while there is none.
    int targetWidth = 0;
    int targetHeight = 0;
    // The main thread opens and closes the device; the worker queues sound to it and clears it. 0
    // means there is none.
    std::atomic<SDL_AudioDeviceID> audioDevice{0};

    // From the worker.
    bool opened = false;
    bool failed = false;
    // Makes Update take over the video's facts, and raise prepareCompleted, once per opened video.
    bool infoTaken = false;
    int width = 0;
    int height = 0;
    float frameRate = 0.f;
    uint64_t frameCount = 0;
    double length = 0.0;
    int audioRate = 0;
    std::deque<DecodedFrame> frames;
    bool endOfFile = false;
    // Set before the worker starts. The queue can grow past it, since one packet or the final
    // drain may give several frames, hence the >= in Buffered.
    int capacity = 6;

    // Call with the mutex held. A pending seek counts as not buffered, because what the queue or
    // endOfFile says then predates the frame asked for.
    bool Buffered() const {
        return failed || (opened && !seekTo && (endOfFile || frames.size() >= static_cast<size_t>(capacity)));
    }
};

namespace {

// One open file and its decoders; lives on the worker thread only.
class Decoder {
public:
    Decoder(FfmpegVideoPlayer::Shared& shared, const Ffmpeg& av) : _s(shared), _av(av) {}
    // Also runs after an Open that stopped halfway: these FFmpeg free functions accept members
    // that are still null.
    ~Decoder() {
        _av.sws_freeContext(_sws);
        _av.swr_free(&_swr);
        _av.av_frame_free(&_frame);
        _av.av_packet_free(&_packet);
        _av.avcodec_free_context(&_video);
        _av.avcodec_free_context(&_audio);
        _av.avformat_close_input(&_format);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Returns false with the reason in error; whatever was allocated by then stays in the members
    // for the destructor. The video's facts are published at the end, before RunWorker sets
    // opened.
    bool Open(const VideoSource& source, bool sound, std::string& error) {
        _format = _av.avformat_alloc_context();
        if (!_format)
            return Fail(error, "out of memory");
        // FFmpeg calls this during blocking I/O and gives up when it returns 1. Without it Close
        // would wait in join for a stalled network read.
        _format->interrupt_callback.callback = [](void* s) -> int {
            return static_cast<FfmpegVideoPlayer::Shared*>(s)->abort.load() ? 1 : 0;
        };
        _format->interrupt_callback.opaque = &_s;
        AVDictionary* options = nullptr;
        // The whitelists hold for what the opened file refers to as well, such as the segments of
        // a playlist, not just for the address itself. rw_timeout is in microseconds, so a stalled
        // read ends after 15 seconds.
        _av.av_dict_set(&options, "protocol_whitelist", source.protocolWhitelist.c_str(), 0);
        _av.av_dict_set(&options, "format_whitelist", source.formatWhitelist.c_str(), 0);
        _av.av_dict_set(&options, "rw_timeout", "15000000", 0);
        // On failure FFmpeg frees the context and sets _format to null, so the destructor does not
        // free it again.
        const int opened = _av.avformat_open_input(&_format, source.address.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, which is still ours to free.
        _av.av_dict_free(&options);
        if (opened < 0)
            return Fail(error, AvError(_av, opened));
        if (int r = _av.avformat_find_stream_info(_format, nullptr); r < 0)
            return Fail(error, AvError(_av, r));

        _videoIndex = _av.av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (_videoIndex < 0)
            return Fail(error, "no video stream");
        if (!OpenCodec(_videoIndex, _video))
            return Fail(error, "no decoder for the video");
        // Checked before picture buffers are allocated from these numbers.
        if (_video->width <= 0 || _video->height <= 0 ||
            _video->width > Runtime::Texture2D::MAX_TEXTURE_SIZE ||
            _video->height > Runtime::Texture2D::MAX_TEXTURE_SIZE)
            return Fail(error, "picture size out of range");
        _stream = _format->streams[_videoIndex];
        _timeBase = av_q2d(_stream->time_base);
        // Streams need not start at timestamp 0; frame numbers are counted from this offset in
        // both Seek and ReceiveVideo.
        _startTs = _stream->start_time == AV_NOPTS_VALUE ? 0 : _stream->start_time;
        const AVRational rate = _av.av_guess_frame_rate(_format, _stream, nullptr);
        // Seeking, frame numbers and length all divide or multiply by the rate, so an unknown one
        // becomes 25 rather than 0.
        _fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
        // Tries the conversion at the video's own size, so that an unsupported pixel format fails
        // the opening instead of losing each frame later.
        if (!Scaler(_video->width, _video->height))
            return Fail(error, "no picture conversion");

        if (sound) {
            const int audioIndex =
                _av.av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, _videoIndex, nullptr, 0);
            // Trouble with the sound does not fail the opening: _audioIndex stays -1, which
            // matches no packet, so Step passes over the audio.
            if (audioIndex >= 0 && OpenCodec(audioIndex, _audio) && _audio->sample_rate > 0) {
                AVChannelLayout stereo;
                _av.av_channel_layout_default(&stereo, 2);
                // Converts to interleaved 16-bit stereo, the format Update opens the device with.
                // The rate is the same on both sides, so QueuedSound can count in the decoder's
                // sample rate.
                if (_av.swr_alloc_set_opts2(&_swr, &stereo, AV_SAMPLE_FMT_S16, _audio->sample_rate,
                                            &_audio->ch_layout, _audio->sample_fmt, _audio->sample_rate, 0,
                                            nullptr) == 0 &&
                    _av.swr_init(_swr) == 0)
                    _audioIndex = audioIndex;
                else
                    _av.avcodec_free_context(&_audio);
            }
        }
        _frame = _av.av_frame_alloc();
        _packet = _av.av_packet_alloc();
        if (!_frame || !_packet)
            return Fail(error, "out of memory");

        std::lock_guard lock(_s.mutex);
        _s.width = _video->width;
        _s.height = _video->height;
        _s.frameRate = static_cast<float>(_fps);
        // The container's duration is the fallback; the video stream's own replaces it when known,
        // as the container's may cover a longer audio track.
        double duration = _format->duration > 0 ? static_cast<double>(_format->duration) / AV_TIME_BASE : 0.0;
        if (_stream->duration > 0)
            duration = static_cast<double>(_stream->duration) * _timeBase;
        // Many containers do not store a frame count, and then it is estimated: 10.03 s at 25 fps
        // gives 250.75, rounded to 251 frames, and the length below becomes 251 / 25 = 10.04 s.
        _s.frameCount = _stream->nb_frames > 0 ? static_cast<uint64_t>(_stream->nb_frames)
                                               : static_cast<uint64_t>(std::llround(duration * _fps));
        // Frames times their duration, as the widget counts the length.
        _s.length = _s.frameCount > 0 ? static_cast<double>(_s.frameCount) / _fps : duration;
        _s.audioRate = _audioIndex >= 0 ? _audio->sample_rate : 0;
        return true;
    }

    // Goes to a key frame at or before the wanted one, since decoding can't start in between, and
    // leaves it to ReceiveVideo to drop the frames up to _skipUntil. With a key frame at 40 and a
    // seek to 50, frames 40 to 49 are decoded but not scaled or queued.
    void Seek(int64_t frame) {
        // From frame number to stream ticks: frame 50 at 25 fps is 2 s, which in a time base of
        // 1/16384 is 32768 ticks after _startTs.
        const int64_t ts =
            _startTs + static_cast<int64_t>(std::floor(static_cast<double>(frame) / _fps / _timeBase));
        if (int r = _av.av_seek_frame(_format, _videoIndex, ts, AVSEEK_FLAG_BACKWARD); r < 0)
            kLog.Warning("seek to frame {} failed: {}", frame, AvError(_av, r));
        // Discards the frames the decoders still hold from the old position. It also lets a
        // decoder that was drained at the end of the file take packets again.
        _av.avcodec_flush_buffers(_video);
        if (_audio)
            _av.avcodec_flush_buffers(_audio);
        _skipUntil = frame;
        _drained = false;
        // SetFrame has cleared the queue already, but the worker may have added sound from the old
        // position since then.
        if (auto device = _s.audioDevice.load())
            SDL_ClearQueuedAudio(device);
    }

    // Reads one packet and decodes what it gives; false at the end of the file.
    bool Step(uint64_t generation) {
        const int read = _av.av_read_frame(_format, _packet);
        // A failed read of whatever kind counts as the end. Decoders hold back frames that are
        // shown out of decoding order, so the first time here an empty packet makes the video
        // decoder give up its last ones.
        if (read < 0) {
            if (!_drained) {
                _av.avcodec_send_packet(_video, nullptr);
                ReceiveVideo(generation);
                _drained = true;
            }
            return false;
        }
        if (_packet->stream_index == _videoIndex) {
            if (_av.avcodec_send_packet(_video, _packet) >= 0)
                ReceiveVideo(generation);
        } else if (_packet->stream_index == _audioIndex) {
            if (_av.avcodec_send_packet(_audio, _packet) >= 0)
                ReceiveAudio();
        }
        // av_read_frame hands over a reference with each packet, which would leak if it were not
        // released, also for streams that are not played.
        _av.av_packet_unref(_packet);
        return true;
    }

    // Seconds of sound waiting in SDL's queue.
    double QueuedSound() const {
        const auto device = _s.audioDevice.load();
        if (!device || !_audio)
            return 0.0;
        // A stereo sample of 16 bits takes 4 bytes: at 48000 Hz, 384000 queued bytes are 2
        // seconds.
        return static_cast<double>(SDL_GetQueuedAudioSize(device)) / (4.0 * _audio->sample_rate);
    }

private:
    bool Fail(std::string& error, std::string why) {
        error = std::move(why);
        return false;
    }

    // Converts to the screen's pixel words at the size the frames are drawn, here rather than on
    // the main thread.
    bool Scaler(int width, int height) {
        // Returns the same context while the sizes and format stay the same, and replaces it when
        // they differ, so calling this for each frame is cheap and follows a change of target.
        _sws = _av.sws_getCachedContext(_sws, _video->width, _video->height, _video->pix_fmt, width, height,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        return _sws != nullptr;
    }

    // The context is a reference to the member, so one that was allocated before a failure is
    // still freed by the destructor.
    bool OpenCodec(int index, AVCodecContext*& context) {
        const AVCodecParameters* params = _format->streams[index]->codecpar;
        const AVCodec* codec = _av.avcodec_find_decoder(params->codec_id);
        if (!codec)
            return false;
        context = _av.avcodec_alloc_context3(codec);
        if (!context || _av.avcodec_parameters_to_context(context, params) < 0)
            return false;
        // 0 lets FFmpeg choose the number of decoding threads.
        context->thread_count = 0;
        return _av.avcodec_open2(context, codec, nullptr) == 0;
    }

    // Takes all the frames the decoder has ready, as one packet may give none or several, and
    // queues those that belong to the current generation.
    void ReceiveVideo(uint64_t generation) {
        while (_av.avcodec_receive_frame(_video, _frame) == 0) {
            const int64_t ts = _frame->best_effort_timestamp;
            // Rounded to the nearest frame, because containers with coarse ticks store inexact
            // times: at 30 fps in milliseconds, timestamp 33 gives 0.99 and so frame 1. A frame
            // without a timestamp follows the one before it.
            const int64_t index = ts == AV_NOPTS_VALUE
                                      ? _nextIndex
                                      : std::llround(static_cast<double>(ts - _startTs) * _timeBase * _fps);
            _nextIndex = index + 1;
            int width = 0, height = 0;
            {
                // Held just long enough to copy the size. Scaling under the lock would make the
                // main thread wait in Update.
                std::lock_guard lock(_s.mutex);
                width = _s.targetWidth > 0 ? _s.targetWidth : _video->width;
                height = _s.targetHeight > 0 ? _s.targetHeight : _video->height;
            }
            // Frames before a seek's target end here. So do frames of another size than the
            // decoder reports, because the scaler reads its input by that size.
            if (index >= _skipUntil && _frame->width == _video->width && _frame->height == _video->height &&
                Scaler(width, height)) {
                auto pixels = std::make_shared<Pixels>(static_cast<size_t>(width) * height);
                // Written from the last row up: textures keep their bottom row first.
                uint8_t* dst[1] = {
                    reinterpret_cast<uint8_t*>(pixels->data() + static_cast<size_t>(height - 1) * width)};
                // The negative stride walks backwards from the start of the last row: for a 4 x 3
                // picture the rows are written at pixels 8, 4 and 0, each step -16 bytes.
                const int dstStride[1] = {-width * 4};
                _av.sws_scale(_sws, _frame->data, _frame->linesize, 0, _frame->height, dst, dstStride);
                // A seek may have come in during the scaling; its generation is compared under the
                // same lock that SetFrame raises it in.
                std::lock_guard lock(_s.mutex);
                if (generation == _s.generation)
                    _s.frames.push_back({generation, index, std::move(pixels), width, height});
                _s.changed.notify_all();
            }
            _av.av_frame_unref(_frame);
        }
    }

    void ReceiveAudio() {
        while (_av.avcodec_receive_frame(_audio, _frame) == 0) {
            const auto device = _s.audioDevice.load();
            if (device && _swr) {
                // An upper bound of samples per channel, so the buffer needs twice as many values
                // for stereo; swr_convert returns how many were really written.
                const int capacity = _av.swr_get_out_samples(_swr, _frame->nb_samples);
                _sound.resize(static_cast<size_t>(std::max(capacity, 0)) * 2);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(_sound.data())};
                const int samples =
                    _av.swr_convert(_swr, out, capacity, const_cast<const uint8_t**>(_frame->extended_data),
                                    _frame->nb_samples);
                if (samples > 0)
                    SDL_QueueAudio(device, _sound.data(), static_cast<uint32_t>(samples) * 4);
            }
            _av.av_frame_unref(_frame);
        }
    }

    FfmpegVideoPlayer::Shared& _s;
    const Ffmpeg& _av;
    AVFormatContext* _format = nullptr;
    AVCodecContext* _video = nullptr;
    AVCodecContext* _audio = nullptr;
    SwsContext* _sws = nullptr;
    SwrContext* _swr = nullptr;
    AVFrame* _frame = nullptr;
    AVPacket* _packet = nullptr;
    AVStream* _stream = nullptr;
    int _videoIndex = -1;
    int _audioIndex = -1;
    double _timeBase = 0.0;
    double _fps = 25.0;
    int64_t _startTs = 0;
    // Frames with a lower number are decoded but not kept.
    int64_t _skipUntil = 0;
    int64_t _nextIndex = 0;
    // Set once the video decoder has been emptied at the end of the file; cleared by Seek.
    bool _drained = false;
    // Kept between calls so that its memory is reused.
    std::vector<int16_t> _sound;
};

// The worker's whole life: open, then decode until told to quit. It owns its arguments, so nothing
// here reaches back into the player object, and shownUrl is the redacted address for the log.
void RunWorker(const std::shared_ptr<FfmpegVideoPlayer::Shared>& s, VideoSource source, bool sound,
               std::string shownUrl) {
    // After an abort the failure was caused by Close itself and is not logged.
    auto fail = [&](const std::string& why) {
        if (!s->abort)
            kLog.Error("cannot open {}: {}", shownUrl, why);
        std::lock_guard lock(s->mutex);
        s->failed = true;
        s->changed.notify_all();
    };
    // The libraries are opened here on first use, off the main thread.
    const Ffmpeg* av = Ffmpeg::Decoding();
    if (!av)
        return fail("the media libraries are missing");
    Decoder decoder(*s, *av);
    std::string error;
    if (!decoder.Open(source, sound, error))
        return fail(error);
    uint64_t generation = 0;
    {
        std::lock_guard lock(s->mutex);
        s->opened = true;
        // A SetFrame made while the file was opening has raised the generation already; its seek
        // is still pending and is served first in the loop.
        generation = s->generation;
        s->changed.notify_all();
    }
    for (;;) {
        std::unique_lock lock(s->mutex);
        // Sleeps while the queue is full or the file has ended. Update wakes it by taking frames,
        // SetFrame by asking for a seek, Close by quitting.
        s->changed.wait(lock, [&] {
            return s->quit || s->seekTo ||
                   (!s->endOfFile && s->frames.size() < static_cast<size_t>(s->capacity));
        });
        if (s->quit)
            return;
        // The request and its generation are taken in one locked step, so frames decoded after
        // this seek carry the number that SetFrame gave it.
        if (s->seekTo) {
            const int64_t target = *s->seekTo;
            s->seekTo.reset();
            s->frames.clear();
            s->endOfFile = false;
            generation = s->generation;
            // Seeking may read from disk or network, so it runs without the lock.
            lock.unlock();
            decoder.Seek(target);
            continue;
        }
        // The wait ends after 50 x 20 ms, about a second, even if the sound has not run down. A
        // paused device plays nothing, and without this limit the frame queue would not fill while
        // paused.
        lock.unlock();
        // Sound is played at once; hold back while plenty of it waits.
        for (int i = 0; i < 50 && decoder.QueuedSound() > 2.0 && !s->quit; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!decoder.Step(generation)) {
            lock.lock();
            // If a seek arrived during Step, this end belongs to the old position and must not
            // stop the reading at the new one.
            if (generation == s->generation && !s->seekTo)
                s->endOfFile = true;
            s->changed.notify_all();
        }
    }
}

} // namespace

FfmpegVideoPlayer::FfmpegVideoPlayer() : FfmpegVideoPlayer(Options{}) {}

FfmpegVideoPlayer::FfmpegVideoPlayer(Options options) : _options(std::move(options)) {
    // With 0 the worker's condition for decoding could not become true and no frame would arrive.
    // The upper limit bounds memory: a queued 1280 x 720 frame takes about 3.7 MB.
    _options.bufferedFrames = std::clamp(_options.bufferedFrames, 1, 64);
}

FfmpegVideoPlayer::~FfmpegVideoPlayer() {
    Close();
}

// Setting the same address again keeps the open video and its position.
void FfmpegVideoPlayer::SetUrl(std::string url) {
    if (url == _url)
        return;
    Close();
    _url = std::move(url);
}

// Returns the player to its unopened state but keeps the address, the target and the count of
// dropped frames. Does no harm when nothing is open.
void FfmpegVideoPlayer::Close() {
    if (_shared) {
        {
            std::lock_guard lock(_shared->mutex);
            _shared->quit = true;
            // Has to be set before the join: quit is seen between steps, while abort gets the
            // worker out of a blocking read.
            _shared->abort = true;
            _shared->changed.notify_all();
        }
        if (_shared->worker.joinable())
            _shared->worker.join();
        // Closed after the join, because until then the worker may still queue sound to it.
        if (auto device = _shared->audioDevice.exchange(0))
            SDL_CloseAudioDevice(device);
        _shared.reset();
    }
    _prepared = _playing = _playWhenPrepared = _clockPending = _showSeek = false;
    _frame = _startFrame = 0;
    _frameCount = 0;
    _frameRate = 0.f;
    _length = 0.0;
    _width = _height = 0;
    _shown.reset();
    _shownWidth = _shownHeight = 0;
    _shownInTarget = false;
}

// Does nothing while a video is open or opening, or after its opening failed, as _shared stays
// until Close. A refused address leaves _shared empty, so the next call checks it again.
void FfmpegVideoPlayer::Prepare() {
    if (_shared)
        return;
    std::string why;
    const auto folder = _options.dataFolder.empty() ? Folders::DataFolder() : _options.dataFolder;
    auto source = VideoSource::Check(_url, folder, &why);
    if (!source) {
        kLog.Error("refused to open \"{}\": {}", UrlText::Redact(_url), why);
        return;
    }
    _shared = std::make_shared<Shared>();
    // Written without the lock because the thread does not exist yet.
    _shared->capacity = _options.bufferedFrames;
    if (_target) {
        _shared->targetWidth = _target->Width();
        _shared->targetHeight = _target->Height();
    }
    _shared->worker =
        std::thread(RunWorker, _shared, std::move(*source), _options.playSound, UrlText::Redact(_url));
}

// Before the video is ready this just records the wish, and Update calls Play again once it is.
void FfmpegVideoPlayer::Play() {
    if (!_prepared) {
        _playWhenPrepared = true;
        Prepare();
        return;
    }
    if (_playing)
        return;
    _playing = true;
    _startFrame = _frame;
    // The time is not known here; the next Update takes its own as the start, so playing counts on
    // from the frame on show.
    _clockPending = true;
    if (auto device = _shared->audioDevice.load())
        SDL_PauseAudioDevice(device, 0);
}

void FfmpegVideoPlayer::Pause() {
    // Also cancels a Play that is still waiting for the video to open.
    _playWhenPrepared = false;
    if (!_playing)
        return;
    _playing = false;
    if (auto device = _shared ? _shared->audioDevice.load() : 0)
        SDL_PauseAudioDevice(device, 1);
}

void FfmpegVideoPlayer::Stop() {
    Pause();
    if (_prepared)
        SetFrame(0);
}

// Frame() gives the new number at once, while the picture follows when the worker has decoded it.
// With 100 frames, 250 becomes 99; before the video is prepared the count is 0 and the upper limit
// is not applied.
void FfmpegVideoPlayer::SetFrame(int64_t frame) {
    if (!_shared)
        return;
    frame = std::max<int64_t>(frame, 0);
    if (_frameCount > 0)
        frame = std::min<int64_t>(frame, static_cast<int64_t>(_frameCount) - 1);
    {
        std::lock_guard lock(_shared->mutex);
        _shared->seekTo = frame;
        // Raised together with clearing the queue, so a frame the worker is just finishing can't
        // slip in after the clear.
        ++_shared->generation;
        _shared->frames.clear();
        _shared->endOfFile = false;
        _shared->changed.notify_all();
    }
    if (auto device = _shared->audioDevice.load())
        SDL_ClearQueuedAudio(device);
    _frame = frame;
    _startFrame = frame;
    // While playing, time is counted anew from the target frame.
    _clockPending = _playing;
    _showSeek = true;
}

void FfmpegVideoPlayer::SetTargetTexture(std::shared_ptr<Runtime::RenderTexture> target) {
    // The frame on show lives in the old target: taken back, so that the new one gets it too.
    if (_shownInTarget && _target && _shown)
        *_shown = _target->GetPixels32();
    // Must be reset before Draw, which would otherwise take the frame as drawn already and leave
    // the new target without it.
    _shownInTarget = false;
    _target = std::move(target);
    if (_shared) {
        // Frames decoded from now on come at the new size; those already queued are scaled here.
        std::lock_guard lock(_shared->mutex);
        _shared->targetWidth = _target ? _target->Width() : 0;
        _shared->targetHeight = _target ? _target->Height() : 0;
    }
    Draw();
}

// False until Update has opened the device, even for a file that has sound.
bool FfmpegVideoPlayer::HasSound() const {
    return _shared && _shared->audioDevice.load() != 0;
}

// A failed opening also gives true, so that the caller does not sit out the limit; true is no
// promise of a frame.
bool FfmpegVideoPlayer::WaitUntilBuffered(double limitSeconds) const {
    if (!_shared)
        return false;
    std::unique_lock lock(_shared->mutex);
    return _shared->changed.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                                     [&] { return _shared->Buffered(); });
}

// Does nothing without a target or a frame, or when the frame was already swapped in. A frame
// still queued is copied and not swapped, since the swap would put the target's old pixels into
// the queue's buffer.
void FfmpegVideoPlayer::Draw() {
    if (!_target || !_shown || _shownInTarget)
        return;
    constexpr auto order = Runtime::PixelOrder::Bgra;
    if (_target->Width() == _shownWidth && _target->Height() == _shownHeight) {
        // A frame nobody else holds (no longer queued) is handed over whole: a copy of a 720p
        // picture is a good part of a frame's budget.
        if (_shown.use_count() == 1 && _target->SwapPixels32(*_shown, order))
            _shownInTarget = true;
        else
            _target->SetPixels32(*_shown, order);
        _target->Apply();
        return;
    }
    // Reached by frames that were scaled before the target changed its size.
    Runtime::Texture2D frame(_shownWidth, _shownHeight);
    frame.SetPixels32(*_shown, order);
    _target->Blit(frame);
}

void FfmpegVideoPlayer::Show(int64_t index, std::shared_ptr<Pixels> pixels, int width, int height) {
    _frame = index;
    _shown = std::move(pixels);
    _shownWidth = width;
    _shownHeight = height;
    _shownInTarget = false;
    Draw();
}

// Picks the frame under the lock, then opens the device, draws and raises events after releasing
// it, so that the worker is not held up and handlers can call back into the player.
void FfmpegVideoPlayer::Update(double now) {
    if (!_shared)
        return;
    bool justPrepared = false;
    std::optional<DecodedFrame> due;
    bool ended = false;
    {
        std::lock_guard lock(_shared->mutex);
        Shared& s = *_shared;
        // Waits for a first frame, or for the end in a file that gives none, so that a picture is
        // there to show when prepareCompleted is raised.
        if (!s.infoTaken && s.opened && (!s.frames.empty() || s.endOfFile)) {
            s.infoTaken = true;
            justPrepared = true;
            _width = s.width;
            _height = s.height;
            _frameRate = s.frameRate;
            _frameCount = s.frameCount;
            _length = s.length;
        }
        if (!justPrepared && _prepared) {
            if (_playing) {
                if (_clockPending) {
                    _startTime = now;
                    _clockPending = false;
                }
                // From frame 10 at 25 fps, half a second gives 12.5 and so frame 22. The small
                // addition keeps a product like 5.9999999 from falling back to 5.
                const auto wanted =
                    _startFrame + static_cast<int64_t>(std::floor((now - _startTime) * _frameRate + 1e-6));
                // Takes everything that is due and shows the newest: with 20, 21 and 22 queued and
                // 22 wanted, 22 is shown and two count as dropped.
                int popped = 0;
                while (!s.frames.empty() && s.frames.front().index <= wanted) {
                    due = std::move(s.frames.front());
                    s.frames.pop_front();
                    ++popped;
                }
                if (popped > 1)
                    _dropped += static_cast<uint64_t>(popped - 1);
                if (popped)
                    s.changed.notify_all();
                const int64_t shown = due ? due->index : _frame;
                // The last frame keeps its full time: with 99 as the last, the end comes when 100
                // is wanted. A pending seek holds it off.
                ended = s.endOfFile && s.frames.empty() && wanted > shown && !s.seekTo;
            } else if (_showSeek && !s.frames.empty()) {
                // Paused: the frame a seek went to shows as soon as it is decoded; it stays queued
                // as the first one due when playing resumes.
                due = s.frames.front();
            }
        }
        // Looked at but left in the queue, so it is the first one due when playing starts.
        if (justPrepared && !s.frames.empty())
            due = s.frames.front();
    }
    if (justPrepared) {
        _prepared = true;
        // audioRate was written before opened was published under the lock, and is not changed
        // afterwards, so it can be read here without it.
        if (_options.playSound && _shared->audioRate > 0) {
            if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{};
                // With no place given for the obtained format, SDL converts from this one to what
                // the hardware takes. The device starts paused; Play starts it, so it must exist
                // before Play is called below.
                want.freq = _shared->audioRate;
                want.format = AUDIO_S16SYS;
                want.channels = 2;
                want.samples = 1024;
                if (auto device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0))
                    _shared->audioDevice = device;
                else
                    kLog.Warning("no sound: {}", SDL_GetError());
            } else {
                kLog.Warning("no sound: {}", SDL_GetError());
            }
        }
    }
    if (due)
        _showSeek = false;
    // A frame that was shown while still queued comes due again when playing starts, and the same
    // pixels need no second drawing. Moving them out leaves _shown as their one holder, which Draw
    // needs for the swap.
    if (due && due->pixels != _shown)
        Show(due->index, std::move(due->pixels), due->width, due->height);
    if (justPrepared) {
        prepareCompleted.Raise();
        // Checked after the event, since a handler may have called Pause or changed the address,
        // both of which clear the wish to play.
        if (_playWhenPrepared) {
            _playWhenPrepared = false;
            Play();
        }
    }
    if (ended) {
        // Paused before the event, so a handler that calls SetFrame(0) and Play starts the video
        // over.
        Pause();
        loopPointReached.Raise();
    }
}

} // namespace Platform
