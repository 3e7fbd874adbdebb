// The content watcher's look: what changed on disk since the last look, and nothing else, the
// same whether the kernel tells (inotify) or file stamps are compared.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/watch/file_watcher.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Changes files in a temporary folder and checks which paths the next scan returns. Every test
// runs in both modes, kernel notice and stamp comparison, and must give the same answers. A scan
// reports what differs from the scan before it, so each test makes a first scan as its baseline.
struct FileWatcherTest : ::testing::TestWithParam<host::FileWatcher::Mode> {
    testing_support::TempDir dir;
    std::unique_ptr<host::FileWatcher> watch(std::vector<std::string> folders) {
        auto w = std::make_unique<host::FileWatcher>(dir.str(), std::move(folders), GetParam());
        if (GetParam() == host::FileWatcher::Mode::Best && !w->notified()) {
#ifdef __linux__
            // Best may fall back to stamps, which would quietly test the same mode twice, so on
            // Linux that counts as a failure. FAIL() cannot be used here, as it needs a function
            // returning void.
            ADD_FAILURE() << "inotify is not available";
#endif
        }
        return w;
    }
    // Sets the time explicitly, since two writes in quick succession can get the same stamp on a
    // coarse file clock.
    void stamp(const std::string& file, int secondsAhead) {
        fs::last_write_time(dir.path() / file,
                            fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
    }
};

TEST_P(FileWatcherTest, ReportsAddedChangedAndRemovedFilesOfItsFoldersOnce) {
    dir.write("scene/a.scene", "{}");
    dir.write("scene/b.scene", "{}");
    dir.write("sprite/ui/icon.svg", "<svg/>");
    dir.write("sound/hit.wav", "RIFF");
    auto w = watch({"scene", "sprite", "template"});
    host::FileWatcher& watcher = *w;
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
    // The result names the file that was in the folder, not the folder, and a removal looks the
    // same as a change.
    fs::remove_all(dir.path() / "template");
    EXPECT_EQ(watcher.scan(), (Paths{"scene/b.scene", "template/new.json"}));
    EXPECT_EQ(watcher.scan(), Paths{});
}

TEST_P(FileWatcherTest, ARenamedNewFileOverTheOldOneIsAChangeAndTheTemporaryOneIsNot) {
    // How many editors save: write a new file beside it, rename it over the old one.
    dir.write("scene/a.scene", "{\"objects\": [1]}");
    auto w = watch({"scene"});
    host::FileWatcher& watcher = *w;
    watcher.scan();
    dir.write("scene/.a.scene.tmp", "{\"objects\": [2]}");
    // Old and new text have the same length, so the time has to tell them apart; the rename
    // carries it along.
    stamp("scene/.a.scene.tmp", 3);
    fs::rename(dir.path() / "scene/.a.scene.tmp", dir.path() / "scene/a.scene");
    EXPECT_EQ(watcher.scan(), Paths{"scene/a.scene"});
    EXPECT_EQ(watcher.scan(), Paths{});
}

TEST_P(FileWatcherTest, AFolderThatAppearsLaterIsWatchedFromThen) {
    auto w = watch({"sprite"});
    host::FileWatcher& watcher = *w;
    watcher.scan();
    // Folders and file appear together between two scans, so the file must be found even though no
    // watch on its folder existed when it was written.
    dir.write("sprite/ui/deep/a.svg", "<svg/>");
    EXPECT_EQ(watcher.scan(), Paths{"sprite/ui/deep/a.svg"});
    dir.write("sprite/ui/deep/a.svg", "<svg />");
    dir.write("sprite/ui/b.svg", "<svg/>");
    // The file b.svg was written last but comes first: results are sorted by path. The other file
    // grew by one byte, so it needs no stamp.
    EXPECT_EQ(watcher.scan(), (Paths{"sprite/ui/b.svg", "sprite/ui/deep/a.svg"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, FileWatcherTest,
                         ::testing::Values(host::FileWatcher::Mode::Best,
                                           host::FileWatcher::Mode::Stamps),
                         [](const ::testing::TestParamInfo<host::FileWatcher::Mode>& info) {
                             return info.param == host::FileWatcher::Mode::Best ? "Notified"
                                                                                : "Stamps";
                         });

} // namespace
