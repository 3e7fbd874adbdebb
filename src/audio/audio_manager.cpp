/*
 * Keeps one sound manager alive across scene loads and plays music, effects and a looping
 * background track through four sources on its own object. Callers reach it through Instance(),
 * which finds or spawns a manager; onCreate() settles which copy stays and builds the sources that
 * the play methods need. Fades run as sequences that step the volume frame by frame, and
 * firstMusicSourceIsActive records which of two music sources they treat as current. A keyboard
 * panel drives the same methods by hand.
 */
#include "audio/audio_manager.hpp"

#include "host/content/type_registry.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

host::Ref<AudioManager> AudioManager::instance;

// A manager whose object is marked for destruction counts as gone, so the search starts again.
// Without a current engine there is nowhere to search or spawn, and the result is null.
AudioManager* AudioManager::Instance() {
    if (AudioManager* m = instance.get(); m && !m->gameObject().destroyRequested()) return m;
    host::Engine* engine = host::Engine::current();
    if (!engine) return nullptr;
    instance = host::Ref<AudioManager>(engine->findFirst<AudioManager>());
    if (!instance) {
        host::GameObject* o = engine->createObject("Spawned AudioManager");
        instance = host::Ref<AudioManager>(o->addComponent<AudioManager>());
    }
    return instance.get();
}

void AudioManager::visit(host::Fields& f) {
    f.field("swipeSound", swipeSound);
    f.field("collsionSound", collsionSound);
    f.field("SS", SS);
    f.field("win", win);
    f.field("knife", knife);
    f.field("BGM", BGM);
    f.field("data", data);
}

void AudioManager::onCreate() {
    if (configured()) {
        // One configured manager per run: when its scene is opened again, the new copy goes and
        // the surviving one keeps its state and its pacing clock.
        for (AudioManager* other : engine().findAll<AudioManager>()) {
            // Copies that are leaving are ignored; otherwise this one could give way to a manager
            // that is itself about to go.
            if (other == this || other->duplicate_ || other->gameObject().destroyRequested())
                continue;
            if (other->configured()) {
                // The flag keeps update() from running the pacing clock or setting volumes on this
                // copy while its destruction is pending, and the early return leaves it without
                // sources.
                duplicate_ = true;
                engine().destroy(&gameObject());
                return;
            }
        }
        // A bare manager spawned before this one loaded has nothing to play: this one replaces it.
        if (AudioManager* bare = instance.get(); bare && bare != this && !bare->configured()) {
            engine().destroy(&bare->gameObject());
            instance.reset();
        }
    }

    engine().dontDestroyOnLoad(&gameObject());
    host::GameObject& o = gameObject();
    auto add = [&o](const char* label) {
        host::SoundSource* s = o.addComponent<host::SoundSource>();
        s->label = label;
        return host::Ref<host::SoundSource>(s);
    };
    musicSource = add("musicSource");
    musicSource2 = add("musicSource2");
    musicSource3 = add("musicSource3");
    sfxSource = add("sfxSource");
    musicSource2->setLoop(false);
    musicSource3->setLoop(true);
    musicSource3->setClip(BGM);
    musicSource3->play();
}

HOST_HOT void AudioManager::update() {
    if (duplicate_) return;
    adInterval += engine().clock().deltaTime();
    // A spawned manager has no settings record: its background source has no clip anyway.
    if (data && musicSource3) {
        // The switch sets the volume to 0 or 1 and leaves the loop running; the comparison spares
        // a call on frames where nothing changed.
        float volume = data->soundOn ? 1.0f : 0.0f;
        if (musicSource3->volume != volume) musicSource3->setVolume(volume);
    }
}

void AudioManager::PlayMusic(const host::SoundClipPtr& musicClip) {
    if (!musicSource) return;
    musicSource->setClip(musicClip);
    musicSource->play();
}

void AudioManager::PlayMusicWithFade(const host::SoundClipPtr& musicClip, float transitionTime) {
    host::Ref<host::SoundSource> active = firstMusicSourceIsActive ? musicSource : musicSource2;
    if (!active) return;
    startSequence(UpdateMusicWithFade(active, musicClip, transitionTime));
}

void AudioManager::PlayMusicWithCrossFade(const host::SoundClipPtr& musicClip,
                                          float transitionTime) {
    host::Ref<host::SoundSource> newSource = firstMusicSourceIsActive ? musicSource2 : musicSource;
    host::Ref<host::SoundSource> original = firstMusicSourceIsActive ? musicSource : musicSource2;
    if (!newSource || !original) return;
    // Flipped once the pair is chosen, so the next call fades the other way: false makes
    // musicSource the new source, true makes it musicSource2.
    firstMusicSourceIsActive = !firstMusicSourceIsActive;
    newSource->setClip(musicClip);
    newSource->play();
    startSequence(UpdateMusicWithCrossFade(original, newSource, musicClip, transitionTime));
}

// The source handle and the clip are taken by value because the sequence goes on after its caller
// has returned. The volume falls over transitionTime, the clip is swapped, then the volume rises
// again, so the whole change takes about twice that time. With musicVolume 1 and transitionTime 2,
// t = 0.5 gives 0.75 on the way down and 0.25 on the way up.
host::Sequence AudioManager::UpdateMusicWithFade(host::Ref<host::SoundSource> activeSource,
                                                 host::SoundClipPtr music, float transitionTime) {
    if (!activeSource->isPlaying()) activeSource->play();
    float t = 0.0f;
    if (transitionTime <= 0.0f) {
        // No time to fade: switch at once.
        activeSource->stop();
        activeSource->setClip(music);
        activeSource->play();
        activeSource->setVolume(musicVolume);
        co_return;
    }
    while (t <= transitionTime) {
        // The source may have gone during the wait for the next frame, so the handle is tested
        // again before use.
        if (!activeSource) co_return;
        activeSource->setVolume(musicVolume - (t / transitionTime) * musicVolume);
        co_await host::nextFrame();
        t += engine().clock().deltaTime();
    }
    if (!activeSource) co_return;
    activeSource->stop();
    activeSource->setClip(music);
    activeSource->play();
    t = 0.0f;
    while (t <= transitionTime) {
        if (!activeSource) co_return;
        activeSource->setVolume((t / transitionTime) * musicVolume);
        co_await host::nextFrame();
        t += engine().clock().deltaTime();
    }
    // The loop ends at the first t past transitionTime, which can leave the last step short of
    // full volume; this sets it exactly.
    if (activeSource) activeSource->setVolume(musicVolume);
}

host::Sequence AudioManager::UpdateMusicWithCrossFade(host::Ref<host::SoundSource> original,
                                                      host::Ref<host::SoundSource> newSource,
                                                      host::SoundClipPtr music,
                                                      float transitionTime) {
    if (!original->isPlaying()) original->play();
    newSource->stop();
    newSource->setClip(music);
    newSource->play();
    float t = 0.0f;
    // A transitionTime of zero would divide by zero in the loop; zero or less skips it and goes
    // straight to the final volumes.
    if (transitionTime > 0.0f) {
        while (t <= transitionTime) {
            if (!original || !newSource) co_return;
            original->setVolume(musicVolume - (t / transitionTime) * musicVolume);
            newSource->setVolume((t / transitionTime) * musicVolume);
            co_await host::nextFrame();
            t += engine().clock().deltaTime();
        }
    }
    if (!original || !newSource) co_return;
    original->setVolume(0.0f);
    newSource->setVolume(musicVolume);
    original->stop();
}

void AudioManager::PlaySFX(const host::SoundClipPtr& clip) {
    if (!sfxSource || sfxSource->isPlaying()) return;
    sfxSource->playOneShot(clip, 1.0f);
}

void AudioManager::PlaySFX(const host::SoundClipPtr& clip, float volume) {
    if (sfxSource) sfxSource->playOneShot(clip, volume);
}

void AudioManager::SetMusicVolume(float volume) {
    if (musicSource) musicSource->setVolume(volume);
    if (musicSource2) musicSource2->setVolume(volume);
    // A fade in progress reads this on its next step, so it follows the new level instead of
    // returning to the old one. musicSource3 is left out: update() sets its volume from the sound
    // switch.
    musicVolume = volume;
}

void AudioManager::SetSFXVolume(float volume) {
    if (sfxSource) sfxSource->setVolume(volume);
}

void AudioManager::CollisionSound() {
    if (collsionSound.empty()) return;
    int index = engine().device().random().range(0, static_cast<int>(collsionSound.size()));
    PlaySFX(collsionSound[static_cast<size_t>(index)], 0.3f);
}

void AudioManager::KnifeSound() {
    PlaySFX(knife);
}

void AudioManager::WinSound() {
    if (!musicSource2 || musicSource2->isPlaying()) return;
    musicSource2->setClip(win);
    musicSource2->play();
}

void AudioManager::StopMusic() {
    // Stops the source that WinSound() uses; musicSource and the background loop keep playing.
    if (musicSource2) musicSource2->stop();
}

void AudioManagerTest::visit(host::Fields& f) {
    f.field("buttonClickSFX", buttonClickSFX);
    f.field("music1", music1);
    f.field("music2", music2);
}

void AudioManagerTest::update() {
    host::Input& in = engine().input();
    using host::Key;
    auto manager = [] { return AudioManager::Instance(); };
    if (in.keyPressed(Key::Num1)) manager()->PlaySFX(buttonClickSFX, 1.0f);
    if (in.keyPressed(Key::Num2)) manager()->PlayMusic(music1);
    if (in.keyPressed(Key::Num3)) manager()->PlayMusic(music2);
    if (in.keyPressed(Key::Num4)) manager()->PlayMusicWithFade(music1, 1.0f);
    if (in.keyPressed(Key::Num5)) manager()->PlayMusicWithFade(music2, 1.0f);
    if (in.keyPressed(Key::Num6)) manager()->PlayMusicWithCrossFade(music1, 3.0f);
    if (in.keyPressed(Key::Num7)) manager()->PlayMusicWithCrossFade(music2, 3.0f);
}

void registerAudioTypes() {
    static bool registered = false; // run resets must be added once
    if (registered) return;
    registered = true;
    host::types().component<AudioManager>("AudioManager");
    host::types().component<AudioManagerTest>("AudioManagerTest");
    // The static handle can outlast a single engine, so it is cleared between runs.
    host::addRunReset([] { AudioManager::instance.reset(); });
}

} // namespace tossaro
