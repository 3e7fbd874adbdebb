#pragma once
// A sound source: one main clip (optionally looping) and any number of
// one-shots. isPlaying() is computed from clip lengths and the game clock, so
// game logic is the same with and without an audio device; an AudioOutput, when
// present, makes the actual sound.

#include <string>
#include <vector>

#include "host/content/content_library.hpp"
#include "host/scene/component.hpp"

namespace host {

class SoundSource;

/// The device side of sound (SDL_mixer in a window; absent when silent).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(SoundSource& source, const SoundClip& clip, float volume, bool loop) = 0;
    virtual void playOneShot(SoundSource& source, const SoundClip& clip, float volume) = 0;
    virtual void stop(SoundSource& source) = 0;
    virtual void setVolume(SoundSource& source, float volume) = 0;
};

/// The output used by every source; nullptr means silent.
void setAudioOutput(AudioOutput* output);
AudioOutput* audioOutput();

class SoundSource final : public Component {
public:
    /// Name in the trace ("sfxSource"); the object's name when empty.
    std::string label;
    SoundClipPtr clip;
    bool loop = false;
    float volume = 1.0f; // 0..1
    bool playOnCreate = false;

    void visit(Fields& f) override;
    void onCreate() override;
    void onDestroy() override;

    void setClip(SoundClipPtr c) { clip = std::move(c); }
    void setLoop(bool on) { loop = on; }
    void setVolume(float v);
    /// Plays the main clip from the start.
    void play();
    /// Stops the main clip and every one-shot of this source.
    void stop();
    /// Plays a clip once at volume × scale, over whatever is playing; the main clip is unchanged.
    void playOneShot(const SoundClipPtr& c, float volumeScale = 1.0f);
    /// True while the main clip or any one-shot still sounds.
    bool isPlaying() const;
    const std::string& traceName() const;

private:
    double now() const;
    bool mainPlaying_ = false;
    double mainStart_ = 0.0;
    std::vector<double> oneShotEnds_; // game time at which each one-shot ends
};

} // namespace host
