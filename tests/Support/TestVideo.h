#pragma once

#include <filesystem>
#include <string>

namespace Runtime {
class Texture2D;
}

// Short videos made with FFmpeg's own encoders (MPEG-4 part 2 in MP4, AAC sound), so that no
// media is downloaded or checked in.
struct TestVideo {
    int width = 64;
    int height = 48;
    int fps = 10;
    int frames = 20;
    // Frames between key frames, so that seeking has to decode forward.
    int keyInterval = 8;
    // A 440 Hz tone as long as the video.
    bool sound = false;
    // Added to the red difference (Cr) of every frame: a red cast, so that swapped red and blue
    // show (grey frames read the same either way).
    int redCast = 0;

    // Frame i is a flat grey of MarkOf(i) (with a moving bar when `detail`, for benchmarks).
    bool Write(const std::filesystem::path& file, std::string* error = nullptr, bool detail = false) const;

    static int MarkOf(int index) { return 24 + (index % 26) * 8; }
    // The frame a decoded picture shows, read from its grey level (-1 when none matches).
    static int IndexOf(const Runtime::Texture2D& picture, int frames);
};
