// The audio manager in a running game: which sounds are heard, on which source,
// how loud, and when. Frames are 1/60 s; calls are made inside a frame's update
// phase, where the game's own callers make them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "audio/audio_manager.hpp"
#include "host/audio/sound_source.hpp"
#include "support/content_fixture.hpp"

namespace {

using host::SoundSource;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tossaro::AudioManager;
using tossaro::Session;

constexpr float kTolerance = 1e-4f; // volume; float time accumulated over ~120 frames

// The configured manager, as the levels hold it, and the keyboard panel.
constexpr const char* kLevelScene = R"({"objects": [
    {"template": "audio_manager"},
    {"name": "Panel", "components": [
        {"type": "AudioManagerTest", "buttonClickSFX": "click", "music1": "music1", "music2": "music2"}]}
]})";
// Has no manager in it, so it serves two ends: a place that a surviving manager is carried
// through, and a start from which Instance() has to spawn one.
constexpr const char* kPlainScene = R"({"objects": [{"name": "Prop"}]})";
// A manager whose level data lacks the settings record and has an empty collision list.
constexpr const char* kLooseScene = R"({"objects": [
    {"name": "Loose audio", "components": [
        {"type": "AudioManager", "BGM": "bgm", "swipeSound": "swipe", "knife": "knife", "collsionSound": []}]}
]})";

// A source without a clip yields a placeholder text, so a failed comparison prints something
// readable instead of reading through a null pointer.
std::string clipOf(const SoundSource* s) {
    return s->clip ? s->clip->name : "(no clip)";
}

// Runs one action in the update phase of the next frame.
class Hook final : public host::Component {
public:
    // Empty between uses; update() takes it out and runs it once.
    std::function<void()> action;
    void update() override {
        if (!action) return;
        // The action is moved out and the member cleared before the call. A moved-from
        // std::function has an unspecified value, so without the explicit null the check above
        // could let something run again in the next frame.
        std::function<void()> a = std::move(action);
        action = nullptr;
        a();
    }
};

// What reaches the sound device: the effective volume of every one-shot.
class RecordingOutput final : public host::AudioOutput {
public:
    // One entry per one-shot, with the volume as the device receives it, after the source's own
    // volume has been applied to the one the caller gave.
    struct OneShot {
        std::string clip;
        float volume;
    };
    std::vector<OneShot> oneShots;
    // Ordinary starts, such as the looping background music, are ignored on purpose: a test can
    // then expect exactly one entry after one effect call.
    void play(SoundSource&, const host::SoundClip&, float, bool) override {}
    void playOneShot(SoundSource&, const host::SoundClip& clip, float volume) override {
        oneShots.push_back({clip.name, volume});
    }
    void stop(SoundSource&) override {}
    void setVolume(SoundSource&, float) override {}
};

// Each test calls start() to open a scene in a fresh run, makes its calls through act() or
// heardWhen(), and reads the results from the sources and from the session's trace. The content
// directory is filled once per test and shared by all the runs of that test.
class AudioManagerScene : public ::testing::Test {
protected:
    void SetUp() override {
        content.gameRecord("Common").gameTemplate("audio_manager");
        for (const char* clip : {"bgm", "click", "collision1", "collision2", "collision3", "knife",
                                 "music1", "music2", "ss", "swipe", "win"})
            content.sound(clip);
        content.scene("level", kLevelScene).scene("plain", kPlainScene).scene("loose", kLooseScene);
    }
    // Ends the last run, so its log gets the same check as the earlier ones, and then removes the
    // output so that a recorder set by one test is not left for the next.
    void TearDown() override {
        endRun();
        host::setAudioOutput(nullptr);
    }

    /// Ends the current run; nothing here is a content or programming error, so it logged no
    /// warnings.
    void endRun() {
        // There is no session before the first start(), nor in TearDown() when a test has already
        // ended its run itself.
        if (!session) return;
        for (const std::string& line : session->trace().lines()) {
            nlohmann::json j = nlohmann::json::parse(line);
            // ADD_FAILURE does not leave the function, so every offending line is reported and the
            // session is still closed below.
            if (j["kind"] == "log" && j["level"] != "info") ADD_FAILURE() << line;
        }
        // `audio` and `hook` point into the session, so they are stale from here until start()
        // sets them again.
        session.reset();
    }

    /// Opens the scene in a new run and runs its first frame.
    void start(const std::string& scene = "level", uint64_t seed = 1) {
        // The previous run is checked and closed first, so a test may call start() in a loop and
        // each pass begins with idle sources and a new manager.
        endRun();
        tossaro::SessionConfig config;
        config.contentDir = content.dir();
        config.seed = seed;
        session = std::make_unique<Session>(config);
        ASSERT_TRUE(session->openScene(scene));
        // This frame counts in all later timing: a test that runs 29 more frames has seen 30,
        // which is 0.5 s. The load error is read only after it.
        session->runFrames(1);
        ASSERT_TRUE(session->engine().lastLoadError().empty()) << session->engine().lastLoadError();
        // Null when the scene holds no manager, as in "plain"; tests on that scene must not use it
        // before they have obtained one themselves.
        audio = session->engine().findFirst<AudioManager>();
        host::GameObject* hookObject = session->engine().createObject("Test hook");
        // Keeps the hook through scene changes; otherwise the `hook` pointer would dangle once a
        // test opens another scene.
        session->engine().dontDestroyOnLoad(hookObject);
        hook = hookObject->addComponent<Hook>();
    }

    host::Engine& engine() { return session->engine(); }
    host::SoundClipPtr clip(const std::string& name) { return engine().content().sound(name); }
    uint64_t frame() { return session->frame(); }

    /// Runs the next frame with `action` in its update phase.
    void act(std::function<void()> action) {
        // The hook holds a single action, and the frame below runs it before act() returns. Every
        // call therefore also moves the game on by 1/60 s, and two calls in a row are one frame
        // apart.
        hook->action = std::move(action);
        session->runFrames(1);
    }

    // The number of trace lines so far, which is the index of the next one. Take it before the
    // frames whose sounds are to be examined.
    size_t mark() { return session->trace().lines().size(); }
    /// Sound trace lines from `from` on, as "source/clip".
    std::vector<std::string> soundsSince(size_t from) {
        std::vector<std::string> out;
        const std::vector<std::string>& lines = session->trace().lines();
        // Walks the trace in the order it was written, so the result can be compared with an
        // ordered list. Lines of other kinds are parsed and passed over.
        for (size_t i = from; i < lines.size(); ++i) {
            nlohmann::json j = nlohmann::json::parse(lines[i]);
            if (j["kind"] == "sound")
                out.push_back(j["source"].get<std::string>() + "/" + j["clip"].get<std::string>());
        }
        return out;
    }
    /// Sound lines written by one frame that runs `action`.
    std::vector<std::string> heardWhen(std::function<void()> action) {
        // The mark is taken before the frame, so the result holds each sound of that frame,
        // including any that another component starts and not just those of the action.
        size_t m = mark();
        act(std::move(action));
        return soundsSince(m);
    }

    testing_support::ContentFixture content;
    std::unique_ptr<Session> session;
    AudioManager* audio = nullptr;
    Hook* hook = nullptr;
};

// --- effects ---------------------------------------------------------------

struct BusyCase {
    const char* name;
    std::function<void(AudioManager&)> first;  // occupies the effect source (or not)
    std::function<void(AudioManager&)> second; // one frame later
    // True when the second call must write exactly one sound line, false when it must write none.
    bool heard;
};

// The cases show the rule from both sides: PlaySFX without a volume and KnifeSound give way to a
// sounding effect source, whatever kind of call occupied it, while PlaySFX with a volume and
// CollisionSound play over it.
TEST_F(AudioManagerScene, EffectWithoutVolumeIsDroppedWhileTheEffectSourceSounds) {
    // The lambdas take the clip from the manager they are given rather than capturing one, because
    // each case opens a new run with a new manager.
    auto plainSwipe = [](AudioManager& a) { a.PlaySFX(a.swipeSound); };
    auto scaledSwipe = [](AudioManager& a) { a.PlaySFX(a.swipeSound, 0.5f); };
    auto collision = [](AudioManager& a) { a.CollisionSound(); };
    auto nothing = [](AudioManager&) {};
    auto plainKnife = [](AudioManager& a) { a.PlaySFX(a.knife); };
    auto scaledKnife = [](AudioManager& a) { a.PlaySFX(a.knife, 0.8f); };
    auto knifeSound = [](AudioManager& a) { a.KnifeSound(); };
    const std::vector<BusyCase> cases = {
        {"idle source plays", nothing, plainKnife, true},
        {"plain after plain", plainSwipe, plainKnife, false},
        {"knife right after a swipe", plainSwipe, knifeSound, false},
        {"plain after a scaled one-shot", scaledSwipe, plainKnife, false},
        {"knife after a collision", collision, knifeSound, false},
        {"scaled after plain", plainSwipe, scaledKnife, true},
        {"collision after plain", plainSwipe, collision, true},
        {"collision after collision", collision, collision, true},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run per case leaves the effect source idle, so only `first` can make it busy.
        start();
        act([&] { c.first(*audio); });
        std::vector<std::string> second = heardWhen([&] { c.second(*audio); });
        // Fatal on a mismatch, since second[0] is read below.
        ASSERT_EQ(second.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            EXPECT_THAT(second[0], ::testing::StartsWith("sfxSource/"));
        }
    }
}

TEST_F(AudioManagerScene, EffectSourceTakesAPlainEffectOnceTheClipHasEnded) {
    start();
    act([&] { audio->PlaySFX(audio->swipeSound); });
    // The clock still shows the frame in which the swipe was started, so adding the clip's length
    // gives the moment at which the source becomes free.
    const double endsAt = engine().clock().timePrecise() + audio->swipeSound->seconds;
    int dropped = 0;
    bool heard = false;
    // The limit of 120 frames, 2 s, ends the loop even if the knife is never accepted.
    for (int i = 0; i < 120 && !heard; ++i) {
        heard = !heardWhen([&] { audio->PlaySFX(audio->knife); }).empty();
        // Checked in both directions on every frame: the knife must be refused before the end and
        // accepted in the first frame at or after it. A frame that falls exactly on the end counts
        // as free.
        EXPECT_EQ(heard, engine().clock().timePrecise() >= endsAt)
            << "at " << engine().clock().timePrecise() << " s";
        if (!heard) ++dropped;
    }
    EXPECT_TRUE(heard);
    // A swipe of 0.3 s spans about 18 frames, so at least 10 refusals prove that the loop did meet
    // a busy source, with room for a slightly different clip length.
    EXPECT_GE(dropped, 10); // the swipe lasts about 0.3 s
}

TEST_F(AudioManagerScene, EffectVolumeScalesWithTheCallAndTheSource) {
    struct Case {
        const char* name;
        std::function<void(AudioManager&)> call;
        float scale; // at source volume 1
    };
    const std::vector<Case> cases = {
        {"plain", [](AudioManager& a) { a.PlaySFX(a.knife); }, 1.0f},
        {"knife", [](AudioManager& a) { a.KnifeSound(); }, 1.0f},
        {"given volume", [](AudioManager& a) { a.PlaySFX(a.knife, 0.6f); }, 0.6f},
        {"collision", [](AudioManager& a) { a.CollisionSound(); }, 0.3f},
    };
    for (const Case& c : cases) {
        for (float sourceVolume : {1.0f, 0.5f}) {
            SCOPED_TRACE(std::string(c.name) + " at source volume " + std::to_string(sourceVolume));
            // A recorder of its own for each pass, installed before the run starts, so that the
            // count below covers this one call.
            RecordingOutput output;
            host::setAudioOutput(&output);
            start();
            act([&] {
                // Set in the same frame and just before the effect, so the new source volume has
                // to apply at once and not from the next frame.
                audio->SetSFXVolume(sourceVolume);
                c.call(*audio);
            });
            ASSERT_EQ(output.oneShots.size(), 1u);
            // The two factors multiply: a collision at source volume 0.5 must reach the device at
            // 0.3 * 0.5 = 0.15.
            EXPECT_NEAR(output.oneShots[0].volume, c.scale * sourceVolume, 1e-6);
            // The run is closed while the recorder still exists, and the output is cleared before
            // the recorder goes out of scope; in any other order a pointer to a dead local would
            // remain in use.
            endRun();
            host::setAudioOutput(nullptr);
        }
    }
}

TEST_F(AudioManagerScene, CollisionSoundsAreNeverDroppedAndFollowTheSeed) {
    // Plays 24 collision sounds in one frame of a run with the given seed and returns the clip
    // names in the order heard.
    auto picks = [&](uint64_t seed) {
        start("level", seed);
        std::vector<std::string> clips;
        for (const std::string& line : heardWhen([&] {
                 for (int i = 0; i < 24; ++i)
                     audio->CollisionSound();
             })) {
            EXPECT_THAT(line, ::testing::StartsWith("sfxSource/"));
            // Cuts off the source name and the slash, so "sfxSource/collision2" becomes
            // "collision2".
            clips.push_back(line.substr(line.find('/') + 1));
        }
        return clips;
    };
    std::vector<std::string> first = picks(7);
    ASSERT_EQ(first.size(), 24u); // every call heard, all in one frame
    // With even picks, the chance that 24 draws miss one of the three clips is about 1 in 5600,
    // and as the seed is fixed the outcome does not vary between runs.
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()),
              (std::set<std::string>{"collision1", "collision2", "collision3"}));
    // The whole sequence is compared, not just the set of clips: the same seed must repeat it
    // exactly, and another seed must give a different order.
    EXPECT_EQ(picks(7), first);
    EXPECT_NE(picks(8), first);
}

// --- win jingle and music stop ---------------------------------------------

TEST_F(AudioManagerScene, WinJingleIsRefusedWhileTheSecondMusicSourcePlays) {
    start();
    SoundSource* second = audio->MusicSource2();
    EXPECT_THAT(heardWhen([&] { audio->WinSound(); }), ElementsAre("musicSource2/win"));
    EXPECT_THAT(heardWhen([&] { audio->WinSound(); }), IsEmpty()) << "the jingle still sounds";

    // StopMusic reaches the second source, which frees it for the next jingle, but leaves the
    // third source with the background music untouched.
    act([&] { audio->StopMusic(); });
    EXPECT_FALSE(second->isPlaying());
    EXPECT_TRUE(audio->MusicSource3()->isPlaying()) << "the background music goes on";
    EXPECT_EQ(audio->MusicSource3()->volume, 1.0f);
    EXPECT_THAT(heardWhen([&] { audio->WinSound(); }), ElementsAre("musicSource2/win"));

    // The second source does not loop: the jingle ends by itself and may play again.
    session->runFrames(static_cast<int>(std::ceil(audio->win->seconds * 60.0)) + 1);
    EXPECT_FALSE(second->isPlaying());
    EXPECT_THAT(heardWhen([&] { audio->WinSound(); }), ElementsAre("musicSource2/win"));

    // Music on the second source refuses the jingle just the same.
    act([&] {
        // The jingle started just above is still sounding and would itself cause a refusal. It is
        // stopped first, so that the music alone accounts for the result below.
        audio->StopMusic();
        audio->PlayMusicWithFade(clip("music1"), 0.0f);
    });
    EXPECT_THAT(heardWhen([&] { audio->WinSound(); }), IsEmpty());
    // The refused jingle must not have replaced the clip on the source either.
    EXPECT_EQ(clipOf(second), "music1");
}

// --- background music ------------------------------------------------------

TEST_F(AudioManagerScene, SoundSwitchMutesOnlyTheBackgroundMusicFromTheNextFrame) {
    start();
    SoundSource* background = audio->MusicSource3();
    ASSERT_TRUE(background->isPlaying());
    EXPECT_EQ(clipOf(background), "bgm");
    EXPECT_TRUE(background->loop);
    EXPECT_EQ(background->volume, 1.0f);

    // Changed between frames, so the volume is still 1 right after it; the manager applies the
    // switch when the next frame runs.
    audio->data->soundOn = false;
    EXPECT_EQ(background->volume, 1.0f);
    session->runFrames(1);
    EXPECT_EQ(background->volume, 0.0f);
    EXPECT_TRUE(background->isPlaying()) << "muted, not stopped";
    // Effects are the callers' business: the manager still plays them.
    EXPECT_THAT(heardWhen([&] { audio->PlaySFX(audio->knife); }), ElementsAre("sfxSource/knife"));

    audio->SetMusicVolume(0.4f);
    EXPECT_EQ(audio->MusicSource()->volume, 0.4f);
    EXPECT_EQ(audio->MusicSource2()->volume, 0.4f);
    // SetMusicVolume covers the first and second sources only. The background volume comes from
    // the sound switch alone, both while muted and, further down, while audible.
    EXPECT_EQ(background->volume, 0.0f);

    audio->data->soundOn = true;
    session->runFrames(1);
    EXPECT_EQ(background->volume, 1.0f);
    audio->SetMusicVolume(0.2f);
    EXPECT_EQ(background->volume, 1.0f);

    // It loops for the whole run and is never started again.
    size_t m = mark();
    // The clip's length in frames plus one second, so the end of the clip falls inside the window
    // and the loop has to carry the music past it without a new sound line.
    session->runFrames(static_cast<int>(background->clip->seconds * 60.0) + 60);
    EXPECT_TRUE(background->isPlaying());
    EXPECT_THAT(soundsSince(m), IsEmpty());
}

// --- music, fades and cross-fades ------------------------------------------

TEST_F(AudioManagerScene, AtStartPlayMusicUsesTheFirstSourceAndAFadeTheSecond) {
    start();
    EXPECT_THAT(heardWhen([&] { audio->PlayMusic(clip("music2")); }),
                ElementsAre("musicSource/music2"));
    EXPECT_TRUE(audio->MusicSource()->isPlaying());
    EXPECT_FALSE(audio->MusicSource2()->isPlaying());
    // PlayMusic leaves this flag as it was, even though the first source is now sounding; a
    // cross-fade is what flips it.
    EXPECT_FALSE(audio->FirstMusicSourceIsActive());

    act([&] { audio->PlayMusicWithFade(clip("music1"), 0.5f); });
    // A fade of 0.5 s needs about 31 frames out and 31 in, so 80 frames lie well past its end.
    session->runFrames(80);
    EXPECT_EQ(clipOf(audio->MusicSource2()), "music1");
    EXPECT_EQ(clipOf(audio->MusicSource()), "music2") << "the first source is left alone";
    EXPECT_FALSE(audio->FirstMusicSourceIsActive());
}

TEST_F(AudioManagerScene, FadeOutLastsOneTransitionThenNewClipFadesInFromSilence) {
    struct Case {
        float seconds;
        int switchFrame; // first frame after the call whose elapsed time exceeds `seconds`
    };
    // 15 frames of 1/60 s add up to exactly 0.25 s, which does not exceed 0.25 s.
    for (Case c : {Case{1.0f, 61}, Case{0.25f, 16}}) {
        SCOPED_TRACE("over " + std::to_string(c.seconds) + " s");
        start();
        constexpr float kMusicVolume = 0.5f;
        audio->SetMusicVolume(kMusicVolume);
        SoundSource* faded = audio->MusicSource2();
        // A silent source with a clip: the fade plays it first.
        act([&] { audio->WinSound(); });
        // Stopped one frame after it began, the jingle leaves the second source silent but still
        // holding the "win" clip.
        act([&] { audio->StopMusic(); });

        EXPECT_THAT(heardWhen([&] { audio->PlayMusicWithFade(clip("music1"), c.seconds); }),
                    ElementsAre("musicSource2/win"));
        // No time has passed in the frame of the call, so the fade still stands at full volume;
        // frame 1 below is the first to lower it.
        EXPECT_EQ(faded->volume, kMusicVolume);

        // Frame j after the call: fading out, switching to the new clip at volume 0, fading in for
        // as long again, then holding the music volume.
        const float framesPerFade = c.seconds * 60.0f;
        // For 0.25 s, a fade is 15 frames and the switch comes at frame 16. Frame 15 gives 0,
        // frame 16 gives 0 again with the new clip, frame 31 gives the full 0.5, and from frame 32
        // on the volume is held.
        auto expected = [&](int j) {
            if (j < c.switchFrame) return kMusicVolume * (1.0f - j / framesPerFade);
            if (j < 2 * c.switchFrame) return kMusicVolume * ((j - c.switchFrame) / framesPerFade);
            return kMusicVolume;
        };
        // Eight frames beyond the end of the fade-in show that the volume stays put.
        for (int j = 1; j <= 2 * c.switchFrame + 8; ++j) {
            SCOPED_TRACE("frame " + std::to_string(j) + " after the call");
            size_t m = mark();
            session->runFrames(1);
            std::vector<std::string> heard = soundsSince(m);
            if (j == c.switchFrame) {
                EXPECT_THAT(heard, ElementsAre("musicSource2/music1"));
            } else {
                EXPECT_THAT(heard, IsEmpty());
            }
            EXPECT_EQ(clipOf(faded), j < c.switchFrame ? "win" : "music1");
            EXPECT_TRUE(faded->isPlaying());
            EXPECT_NEAR(faded->volume, expected(j), kTolerance);
            // The tolerance above would let a small overshoot pass; this does not.
            EXPECT_LE(faded->volume, kMusicVolume);
        }
        EXPECT_EQ(faded->volume, kMusicVolume);
        EXPECT_FALSE(audio->MusicSource()->isPlaying());
        EXPECT_FALSE(audio->FirstMusicSourceIsActive());
    }
}

TEST_F(AudioManagerScene, CrossFadeSwapsTheActiveSourceEachTime) {
    start();
    constexpr float kMusicVolume = 0.5f;
    audio->SetMusicVolume(kMusicVolume);
    act([&] { audio->WinSound(); });
    act([&] { audio->StopMusic(); }); // the second source: silent, holding the jingle

    struct Round {
        const char* clip;
        SoundSource* newSource;
        // The source that fades out. It is the new source of the round before, so the rounds
        // depend on their order and share one run.
        SoundSource* oldSource;
        std::vector<std::string> heardAtCall;
        bool firstActiveAfter;
    };
    // The first round hears three starts because the old source is silent but holds a clip. In the
    // second round the old source is already playing, so only the two starts of the new one
    // remain.
    const std::vector<Round> rounds = {
        // The silent old source is played first, then the new one restarts its clip.
        {"music1",
         audio->MusicSource(),
         audio->MusicSource2(),
         {"musicSource/music1", "musicSource2/win", "musicSource/music1"},
         true},
        {"music2",
         audio->MusicSource2(),
         audio->MusicSource(),
         {"musicSource2/music2", "musicSource2/music2"},
         false},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.clip);
        EXPECT_EQ(heardWhen([&] { audio->PlayMusicWithCrossFade(clip(r.clip), 1.0f); }),
                  r.heardAtCall);
        EXPECT_EQ(audio->FirstMusicSourceIsActive(), r.firstActiveAfter);
        EXPECT_EQ(r.newSource->volume, 0.0f);
        EXPECT_EQ(r.oldSource->volume, kMusicVolume);
        // Both volumes move in a straight line and add up to the music volume: at frame 15 the new
        // source is at 0.125 and the old one at 0.375.
        for (int j = 1; j <= 60; ++j) {
            session->runFrames(1);
            EXPECT_NEAR(r.newSource->volume, kMusicVolume * (j / 60.0f), kTolerance) << j;
            EXPECT_NEAR(r.oldSource->volume, kMusicVolume * (1.0f - j / 60.0f), kTolerance) << j;
            EXPECT_TRUE(r.oldSource->isPlaying()) << j;
        }
        // Frame 60 brings the elapsed time to 1 s but not past it, so the old source is still
        // playing there. This extra frame ends the transition, sets the exact final volumes and
        // stops the old source.
        session->runFrames(1);
        EXPECT_EQ(r.newSource->volume, kMusicVolume);
        EXPECT_EQ(r.oldSource->volume, 0.0f);
        EXPECT_FALSE(r.oldSource->isPlaying());
        EXPECT_TRUE(r.newSource->isPlaying());
        EXPECT_EQ(clipOf(r.newSource), r.clip);
    }
}

TEST_F(AudioManagerScene, NoTransitionTimeSwitchesAtOnce) {
    struct Case {
        bool crossFade;
        float seconds;
    };
    // Zero and negative times must act alike; neither may divide by the duration in a way that
    // leaves a wrong volume behind.
    for (Case c : {Case{false, 0.0f}, Case{false, -1.0f}, Case{true, 0.0f}, Case{true, -1.0f}}) {
        SCOPED_TRACE(std::string(c.crossFade ? "cross-fade" : "fade") + " over " +
                     std::to_string(c.seconds) + " s");
        start();
        audio->SetMusicVolume(0.5f);
        act([&] {
            if (c.crossFade)
                audio->PlayMusicWithCrossFade(clip("music1"), c.seconds);
            else
                audio->PlayMusicWithFade(clip("music1"), c.seconds);
        });
        // At the start the first source is not the active one, so a cross-fade moves to it, while
        // a plain fade stays on the second.
        SoundSource* now = c.crossFade ? audio->MusicSource() : audio->MusicSource2();
        SoundSource* other = c.crossFade ? audio->MusicSource2() : audio->MusicSource();
        // Zero frames checks the state straight after the call; five more frames show that no
        // leftover transition changes it later.
        for (int settle : {0, 5}) {
            session->runFrames(settle);
            EXPECT_TRUE(now->isPlaying());
            EXPECT_EQ(clipOf(now), "music1");
            EXPECT_EQ(now->volume, 0.5f);
            EXPECT_FALSE(other->isPlaying());
            // A cross-fade takes the old source down to 0. A plain fade does not touch the other
            // source, which keeps the 0.5 set above.
            EXPECT_EQ(other->volume, c.crossFade ? 0.0f : 0.5f);
            EXPECT_EQ(audio->FirstMusicSourceIsActive(), c.crossFade);
        }
    }
}

// --- lifetime, instance and pacing clock -----------------------------------

TEST_F(AudioManagerScene, SurvivesSceneChangesAndARepeatedSceneAddsNoSecondManager) {
    start();
    // A Ref becomes empty when its object is destroyed, so comparing it with `audio` detects a
    // lost manager, which the raw pointer could not.
    host::Ref<AudioManager> held(audio);
    session->runFrames(29);
    EXPECT_NEAR(audio->AdInterval(), 30 / 60.0f, kTolerance);
    audio->SetMusicVolume(0.3f);
    act([&] { audio->PlayMusicWithCrossFade(clip("music1"), 0.0f); });

    ASSERT_TRUE(session->openScene("plain"));
    session->runFrames(30);
    ASSERT_EQ(held.get(), audio);
    // 30 frames before, 1 for the act() call and 30 in the new scene make 61: the clock runs on
    // through a scene change and is not reset.
    EXPECT_NEAR(audio->AdInterval(), 61 / 60.0f, kTolerance);

    // Taken before the scene is opened, so a second start of the background music during loading
    // would show up.
    size_t m = mark();
    ASSERT_TRUE(session->openScene("level"));
    session->runFrames(30);
    ASSERT_EQ(held.get(), audio);
    EXPECT_THAT(engine().findAll<AudioManager>(), ElementsAre(audio));
    EXPECT_EQ(AudioManager::Instance(), audio);
    EXPECT_THAT(soundsSince(m), IsEmpty()) << "no second background music";
    int backgrounds = 0;
    // Counts the sources by label, as a discarded duplicate manager could be gone while a source
    // of its own remained.
    for (SoundSource* s : engine().soundSources())
        backgrounds += s->label == "musicSource3";
    EXPECT_EQ(backgrounds, 1);
    EXPECT_NEAR(audio->AdInterval(), 91 / 60.0f, kTolerance);
    EXPECT_EQ(audio->MusicVolume(), 0.3f);
    EXPECT_TRUE(audio->FirstMusicSourceIsActive());
    EXPECT_TRUE(audio->MusicSource()->isPlaying());

    // The clock goes on counting from the value it is given: 6 frames after 0 it shows 0.1 s.
    audio->SetAdInterval(0.0f);
    session->runFrames(6);
    EXPECT_NEAR(audio->AdInterval(), 0.1f, kTolerance);
}

TEST_F(AudioManagerScene, InstanceIsTheConfiguredManager) {
    start();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(AudioManager::Instance(), audio);
    EXPECT_EQ(audio->BGM->name, "bgm");
    // Checked after Instance() has been called, since that call is what would have spawned a
    // second manager.
    EXPECT_EQ(engine().findObject("Spawned AudioManager"), nullptr);
}

TEST_F(AudioManagerScene, SpawnedManagerWithoutClipsIsHarmlessAndGivesWayToTheConfiguredOne) {
    start("plain");
    ASSERT_EQ(audio, nullptr);
    AudioManager* spawned = nullptr;
    size_t m = mark();
    act([&] {
        spawned = AudioManager::Instance();
        // An ASSERT in a lambda leaves only the lambda, so the pointer is tested once more outside
        // before it is used.
        ASSERT_NE(spawned, nullptr);
        spawned->PlaySFX(spawned->swipeSound);
        spawned->PlaySFX(spawned->SS, 1.0f);
        spawned->CollisionSound();
        spawned->KnifeSound();
        spawned->WinSound();
        spawned->StopMusic();
        spawned->PlayMusic(spawned->BGM);
        // Null clips with a real transition time: these leave work for later frames, unlike the
        // calls above.
        spawned->PlayMusicWithFade(nullptr, 1.0f);
        spawned->PlayMusicWithCrossFade(nullptr, 1.0f);
    });
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->gameObject().name, "Spawned AudioManager");
    // Fading out and in over 1 s each takes about 122 frames, so 130 also cover the moment when
    // the fade would switch to its null clip.
    session->runFrames(130);
    EXPECT_EQ(AudioManager::Instance(), spawned);
    EXPECT_THAT(soundsSince(m), IsEmpty());

    ASSERT_TRUE(session->openScene("level"));
    session->runFrames(1);
    // Asked for again, because the spawned manager has been replaced and `spawned` must not be
    // used from here on.
    AudioManager* configured = AudioManager::Instance();
    ASSERT_NE(configured, nullptr);
    ASSERT_NE(configured->BGM, nullptr) << "a bare spawned manager would keep the game silent";
    EXPECT_THAT(engine().findAll<AudioManager>(), ElementsAre(configured));
    EXPECT_EQ(engine().findObject("Spawned AudioManager"), nullptr);
    EXPECT_TRUE(configured->MusicSource3()->isPlaying());
}

TEST_F(AudioManagerScene, MissingSettingsRecordAndEmptyCollisionListAreSkipped) {
    start("loose");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(AudioManager::Instance(), audio);
    session->runFrames(10);
    EXPECT_TRUE(audio->MusicSource3()->isPlaying());
    // Without a settings record there is no sound switch to read, and the background music stays
    // at full volume.
    EXPECT_EQ(audio->MusicSource3()->volume, 1.0f);
    EXPECT_THAT(heardWhen([&] { audio->CollisionSound(); }), IsEmpty());
    EXPECT_THAT(heardWhen([&] { audio->KnifeSound(); }), ElementsAre("sfxSource/knife"));
}

// --- keyboard panel --------------------------------------------------------

TEST_F(AudioManagerScene, PanelKeysDriveTheManagerInKeyOrder) {
    using host::Key;
    // A volume check some frames after the key frame, for keys whose effect develops over time.
    struct Probe {
        int framesAfter;
        bool firstSource; // which music source is probed
        float volume;
    };
    struct Case {
        std::vector<Key> keys;          // pressed in the same frame
        std::vector<std::string> heard; // in the key frame, "source/clip"
        std::optional<Probe> probe;
        // Left unset where the active source is of no interest to the case.
        std::optional<bool> firstActive;
    };
    // The cases rely on a new run: the music volume is 1, and the music sources hold no clip. That
    // is why the fade keys start no sound at first, and why a cross-fade writes two lines rather
    // than three.
    const std::vector<Case> cases = {
        {{Key::Num1}, {"sfxSource/click"}, {}, {}},
        {{Key::Num2}, {"musicSource/music1"}, {}, false},
        {{Key::Num3}, {"musicSource/music2"}, {}, false},
        // Fades over 1 s on the second source: half-way after 30 frames.
        {{Key::Num4}, {}, Probe{30, false, 0.5f}, false},
        {{Key::Num5}, {}, Probe{30, false, 0.5f}, false},
        // Cross-fades over 3 s into the first source: half-way after 90 frames.
        {{Key::Num6}, {"musicSource/music1", "musicSource/music1"}, Probe{90, true, 0.5f}, true},
        {{Key::Num7}, {"musicSource/music2", "musicSource/music2"}, Probe{90, true, 0.5f}, true},
        // Several keys in one frame all act, 1 to 7.
        {{Key::Num3, Key::Num1, Key::Num2},
         {"sfxSource/click", "musicSource/music1", "musicSource/music2"},
         {},
         false},
        {{Key::Num7, Key::Num2},
         {"musicSource/music1", "musicSource/music2", "musicSource/music2"},
         {},
         true},
    };
    for (const Case& c : cases) {
        std::string label;
        // Turns each key into its digit by its distance from Num1, so Num3, Num1, Num2 is labelled
        // "312".
        for (Key k : c.keys)
            label += std::to_string(static_cast<int>(k) - static_cast<int>(Key::Num1) + 1);
        SCOPED_TRACE("keys " + label);
        start();
        // Input is scripted by frame number, and this is the frame that runs next, so all the keys
        // of a case arrive in it together.
        const uint64_t keyFrame = frame();
        for (Key k : c.keys)
            session->key(keyFrame, k);
        size_t m = mark();
        session->runFrames(1);
        EXPECT_EQ(soundsSince(m), c.heard);
        if (c.firstActive) {
            EXPECT_EQ(audio->FirstMusicSourceIsActive(), *c.firstActive);
        }
        if (c.probe) {
            session->runFrames(c.probe->framesAfter);
            SoundSource* s = c.probe->firstSource ? audio->MusicSource() : audio->MusicSource2();
            EXPECT_NEAR(s->volume, c.probe->volume, kTolerance);
        }
    }
    // The fade keys switch clips after their second: which clip each one brings.
    for (auto [key, music] : {std::pair{Key::Num4, "music1"}, std::pair{Key::Num5, "music2"}}) {
        SCOPED_TRACE(music);
        start();
        session->key(frame(), key);
        // The key frame and 61 more. A fade of 1 s switches clips in the 61st frame after the
        // call, so this stops on the very frame in which the new clip appears.
        session->runFrames(62);
        EXPECT_EQ(clipOf(audio->MusicSource2()), music);
    }
}

} // namespace
