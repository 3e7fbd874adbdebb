// The content watcher's scan: what changed on disk since the last look, and nothing else.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/watch/file_watcher.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

struct FileWatcherTest : ::testing::Test {
    testing_support::TempDir dir;
    void stamp(const std::string& file, int secondsAhead) {
        fs::last_write_time(dir.path() / file,
                            fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
    }
};

TEST_F(FileWatcherTest, ReportsAddedChangedAndRemovedFilesOfItsFoldersOnce) {
    dir.write("scene/a.scene", "{}");
    dir.write("scene/b.scene", "{}");
    dir.write("sprite/ui/icon.svg", "<svg/>");
    dir.write("sound/hit.wav", "RIFF");
    host::FileWatcher watcher(dir.str(), {"scene", "sprite", "template"});
    EXPECT_EQ(watcher.scan(), Paths{}) << "the first look only takes note";
    EXPECT_EQ(watcher.scan(), Paths{});

    dir.write("scene/a.scene", "{\"objects\": []}"); // a new size
    dir.write("scene/b.scene", "[]");                // the same size, a new time
    stamp("scene/b.scene", 5);
    dir.write("sprite/ui/icon.svg", "<svg/>"); // the same bytes, a new time
    stamp("sprite/ui/icon.svg", 7);
    dir.write("template/new.json", "{}"); // a folder that did not exist
    dir.write("sound/hit.wav", "RIFF2");  // not watched
    EXPECT_EQ(watcher.scan(),
              (Paths{"scene/a.scene", "scene/b.scene", "sprite/ui/icon.svg", "template/new.json"}));
    EXPECT_EQ(watcher.scan(), Paths{});

    fs::remove(dir.path() / "scene/b.scene");
    fs::remove_all(dir.path() / "template");
    EXPECT_EQ(watcher.scan(), (Paths{"scene/b.scene", "template/new.json"}));
    EXPECT_EQ(watcher.scan(), Paths{});
}

TEST_F(FileWatcherTest, ARenamedNewFileOverTheOldOneIsAChange) {
    // How many editors save: write a new file beside it, rename it over the old one.
    dir.write("scene/a.scene", "{\"objects\": [1]}");
    host::FileWatcher watcher(dir.str(), {"scene"});
    watcher.scan();
    dir.write("scene/.a.scene.tmp", "{\"objects\": [2]}");
    stamp("scene/.a.scene.tmp", 3);
    fs::rename(dir.path() / "scene/.a.scene.tmp", dir.path() / "scene/a.scene");
    EXPECT_EQ(watcher.scan(), Paths{"scene/a.scene"});
}

} // namespace
