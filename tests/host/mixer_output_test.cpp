// The SDL_mixer output on SDL's dummy audio driver: real clips play and stop, and the channel
// bookkeeping keeps main clips and one-shots apart. Only long clips (6 s and more) are checked
// for sounding, so no check depends on how fast the dummy device runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <SDL_mixer.h>

#include "host/audio/mixer_output.hpp"
#include "host/audio/sound_source.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"

namespace {

using host::MixerOutput;
using host::SoundSource;

// Plays sound sources through a real MixerOutput and then asks SDL_mixer itself what each channel
// is doing. The fixture builds an engine with three clips, opens the output and installs it
// globally, which is how a source's play() and stop() reach it. Tests get channel numbers from the
// output and keep them, because after a stop the output no longer lists them. The last two tests
// open outputs without the fixture, to cover failure and exclusive use.
constexpr double kFrame = 1.0 / 60.0;

// Sets an environment variable for a scope, restoring what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string, because the pointer from getenv may go stale once setenv changes
        // the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was unset, which is kept apart from set but empty.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps after someone else had set it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied: the name must outlive the object, as the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

class MixerOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        host::log::setStderr(false);
        content.sound("bgm").sound("music1").sound("music2");
        host::EngineConfig config;
        config.contentDir = content.dir();
        engine = std::make_unique<host::Engine>(config);
        // The driver member below has already set the environment variable by now, since members
        // are initialised before SetUp runs.
        output = MixerOutput::open();
        ASSERT_NE(output, nullptr) << "the dummy audio driver should always open";
        // Installs a plain pointer; the fixture keeps ownership.
        host::setAudioOutput(output.get());
    }
    void TearDown() override {
        // The engine goes first, so its sources are destroyed while the output they play on still
        // exists.
        engine.reset();
        output.reset();
        host::log::setStderr(true);
    }

    SoundSource* source(const std::string& name, const std::string& clip, bool loop = true) {
        auto* s = engine->createObject(name)->addComponent<SoundSource>();
        s->clip = engine->content().sound(clip);
        s->loop = loop;
        return s;
    }

    // The sign check matters: Mix_Playing(-1) counts the playing channels, so "no channel" would
    // read as sounding whenever another sound was on.
    static bool sounding(int channel) { return channel >= 0 && Mix_Playing(channel) != 0; }

    testing_support::ContentFixture content;
    // The dummy driver everywhere: no sound from the speakers, and no sound card needed.
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    std::unique_ptr<host::Engine> engine;
    std::unique_ptr<MixerOutput> output;
};

TEST_F(MixerOutputTest, MainClipAndOneShotsSoundOnSeparateChannelsUntilStopped) {
    SoundSource* a = source("A", "bgm");
    SoundSource* b = source("B", "music2");
    a->play();
    b->play();
    int mainA = output->mainChannel(*a);
    int mainB = output->mainChannel(*b);
    EXPECT_TRUE(sounding(mainA));
    EXPECT_TRUE(sounding(mainB));
    EXPECT_NE(mainA, mainB);

    auto shot = engine->content().sound("music1");
    a->playOneShot(shot);
    a->playOneShot(shot, 0.5f);
    b->playOneShot(shot);
    std::vector<int> shotsA = output->oneShotChannels(*a);
    ASSERT_EQ(shotsA.size(), 2u);
    std::set<int> all{mainA, mainB, shotsA[0], shotsA[1]};
    for (int ch : output->oneShotChannels(*b))
        all.insert(ch);
    // Two main clips, two one-shots of a and one of b make five; a shared channel would shrink the
    // set.
    EXPECT_EQ(all.size(), 5u) << "every sound has a channel of its own";
    // A volume of -1 only queries. The second shot was played at 0.5, so 64 of 128.
    EXPECT_EQ(Mix_Volume(shotsA[1], -1), MIX_MAX_VOLUME / 2);

    a->play(); // restarting keeps the source's channel
    EXPECT_EQ(output->mainChannel(*a), mainA);

    a->stop();
    EXPECT_FALSE(sounding(mainA));
    for (int ch : shotsA)
        EXPECT_FALSE(sounding(ch));
    EXPECT_EQ(output->mainChannel(*a), -1);
    EXPECT_TRUE(output->oneShotChannels(*a).empty());
    EXPECT_TRUE(sounding(mainB)) << "another source plays on";
    EXPECT_EQ(output->oneShotChannels(*b).size(), 1u);
    // bgm, music2 and music1 make three, although music1 was played three times and bgm twice.
    EXPECT_EQ(output->cachedClips(), 3u) << "each file is read once";
}

TEST_F(MixerOutputTest, VolumeFollowsTheSourceLive) {
    SoundSource* s = source("S", "bgm");
    s->volume = 0.25f;
    s->play();
    int ch = output->mainChannel(*s);
    // 0.25 of MIX_MAX_VOLUME (128) is 32. The field was set before play(); the calls below change
    // a clip that is already sounding.
    EXPECT_EQ(Mix_Volume(ch, -1), 32);
    s->setVolume(1.0f);
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME);
    s->setVolume(0.0f);
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
    // Volume 0 mutes the clip but does not stop it or give up its channel.
    EXPECT_TRUE(sounding(ch));
}

TEST_F(MixerOutputTest, ManyOneShotsGrowTheChannelsAndOneStopHaltsThemAll) {
    SoundSource* s = source("S", "bgm");
    auto shot = engine->content().sound("music1");
    // 20 more than the output starts with, so the channels have to grow while earlier shots still
    // hold theirs.
    int count = MixerOutput::kInitialChannels + 20;
    for (int i = 0; i < count; ++i)
        s->playOneShot(shot);
    std::vector<int> shots = output->oneShotChannels(*s);
    EXPECT_EQ(static_cast<int>(shots.size()), count);
    EXPECT_GE(output->channelCount(), count);
    s->stop();
    EXPECT_TRUE(std::none_of(shots.begin(), shots.end(), sounding));
    // Halted channels are free again: the next sound takes the lowest one.
    s->playOneShot(shot);
    EXPECT_EQ(output->oneShotChannels(*s), std::vector<int>{0});
}

TEST_F(MixerOutputTest, DestroyingTheObjectSilencesItsSounds) {
    SoundSource* s = source("S", "bgm");
    s->play();
    s->playOneShot(engine->content().sound("music1"));
    // Both channels are noted now, because s must not be used once its object has been destroyed.
    int main = output->mainChannel(*s);
    int shot = output->oneShotChannels(*s).at(0);
    engine->destroy(&s->gameObject());
    engine->frame(kFrame);
    EXPECT_FALSE(sounding(main));
    EXPECT_FALSE(sounding(shot));
}

TEST_F(MixerOutputTest, AnUnreadableClipIsReportedOnceAndStaysSilent) {
    // Built by hand and passed straight to the output, so the file is first missed when the mixer
    // tries to load it. Both kinds of play fail on it, yet they share one warning.
    host::SoundClip missing{"missing", content.dir() + "/sound/missing.wav", 1.0};
    SoundSource* s = source("S", "bgm");
    host::log::Capture log;
    output->play(*s, missing, 1.0f, false);
    output->playOneShot(*s, missing, 1.0f);
    EXPECT_EQ(output->mainChannel(*s), -1);
    EXPECT_TRUE(output->oneShotChannels(*s).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, host::LogLevel::Warning);
}

TEST_F(MixerOutputTest, ClosingUninstallsTheOutput) {
    SoundSource* s = source("S", "bgm");
    s->play();
    output.reset();
    // Closing clears the global pointer too, so the source below does not call into a destroyed
    // output.
    EXPECT_EQ(host::audioOutput(), nullptr);
    s->stop();
    s->play(); // silent again, and the logic goes on
    // The source keeps its own playing state, so game logic that waits on a sound works without a
    // device.
    EXPECT_TRUE(s->isPlaying());
}

TEST(MixerOutputOpenTest, WithoutADeviceOpenWarnsOnceAndReturnsNothing) {
    host::log::setStderr(false);
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    host::log::Capture log;
    std::unique_ptr<MixerOutput> out = MixerOutput::open();
    // Restored before the checks, so a failing one cannot leave logging muted for later tests.
    host::log::setStderr(true);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, host::LogLevel::Warning);
}

TEST(MixerOutputOpenTest, OnlyOneOutputAtATime) {
    host::log::setStderr(false);
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::unique_ptr<MixerOutput> first = MixerOutput::open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MixerOutput::open(), nullptr);
    first.reset();
    // The new output is a temporary, closed again at the end of this statement.
    EXPECT_NE(MixerOutput::open(), nullptr) << "closing frees the device for the next one";
    host::log::setStderr(true);
}

} // namespace
