#pragma once

#include "Platform/Audio/AudioOutput.h"

#include <cstdint>

namespace Platform {

// AudioOutput on SDL's audio queue: the device is opened for the first clip's format (and again
// when a clip comes in another one) and the queue is emptied before each new clip.
class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override;
    bool Play(const std::string& name, std::span<const uint8_t> wav) override;
    void Stop() override;

private:
    uint32_t _device = 0;
    int _frequency = 0;
    uint16_t _format = 0;
    uint8_t _channels = 0;
    bool _initialised = false;
    bool _failed = false;
};

} // namespace Platform
