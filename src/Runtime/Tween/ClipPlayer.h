#pragma once

#include "Runtime/Component.h"
#include "Runtime/Tween/AnimationClip.h"

#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

// Plays keyframed clips on its own subtree, on the frame clock. At speed 1 a clip plays from
// its start, at speed -1 backwards from its end; a looping clip (a busy spinner) wraps round
// until stopped, any other stops at its far end.
class ClipPlayer : public Component {
public:
    // 1 forwards, -1 backwards; other speeds scale time.
    float speed = 1.f;
    // Plays the default clip whenever the object becomes active.
    bool playAutomatically = false;

    void AddClip(AnimationClip clip);
    bool HasClip(std::string_view name) const { return FindClip(name) != nullptr; }
    size_t ClipCount() const { return _clips.size(); }
    // The first clip added unless set.
    void SetDefaultClip(std::string name) { _default = std::move(name); }
    const AnimationClip* DefaultClip() const;
    const AnimationClip* CurrentClip() const {
        return _current >= 0 ? &_clips[static_cast<size_t>(_current)] : nullptr;
    }

    // The default clip; false when there is none.
    bool Play();
    bool Play(std::string_view name);
    // Stops where it stands.
    void Stop() { _playing = false; }
    bool IsPlaying() const { return _playing; }
    bool IsPlaying(std::string_view name) const;

    // Moves the current clip to `seconds` and shows that moment.
    void SetTime(float seconds);
    float GetTime() const { return _time; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    const AnimationClip* FindClip(std::string_view name) const;
    void Sample();

    std::vector<AnimationClip> _clips;
    std::string _default;
    int _current = -1;
    float _time = 0.f;
    bool _playing = false;
};

} // namespace Runtime
