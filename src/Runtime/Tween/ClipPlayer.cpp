/*
 * Holds a list of clips and a playhead over one of them, and writes that clip's values into the
 * object's subtree. Play picks the clip and sets the playhead at the end it starts from; Update
 * then moves it by frame time times speed, wraps or stops it, and samples. Until a Play succeeds
 * there is no current clip and sampling does nothing.
 */
#include "Runtime/Tween/ClipPlayer.h"

#include "Runtime/Time.h"

#include <cmath>

namespace Runtime {

void ClipPlayer::AddClip(AnimationClip clip) {
    const std::string name = clip.Name();
    for (auto& existing : _clips)
        if (existing.Name() == name) {
            // Replaced in its slot, so _current still points at the same name and the playhead is
            // kept.
            existing = std::move(clip);
            return;
        }
    _clips.push_back(std::move(clip));
}

const AnimationClip* ClipPlayer::FindClip(std::string_view name) const {
    for (const auto& c : _clips)
        if (c.Name() == name)
            return &c;
    return nullptr;
}

const AnimationClip* ClipPlayer::DefaultClip() const {
    // A set name that matches no clip gives null; it does not fall back to the first clip.
    if (!_default.empty())
        return FindClip(_default);
    return _clips.empty() ? nullptr : &_clips.front();
}

bool ClipPlayer::Play() {
    const AnimationClip* clip = DefaultClip();
    return clip && Play(clip->Name());
}

bool ClipPlayer::Play(std::string_view name) {
    const AnimationClip* clip = FindClip(name);
    if (!clip)
        return false;
    // Kept as an index because a later AddClip may reallocate the vector and leave a pointer
    // dangling.
    _current = static_cast<int>(clip - _clips.data());
    _time = speed < 0.f ? clip->Length() : 0.f;
    _playing = true;
    Sample();
    return true;
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
    const AnimationClip* clip = CurrentClip();
    return _playing && clip && clip->Name() == name;
}

void ClipPlayer::SetTime(float seconds) {
    _time = seconds;
    Sample();
}

void ClipPlayer::OnEnable() {
    if (playAutomatically)
        Play();
}

void ClipPlayer::Update() {
    const AnimationClip* clip = CurrentClip();
    if (!_playing || !clip)
        return;
    const float length = clip->Length();
    _time += static_cast<float>(Time::deltaTime()) * speed;
    if (clip->Loops()) {
        if (length > 0.f) {
            _time = std::fmod(_time, length);
            // fmod keeps the sign of the time, so with length 2 a playhead at -0.5 becomes 1.5.
            if (_time < 0.f)
                _time += length;
        } else {
            _time = 0.f;
        }
    } else if (_time >= length || _time <= 0.f) {
        // The far end in the direction of play is reached.
        const bool forwards = speed >= 0.f;
        // The direction matters: a backwards clip starts at its length and must not stop there.
        if ((forwards && _time >= length) || (!forwards && _time <= 0.f)) {
            _time = forwards ? length : 0.f;
            _playing = false;
        }
    }
    Sample();
}

void ClipPlayer::Sample() {
    if (const AnimationClip* clip = CurrentClip())
        clip->Sample(GetObject(), _time);
}

} // namespace Runtime
