#include "host/audio/mixer_output.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <SDL_mixer.h>

#include "host/log.hpp"

namespace host {

namespace {
constexpr int kSampleRate = 44100;  // frames per second
constexpr int kBufferFrames = 1024; // about 23 ms: short enough for impact sounds
bool g_open = false;                // SDL_mixer has one set of channels per process

#if defined(__linux__) && !defined(__ANDROID__)
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

bool hasPlaybackDevice() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with("p")) return true;
    }
    return false;
}

// SDL tries every driver it was built with, and ALSA's library prints a page of errors on the
// terminal where there is no sound card. Only the drivers that have something to talk to are
// offered, in SDL's own order; "" when there is none.
std::string usableAudioDrivers() {
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    std::string run = runtime ? runtime : "";
    std::vector<std::string> drivers;
    if (SDL_getenv("PULSE_SERVER") || (!run.empty() && exists(run + "/pulse/native")))
        drivers.push_back("pulseaudio");
    if (hasPlaybackDevice()) drivers.push_back("alsa");
    if (SDL_getenv("PIPEWIRE_REMOTE") || (!run.empty() && exists(run + "/pipewire-0")))
        drivers.push_back("pipewire");
    if (exists("/dev/dsp")) drivers.push_back("dsp");
    std::string list;
    for (const std::string& d : drivers)
        list += (list.empty() ? "" : ",") + d;
    return list;
}
#endif
} // namespace

std::unique_ptr<MixerOutput> MixerOutput::open() {
    if (g_open) {
        log::warning("Audio: a mixer output is already open; this one stays silent");
        return nullptr;
    }
#if defined(__linux__) && !defined(__ANDROID__)
    // A driver the player chose (SDL_AUDIODRIVER) is used as given.
    const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
    if (!chosen || !*chosen) {
        std::string drivers = usableAudioDrivers();
        if (drivers.empty()) {
            log::info("Audio: no sound card or sound server was found; the game stays silent");
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warning(std::string("Audio: no audio device, the game stays silent (") +
                     SDL_GetError() + ")");
        return nullptr;
    }
    if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        log::warning(
            std::string("Audio: the audio device cannot be opened, the game stays silent (") +
            Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG); // WAV needs no decoder; OGG clips load only when this succeeds
    std::unique_ptr<MixerOutput> out(new MixerOutput());
    out->channels_.resize(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)));
    g_open = true;
    return out;
}

MixerOutput::~MixerOutput() {
    if (audioOutput() == this) setAudioOutput(nullptr);
    Mix_HaltChannel(-1);
    for (auto& [path, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

int MixerOutput::mixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

Mix_Chunk* MixerOutput::chunk(const SoundClip& clip) {
    auto it = chunks_.find(clip.path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(clip.path.c_str());
    if (!c) log::warning("Audio: " + clip.path + " cannot be played (" + Mix_GetError() + ")");
    chunks_.emplace(clip.path, c);
    return c;
}

// A channel is idle when no live source reserves it and nothing sounds on it. A channel whose
// source went away without a stop() counts as idle and is halted before reuse.
bool MixerOutput::idle(int channel) const {
    const Channel& c = channels_[static_cast<size_t>(channel)];
    if (!c.owner.empty() && !c.owner) return true;
    if (c.main) return false;
    return !Mix_Playing(channel);
}

int MixerOutput::freeChannel() {
    for (int ch = 0; ch < channelCount(); ++ch) {
        if (!idle(ch)) continue;
        Channel& c = channels_[static_cast<size_t>(ch)];
        if (!c.owner.empty()) Mix_HaltChannel(ch);
        c = Channel{};
        return ch;
    }
    if (channelCount() >= kMaxChannels) return -1;
    int first = channelCount();
    int grown = Mix_AllocateChannels(std::min(kMaxChannels, std::max(kInitialChannels, first * 2)));
    if (grown <= first) return -1;
    channels_.resize(static_cast<size_t>(grown));
    return first;
}

void MixerOutput::play(SoundSource& source, const SoundClip& clip, float volume, bool loop) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    int ch = mainChannel(source);
    if (ch < 0) {
        ch = freeChannel();
        if (ch < 0) return;
        channels_[static_cast<size_t>(ch)] = Channel{Ref<SoundSource>(&source), true};
    }
    Mix_Volume(ch, mixVolume(volume));
    Mix_PlayChannel(ch, c, loop ? -1 : 0); // restarts the channel from the clip's start
}

void MixerOutput::playOneShot(SoundSource& source, const SoundClip& clip, float volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    int ch = freeChannel();
    if (ch < 0) return; // every channel busy: this one-shot is dropped
    channels_[static_cast<size_t>(ch)] = Channel{Ref<SoundSource>(&source), false};
    Mix_Volume(ch, mixVolume(volume));
    Mix_PlayChannel(ch, c, 0);
}

void MixerOutput::stop(SoundSource& source) {
    for (int ch = 0; ch < channelCount(); ++ch) {
        Channel& c = channels_[static_cast<size_t>(ch)];
        if (!(c.owner == &source)) continue;
        Mix_HaltChannel(ch);
        c = Channel{};
    }
}

void MixerOutput::setVolume(SoundSource& source, float volume) {
    if (int ch = mainChannel(source); ch >= 0) Mix_Volume(ch, mixVolume(volume));
}

int MixerOutput::mainChannel(const SoundSource& source) const {
    for (int ch = 0; ch < channelCount(); ++ch) {
        const Channel& c = channels_[static_cast<size_t>(ch)];
        if (c.main && c.owner == &source) return ch;
    }
    return -1;
}

std::vector<int> MixerOutput::oneShotChannels(const SoundSource& source) const {
    std::vector<int> out;
    for (int ch = 0; ch < channelCount(); ++ch) {
        const Channel& c = channels_[static_cast<size_t>(ch)];
        if (!c.main && c.owner == &source && Mix_Playing(ch)) out.push_back(ch);
    }
    return out;
}

} // namespace host
