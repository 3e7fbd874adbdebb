#pragma once
// The audio device: SDL_mixer behind AudioOutput. Each sound source gets a
// channel of its own for its main clip; one-shots go to any free channel and
// are remembered per source so that stop() silences them too. Clips are read
// once per file and kept until the output closes.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/audio/sound_source.hpp"
#include "host/scene/handle.hpp"

struct Mix_Chunk;

namespace host {

class MixerOutput final : public AudioOutput {
public:
    /// Opens the default audio device (44.1 kHz stereo, a short buffer). Returns nullptr after
    /// one warning when no device can be opened, or while another MixerOutput is open; the game
    /// then stays silent. Install the result with setAudioOutput (nullptr keeps it silent).
    /// On a Linux desktop without SDL_AUDIODRIVER set, only drivers with a sound server or a
    /// sound card to talk to are tried, so a machine without sound opens nothing and writes one
    /// information line instead of the sound libraries' errors on the terminal.
    static std::unique_ptr<MixerOutput> open();
    /// Halts every channel, frees the clips, closes the device and uninstalls itself when it is
    /// the installed output.
    ~MixerOutput() override;
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    void play(SoundSource& source, const SoundClip& clip, float volume, bool loop) override;
    void playOneShot(SoundSource& source, const SoundClip& clip, float volume) override;
    void stop(SoundSource& source) override;
    void setVolume(SoundSource& source, float volume) override;

    // Channel bookkeeping, for tests and diagnostics.
    /// The channel holding the source's main clip, or -1.
    int mainChannel(const SoundSource& source) const;
    /// Channels of the source's one-shots that still sound.
    std::vector<int> oneShotChannels(const SoundSource& source) const;
    /// Channels allocated on the device (grows on demand).
    int channelCount() const { return static_cast<int>(channels_.size()); }
    /// Clip files read so far, including those that failed to load.
    size_t cachedClips() const { return chunks_.size(); }

    static constexpr int kInitialChannels = 64;
    static constexpr int kMaxChannels = 512; // one-shots beyond this are dropped

private:
    MixerOutput() = default;

    struct Channel {
        Ref<SoundSource> owner;
        bool main = false; // reserved for the owner's main clip until stop()
    };

    /// The decoded clip, or nullptr (the failure is logged once per file).
    Mix_Chunk* chunk(const SoundClip& clip);
    /// A channel that is neither reserved nor sounding, growing the channel count when needed;
    /// -1 when the limit is reached.
    int freeChannel();
    bool idle(int channel) const;
    static int mixVolume(float volume); // 0..1 to 0..128

    std::unordered_map<std::string, Mix_Chunk*> chunks_; // by clip path; nullptr: unreadable
    std::vector<Channel> channels_;                      // indexed by mixer channel
};

} // namespace host
