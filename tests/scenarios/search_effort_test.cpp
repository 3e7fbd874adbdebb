// The solver's search effort: the figures come from the scans the search makes, and the file that
// keeps them beside a level's recorded solution holds only for the files the level was searched
// on and for the search's settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/level_solver.hpp"
#include "support/content_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using tossaro::MoveEffort;
using tossaro::StoredEffort;
using tossaro::Swipe;

std::vector<Swipe> recordedSwipes(const std::string& level) {
    std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json";
    return tossaro::swipesOf(level, tossaro::loadInputScript(path));
}

// The cells and the wins of a winMap(): a line of drags, then a line an angle (the angle in
// its first 12 characters, then '#' for a win and '.' for a loss).
struct Grid {
    int cells = 0;
    int wins = 0;
};
Grid gridOf(const std::string& map) {
    Grid g;
    std::istringstream in(map);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::string cells = line.substr(std::min<size_t>(12, line.size()));
        g.wins += static_cast<int>(std::count(cells.begin(), cells.end(), '#'));
        g.cells += static_cast<int>(std::count(cells.begin(), cells.end(), '.')) +
                   static_cast<int>(std::count(cells.begin(), cells.end(), '#'));
    }
    return g;
}

// A grid of six throws around a level's first recorded one: three angles 30° apart, half the
// recorded drag and the longest, the recorded press; one candidate at a time is measured and the
// walk towards the region's centre is left out, to keep the search short.
tossaro::SolverOptions sixThrows(const Swipe& r) {
    tossaro::SolverOptions o;
    o.minAngle = r.angleDeg - 30.0f;
    o.maxAngle = r.angleDeg + 30.0f;
    o.angleStep = 30.0f;
    o.minLength = r.length / 2;
    o.lengthRatio = 100.0f;
    o.delays = {r.delay};
    o.finalists = 1;
    o.refineRounds = 0;
    o.play.jobs = 4;
    return o;
}

// Each throw of a two-check level is found by a scan of its own, the second after the search's
// own first throw: the search reports for each the six candidates it scanned and as many wins as
// a map of the same grid shows, and the level's effort sums (6 + 1) / (W + 1) over the two.
TEST(SearchEffort, IsTheExpectedTriesOverEachThrowsScan) {
    const std::vector<Swipe> recorded = recordedSwipes("level03");
    ASSERT_EQ(recorded.size(), 2u);
    const tossaro::SolverOptions options = sixThrows(recorded[0]);
    std::optional<tossaro::Solution> found = tossaro::solveLevel("level03", options);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->effort.size(), 2u);
    double expected = 0;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Swipe> before(found->swipes.begin(), found->swipes.begin() + long(i));
        const std::string map = tossaro::winMap("level03", before, recorded[0].delay, options);
        const Grid grid = gridOf(map);
        ASSERT_EQ(grid.cells, 6) << map;
        // Some win and some lose, or a count of the wins could not be told from the cells'.
        ASSERT_GT(grid.wins, 0) << map;
        ASSERT_LT(grid.wins, grid.cells) << map;
        const MoveEffort& e = found->effort[i];
        EXPECT_FALSE(e.cut);
        EXPECT_EQ(e.candidates, 6);
        EXPECT_EQ(e.wins, grid.wins) << map;
        expected += 7.0 / (grid.wins + 1);
    }
    EXPECT_DOUBLE_EQ(tossaro::searchEffort(found->effort), expected);
}

// A level only a cut wins: level 36 with its check count cut to the yarn alone and the bacon
// caged under a hood, so that no throw can count. The throws scanned first all lose and are kept
// apart from the cut's own candidates, of which some count the check.
struct CutOnlyLevel {
    testing_support::TempDir temp;
    std::string dir = (temp.path() / "content").string();
    CutOnlyLevel() {
        namespace fs = std::filesystem;
        fs::copy(TOSSARO_CONTENT_DIR, dir, fs::copy_options::recursive);
        const std::string path = dir + "/scene/level36.scene";
        nlohmann::json scene = nlohmann::json::parse(std::ifstream(path));
        for (nlohmann::json& o : scene["objects"])
            if (o.value("name", "") == "GameManager") o["components"][0]["checkCount"] = 1;
        auto wall = [](const char* name, float x, float y, float w, float h) {
            return nlohmann::json{
                {"name", name},
                {"position", {x, y}},
                {"components",
                 {{{"type", "BoxCollider"}, {"size", {w, h}}, {"friction", 0.6}},
                  {{"type", "SpriteRenderer"}, {"sprite", "wall"}, {"size", {w, h}}}}}};
        };
        scene["objects"].push_back(wall("Hood", -2.85f, -0.2f, 3.1f, 0.25f));
        scene["objects"].push_back(wall("Baffle", -1.4f, -1.65f, 0.2f, 3.1f));
        std::ofstream(path) << scene.dump(2);
    }
};

TEST(SearchEffort, ACutAfterLostThrowsCountsItsOwnCandidates) {
    CutOnlyLevel level;
    const Swipe aThrow{45.0f, 3.0f, 20};
    tossaro::SolverOptions options = sixThrows(aThrow);
    options.play.contentDir = level.dir;
    const Grid throws = gridOf(tossaro::winMap("level36", {}, aThrow.delay, options));
    ASSERT_EQ(throws.cells, 6);
    ASSERT_EQ(throws.wins, 0);
    std::optional<tossaro::Solution> found = tossaro::solveLevel("level36", options);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->effort.size(), 1u);
    ASSERT_EQ(found->swipes.size(), 1u);
    EXPECT_TRUE(found->swipes[0].isCut());
    const MoveEffort& e = found->effort[0];
    EXPECT_TRUE(e.cut);
    EXPECT_EQ(e.throwsLost, 6);
    EXPECT_GE(e.wins, 1);
    EXPECT_LE(e.wins, e.candidates);
    EXPECT_DOUBLE_EQ(tossaro::searchEffort(found->effort), (e.candidates + 1.0) / (e.wins + 1.0));
}

// A level whose files name one another: the scene names a template (which names another), a
// throwable, a record, a material and an animation clip; one template and a sprite it does not
// play with lie beside them.
struct EffortFixture {
    testing_support::ContentFixture content;
    tossaro::SolverOptions options;
    EffortFixture() {
        content
            .scene("lv", R"({"objects": [
                {"template": "stand"},
                {"name": "GameManager", "components": [{"type": "GameManager", "item": "ball",
                 "commonData": "Common"}]},
                {"name": "Rope", "components": [{"type": "SpriteRenderer", "sprite": "sky",
                 "material": "twine"}, {"type": "Animator", "clip": "sway"}]}]})")
            .templ("stand", R"({"name": "Stand", "children": [{"template": "leg"}]})")
            .templ("leg", R"({"name": "Leg"})")
            .templ("ball", R"({"name": "Ball"})")
            .templ("unused", R"({"name": "Unused"})")
            .record("Common", R"({"type": "Common"})")
            .anim("sway", R"({"length": 1})");
        put("material/twine.json", R"({"sprite": "sky"})");
        put("sprite/sky.svg", "<svg/>");
        options.play.contentDir = content.dir();
    }
    void put(const std::string& relative, const std::string& text) const {
        const std::filesystem::path p = std::filesystem::path(content.dir()) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
};

struct SidecarCase {
    const char* name;
    void (*change)(EffortFixture&); // after the figures were written
    StoredEffort::State state;
};

using State = StoredEffort::State;
const SidecarCase kSidecarCases[] = {
    {"Unchanged", [](EffortFixture&) {}, State::Fresh},
    {"SceneEdited", [](EffortFixture& f) { f.put("scene/lv.scene", R"({"objects": []})"); },
     State::Stale},
    {"TemplateOfATemplateEdited",
     [](EffortFixture& f) { f.put("template/leg.json", R"({"name": "Leg", "position": [0, 1]})"); },
     State::Stale},
    {"ThrowableEdited", [](EffortFixture& f) { f.put("template/ball.json", R"({"name": "B"})"); },
     State::Stale},
    {"RecordEdited",
     [](EffortFixture& f) { f.put("record/Common.json", R"({"type": "Common", "x": 1})"); },
     State::Stale},
    {"MaterialEdited", [](EffortFixture& f) { f.put("material/twine.json", "{}"); }, State::Stale},
    {"ClipEdited", [](EffortFixture& f) { f.put("anim/sway.json", R"({"length": 2})"); },
     State::Stale},
    {"NamedFileAdded", [](EffortFixture& f) { f.put("template/sky.json", "{}"); }, State::Stale},
    {"UnusedTemplateEdited", [](EffortFixture& f) { f.put("template/unused.json", "{}"); },
     State::Fresh},
    {"SpriteEdited", [](EffortFixture& f) { f.put("sprite/sky.svg", "<svg></svg>"); },
     State::Fresh},
    {"OtherSearchGrid", [](EffortFixture& f) { f.options.angleStep = 2.0f; }, State::Stale},
    {"OtherPresses",
     [](EffortFixture& f) {
         f.options.delays = {20, 120};
     },
     State::Stale},
    {"Removed",
     [](EffortFixture& f) {
         std::filesystem::remove(tossaro::searchEffortPath("lv", f.content.dir()));
     },
     State::Missing},
    {"NotJson", [](EffortFixture& f) { f.put("solution/lv.search.json", "{\"content\": "); },
     State::Unreadable},
    {"CandidatesNotANumber",
     [](EffortFixture& f) {
         f.put("solution/lv.search.json",
               R"({"content": "0", "moves": [{"move": 7, "candidates": "4", "wins": 1}]})");
     },
     State::Unreadable},
    {"MoreWinsThanCandidates",
     [](EffortFixture& f) {
         f.put("solution/lv.search.json",
               R"({"content": "0", "moves": [{"move": "throw", "candidates": 4, "wins": 5}]})");
     },
     State::Unreadable},
};

class Sidecar : public ::testing::TestWithParam<SidecarCase> {};

// The figures read back as written while the level's files and the search's settings stay as
// they were searched; an edit of anything the level plays with, or other settings, makes them
// stale (still read, not taken for the level's).
TEST_P(Sidecar, ReadsBackFreshUntilWhatTheLevelPlaysWithChanges) {
    const SidecarCase& c = GetParam();
    EffortFixture f;
    tossaro::Solution searched;
    // A throw, and a cut tried after 500 throws that all lost (which the effort leaves out).
    searched.effort = {{false, 99, 4, 0}, {true, 30, 0, 500}};
    searched.trials = 1234;
    ASSERT_TRUE(tossaro::writeSearchEffort("lv", searched, f.options));
    EXPECT_FALSE(
        std::filesystem::exists(tossaro::searchEffortPath("lv", f.content.dir()) + ".partial"));
    c.change(f);
    const StoredEffort read = tossaro::readSearchEffort("lv", f.options);
    EXPECT_EQ(read.state, c.state) << read.why;
    if (c.state == State::Fresh || c.state == State::Stale) {
        ASSERT_EQ(read.moves.size(), 2u);
        EXPECT_FALSE(read.moves[0].cut);
        EXPECT_EQ(read.moves[0].candidates, 99);
        EXPECT_EQ(read.moves[0].wins, 4);
        EXPECT_TRUE(read.moves[1].cut);
        EXPECT_EQ(read.moves[1].candidates, 30);
        EXPECT_EQ(read.moves[1].wins, 0);
        EXPECT_EQ(read.moves[1].throwsLost, 500);
        EXPECT_DOUBLE_EQ(read.total(), 100.0 / 5 + 31.0);
        EXPECT_EQ(read.plays, 1234);
    } else {
        EXPECT_TRUE(read.moves.empty());
    }
    if (c.state != State::Fresh && c.state != State::Missing) {
        EXPECT_FALSE(read.why.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, Sidecar, ::testing::ValuesIn(kSidecarCases),
                         [](const ::testing::TestParamInfo<SidecarCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
