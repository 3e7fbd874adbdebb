// Every level of the scene list has a recorded winning input, and it still wins.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/level_solver.hpp"
#include "app/session.hpp"
#include "game/level_names.hpp"

namespace {

// Levels are told apart from other scenes by their GameManager, so a new level scene joins these
// tests without being listed here.
std::vector<std::string> levelScenes() {
    tossaro::Session probe;
    return probe.engine().content().scenesContaining("GameManager");
}

TEST(Solutions, EveryLevelReplaysItsRecordedWin) {
    std::vector<std::string> levels = levelScenes();
    // Guards the loop below: with an empty list it would check nothing and still pass.
    ASSERT_GE(levels.size(), 3u);
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json";
        // A missing file ends the whole test here, before it is loaded; a lost win below only
        // marks its level and the loop goes on.
        ASSERT_TRUE(std::filesystem::exists(path))
            << "no recorded solution: run solve_levels " << level;
        auto events = tossaro::loadInputScript(path);
        // The result is the frame of the win, so 0 or more passes; the limit of 3600 frames is one
        // minute at 60 per second.
        EXPECT_GE(tossaro::replayWinFrame(level, events, 60 * 60), 0) << path << " no longer wins";
    }
}

TEST(Solutions, ACarelessSwipeDoesNotWin) {
    // Straight up from the platform: the bottle comes back down on it and nothing counts.
    std::vector<tossaro::ScriptedEvent> events = {
        tossaro::pointerAtScreen(5, host::InputEvent::Type::Press, {270, 480}),
        tossaro::pointerAtScreen(6, host::InputEvent::Type::Release, {270, 480}),
        tossaro::pointerAt(240, host::InputEvent::Type::Press, {-3.68f, -1.83f}),
        tossaro::pointerAt(248, host::InputEvent::Type::Release, {-3.68f, 0.2f}),
    };
    // The last release is at frame 248, which leaves about 950 frames for the bottle to land
    // before -1, no win, is accepted.
    EXPECT_EQ(tossaro::replayWinFrame("level01", events, 1200), -1);
}

} // namespace

namespace {

TEST(Solutions, EveryLevelHasAnEnglishAndAChineseTitle) {
    tossaro::Session probe;
    auto table = std::dynamic_pointer_cast<tossaro::LevelNames>(probe.engine().content().record(
        "LevelNames", std::type_index(typeid(tossaro::LevelNames))));
    // The cast gives null for a record of another type, so this must come before the lookups.
    ASSERT_TRUE(table);
    for (const std::string& level : levelScenes()) {
        auto english = table->titleOf(level, false);
        auto chinese = table->titleOf(level, true);
        EXPECT_TRUE(english && !english->empty()) << level;
        // A Chinese title that merely repeats the English one fails too.
        EXPECT_TRUE(chinese && !chinese->empty() && *chinese != *english) << level;
    }
}

} // namespace
