// Boot and stored progress on a fresh settings database per case: the two switches, the level
// flags of Common and the first level loaded; and the start-up of the analytics service.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/common.hpp"
#include "host/loop/engine.hpp"
#include "host/services/analytics.hpp"
#include "host/store/settings_store.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"

namespace {

using nlohmann::json;
using tossaro::Common;
using tossaro::Session;

constexpr int kLevels = 10;
const char* const kKeys[] = {"Vibrate", "Sound", "LevelIndex"};

using Stored = std::map<std::string, int32_t>;

std::vector<json> linesOfKind(Session& s, const std::string& kind) {
    return testing_support::traceLinesOfKind(s.trace().lines(), kind);
}

// A boot scene holding GameInit, then ten stand-in level scenes and (unless asked not to) the
// final scene, and a Common record of ten false entries whose switches start as given (the boot
// overwrites them).
constexpr int kFinalScene = kLevels + 1;

struct BootGame {
    testing_support::ContentFixture content;

    explicit BootGame(bool vibrateOn = true, bool soundOn = true, bool finalScene = true,
                      bool assistOn = false) {
        std::string levels;
        for (int k = 0; k < kLevels; ++k)
            levels += k ? ", false" : "false";
        auto text = [](bool b) { return std::string(b ? "true" : "false"); };
        content.record("Common", R"({"type": "Common", "levels": [)" + levels +
                                     R"(], "soundOn": )" + text(soundOn) + R"(, "VibrateOn": )" +
                                     text(vibrateOn) + R"(, "assistOn": )" + text(assistOn) + "}");
        content.scene("boot", R"({"objects": [{"name": "Boot", "components": [
            {"type": "GameInit", "common": "Common"}]}]})");
        for (int k = 1; k <= kLevels; ++k)
            content.scene("level" + std::to_string(k), R"({"objects": [{"name": "Stand-in"}]})");
        if (finalScene) content.scene("final", R"({"objects": [{"name": "The end"}]})");
    }

    host::EngineConfig engineConfig() const {
        host::EngineConfig c;
        c.contentDir = content.dir();
        c.dataDir = content.dataDir();
        return c;
    }
    // Writes values into the database as an earlier run of the game would have left them.
    void seed(const Stored& values) const {
        host::Engine earlier(engineConfig());
        for (auto& [key, value] : values)
            earlier.settings().set(key, value);
    }
    // What a later run finds in the database.
    Stored onDisk() const {
        host::Engine later(engineConfig());
        Stored out;
        for (const char* key : kKeys)
            if (later.settings().has(key)) out[key] = later.settings().get(key);
        return out;
    }
    std::unique_ptr<Session> boot() const {
        tossaro::SessionConfig c;
        c.contentDir = content.dir();
        c.dataDir = content.dataDir();
        auto s = std::make_unique<Session>(c);
        s->openScene(0);
        s->runFrames(3); // load, boot steps, the requested level
        return s;
    }
};

Common& common(Session& s) {
    auto rec = std::dynamic_pointer_cast<Common>(s.engine().content().records().at("Common"));
    EXPECT_NE(rec, nullptr);
    return *rec;
}

std::vector<bool> leading(int marked) {
    std::vector<bool> v(kLevels, false);
    for (int k = 0; k < marked && k < kLevels; ++k)
        v[static_cast<size_t>(k)] = true;
    return v;
}

struct BootCase {
    const char* label;
    Stored before;  // the database before the boot
    bool vibrateOn; // Common's switches after the boot
    bool soundOn;
    Stored written;  // setting lines of the boot
    int marked;      // leading entries of `levels` that are true
    int loadedIndex; // active build index afterwards
};

const BootCase kBoot[] = {
    {"empty store", {}, true, true, {{"Vibrate", 1}, {"Sound", 1}}, 0, 1},
    {"three levels done", {{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", 3}}, true, true, {}, 3, 4},
    {"level index zero", {{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", 0}}, true, true, {}, 0, 1},
    {"negative level index",
     {{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", -4}},
     true,
     true,
     {},
     0,
     1},
    {"switches stored off", {{"Vibrate", 0}, {"Sound", 0}}, false, false, {}, 0, 1},
    {"switches stored as 7", {{"Vibrate", 7}, {"Sound", 7}}, false, false, {}, 0, 1},
    {"only sound stored", {{"Sound", 0}}, true, false, {{"Vibrate", 1}}, 0, 1},
    {"every level finished",
     {{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", kLevels}},
     true,
     true,
     {},
     kLevels,
     kFinalScene},
    {"index past the array",
     {{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", kLevels + 1}},
     true,
     true,
     {},
     kLevels,
     kFinalScene},
    {"largest index",
     {{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", INT32_MAX}},
     true,
     true,
     {},
     kLevels,
     kFinalScene},
};

void PrintTo(const BootCase& c, std::ostream* os) {
    *os << c.label;
}

class BootCases : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootCases, SwitchesFlagsAndTheLevelLoaded) {
    const BootCase& c = GetParam();
    // The record starts with the opposite of what the boot must leave there.
    BootGame game(!c.vibrateOn, !c.soundOn);
    game.seed(c.before);
    {
        std::unique_ptr<Session> s = game.boot();
        EXPECT_EQ(common(*s).VibrateOn, c.vibrateOn);
        EXPECT_EQ(common(*s).soundOn, c.soundOn);
        EXPECT_EQ(common(*s).levels, leading(c.marked));

        Stored written;
        for (const json& line : linesOfKind(*s, "setting"))
            written[line["key"].get<std::string>()] = line["value"].get<int32_t>();
        EXPECT_EQ(written, c.written);

        std::vector<int> scenes;
        for (const json& line : linesOfKind(*s, "scene"))
            scenes.push_back(line["index"].get<int>());
        std::vector<int> expected{0};
        if (c.loadedIndex != 0) expected.push_back(c.loadedIndex);
        EXPECT_EQ(scenes, expected);
        EXPECT_EQ(s->engine().activeSceneIndex(), c.loadedIndex);
        EXPECT_TRUE(linesOfKind(*s, "log").empty());
    }
    // The database holds what was there plus the defaults; "LevelIndex" is never written.
    Stored disk = c.before;
    for (auto& [key, value] : c.written)
        disk[key] = value;
    EXPECT_EQ(game.onDisk(), disk);
}

INSTANTIATE_TEST_SUITE_P(Table, BootCases, ::testing::ValuesIn(kBoot),
                         [](const ::testing::TestParamInfo<BootCase>& info) {
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Boot, TapAimingFollowsTheStoredSwitchAndIsNeverWrittenByTheBoot) {
    struct Case {
        const char* label;
        std::optional<int32_t> stored; // "Assist" in the database
        bool on;                       // Common's assistOn after the boot
    };
    const Case cases[] = {
        {"never stored", std::nullopt, false},
        {"stored off", 0, false},
        {"stored on", 1, true},
        {"stored as 5", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The record starts with the opposite of what the boot must leave there.
        BootGame game(true, true, true, !c.on);
        if (c.stored) game.seed({{"Assist", *c.stored}});
        std::unique_ptr<Session> s = game.boot();
        EXPECT_EQ(common(*s).assistOn, c.on);
        for (const json& line : linesOfKind(*s, "setting"))
            EXPECT_NE(line["key"], "Assist");
    }
}

TEST(Boot, EveryLevelFinishedWithoutAFinalSceneStaysOnTheBootSceneAndSaysWhy) {
    BootGame game(true, true, false);
    game.seed({{"LevelIndex", kLevels}});
    std::unique_ptr<Session> s = game.boot();
    EXPECT_EQ(s->engine().activeSceneIndex(), 0);
    std::vector<json> logs = linesOfKind(*s, "log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["level"], "warning");
}

TEST(Boot, SecondBootInTheSameRunRereadsTheStoreAndKeepsEntriesSetByPlay) {
    BootGame game;
    game.seed({{"Vibrate", 1}, {"Sound", 1}, {"LevelIndex", 2}});
    std::unique_ptr<Session> s = game.boot();
    ASSERT_EQ(s->engine().activeSceneIndex(), 3);

    // Play in this run: level 3 finished, level 5 skipped, then level 1 finished again
    // (which lowers the stored index) and the sound switched off.
    Common& c = common(*s);
    c.levels[2] = true;
    c.levels[4] = true;
    s->engine().settings().set("LevelIndex", 1);
    s->engine().settings().set("Sound", 0);

    s->openScene(0);
    s->runFrames(3);
    EXPECT_FALSE(c.soundOn);
    EXPECT_TRUE(c.VibrateOn);
    EXPECT_EQ(c.levels, (std::vector<bool>{true, true, true, false, true, false, false, false,
                                           false, false}));
    EXPECT_EQ(s->engine().activeSceneIndex(), 4);
}

TEST(Boot, RestartRebuildsTheFlagsFromTheStoredIndexAlone) {
    BootGame game;
    game.seed({{"LevelIndex", 7}});
    {
        std::unique_ptr<Session> first = game.boot();
        ASSERT_EQ(first->engine().activeSceneIndex(), 8);
        // Browsing back and finishing level 2 stores its build index.
        first->engine().settings().set("LevelIndex", 2);
    }
    std::unique_ptr<Session> second = game.boot();
    EXPECT_EQ(common(*second).levels, leading(2));
    EXPECT_EQ(second->engine().activeSceneIndex(), 3);
}

// --- analytics start-up ---

struct AnalyticsGame {
    testing_support::ContentFixture content;
    AnalyticsGame() {
        content.scene("start", R"({"objects": [{"name": "Analytics", "components": [
            {"type": "AnalyticsInit"}]}]})");
        content.scene("other", R"({"objects": [{"name": "Other"}]})");
    }
    std::unique_ptr<Session> session() const {
        tossaro::SessionConfig c;
        c.contentDir = content.dir();
        return std::make_unique<Session>(c);
    }
};

std::vector<uint64_t> activationFrames(Session& s) {
    std::vector<uint64_t> frames;
    for (const json& line : linesOfKind(s, "analytics"))
        if (line["name"] == host::AnalyticsService::kActivateEvent)
            frames.push_back(line["frame"].get<uint64_t>());
    return frames;
}

TEST(AnalyticsInit, ReportsActivationWhenInitialisationCompletesOnALaterFrame) {
    AnalyticsGame game;
    std::unique_ptr<Session> s = game.session();
    s->openScene(0);
    s->runFrames(1); // frame 0: created, initialisation requested
    EXPECT_FALSE(s->engine().analytics().isInitialized());
    EXPECT_TRUE(activationFrames(*s).empty());
    s->runFrames(3);
    EXPECT_TRUE(s->engine().analytics().isInitialized());
    EXPECT_EQ(activationFrames(*s), (std::vector<uint64_t>{1}));

    // The visibility handler stops and restarts game time.
    s->engine().analytics().notifyVisibility(false);
    EXPECT_EQ(s->engine().clock().timeScale(), 0.0f);
    s->engine().analytics().notifyVisibility(true);
    EXPECT_EQ(s->engine().clock().timeScale(), 1.0f);

    // Created again while the service is up: activation at once, in the frame of creation.
    s->openScene(0);
    uint64_t created = s->frame();
    s->runFrames(1);
    EXPECT_EQ(activationFrames(*s), (std::vector<uint64_t>{1, created}));
}

TEST(AnalyticsInit, CompletionAfterTheComponentIsGoneStillActivates) {
    AnalyticsGame game;
    std::unique_ptr<Session> s = game.session();
    s->openScene(0);
    s->runFrames(1);
    s->openScene(1); // the start-up scene goes before the service answers
    s->runFrames(3);
    EXPECT_EQ(s->engine().activeSceneIndex(), 1);
    EXPECT_EQ(activationFrames(*s).size(), 1u);
}

TEST(AnalyticsInit, FailedInitialisationOnlyLogsAnError) {
    AnalyticsGame game;
    std::unique_ptr<Session> s = game.session();
    s->engine().analytics().setInitFails(true);
    s->openScene(0);
    s->runFrames(4);
    EXPECT_FALSE(s->engine().analytics().isInitialized());
    EXPECT_TRUE(activationFrames(*s).empty());
    std::vector<json> logs = linesOfKind(*s, "log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["level"], "error");
    EXPECT_EQ(logs[0]["text"], "Failed to Initialize the analytics service");
    // Later events still reach the service.
    s->engine().analytics().logEvent("fb_mobile_level_achieved", 1.0, {{"level", "1"}});
    EXPECT_EQ(linesOfKind(*s, "analytics").size(), 1u);
}

} // namespace
