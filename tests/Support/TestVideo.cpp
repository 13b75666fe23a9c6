/*
 * Encodes short synthetic clips through FFmpeg and tells from a decoded picture which frame it
 * came from. The grey level ties the two halves together: Write paints each frame with MarkOf of
 * its index, and IndexOf searches for the mark that fits the centre pixel. Writing runs in a fixed
 * order: encoders, file header, video frames, optional tone, trailer. One packet and one frame are
 * reused throughout, and each encoder is drained after every frame sent to it.
 */
#include "Support/TestVideo.h"

#include "Runtime/Render/Texture2D.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Owns the FFmpeg objects of one file, so an early return at any step of Write releases what
// exists so far. The two streams belong to the format context and are not freed on their own.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Writer() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            // Freeing the format context does not close its file, so the file is closed first. It
            // is null when Write stopped before opening it.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Moves finished packets from an encoder to the file. EAGAIN means the encoder wants more
    // input and EOF that a flush is complete; both end the loop as success.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            // Without a duration the muxer's edit list leaves the last frame out.
            if (packet->duration == 0)
                packet->duration = codec->codec_type == AVMEDIA_TYPE_VIDEO ? 1 : codec->frame_size;
            // Encoder ticks become stream ticks, and the muxer may have changed the stream's time
            // base while writing the header. At 10 fps, tick 3 becomes 3072 in a 1/10240 base.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

bool Fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

bool TestVideo::Write(const std::filesystem::path& file, std::string* error, bool detail) const {
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "mp4", file.c_str()) < 0)
        return Fail(error, "no mp4 muxer");
    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!mpeg4)
        return Fail(error, "no MPEG-4 encoder");
    w.videoStream = avformat_new_stream(w.format, nullptr);
    w.video = avcodec_alloc_context3(mpeg4);
    w.video->width = width;
    w.video->height = height;
    w.video->time_base = AVRational{1, fps};
    w.video->framerate = AVRational{fps, 1};
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->gop_size = keyInterval;
    w.video->max_b_frames = 0;
    // Fixed quality instead of a bit rate: the low quantiser keeps grey levels close enough for
    // the narrow tolerance in IndexOf.
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;
    // MP4 keeps the codec setup in its header. The flag must be set before the encoder opens,
    // because opening produces the setup data that is then copied to the stream.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, mpeg4, nullptr) < 0)
        return Fail(error, "cannot open the MPEG-4 encoder");
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    if (sound) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return Fail(error, "no AAC encoder");
        w.audioStream = avformat_new_stream(w.format, nullptr);
        w.audio = avcodec_alloc_context3(aac);
        w.audio->sample_rate = 44100;
        w.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&w.audio->ch_layout, 1);
        w.audio->bit_rate = 64000;
        w.audio->time_base = AVRational{1, 44100};
        if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
            w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(w.audio, aac, nullptr) < 0)
            return Fail(error, "cannot open the AAC encoder");
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
        w.audioStream->time_base = w.audio->time_base;
    }

    if (avio_open(&w.format->pb, file.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write the file");
    if (avformat_write_header(w.format, nullptr) < 0)
        return Fail(error, "cannot write the header");
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();

    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold the last buffer, so each frame gets a new one. Unreferencing
        // also resets the fields, which is why format and size are set again.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = width;
        w.frame->height = height;
        if (av_frame_get_buffer(w.frame, 0) < 0)
            return Fail(error, "out of memory");
        const int luma = MarkOf(i);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The bar spans 31 columns around its centre: at width 64, frame 3 covers columns
                // 9 to 39. In frame 4 it covers the middle, where IndexOf finds no match.
                const bool bar = detail && std::abs(x - (i * 8) % width) < 16;
                w.frame->data[0][y * w.frame->linesize[0] + x] = static_cast<uint8_t>(bar ? 235 : luma);
            }
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                w.frame->data[1][y * w.frame->linesize[1] + x] = 128;
                w.frame->data[2][y * w.frame->linesize[2] + x] = static_cast<uint8_t>(128 + redCast);
            }
        w.frame->pts = i;
        if (avcodec_send_frame(w.video, w.frame) < 0 || !w.Drain(w.video, w.videoStream))
            return Fail(error, "encoding failed");
    }
    // A null frame starts the flush, so packets the encoder still holds reach the file.
    avcodec_send_frame(w.video, nullptr);
    if (!w.Drain(w.video, w.videoStream))
        return Fail(error, "encoding failed");

    if (sound) {
        // With the default 20 frames at 10 fps this is 88200 samples. Chunks stay full, so 87
        // chunks of 1024 give 89088 samples, slightly more than the video's length.
        const int total = 44100 * frames / fps;
        const int chunk = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
        for (int at = 0; at < total; at += chunk) {
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_FLTP;
            w.frame->nb_samples = chunk;
            w.frame->sample_rate = 44100;
            av_channel_layout_default(&w.frame->ch_layout, 1);
            if (av_frame_get_buffer(w.frame, 0) < 0)
                return Fail(error, "out of memory");
            auto* samples = reinterpret_cast<float*>(w.frame->data[0]);
            // The phase counts from the start of the sound, not of the chunk, so the tone has no
            // jumps between chunks.
            for (int s = 0; s < chunk; ++s)
                samples[s] = 0.2f * std::sin(2.0 * M_PI * 440.0 * (at + s) / 44100.0);
            w.frame->pts = at;
            if (avcodec_send_frame(w.audio, w.frame) < 0 || !w.Drain(w.audio, w.audioStream))
                return Fail(error, "encoding failed");
        }
        avcodec_send_frame(w.audio, nullptr);
        if (!w.Drain(w.audio, w.audioStream))
            return Fail(error, "encoding failed");
    }
    if (av_write_trailer(w.format) < 0)
        return Fail(error, "cannot finish the file");
    return true;
}

// Video luma runs from 16 to 235, so each mark is stretched to 0 to 255 before comparing: mark 24
// becomes 9 and mark 32 becomes 18. Steps of about 9 leave no overlap at a tolerance of 3. Marks
// repeat after 26 frames, so frame 26 reads as 0.
int TestVideo::IndexOf(const Runtime::Texture2D& picture, int frames) {
    const auto c = picture.GetPixel32(picture.Width() / 2, picture.Height() / 2);
    for (int i = 0; i < std::min(frames, 26); ++i)
        if (std::abs(static_cast<int>(c.g) - (MarkOf(i) - 16) * 255 / 219) <= 3)
            return i;
    return -1;
}
