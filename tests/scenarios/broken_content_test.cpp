// The game's own content with one fault put in, run through the binary: the run ends before the
// first scene starts, with an exit code below 128 (never a signal) and an error naming the file
// and the field.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;

// A copy of the shipped content in which `find` (which must occur) is replaced by `replace`.
class EditedContent {
public:
    // Works on a private copy, so the shipped files stay as they are. Only the first occurrence of
    // find is replaced. When the text is missing the copy is left whole and found() turns false,
    // which a test has to check before it runs anything.
    EditedContent(const std::string& file, const std::string& find, const std::string& replace) {
        // The recursive option is needed to bring over subfolders such as scene and template.
        fs::copy(TOSSARO_CONTENT_DIR, dir_.path() / "content", fs::copy_options::recursive);
        std::string text = slurp(contentDir() + "/" + file);
        size_t at = text.find(find);
        found_ = at != std::string::npos;
        // The guard is needed because replace throws when given npos as its position. It edits
        // text in place and returns it, so the whole edited file is written over the copy.
        if (found_) dir_.write("content/" + file, text.replace(at, find.size(), replace));
    }
    // False means the content is still intact, and a run on it would say nothing about the fault.
    bool found() const { return found_; }
    std::string contentDir() const { return (dir_.path() / "content").string(); }
    std::string trace() const { return (dir_.path() / "trace.jsonl").string(); }

    // Can be called several times on the same copy, but each run is given the same trace path.
    // Read the trace before starting the next run.
    testing_support::RunResult run(const std::string& scene, int frames = 3) const {
        return testing_support::runCommand(
            TOSSARO_BINARY, "--headless --frames " + std::to_string(frames) + " --content " +
                                contentDir() + " --scene " + scene + " --trace " + trace());
    }

private:
    // Holds the content copy and the trace side by side, so the trace does not land in the folder
    // the game reads.
    testing_support::TempDir dir_;
    bool found_ = false;
};

// Two levels give {"name": "N", "children": [{"name": "N", "children": []}]}. The brackets always
// balance, so the depth is the one thing wrong with the text.
std::string nestedChildren(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += R"({"name": "N", "children": [)";
    for (int i = 0; i < levels; ++i)
        s += "]}";
    return s;
}

struct BrokenRun {
    const char* label;
    const char* file; // below content/
    // Must match the shipped file character for character, spaces included, and its first
    // occurrence must be the intended one.
    const char* find;
    // A std::string, unlike its neighbours, because one row builds its text at run time with
    // nestedChildren.
    std::string replace;
    const char* scene;
    const char* where; // file and field, as the message names them
    // Checked separately from where, so the message may have other words between the two.
    const char* what;
};

// Each replacement leaves the file valid JSON in form, so it is the value that gets refused. 3e38
// still fits in a float and has to be caught by the field's own range, while 1e400 overflows a
// double and is reported against the file. Nesting 5000 children adds an object and an array per
// level, far past the limit of 256.
const BrokenRun kRuns[] = {
    {"object name as a number", "scene/level01.scene", R"("name": "Background")", R"("name": 7)",
     "level01", "content/scene/level01.scene: object field \"name\"", "expected a string"},
    {"negative damping in a template", "template/bottle.json", R"("linearDamping": 0.05)",
     R"("linearDamping": -1)", "level01", "content/template/bottle.json",
     "field \"linearDamping\": must not be negative"},
    {"throw force past a float step", "template/bottle.json", R"("throwForce": 110)",
     R"("throwForce": 3e38)", "level01", "content/template/bottle.json",
     "field \"throwForce\": must lie between"},
    {"huge orthographic size", "template/main_camera.json", R"("orthographicSize": 7.96)",
     R"("orthographicSize": 3e38)", "level01", "content/template/main_camera.json",
     "field \"orthographicSize\""},
    {"huge floor", "template/floor.json", R"("size": [60, 0.6])", R"("size": [1e20, 0.6])",
     "level01", "content/template/floor.json", "field \"size\""},
    {"number overflow in a record", "record/Common.json", R"("type": "Common",)",
     R"("type": "Common", "x": 1e400,)", "level01", "content/record/Common.json: file",
     "number overflow"},
    {"clip too short to play", "anim/swipe_hint.json", R"("length": 1.6)", R"("length": 1e-30)",
     "level01", "content/anim/swipe_hint.json: field \"length\"", "from 0.001"},
    {"5000 levels of children", "scene/level01.scene", R"("objects": [)",
     R"("objects": [)" + nestedChildren(5000) + ",", "level01", "content/scene/level01.scene: file",
     "deeper than 256 levels"},
    {"scene list overflow", "scenes.json", R"("scenes": [)", R"("x": 1e400, "scenes": [)",
     "level01", "content/scenes.json: file", "number overflow"},
    {"scene list entry as a number", "scenes.json", R"("content/scene/boot.scene")", "7", "level01",
     "content/scenes.json: scenes[0]", "expected a stored scene path"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenRun. Without it a failure would print the struct as raw bytes.
void PrintTo(const BrokenRun& c, std::ostream* os) {
    *os << c.label;
}

// The plain TEST further down can share this name because the parameterised suite is registered as
// Table/BrokenContentRun.
class BrokenContentRun : public ::testing::TestWithParam<BrokenRun> {};

TEST_P(BrokenContentRun, EndsBeforeTheFirstSceneWithTheFileAndField) {
    const BrokenRun& c = GetParam();
    EditedContent content(c.file, c.find, c.replace);
    // Stops here when the shipped content has changed and the text is gone, so a stale row is not
    // mistaken for a missing error.
    ASSERT_TRUE(content.found()) << c.file << " no longer holds " << c.find;
    testing_support::RunResult r = content.run(c.scene);
    // 0 would mean the broken content was accepted; codes from 128 up are how a shell reports a
    // signal.
    EXPECT_GE(r.exitCode, 1) << r.output;
    EXPECT_LE(r.exitCode, 127) << r.output;
    EXPECT_NE(r.output.find(c.where), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.what), std::string::npos) << r.output;
    EXPECT_EQ(slurp(content.trace()).find("\"kind\":\"scene\""), std::string::npos);
}

// The names come from the labels by the same rule as in the bad input tests, so "huge floor" runs
// as huge_floor.
INSTANTIATE_TEST_SUITE_P(Table, BrokenContentRun, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<BrokenRun>& info) {
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Every level reads the whole scene list (to count the levels); a scene that is never opened
// may be as broken as it likes without stopping the others.
TEST(BrokenContentRun, ABrokenSceneStopsOnlyItself) {
    // Balanced, so the nesting alone is at fault.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The first brace opens the scene object, so the deep value becomes its first member and the
    // original members follow the comma.
    EditedContent content("scene/level15.scene", "{", R"({"notes": )" + deep + ",");
    ASSERT_TRUE(content.found());
    // Here level15 is already broken but not opened, and level01 has to run its 30 frames and exit
    // with 0.
    testing_support::RunResult ok = content.run("level01", 30);
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(slurp(content.trace()).find(R"("kind":"scene","index":1,"name":"level01")"),
              std::string::npos);

    // The same copy again, this time opening the broken scene itself.
    testing_support::RunResult broken = content.run("level15");
    EXPECT_GE(broken.exitCode, 1) << broken.output;
    EXPECT_LE(broken.exitCode, 127) << broken.output;
    EXPECT_NE(broken.output.find("content/scene/level15.scene: file: nests arrays and objects "
                                 "deeper than 256 levels"),
              std::string::npos)
        << broken.output;
}

} // namespace
