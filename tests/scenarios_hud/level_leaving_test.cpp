// Finishing and skipping a level through the finish menu and the skip button: the stored
// progress, the run's level flags, the analytics events with their texts, the scene that opens,
// and the win jingle stopping.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "audio/audio_manager.hpp"
#include "game/fb_events.hpp"
#include "host/services/ads.hpp"
#include "hud_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace hud;

// Presses finish or skip in the small game and checks what the press leaves behind: the stored
// LevelIndex, the level flags, the analytics lines of the trace and the scenes loaded. The table
// cases compare the state before and after a single press, then run one frame for the scene load.
// The separate tests follow longer paths, through a restart, a rewarded video, an interstitial and
// a level without adverts. At the end generalFloatText is checked by itself, without a session.
struct Event {
    std::string name;
    double value;
    // Name of the event's single parameter; `text` is its value.
    std::string key;
    std::string text;
    bool operator==(const Event&) const = default;
};

// Lets GoogleTest print readable events when two event lists differ, where it would otherwise dump
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.name << " " << e.value << " {" << e.key << ": \"" << e.text << "\"}";
}

// One press of finish or skip with the state expected afterwards. The events are compared as a
// list, so their order counts as well as their texts.
struct LeaveCase {
    const char* name;
    bool skip;
    int buildIndex; // of the 12-scene list: boot and 11 levels
    std::optional<int32_t> storedBefore;
    std::optional<int32_t> storedAfter; // nullopt: never written
    bool flagged;                       // levels[buildIndex - 1] becomes true
    std::vector<Event> events;
    std::vector<int> loadsAfter; // scene loads in the frame after the press
};

// The stored progress never drops in these cases: nothing stored and level 3 gives 3, 4 and level
// 5 gives 5, 7 and level 2 stays 7. Texts must match to the character, including the leading space
// of " Skip Level Finished 3". A skipped level reports the same two kinds of event as a finished
// one and then a third for the skip.
const LeaveCase kLeaveCases[] = {
    {"FinishBuildIndex3",
     false,
     3,
     std::nullopt,
     3,
     true,
     {{"fb_mobile_level_achieved", 3, "fb_level", "Level Finished 3"},
      {"fb_mobile_level_time_duration", 42.5, "fb_time", "Level 3 last 42.5"}},
     {4}},
    {"SkipBuildIndex3",
     true,
     3,
     std::nullopt,
     3,
     true,
     {{"fb_mobile_level_achieved", 3, "fb_level", " Skip Level Finished 3"},
      {"fb_mobile_level_time_duration", 42.5, "fb_time", "Skip Level 3 last 42.5"},
      {"fb_mobile_skip_level", 1, "fb_skip", "Skip Level 3"}},
     {}},
    {"FinishAfterEarlierProgress",
     false,
     5,
     4,
     5,
     true,
     {{"fb_mobile_level_achieved", 5, "fb_level", "Level Finished 5"},
      {"fb_mobile_level_time_duration", 42.5, "fb_time", "Level 5 last 42.5"}},
     {6}},
    // Replaying an earlier level keeps the later progress stored.
    {"FinishEarlierLevelKeepsLaterProgress",
     false,
     2,
     7,
     7,
     true,
     {{"fb_mobile_level_achieved", 2, "fb_level", "Level Finished 2"},
      {"fb_mobile_level_time_duration", 42.5, "fb_time", "Level 2 last 42.5"}},
     {3}},
    {"SkipEarlierLevelKeepsLaterProgress",
     true,
     2,
     7,
     7,
     true,
     {{"fb_mobile_level_achieved", 2, "fb_level", " Skip Level Finished 2"},
      {"fb_mobile_level_time_duration", 42.5, "fb_time", "Skip Level 2 last 42.5"},
      {"fb_mobile_skip_level", 1, "fb_skip", "Skip Level 2"}},
     {}},
    // The last scene of the list goes back to the boot scene and stores or reports nothing.
    {"FinishLastScene", false, 11, std::nullopt, std::nullopt, false, {}, {0}},
    {"SkipLastScene", true, 11, std::nullopt, std::nullopt, false, {}, {0}},
    {"FinishLastSceneKeepsStoredValue", false, 11, 10, 10, false, {}, {0}},
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

// The TEST_F tests below use this fixture too. They run without a parameter, so they must not call
// GetParam().
class Leave : public HudTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leave, StoresReportsAndOpensTheNextScene) {
    const LeaveCase& c = GetParam();
    open(c.buildIndex);
    if (c.storedBefore) settings().set("LevelIndex", *c.storedBefore);
    // A copy, because the press changes the flags in the record itself.
    std::vector<bool> levelsBefore = common().levels;
    size_t loadsBefore = sceneLoads().size();

    // Set after the frame that open() runs and directly before the press, so no frame time is
    // added. 42.5 has an exact binary form, which lets the event value be compared with ==.
    gm().timeRecord = 42.5f;
    (c.skip ? ui().Skip : ui().FinishLevel)->click();

    // Asks for presence first: for the last scene the key must be absent, which is different from
    // a stored 0.
    EXPECT_EQ(settings().has("LevelIndex"), c.storedAfter.has_value());
    if (c.storedAfter) {
        EXPECT_EQ(settings().get("LevelIndex"), *c.storedAfter);
    }
    std::vector<bool> levelsAfter = levelsBefore;
    // Build index 0 is the boot scene, so level 3 has flag 2. Comparing the whole vector also
    // shows that no other flag changed.
    if (c.flagged) levelsAfter[static_cast<size_t>(c.buildIndex - 1)] = true;
    EXPECT_EQ(common().levels, levelsAfter);

    std::vector<Event> events;
    for (const json& j : lines("analytics")) {
        // With exactly one parameter per line, the inner loop adds one Event for each analytics
        // line.
        ASSERT_EQ(j["params"].size(), 1u) << j.dump();
        for (auto& [key, text] : j["params"].items())
            events.push_back({j["name"].get<std::string>(), j["value"].get<double>(), key,
                              text.get<std::string>()});
    }
    EXPECT_EQ(events, c.events);

    session->runFrames(1);
    // The loads counted before the press are cut off. If opening level 3 left one entry and
    // finishing adds 4, the slice is {4}; after skipping level 3 it is empty, since that press
    // alone opens nothing.
    std::vector<int> loads = sceneLoads();
    EXPECT_EQ(std::vector<int>(loads.begin() + static_cast<long>(loadsBefore), loads.end()),
              c.loadsAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, Leave, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             // GoogleTest builds the test name from this, so each case needs a
                             // unique name of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(Leave, FinishingStopsTheWinJingle) {
    open(4);
    // levelScene() sets checkCount to 1, so a count of 1 wins the level; the frames after it let
    // the win presentation start the jingle.
    gm().CountCheck() = 1;
    session->runFrames(2);
    tossaro::AudioManager* audio = tossaro::AudioManager::Instance();
    ASSERT_TRUE(audio->MusicSource2()->isPlaying()) << "the win presentation plays the jingle";
    ui().FinishLevel->click();
    EXPECT_FALSE(audio->MusicSource2()->isPlaying());
}

TEST_F(Leave, ProgressSurvivesARestartAfterReplayingAnEarlierLevel) {
    testing_support::TempDir data;
    std::string dir = data.path().string();
    // Finish level 7, browse back and finish level 2 again.
    open(7, "en", dir);
    ui().FinishLevel->click();
    // open() ends the running session and starts another on the same folder, so the 7 has to be
    // read back from there before finishing level 2 is weighed against it.
    open(2, "en", dir);
    ui().FinishLevel->click();
    EXPECT_EQ(settings().get("LevelIndex"), 7);

    // A fresh run boots into the first level after the furthest one left.
    open(0, "en", dir);
    // open() has already run the boot scene's first frame and checked that index 0 was still
    // active. The level it asks for, 7 + 1 = 8, is active one frame later.
    session->runFrames(1);
    EXPECT_EQ(session->engine().activeSceneIndex(), 8);
}

TEST_F(Leave, SkipOpensTheNextLevelWhenTheRewardedVideoCloses) {
    open(3);
    // The video must be loaded before the press, or no overlay would appear and the rest of the
    // test would have nothing to close.
    ASSERT_TRUE(session->runUntil([&] { return gm().rwdAd->IsLoaded(); }, 180));
    ui().Skip->click();
    host::AdService& ads = session->engine().ads();
    ASSERT_TRUE(ads.overlayShown());
    session->runFrames(1);
    EXPECT_EQ(session->engine().activeSceneIndex(), 3) << "the level stays while the video plays";
    // The overlay is closed only once its countdown has run out; the level change is then given up
    // to 10 frames.
    ASSERT_TRUE(session->runUntil([&] { return ads.closeCountdown() <= 0.0f; }, 600));
    ads.closeOverlay();
    ASSERT_TRUE(session->runUntil([&] { return session->engine().activeSceneIndex() == 4; }, 10));
    EXPECT_EQ(settings().get("LevelIndex"), 3);
}

struct PacingCase {
    float adIntervalSeconds;
    bool shown;
};

TEST_F(Leave, FinishOffersTheInterstitialAndOpensTheNextLevelEitherWay) {
    // Both cases wait for a loaded interstitial, so the interval alone decides: 121 shows it, 100
    // does not. Unlike skip, finish does not wait for the overlay to close, and level 4 is active
    // after one frame in both cases.
    for (PacingCase c : {PacingCase{121.0f, true}, PacingCase{100.0f, false}}) {
        SCOPED_TRACE(c.adIntervalSeconds);
        open(3);
        ASSERT_TRUE(session->runUntil([&] { return gm().interstitial->IsLoaded(); }, 180));
        tossaro::AudioManager::Instance()->SetAdInterval(c.adIntervalSeconds);
        ui().FinishLevel->click();
        EXPECT_EQ(session->engine().ads().overlayShown(), c.shown);
        session->runFrames(1);
        EXPECT_EQ(session->engine().activeSceneIndex(), 4);
    }
}

TEST_F(Leave, MissingAdvertControllersAreSkipped) {
    GameOptions o;
    o.levels = 3;
    // Build indices become 0 for boot, 1 to 3 for the regular levels, 4 for noAdverts and 5 for
    // after.
    o.extraLevels = {{"noAdverts", levelScene(true, false)}, {"after", levelScene()}};
    makeGame(o);

    open(4); // noAdverts
    ui().FinishLevel->click();
    session->runFrames(1);
    EXPECT_EQ(session->engine().activeSceneIndex(), 5);
    EXPECT_EQ(settings().get("LevelIndex"), 4);

    // A new session with settings in memory: neither the progress nor the trace lines of the
    // finish above carry over, so the 4 and the three analytics lines below come from the skip
    // alone.
    open(4);
    ui().Skip->click();
    session->runFrames(1);
    EXPECT_EQ(session->engine().activeSceneIndex(), 4) << "nothing opens the next level";
    EXPECT_EQ(settings().get("LevelIndex"), 4);
    EXPECT_EQ(lines("analytics").size(), 3u);
}

struct FloatCase {
    float value;
    const char* text;
};

// Digits beyond the seventh are rounded away: 123.456789 gives 123.4568. A number with eight
// digits before the point switches to an exponent, so 12345678 gives 1.234568E+07, while 1234567
// stays plain. On the small side 0.0001 stays plain and 0.00001 gives 1E-05. The exponent has at
// least two digits, and negative zero loses its sign.
TEST(GeneralFloatText, SevenSignificantDigitsWithoutTrailingZeros) {
    const FloatCase cases[] = {
        {42.5f, "42.5"},
        {1.0f / 3.0f, "0.3333333"},
        {2.0f / 3.0f, "0.6666667"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {10.0f, "10"},
        {0.1f, "0.1"}, // nearest float is 0.100000001...
        {60.01667f, "60.01667"},
        {123.456789f, "123.4568"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {-2.5f, "-2.5"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(tossaro::generalFloatText(c.value), c.text) << c.text;
}

} // namespace
