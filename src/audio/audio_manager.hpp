#pragma once
// The game's one audio component: two music sources that fade and cross-fade,
// a looping background-music source muted by the sound switch, and a source
// for effects. Its object survives scene changes, so the advert pacing clock
// AdInterval counts running time across levels.

#include <memory>
#include <vector>

#include "game/common.hpp"
#include "host/audio/sound_source.hpp"
#include "host/loop/sequence.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class AudioManager final : public host::Component {
public:
    /// The single instance: the stored one while it lives, else the first in the loaded scenes,
    /// else a new bare "Spawned AudioManager" (no clips, no settings record).
    static AudioManager* Instance();
    static void setInstance(AudioManager* manager) { instance = host::Ref<AudioManager>(manager); }

    // Clips and the settings record (level data).
    host::SoundClipPtr swipeSound;
    std::vector<host::SoundClipPtr> collsionSound;
    host::SoundClipPtr SS;
    host::SoundClipPtr win;
    host::SoundClipPtr knife;
    host::SoundClipPtr BGM;
    std::shared_ptr<Common> data;
    bool DoOnce = false;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void update() override;

    float AdInterval() const { return adInterval; }
    void SetAdInterval(float seconds) { adInterval = seconds; }

    void PlayMusic(const host::SoundClipPtr& musicClip);
    void PlayMusicWithFade(const host::SoundClipPtr& musicClip, float transitionTime = 1.0f);
    void PlayMusicWithCrossFade(const host::SoundClipPtr& musicClip, float transitionTime = 1.0f);
    /// Dropped while the effect source is still playing.
    void PlaySFX(const host::SoundClipPtr& clip);
    /// Always plays, over whatever is playing.
    void PlaySFX(const host::SoundClipPtr& clip, float volume);
    void SetMusicVolume(float volume);
    void SetSFXVolume(float volume);
    void CollisionSound();
    void KnifeSound();
    void WinSound();
    void StopMusic();

    // Read-only views for tests and the trace.
    host::SoundSource* MusicSource() const { return musicSource.get(); }
    host::SoundSource* MusicSource2() const { return musicSource2.get(); }
    host::SoundSource* MusicSource3() const { return musicSource3.get(); }
    host::SoundSource* SfxSource() const { return sfxSource.get(); }
    bool FirstMusicSourceIsActive() const { return firstMusicSourceIsActive; }
    float MusicVolume() const { return musicVolume; }

private:
    static host::Ref<AudioManager> instance;
    friend void registerAudioTypes();

    bool configured() const { return data || BGM || swipeSound; }
    host::Sequence UpdateMusicWithFade(host::Ref<host::SoundSource> activeSource,
                                       host::SoundClipPtr music, float transitionTime);
    host::Sequence UpdateMusicWithCrossFade(host::Ref<host::SoundSource> original,
                                            host::Ref<host::SoundSource> newSource,
                                            host::SoundClipPtr music, float transitionTime);

    host::Ref<host::SoundSource> musicSource;
    host::Ref<host::SoundSource> musicSource2;
    host::Ref<host::SoundSource> musicSource3;
    host::Ref<host::SoundSource> sfxSource;
    float musicVolume = 1.0f;
    bool firstMusicSourceIsActive = false;
    float adInterval = 0.0f;
    bool duplicate_ = false;
};

/// Keyboard test panel: keys 1 to 7 drive the music operations.
class AudioManagerTest final : public host::Component {
public:
    host::SoundClipPtr buttonClickSFX;
    host::SoundClipPtr music1;
    host::SoundClipPtr music2;

    void visit(host::Fields& f) override;
    void update() override;
};

void registerAudioTypes();

} // namespace tossaro
