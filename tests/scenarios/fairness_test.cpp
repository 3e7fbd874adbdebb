// Every level is fair to a player who repeats its recorded move imperfectly, and a failed throw
// never spoils the level: played through the same headless driver the level solver uses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/level_solver.hpp"
#include "support/scene_list.hpp"

namespace {

using tossaro::Swipe;

std::vector<Swipe> recordedSwipes(const std::string& level) {
    std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json";
    return tossaro::swipesOf(level, tossaro::loadInputScript(path));
}

std::string describe(const Swipe& s) {
    std::string what = s.isCut() ? "cut of rope " + std::to_string(s.cutRope + 1) + " link " +
                                       std::to_string(s.cutLink) + " at "
                                 : "";
    return what + std::to_string(s.angleDeg) + "° drag " + std::to_string(s.length) +
           " press +" + std::to_string(s.delay);
}

class Fairness : public ::testing::TestWithParam<std::string> {};

TEST_P(Fairness, TheRecordedMoveStillWinsATouchOffInAngleLengthOrTime) {
    const std::string& level = GetParam();
    std::vector<Swipe> swipes = recordedSwipes(level);
    ASSERT_FALSE(swipes.empty()) << "no swipes found in the recorded solution";
    tossaro::PlayResult recorded = tossaro::play(level, swipes);
    ASSERT_TRUE(recorded.won) << "the recorded swipes do not win";
    // Each move perturbed on its own, the others as recorded. A move that counts must still
    // count; a cut that only prepares the next throw must still let the level be won.
    for (size_t i = 0; i < swipes.size(); ++i) {
        const bool prepares = i < recorded.outcomes.size() &&
                              recorded.outcomes[i] == tossaro::ThrowOutcome::Settled;
        for (const Swipe& near : tossaro::neighbours(swipes[i])) {
            std::vector<Swipe> trial = swipes;
            trial[i] = near;
            if (prepares) {
                EXPECT_TRUE(tossaro::play(level, trial).won)
                    << "not won with cut " << i + 1 << " as " << describe(near);
                continue;
            }
            tossaro::PlayResult r = tossaro::play(level, trial, {}, static_cast<int>(i));
            ASSERT_GT(r.outcomes.size(), i);
            EXPECT_EQ(r.outcomes[i], tossaro::ThrowOutcome::Counted)
                << "move " << i + 1 << " as " << describe(near) << " instead of "
                << describe(swipes[i]);
        }
    }
}

TEST_P(Fairness, AMissFirstLeavesTheLevelWinnable) {
    const std::string& level = GetParam();
    std::vector<Swipe> swipes = recordedSwipes(level);
    ASSERT_FALSE(swipes.empty());
    // A careless full drag to the left (off the screen and onto the floor), and a near miss: the
    // first recorded swipe turned or shortened until it ends in a reset, props touched on the way.
    std::vector<Swipe> misses = tossaro::missesFor(level, swipes);
    EXPECT_EQ(misses.size(), 2u) << "no near miss of the recorded swipe ends in a reset";
    for (const Swipe& miss : misses) {
        tossaro::MissCheck c = tossaro::checkAfterMiss(level, miss, swipes);
        EXPECT_TRUE(c.missFailed) << describe(miss) << " counted";
        EXPECT_TRUE(c.won) << "the recorded swipes no longer win after " << describe(miss);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Fairness, ::testing::ValuesIn(testing_support::shippedLevelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

} // namespace
