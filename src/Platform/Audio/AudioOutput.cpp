/*
 * Holds one shared output for the process, created as SDL output on first use; after
 * ReplaceInstance stores null, the next Instance call creates a new one.
 */
#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/SdlAudioOutput.h"

namespace Platform {

namespace {
std::shared_ptr<AudioOutput>& Current() {
    static std::shared_ptr<AudioOutput> output;
    return output;
}
} // namespace

std::shared_ptr<AudioOutput> AudioOutput::Instance() {
    auto& output = Current();
    if (!output)
        output = std::make_shared<SdlAudioOutput>();
    return output;
}

void AudioOutput::ReplaceInstance(std::shared_ptr<AudioOutput> output) {
    Current() = std::move(output);
}

} // namespace Platform
