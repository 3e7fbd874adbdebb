// The level report: the random-throw share it measures, and the tool on a copy of the shipped
// content, where a level that breaks a rule must fail the run and name what it broke, and where
// the search effort of each level is read from beside its recorded solution.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/level_solver.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

using tossaro::Swipe;

std::vector<Swipe> recordedSwipes(const std::string& level) {
    std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json";
    return tossaro::swipesOf(level, tossaro::loadInputScript(path));
}

tossaro::SolverOptions withJobs(int jobs) {
    tossaro::SolverOptions o;
    o.play.jobs = jobs;
    return o;
}

// A fixed seed draws the same throws, forked or played one by one; another seed draws others.
TEST(RandomThrows, TheSameSeedDrawsTheSameThrowsWhicheverWayTheyArePlayed) {
    constexpr int kSamples = 60;
    tossaro::RandomThrows replayed = tossaro::randomThrows("level01", {}, kSamples, 7, withJobs(0));
    EXPECT_EQ(replayed.total, kSamples);
    // The first level is easy but not trivial: some random throws land, most do not.
    EXPECT_GT(replayed.counted, 0);
    EXPECT_LT(replayed.counted, kSamples / 2);
    tossaro::RandomThrows forked = tossaro::randomThrows("level01", {}, kSamples, 7, withJobs(4));
    EXPECT_EQ(forked.counted, replayed.counted);
    EXPECT_EQ(forked.total, replayed.total);
    int differing = 0;
    for (uint64_t seed : {8u, 9u, 10u})
        if (tossaro::randomThrows("level01", {}, kSamples, seed, withJobs(4)).counted !=
            replayed.counted)
            ++differing;
    EXPECT_GT(differing, 0) << "other seeds drew the same throws";
}

// Each check is sampled where the player meets it: the second throw of a two-check level after
// the recorded first, counted only when that second throw raises the count (the first one always
// does). A level that only a cut wins gives a throw nothing to earn.
TEST(RandomThrows, ACheckIsSampledAfterTheMovesBeforeIt) {
    std::vector<Swipe> first = recordedSwipes("level14");
    ASSERT_EQ(first.size(), 2u);
    first.resize(1);
    tossaro::RandomThrows second = tossaro::randomThrows("level14", first, 40, 3, withJobs(4));
    EXPECT_EQ(second.total, 40);
    EXPECT_LT(second.counted, 40) << "the first throw's count was taken for the second's";
    EXPECT_EQ(tossaro::randomThrows("level36", {}, 40, 1, withJobs(4)).counted, 0);
}

// What becomes of level01's search effort figures after they were written (99 throws scanned,
// 4 of them wins: an effort of 20).
enum class Effort { Kept, Removed, ThrowableEdited };

struct ReportCase {
    const char* name;
    const char* solution; // written over level01's recorded solution; nullptr: removed
    int exitCode;
    const char* says; // in the output
    Effort effort = Effort::Kept;
    const char* effortCell = "20"; // level01's effort column
};

const ReportCase kReportCases[] = {
    {"Recorded", "", 0, "won       won       won       won       won"},
    {"NoSolution", nullptr, 1, "[no recorded solution]"},
    // A level searched long ago or never breaks no rule, but the report says which it is.
    {"EffortMissing", "", 0, "search effort missing: level01", Effort::Removed, "missing"},
    {"EffortStale", "", 0,
     "search effort stale (the level's files changed since its search): level01",
     Effort::ThrowableEdited, "stale"},
    // Straight up from the platform: the bottle comes back down on it and nothing counts.
    {"LostSolution",
     R"([{"frame":5,"type":"press","x":270,"y":480},{"frame":6,"type":"release","x":270,"y":480},
        {"frame":240,"type":"press","wx":-3.68,"wy":-1.83},
        {"frame":248,"type":"release","wx":-3.68,"wy":0.2}])",
     1, "[the recorded win is lost]"},
};

class LevelReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(LevelReport, ExitsWithWhetherTheLevelKeepsTheRules) {
    const ReportCase& c = GetParam();
    testing_support::TempDir temp;
    const std::filesystem::path content = temp.path() / "content";
    std::filesystem::copy(TOSSARO_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    const std::filesystem::path solution = content / "solution" / "level01.json";
    tossaro::SolverOptions options;
    options.play.contentDir = content.string();
    tossaro::Solution searched;
    searched.effort = {{false, 99, 4}};
    ASSERT_TRUE(tossaro::writeSearchEffort("level01", searched, options));
    if (c.effort == Effort::Removed)
        std::filesystem::remove(tossaro::searchEffortPath("level01", content.string()));
    if (c.effort == Effort::ThrowableEdited)
        temp.write("content/template/bottle.json",
                   testing_support::slurp((content / "template" / "bottle.json").string()) + "\n");
    if (!c.solution)
        std::filesystem::remove(solution);
    else if (*c.solution)
        temp.write("content/solution/level01.json", c.solution);
    const std::string plot = (temp.path() / "curve.png").string();
    const std::string table = (temp.path() / "table.txt").string();
    testing_support::RunResult r = testing_support::runCommand(
        TOSSARO_LEVEL_REPORT, "-j 2 --recorded --samples 20 --content '" + content.string() +
                                  "' --plot '" + plot + "' --table '" + table + "' level01");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    // The row ends with the effort column and the props ("-": level01 has none).
    const size_t row = r.output.find("  1 level01");
    ASSERT_NE(row, std::string::npos) << r.output;
    const std::string line = r.output.substr(row, r.output.find('\n', row) - row);
    EXPECT_NE(line.find(std::string(" ") + c.effortCell + "  -"), std::string::npos) << line;
    EXPECT_NE(r.output.find("[1/1"), std::string::npos) << "no progress line\n" << r.output;
    // The table is also written to its file, and the plot is a PNG.
    EXPECT_NE(testing_support::slurp(table).find("level01"), std::string::npos);
    EXPECT_EQ(testing_support::slurp(plot).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelReport, ::testing::ValuesIn(kReportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
