#pragma once

#include "Platform/Audio/AudioOutput.h"

#include <memory>
#include <string>
#include <vector>

namespace Zove::Testing {

// The audio output as tests hear it: every clip asked for, by name, in order, with its size,
// and how often playback was stopped. Installed for as long as it lives.
class RecordingAudioOutput : public Platform::AudioOutput {
public:
    struct Played {
        std::string name;
        size_t bytes = 0;
    };

    static std::shared_ptr<RecordingAudioOutput> Install() {
        auto output = std::make_shared<RecordingAudioOutput>();
        Platform::AudioOutput::ReplaceInstance(output);
        return output;
    }
    static void Uninstall() { Platform::AudioOutput::ReplaceInstance(nullptr); }

    bool Play(const std::string& name, std::span<const uint8_t> wav) override {
        played.push_back({name, wav.size()});
        return true;
    }
    void Stop() override { ++stops; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& p : played)
            names.push_back(p.name);
        return names;
    }

    std::vector<Played> played;
    int stops = 0;
};

} // namespace Zove::Testing
