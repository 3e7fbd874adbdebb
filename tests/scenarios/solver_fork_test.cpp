// The solver's searches fork at the decision of the move they vary and play the candidates from
// there; every answer must be the one of replaying each candidate from the level's start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level_solver.hpp"

namespace {

using tossaro::PlayOptions;
using tossaro::Swipe;

PlayOptions withJobs(int jobs) {
    PlayOptions o;
    o.jobs = jobs;
    return o;
}

std::vector<Swipe> recordedSwipes(const std::string& level) {
    std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json";
    return tossaro::swipesOf(level, tossaro::loadInputScript(path));
}

struct MapCase {
    const char* level;
    int throwNumber; // from 1: the throws recorded before it are played first
};

class ForkedWinMap : public ::testing::TestWithParam<MapCase> {};

// A small scan of one throw, through more copies than the machine may have cores and through
// one, matches the scan replayed from the start: wins and losses in the same cells.
TEST_P(ForkedWinMap, MatchesTheReplayedScan) {
    const MapCase& c = GetParam();
    std::vector<Swipe> before = recordedSwipes(c.level);
    ASSERT_GE(before.size(), static_cast<size_t>(c.throwNumber - 1));
    before.resize(static_cast<size_t>(c.throwNumber - 1));
    tossaro::SolverOptions options;
    options.minAngle = 20.0f;
    options.maxAngle = 70.0f;
    options.angleStep = 25.0f;
    options.minLength = 1.5f;
    options.lengthRatio = 1.6f;
    options.play.jobs = 0;
    const std::string replayed = tossaro::winMap(c.level, before, 60, options);
    ASSERT_NE(replayed.find('#'), std::string::npos) << "a scan without a win tells nothing";
    for (int jobs : {1, 3, 32}) {
        options.play.jobs = jobs;
        EXPECT_EQ(tossaro::winMap(c.level, before, 60, options), replayed) << jobs << " jobs";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ForkedWinMap,
                         ::testing::Values(MapCase{"level01", 1}, MapCase{"level14", 2}),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                             return std::string(info.param.level) + "_throw" +
                                    std::to_string(info.param.throwNumber);
                         });

// The checks after a miss fork at the move after the miss: a throw waits there for its
// throwable, a cut does not (level36 is won by a cut, level05 needs a later press after a miss).
TEST(ForkedMissChecks, MatchTheReplayedChecks) {
    for (const char* level : {"level05", "level36"}) {
        SCOPED_TRACE(level);
        std::vector<Swipe> swipes = recordedSwipes(level);
        ASSERT_FALSE(swipes.empty());
        const std::vector<Swipe> misses = tossaro::missesFor(level, swipes, withJobs(0));
        const std::vector<Swipe> forkedMisses = tossaro::missesFor(level, swipes, withJobs(4));
        ASSERT_EQ(forkedMisses.size(), misses.size());
        for (size_t i = 0; i < misses.size(); ++i) {
            EXPECT_EQ(forkedMisses[i].angleDeg, misses[i].angleDeg);
            EXPECT_EQ(forkedMisses[i].length, misses[i].length);
            EXPECT_EQ(forkedMisses[i].delay, misses[i].delay);
            tossaro::MissCheck replayed =
                tossaro::checkAfterMiss(level, misses[i], swipes, withJobs(0));
            tossaro::MissCheck forked =
                tossaro::checkAfterMiss(level, misses[i], swipes, withJobs(4));
            EXPECT_TRUE(replayed.missFailed && replayed.won);
            EXPECT_EQ(forked.missFailed, replayed.missFailed);
            EXPECT_EQ(forked.won, replayed.won);
            EXPECT_EQ(forked.extraDelay, replayed.extraDelay);
        }
    }
}

} // namespace
