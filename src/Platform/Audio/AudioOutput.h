#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Platform {

// Plays short sound clips (WAV files held in memory), one at a time: a new clip replaces the one
// playing. Main thread only. Without a sound device the clip is dropped with a log line.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `name` says which clip it is, for the log and for test doubles. False when it cannot play.
    virtual bool Play(const std::string& name, std::span<const uint8_t> wav) = 0;
    virtual void Stop() = 0;

    // The app's output: SDL audio unless replaced (tests put a recording stand-in here).
    static std::shared_ptr<AudioOutput> Instance();
    static void ReplaceInstance(std::shared_ptr<AudioOutput> output);
};

} // namespace Platform
