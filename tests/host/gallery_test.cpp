// The photo gallery: numbered PNG files in an album folder, and names it refuses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "host/log.hpp"
#include "host/services/gallery.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using host::Gallery;
using host::RgbImage;

// 5 x 3 pixels, each one different, so a flipped or shifted image does not compare equal.
RgbImage testImage() {
    RgbImage image;
    image.width = 5;
    image.height = 3;
    // The red byte alone, i * 16 from 0 to 224, tells the 15 pixels apart. Green and blue may pass
    // 255 and wrap in the cast: the last pixel, 224, 304, 384, is stored as 224, 48, 128.
    for (int i = 0; i < image.width * image.height; ++i)
        for (int c = 0; c < 3; ++c)
            image.rgb.push_back(static_cast<uint8_t>(i * 16 + c * 80));
    return image;
}

RgbImage decode(const std::string& path) {
    RgbImage out;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return out;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) return out;
    out.width = rgb->w;
    out.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are copied one by one because the pitch may exceed the pixel bytes: a row of 5
        // pixels has 15 bytes, and padding after them must stay out of the packed result.
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        out.rgb.insert(out.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return out;
}

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override { host::log::setStderr(false); }
    void TearDown() override { host::log::setStderr(true); }

    std::string expected(int n) const {
        return (dir.path() / "GalleryTest" / ("My img " + std::to_string(n) + ".png")).string();
    }

    // Must stay declared before `gallery`, whose initializer calls dir.str(): members are built in
    // declaration order.
    testing_support::TempDir dir;
    Gallery gallery{dir.str()};
};

TEST_F(GalleryTest, SavesNumberedPngsThatDecodeToTheSamePixels) {
    RgbImage image = testImage();
    for (int n = 1; n <= 3; ++n) {
        std::optional<std::string> path = gallery.save(image, "GalleryTest", "My img {0}.png");
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, expected(n));
    }
    RgbImage back = decode(expected(3));
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.rgb, image.rgb);
}

TEST_F(GalleryTest, TakesTheFirstUnusedNumber) {
    RgbImage image = testImage();
    for (int n = 1; n <= 3; ++n)
        gallery.save(image, "GalleryTest", "My img {0}.png");
    // With 2 gone and 1 and 3 still there, the next save fills the gap; the one after finds 1 to 3
    // taken and gets 4. A plain counter would give 4 first.
    fs::remove(expected(2));
    EXPECT_EQ(gallery.save(image, "GalleryTest", "My img {0}.png"), expected(2));
    EXPECT_EQ(gallery.save(image, "GalleryTest", "My img {0}.png"), expected(4));
}

TEST_F(GalleryTest, RefusesNamesOutsideTheAlbumAndOtherFormats) {
    struct Case {
        const char* album;
        const char* pattern;
    };
    // The first four rows have a bad album, the rest a bad pattern: a separator of either kind,
    // leading dots, no {0} to number by, or an ending other than .png.
    const Case refused[] = {
        {"Gallery/Test", "My img {0}.png"},
        {"..", "My img {0}.png"},
        {"../up", "{0}.png"},
        {"", "{0}.png"},
        {"GalleryTest", "a/{0}.png"},
        {"GalleryTest", "..{0}.png"},
        {"GalleryTest", "a\\{0}.png"},
        {"GalleryTest", "My img.png"},
        {"GalleryTest", "img {0}.jpg"},
        {"GalleryTest", "img {0}"},
        {"GalleryTest", "{0}.png.txt"},
    };
    RgbImage image = testImage();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.album) + " | " + c.pattern);
        // Made anew for each case, so the count of one line belongs to this case alone. The size
        // is asserted before lines()[0] is read.
        host::log::Capture log;
        EXPECT_EQ(gallery.save(image, c.album, c.pattern), std::nullopt);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, host::LogLevel::Error);
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing was written anywhere";
}

TEST_F(GalleryTest, RefusesAnImageWithoutPixels) {
    RgbImage empty;
    RgbImage wrongSize = testImage();
    // Leaves 44 bytes where 5 x 3 pixels need 45, so the size check has to compare the buffer with
    // width and height, not just look for an empty one.
    wrongSize.rgb.pop_back();
    host::log::Capture log;
    EXPECT_EQ(gallery.save(empty, "GalleryTest", "{0}.png"), std::nullopt);
    EXPECT_EQ(gallery.save(wrongSize, "GalleryTest", "{0}.png"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 2u);
}

// --- writes that fail ---

// An image that compresses badly: about 240 KB as PNG.
RgbImage noise() {
    RgbImage image;
    image.width = 200;
    image.height = 400;
    // A fixed seed gives the same picture on every run. The generator wraps modulo 2^32, and the
    // top byte is taken because the low bits of such a sequence repeat after short periods.
    uint32_t state = 12345;
    for (int i = 0; i < image.width * image.height * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        image.rgb.push_back(static_cast<uint8_t>(state >> 24));
    }
    return image;
}

TEST_F(GalleryTest, APngThatCannotBeWrittenSaysWhyAndLeavesNoFile) {
    dir.write("file", "x");
    struct Case {
        std::string path;
        const char* why;
    };
    // /dev/full can be opened but fails on writing, so it reaches the write error; the other rows
    // fail earlier. "file" is a regular file, which makes a path below it "Not a directory".
    const Case cases[] = {
        {"/dev/full", "cannot write: No space left on device"},
        {dir.str() + "/none/s.png", "cannot create a file there: No such file or directory"},
        {dir.str() + "/file/s.png", "cannot create a file there: Not a directory"},
        {dir.str(), "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(host::savePng(testImage(), c.path, error));
        EXPECT_EQ(error, c.why);
    }
    // Lists the whole folder rather than looking for s.png, so a leftover under some other name
    // would show too.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"file"});
}

TEST_F(GalleryTest, AnAlbumThatCannotBeMadeIsOneError) {
    dir.write("Pictures", "a file where the pictures folder should be");
    Gallery blocked((dir.path() / "Pictures").string());
    host::log::Capture log;
    EXPECT_EQ(blocked.save(testImage(), "GalleryTest", "{0}.png"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, host::LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find("Gallery: cannot create"), std::string::npos);
}

/// Runs `body` in a child process that sees a memory disk of `bytes` at `dir` (its own user and
/// mount namespace). The child's answer: 0 when `body` held, 1 when not, 77 when this machine
/// gives no such namespace.
int onSmallDisk(const std::string& dir, size_t bytes, const std::function<bool()>& body) {
    // Both ids are read before the fork: once in the new user namespace, and until the maps are
    // written, the process would see the overflow ids instead of its own.
    uid_t uid = getuid();
    gid_t gid = getgid();
    // The child works on a copy of this process's memory, so nothing `body` changes or records
    // there comes back; the exit status is the one answer.
    pid_t pid = fork();
    if (pid < 0) return 77;
    if (pid == 0) {
        // Writes the text in a single call, since the kernel takes an id map in one write and does
        // not let it be written again.
        auto put = [](const char* file, const std::string& text) {
            int fd = open(file, O_WRONLY);
            bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) close(fd);
            return ok;
        };
        // The user namespace comes along with the mount one because it gives an ordinary user the
        // right to mount inside it.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        // An unprivileged process must give up setgroups before it may write gid_map. The result
        // is not checked here: if it mattered, the gid_map write below fails and the answer is 77.
        put("/proc/self/setgroups", "deny");
        // Each map is "inside outside count": for user 1000, "0 1000 1" makes that one user appear
        // as 0 in the child.
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            _exit(77);
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr); // nothing leaks out
        std::string size = "size=" + std::to_string(bytes);
        if (mount("none", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) _exit(77);
        // _exit ends the child here without unwinding the stack, so it neither runs the fixture's
        // destructors on the parent's folder nor goes on with the remaining tests.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which the caller counts as a failure and not as a reason
    // to skip.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(GalleryTest, OnAFullDiskNothingIsLeftBehindAndTheErrorIsLogged) {
    // 64 KB is far less than the PNG of noise(), so the write runs out of space partway. The body
    // collects booleans and prints them, as a failed EXPECT in the child would not reach the
    // parent's results.
    int answer = onSmallDisk(dir.str(), 64 * 1024, [&] {
        host::log::Capture log;
        std::optional<std::string> path = gallery.save(noise(), "GalleryTest", "My img {0}.png");
        bool logged = log.lines().size() == 1 && log.lines()[0].level == host::LogLevel::Error &&
                      log.lines()[0].text.find("No space left on device") != std::string::npos;
        bool empty = fs::is_empty(dir.path() / "GalleryTest");
        // An older file under the name stays whole when its replacement does not fit.
        std::string older = (dir.path() / "older.png").string();
        // The temporary stream closes at the end of this statement, so the text is on the disk
        // before savePng tries to replace the file.
        std::ofstream(older) << "older";
        std::string error;
        bool replaced = host::savePng(noise(), older, error);
        // The two entries are the GalleryTest folder and older.png; a half-written file left
        // beside them would make three.
        bool kept = testing_support::slurp(older) == "older" &&
                    std::distance(fs::directory_iterator(dir.path()), {}) == 2;
        if (path || !logged || !empty || replaced || !kept)
            fprintf(stderr, "saved %d, logged %d, album empty %d, replaced %d, older kept %d\n",
                    bool(path), logged, empty, replaced, kept);
        return !path && logged && empty && !replaced && kept;
    });
    if (answer == 77) GTEST_SKIP() << "no mount namespace for a small disk here";
    EXPECT_EQ(answer, 0);
}

// --- the user's pictures folder ---

TEST(PicturesDir, ReadsXdgPicturesDirFromAUserDirsText) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> dir;
    };
    // nullopt stands for no usable entry, which is different from a folder that equals home:
    // "$HOME/" gives "/home/ana", its trailing slash dropped.
    const Case cases[] = {
        {"home relative", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ana/Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/data/photos\"", "/data/photos"},
        {"among others and comments",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/图片\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         "/home/ana/图片"},
        {"escaped characters", R"(XDG_PICTURES_DIR="$HOME/My \"best\" \$shots")",
         "/home/ana/My \"best\" $shots"},
        {"spaces around", "  XDG_PICTURES_DIR = \"$HOME/Pics\"  ", "/home/ana/Pics"},
        {"the last line wins", "XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", "/b"},
        {"switched off means home", "XDG_PICTURES_DIR=\"$HOME/\"", "/home/ana"},
        {"trailing slash", "XDG_PICTURES_DIR=\"/data/photos/\"", "/data/photos"},
        {"commented out", "#XDG_PICTURES_DIR=\"/a\"", std::nullopt},
        {"absent", "XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
        {"longer key", "XDG_PICTURES_DIRS=\"/a\"", std::nullopt},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Pictures", std::nullopt},
        {"unterminated", "XDG_PICTURES_DIR=\"$HOME/Pictures", std::nullopt},
        {"relative", "XDG_PICTURES_DIR=\"Pictures\"", std::nullopt},
        // The text is never run: a command substitution is just an unusable path.
        {"no shell", "XDG_PICTURES_DIR=\"$(touch /tmp/x)\"", std::nullopt},
        {"other variable", "XDG_PICTURES_DIR=\"$USER/Pictures\"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gallery::picturesDirFromUserDirs(c.text, "/home/ana"), c.dir);
    }
    // With an empty home the entry is refused; plain replacement would give "/P", a folder at the
    // root.
    EXPECT_EQ(Gallery::picturesDirFromUserDirs("XDG_PICTURES_DIR=\"$HOME/P\"", ""), std::nullopt)
        << "no home to expand";
}

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    void set(const char* name, const std::string* value) {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may not survive setenv. A null `value` unsets the variable.
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        // Newest first, so a variable set twice ends at its oldest value. If XDG_PICTURES_DIR went
        // from unset to "/from/the/variable" and was then unset, restoring in forward order would
        // leave "/from/the/variable" behind.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
    }

private:
    // nullopt marks a variable that was not set, as opposed to an empty one. Names are kept as
    // bare pointers, so they must outlive this object; the callers pass literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PicturesDir, DefaultFollowsTheConfigFolderThenTheVariableThenHome) {
    testing_support::TempDir home;
    testing_support::TempDir config;
    const std::string homeDir = home.str();
    const std::string configDir = config.str();
    const std::string variable = "/from/the/variable";
    // The two files and the variable name different folders, so the result tells which source was
    // used.
    home.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
    config.write("user-dirs.dirs", "XDG_PICTURES_DIR=\"/elsewhere/Pictures\"\n");
    const std::string relative = "relative/config";

    struct Case {
        const char* name;
        const std::string* configHome;
        const std::string* picturesVariable;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", &configDir, &variable, "/elsewhere/Pictures"},
        {"~/.config", nullptr, &variable, homeDir + "/Fotos"},
        {"relative XDG_CONFIG_HOME is ignored", &relative, nullptr, homeDir + "/Fotos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        env.set("HOME", &homeDir);
        env.set("XDG_CONFIG_HOME", c.configHome);
        env.set("XDG_PICTURES_DIR", c.picturesVariable);
        EXPECT_EQ(Gallery::defaultPicturesDir(), c.expected);
    }

    // Without this file the lookup has to go on to the variable and, once that is unset too, to
    // the Pictures folder in home.
    std::filesystem::remove(home.path() / ".config" / "user-dirs.dirs");
    {
        Environment env;
        env.set("HOME", &homeDir);
        env.set("XDG_CONFIG_HOME", nullptr);
        env.set("XDG_PICTURES_DIR", &variable);
        EXPECT_EQ(Gallery::defaultPicturesDir(), variable) << "no file: the variable";
        env.set("XDG_PICTURES_DIR", nullptr);
        EXPECT_EQ(Gallery::defaultPicturesDir(), homeDir + "/Pictures") << "then ~/Pictures";
    }
}

} // namespace
