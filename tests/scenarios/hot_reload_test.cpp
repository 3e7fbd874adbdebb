// The level designer's loop: a headless session watching a copy of the game's content while its
// files are edited. A good edit reloads the running level within a second, keeping what lives
// across scenes; a broken one keeps the last good level running and shows its error over it; a
// fix recovers.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "audio/audio_manager.hpp"
#include "game/common.hpp"
#include "game/game_manager.hpp"
#include "host/log.hpp"
#include "host/store/settings_store.hpp"
#include "host/ui/widgets.hpp"
#include "host/watch/hot_reload.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"
#include "support/trace_lines.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using tossaro::GameManager;
using tossaro::Session;

// Where level01's table stands in the shipped file, and where the edits move it.
constexpr const char* kTableAt = "\"name\": \"Table\",\n      \"position\": [\n        2.6,";
constexpr const char* kTableMoved = "\"name\": \"Table\",\n      \"position\": [\n        1.9,";
// Frames of one second: every change must have taken effect after it.
constexpr int kOneSecond = 60;

class HotReload : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(TOSSARO_CONTENT_DIR, content(), fs::copy_options::recursive);
        tossaro::SessionConfig c;
        c.contentDir = content().string();
        c.language = "en";
        session = std::make_unique<Session>(c);
        ASSERT_TRUE(session->openScene("level01"));
        watch = host::HotReload::install(session->engine());
        session->runFrames(30);
        ASSERT_EQ(session->engine().activeSceneName(), "level01");
    }

    fs::path content() const { return dir.path() / "content"; }
    host::Engine& engine() { return session->engine(); }

    // Replaces `find` (which must occur) by `replace` in a content file, as an editor saves it.
    void edit(const std::string& file, const std::string& find, const std::string& replace) {
        std::string text = slurp((content() / file).string());
        size_t at = text.find(find);
        ASSERT_NE(at, std::string::npos) << file << " no longer holds " << find;
        write(file, text.replace(at, find.size(), replace));
    }
    void write(const std::string& file, const std::string& text) {
        dir.write("content/" + file, text);
        // A stamp of its own, even on a file system that keeps whole seconds.
        fs::last_write_time(content() / file,
                            fs::file_time_type::clock::now() + std::chrono::seconds(++saves));
    }

    int loadsOfLevel01() {
        int n = 0;
        for (const auto& j : testing_support::traceLinesOfKind(session->trace().lines(), "scene"))
            if (j["name"] == "level01") ++n;
        return n;
    }
    float tableX() {
        host::GameObject* table = engine().findObject("Table");
        return table ? table->position().x : -100.0f;
    }
    bool overlayShown() {
        host::GameObject* o = engine().findObject("Content Error");
        return o && o->activeInHierarchy();
    }
    // The screen's top band, where the panel is, is mostly the panel's dark red.
    bool panelOnScreen() {
        host::RgbImage image;
        if (!session->renderPixels(image)) return false;
        int red = 0, samples = 0;
        for (int x = 40; x < image.width - 40; x += 20) {
            // Row 40 from the top, inside the panel's margin and above its text.
            const uint8_t* p = &image.rgb[(static_cast<size_t>(40) * image.width + x) * 3];
            ++samples;
            if (p[0] > 80 && p[1] < 60 && p[2] < 60) ++red;
        }
        return red * 10 >= samples * 9;
    }

    testing_support::TempDir dir;
    std::unique_ptr<Session> session;
    host::HotReload* watch = nullptr;
    int saves = 0;
};

TEST_F(HotReload, AnEditedSceneReloadsWithinASecondKeepingWhatOutlivesTheLevel) {
    host::GameObject* audio = engine().findObject("AudioManager");
    ASSERT_NE(audio, nullptr);
    uint64_t audioId = audio->id();
    engine().settings().set("Sound", 0);
    EXPECT_FLOAT_EQ(tableX(), 2.6f);
    ASSERT_EQ(loadsOfLevel01(), 1);

    edit("scene/level01.scene", kTableAt, kTableMoved);
    session->runFrames(kOneSecond);

    EXPECT_EQ(loadsOfLevel01(), 2);
    EXPECT_FLOAT_EQ(tableX(), 1.9f);
    EXPECT_EQ(engine().activeSceneIndex(), 1);
    // The same audio manager plays on (the level's copy of it stepped aside), and the settings
    // store and the language are the run's own.
    host::GameObject* audioAfter = engine().findObject("AudioManager");
    ASSERT_NE(audioAfter, nullptr);
    EXPECT_EQ(audioAfter->id(), audioId);
    EXPECT_EQ(engine().findAll<tossaro::AudioManager>().size(), 1u);
    EXPECT_EQ(engine().settings().get("Sound"), 0);
    EXPECT_EQ(engine().device().language(), "en");
    EXPECT_FALSE(overlayShown());

    // Nothing more changes: no more reloads.
    session->runFrames(3 * kOneSecond);
    EXPECT_EQ(loadsOfLevel01(), 2);
}

struct BrokenEdit {
    const char* name;
    const char* file;
    const char* find; // "": the whole file is replaced
    const char* replace;
    const char* logged; // in the error line and on the panel
};

class HotReloadBroken : public HotReload, public ::testing::WithParamInterface<BrokenEdit> {};

TEST_P(HotReloadBroken, KeepsTheLastGoodLevelShowsTheErrorAndRecoversWhenFixed) {
    const BrokenEdit& c = GetParam();
    std::string original = slurp((content() / c.file).string());
    GameManager* running = GameManager::Instance.get();
    ASSERT_NE(running, nullptr);
    host::log::Capture log;

    if (*c.find)
        edit(c.file, c.find, c.replace);
    else
        write(c.file, c.replace);
    session->runFrames(kOneSecond);

    EXPECT_EQ(loadsOfLevel01(), 1) << "a broken file must not replace the running level";
    EXPECT_EQ(GameManager::Instance.get(), running);
    bool loggedAsError = false;
    for (const host::LogLine& l : log.lines())
        if (l.level == host::LogLevel::Error && l.text.find(c.logged) != std::string::npos)
            loggedAsError = true;
    EXPECT_TRUE(loggedAsError) << "the error names the fault";
    EXPECT_NE(watch->overlayText().find(c.logged), std::string::npos) << watch->overlayText();
    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(panelOnScreen());

    // The old level still plays: a tap starts it, and its throwable appears.
    uint64_t f = session->frame();
    session->press(f + 1, {0.0f, 0.0f});
    session->release(f + 2, {0.0f, 0.0f});
    session->runFrames(kOneSecond);
    EXPECT_FALSE(running->GOHolder.empty());
    EXPECT_EQ(loadsOfLevel01(), 1);

    // The fix comes with a move of the table, which shows that the files are read anew.
    write(c.file, original);
    edit("scene/level01.scene", kTableAt, kTableMoved);
    session->runFrames(kOneSecond);
    EXPECT_EQ(loadsOfLevel01(), 2);
    EXPECT_FLOAT_EQ(tableX(), 1.9f);
    EXPECT_EQ(watch->overlayText(), "");
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(panelOnScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HotReloadBroken,
    ::testing::Values(
        BrokenEdit{"BadJson", "scene/level01.scene", "\"objects\": [", "\"objects\": [,",
                   "content/scene/level01.scene: file: is not valid JSON"},
        BrokenEdit{"UnknownComponent", "scene/level01.scene", "\"type\": \"BackgroundScaler\"",
                   "\"type\": \"BackgroundScalar\"",
                   "component \"BackgroundScalar\": unknown component type"},
        BrokenEdit{"MissingTemplate", "scene/level01.scene", "\"template\": \"hint\"",
                   "\"template\": \"hnit\"", "content/template/hnit.json: file: cannot be opened"},
        BrokenEdit{"BrokenTemplate", "template/floor.json", "\"friction\"", "\"frictoin\"",
                   "content/template/floor.json"},
        BrokenEdit{"UnreadableSprite", "sprite/bush.svg", "", "not a picture", "Sprite \"bush\" "},
        BrokenEdit{"BrokenRecord", "record/LevelNames.json", "\"dataArray\": [", "\"dataArray\": {",
                   "content/record/LevelNames.json"}),
    [](const ::testing::TestParamInfo<BrokenEdit>& info) { return std::string(info.param.name); });

TEST_F(HotReload, AnEditedSpriteIsReadAgain) {
    // The whole sky turns to one red; the top left corner of the screen shows it.
    auto topLeft = [&] {
        host::RgbImage image;
        EXPECT_TRUE(session->renderPixels(image));
        const uint8_t* p = &image.rgb[(static_cast<size_t>(200) * image.width + 10) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    std::array<int, 3> before = topLeft();
    EXPECT_GT(before[2], before[0]); // a blue sky
    write(
        "sprite/bg_sky.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="2844" height="1600" viewBox="0 0 2844 1600">)"
        R"(<rect width="2844" height="1600" fill="#FF0000"/></svg>)");
    session->runFrames(kOneSecond);
    std::array<int, 3> after = topLeft();
    // Under the dimming of the start screen: red, however dark.
    EXPECT_GT(after[0], 100);
    EXPECT_GT(after[0], 3 * after[1]);
    EXPECT_GT(after[0], 3 * after[2]);
    EXPECT_FALSE(overlayShown());
}

TEST_F(HotReload, AnEditedRecordChangesOnlyTheFieldsEditedAndTheRunKeepsTheRest) {
    auto common =
        std::dynamic_pointer_cast<tossaro::Common>(engine().content().records().at("Common"));
    ASSERT_TRUE(common);
    // The run's own state: a switch the player turned off, a level finished.
    common->soundOn = false;
    common->levels[0] = true;
    edit("record/Common.json", "\"VibrateOn\": true", "\"VibrateOn\": false");
    edit("record/LevelNames.json", "\"titlename\": \"First Toss\"", "\"titlename\": \"Tossed\"");
    session->runFrames(kOneSecond);

    EXPECT_EQ(engine().content().records().at("Common"), common) << "one shared instance";
    EXPECT_FALSE(common->VibrateOn);
    EXPECT_FALSE(common->soundOn);
    EXPECT_TRUE(common->levels[0]);
    EXPECT_EQ(loadsOfLevel01(), 2);
    bool titleShown = false;
    for (host::Text* t : engine().findAll<host::Text>())
        if (t->text == "Tossed") titleShown = true;
    EXPECT_TRUE(titleShown) << "the reloaded level shows the edited title";

    // A record whose file breaks keeps its values and says so.
    edit("record/Common.json", "\"VibrateOn\": false", "\"VibrateOn\": 3");
    session->runFrames(kOneSecond);
    EXPECT_FALSE(common->VibrateOn);
    EXPECT_NE(watch->overlayText().find("content/record/Common.json: field \"VibrateOn\""),
              std::string::npos)
        << watch->overlayText();
}

TEST_F(HotReload, AnotherLevelsFileIsCheckedWithoutRestartingThisOne) {
    edit("scene/level02.scene", "\"objects\": [", "\"objects\": [,");
    session->runFrames(kOneSecond);
    EXPECT_EQ(loadsOfLevel01(), 1) << "the level being played goes on";
    EXPECT_NE(watch->overlayText().find("content/scene/level02.scene will not load: "),
              std::string::npos)
        << watch->overlayText();

    edit("scene/level02.scene", "\"objects\": [,", "\"objects\": [");
    session->runFrames(kOneSecond);
    EXPECT_EQ(watch->overlayText(), "");
    EXPECT_EQ(loadsOfLevel01(), 1);
    EXPECT_EQ(engine().activeSceneName(), "level01");
}

TEST_F(HotReload, ALevelThatFailedToOpenIsTheOneLoadedOnceFixed) {
    // The player moves on to a level whose file is broken: the level on screen stays, the panel
    // says why, and the fix opens the level that was asked for.
    edit("scene/level02.scene", "\"objects\": [", "\"objects\": [,");
    ASSERT_TRUE(session->openScene("level02"));
    session->runFrames(kOneSecond);
    EXPECT_EQ(engine().activeSceneName(), "level01");
    EXPECT_NE(watch->overlayText().find("content/scene/level02.scene was not started"),
              std::string::npos)
        << watch->overlayText();
    EXPECT_TRUE(overlayShown());

    edit("scene/level02.scene", "\"objects\": [,", "\"objects\": [");
    session->runFrames(kOneSecond);
    EXPECT_EQ(engine().activeSceneName(), "level02");
    EXPECT_EQ(watch->overlayText(), "");
    EXPECT_FALSE(overlayShown());
    ASSERT_NE(GameManager::Instance.get(), nullptr);
    // A level's number is its place in the run.
    EXPECT_EQ(GameManager::Instance->levelNum, engine().activeSceneIndex());
}

// The binary itself: `--watch` in a headless run that keeps to the clock, while a script edits
// the level under it (with sed -i, which saves by renaming a new file over the old one).
TEST(HotReloadBinary, AHeadlessWatchedRunReloadsTheEditedLevel) {
    testing_support::TempDir dir;
    fs::path content = dir.path() / "content";
    fs::copy(TOSSARO_CONTENT_DIR, content, fs::copy_options::recursive);
    std::string trace = (dir.path() / "trace.jsonl").string();
    std::string scene = (content / "scene/level01.scene").string();
    // Broken 1.5 s in, fixed 2 s later; the run lasts six seconds.
    fs::path script = dir.write(
        "edit_and_run.sh", "(sleep 1.5; sed -i 's/\"objects\": \\[/\"objects\": [,/' " + scene +
                               "; sleep 2; sed -i 's/\"objects\": \\[,/\"objects\": [/' " + scene +
                               ") &\n" + "exec " + TOSSARO_BINARY +
                               " --headless --watch --frames 360 --scene level01 " + "--content " +
                               content.string() + " --trace " + trace + "\n");
    testing_support::RunResult r = testing_support::runCommand("sh", script.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("content/scene/level01.scene was not reloaded"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("is not valid JSON"), std::string::npos) << r.output;

    std::vector<std::string> lines;
    std::string all = slurp(trace), line;
    for (char ch : all) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    auto loads = testing_support::traceLinesOfKind(lines, "scene");
    ASSERT_EQ(loads.size(), 2u) << all;
    EXPECT_EQ(loads[1]["name"], "level01");
    // The reload came after the error, and once.
    size_t errorAt = all.find("was not reloaded"), reloadAt = all.find("Reloading content/scene");
    EXPECT_NE(reloadAt, std::string::npos);
    EXPECT_LT(errorAt, reloadAt);
    auto state = testing_support::traceLinesOfKind(lines, "state");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0]["scene"]["name"], "level01");
}

} // namespace
