// The game as `cmake --install` lays it out: installed into a prefix and then moved elsewhere,
// the binary still finds its content and font, wins a level with its recorded solution, and
// says where it looked when the content is missing. The desktop files are where desktops look.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/draw/text_cache.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::slurp;

constexpr const char* kAppId = "org.tossaro.Tossaro";

/// Installs the already built tree into a fresh prefix, then moves that prefix, so that neither
/// the build folder nor the install prefix the files were copied to can be what the game finds.
class InstalledGame : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    fs::path prefix;

    void SetUp() override {
        fs::path staged = dir.path() / "staged";
        RunResult r = testing_support::runCommand(TOSSARO_CMAKE_COMMAND,
                                                  std::string("--install \"") + TOSSARO_BUILD_DIR +
                                                      "\" --prefix \"" + staged.string() + "\"");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        prefix = dir.path() / "moved";
        fs::rename(staged, prefix);
    }

    RunResult runInstalled(const std::string& args) const {
        return testing_support::runCommand((prefix / "bin" / "tossaro").string(), args);
    }
};

/// Width and height from a PNG's header; {0, 0} when the file is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    std::string bytes = slurp(file.string());
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST_F(InstalledGame, PutsEveryFileWhereTheDesktopLooks) {
    EXPECT_TRUE(fs::is_regular_file(prefix / "bin/tossaro"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/tossaro/content/scenes.json"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/tossaro/content/scene/level01.scene"));
    EXPECT_FALSE(fs::exists(prefix / "share/tossaro/content/solution"))
        << "recorded solutions are test data";
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/tossaro/fonts/wqy-microhei.ttc"));
    EXPECT_TRUE(
        fs::is_regular_file(prefix / "share/applications" / (kAppId + std::string(".desktop"))));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps" /
                                    (kAppId + std::string(".svg"))));
    for (uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        fs::path png =
            prefix / "share/icons/hicolor" / folder / "apps" / (kAppId + std::string(".png"));
        EXPECT_EQ(pngSize(png), std::make_pair(size, size)) << png;
    }

    // The desktop entry starts the installed binary by name and shows the installed icon.
    std::string desktop =
        slurp((prefix / "share/applications" / (kAppId + std::string(".desktop"))).string());
    EXPECT_NE(desktop.find("\nExec=tossaro\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find(std::string("\nIcon=") + kAppId + "\n"), std::string::npos) << desktop;

    // The newest release of the metainfo is the version the binary reports.
    std::string metainfo =
        slurp((prefix / "share/metainfo" / (kAppId + std::string(".metainfo.xml"))).string());
    std::smatch release;
    ASSERT_TRUE(
        std::regex_search(metainfo, release, std::regex(R"re(<release version="([^"]+)")re")))
        << metainfo;
    RunResult version = runInstalled("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "tossaro " + release[1].str() + "\n");
}

TEST_F(InstalledGame, WinsALevelWithItsRecordedSolution) {
    std::string solution = std::string(TOSSARO_CONTENT_DIR) + "/solution/level01.json";
    std::string trace = (dir.path() / "trace.jsonl").string();
    std::string shot = (dir.path() / "shot.png").string();
    RunResult r = runInstalled("--headless --scene level01 --frames 600 --input " + solution +
                               " --trace " + trace + " --screenshot " + shot);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("font"), std::string::npos) << "the HUD's text is drawn: " << r.output;
    EXPECT_EQ(pngSize(shot), std::make_pair(540u, 960u));

    std::istringstream lines(slurp(trace));
    std::string line, last;
    while (std::getline(lines, line))
        last = line;
    ASSERT_FALSE(last.empty());
    auto state = nlohmann::json::parse(last);
    ASSERT_EQ(state["kind"], "state");
    EXPECT_EQ(state["scene"]["name"], "level01");
    EXPECT_GE(state["GameManager"]["checkCount"].get<int>(), 1);
    EXPECT_EQ(state["GameManager"]["CountCheck"], state["GameManager"]["checkCount"]) << last;
}

// The source tree's content is still on this machine: finding it would mean a built-in path.
TEST_F(InstalledGame, WithoutItsContentSaysWhereItLookedAndStopsBeforeAFrame) {
    fs::remove_all(prefix / "share/tossaro/content");
    std::string trace = (dir.path() / "trace.jsonl").string();
    RunResult r = runInstalled("--headless --trace " + trace);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find((prefix / "bin/content").string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find((prefix / "share/tossaro/content").string()), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("--content"), std::string::npos) << r.output;
    EXPECT_EQ(slurp(trace).find("\"kind\":\"scene\""), std::string::npos);
}

// The font is looked for beside the content first (an install's share/tossaro/fonts), and a
// missing one falls back to the system's copy.
TEST(FontLookup, TheFontBesideTheContentComesFirst) {
    host::registerHostTypes();
    testing_support::ContentFixture content;
    content.scene("empty", R"({"objects": []})");
    fs::path system = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    ASSERT_TRUE(fs::exists(system)) << "fonts-wqy-microhei is a build dependency";
    host::EngineConfig config;
    config.contentDir = content.dir();
    {
        host::Engine engine(config);
        EXPECT_EQ(host::TextCache::defaultFontPath(), system.string());
    }
    fs::path shipped = fs::path(content.dir()).parent_path() / "fonts" / "wqy-microhei.ttc";
    fs::create_directories(shipped.parent_path());
    fs::create_symlink(system, shipped);
    host::Engine engine(config);
    EXPECT_EQ(host::TextCache::defaultFontPath(), shipped.string());
}

} // namespace
