/*
 * Decodes each WAV clip into samples and pushes them onto SDL's audio queue. Play starts the audio
 * subsystem on first use, reopens the device if the clip's format differs, then replaces the
 * queued sound. The device stays open between clips, and the destructor closes it before leaving
 * the subsystem.
 */
#include "Platform/Audio/SdlAudioOutput.h"

#include "Runtime/Log.h"

#include <SDL.h>

namespace Platform {

namespace {
const Runtime::Logger audioLog{"AudioOutput"};
}

SdlAudioOutput::~SdlAudioOutput() {
    if (_device)
        SDL_CloseAudioDevice(_device);
    if (_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::Play(const std::string& name, std::span<const uint8_t> wav) {
    // The upper bound is 16,777,216 bytes, which also keeps the size within int for the cast
    // below.
    if (wav.empty() || wav.size() > 16u << 20) {
        audioLog.Warning("无法播放 {}: 没有声音数据", name);
        return false;
    }
    if (!_initialised) {
        // A failed start is final for this object; later clips are dropped without another log
        // line.
        if (_failed)
            return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            _failed = true;
            audioLog.Warning("没有声音设备: {}", SDL_GetError());
            return false;
        }
        _initialised = true;
    }
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops* source = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    // The 1 makes SDL close source itself, also when loading fails.
    if (!source || !SDL_LoadWAV_RW(source, 1, &spec, &buffer, &length)) {
        audioLog.Warning("无法读取 {}: {}", name, SDL_GetError());
        return false;
    }
    if (_device && (spec.freq != _frequency || spec.format != _format || spec.channels != _channels)) {
        SDL_CloseAudioDevice(_device);
        _device = 0;
    }
    if (!_device) {
        spec.callback = nullptr;
        // A null callback selects queue mode. With no obtained spec requested, SDL converts from
        // the clip's format itself, so spec still describes the samples to queue.
        _device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
        if (!_device) {
            audioLog.Warning("无法打开声音设备: {}", SDL_GetError());
            SDL_FreeWAV(buffer);
            return false;
        }
        _frequency = spec.freq;
        _format = spec.format;
        _channels = spec.channels;
    }
    SDL_ClearQueuedAudio(_device);
    const bool queued = SDL_QueueAudio(_device, buffer, length) == 0;
    // SDL_QueueAudio copies the samples, so buffer can be freed at once.
    SDL_FreeWAV(buffer);
    // A newly opened device starts paused.
    SDL_PauseAudioDevice(_device, 0);
    if (!queued)
        audioLog.Warning("无法播放 {}: {}", name, SDL_GetError());
    return queued;
}

void SdlAudioOutput::Stop() {
    if (_device)
        SDL_ClearQueuedAudio(_device);
}

} // namespace Platform
