/*
 * Gives one process its own editable content tree and runs sessions on it. scratchDir makes the
 * folder, contentCopy fills a subfolder with symlinks, replace and restore swap single entries
 * there, and sessionConfig points a session at the result. Both folder paths are function-local
 * statics, so each is built once, on first use, and a replaced file stays in place from one input
 * to the next until it is replaced again or restored.
 */
#include "fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/game_manager.hpp"
#include "host/log.hpp"
#include "throwing/drag_object.hpp"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Outlives the static strings, which are gone by the time atexit handlers run.
char g_scratchPath[4096];

void removeScratch() {
    // The error_code overload reports a failure without throwing; an exception leaving an exit
    // handler would end in std::terminate.
    std::error_code ec;
    fs::remove_all(g_scratchPath, ec);
}

} // namespace

const std::string& scratchDir() {
    static const std::string dir = [] {
        // An empty TMPDIR counts as unset, otherwise the folder would land in the filesystem root.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tossaro-fuzz-XXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable,
        // null-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) {
            std::perror("tossaro fuzz: mkdtemp");
            std::abort();
        }
        std::snprintf(g_scratchPath, sizeof g_scratchPath, "%s", buffer.data());
        std::atexit(removeScratch);
        return std::string(buffer.data());
    }();
    return dir;
}

const std::string& contentCopy() {
    static const std::string dir = [] {
        fs::path copy = fs::path(scratchDir()) / "content";
        // The link targets are built from this path. It must be absolute, because a relative
        // target is resolved from the folder that holds the link.
        fs::path shipped = fs::canonical(TOSSARO_CONTENT_DIR);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(shipped)) {
            fs::path target = copy / fs::relative(e.path(), shipped);
            if (e.is_directory())
                fs::create_directories(target);
            else
                fs::create_symlink(e.path(), target);
        }
        fs::create_directories(copy);
        return copy.string();
    }();
    return dir;
}

void replace(const std::string& relative, std::string_view bytes) {
    fs::path p = fs::path(contentCopy()) / relative;
    std::error_code ec;
    fs::remove(p, ec); // a link to the shipped file must not be written through
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void restore(const std::string& relative) {
    fs::path p = fs::path(contentCopy()) / relative;
    fs::path original = fs::path(TOSSARO_CONTENT_DIR) / relative;
    std::error_code ec;
    fs::remove(p, ec);
    // A file with no shipped original is just removed, which also undoes a replace that added a
    // new name.
    if (fs::exists(original)) fs::create_symlink(fs::canonical(original), p);
}

std::string writeScratch(const std::string& relative, std::string_view bytes) {
    fs::path p = fs::path(scratchDir()) / relative;
    fs::create_directories(p.parent_path());
    std::error_code ec;
    fs::remove(p, ec);
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

tossaro::SessionConfig sessionConfig() {
    host::log::setStderr(false);
    tossaro::SessionConfig config;
    config.contentDir = contentCopy();
    config.picturesDir = (fs::path(scratchDir()) / "pictures").string();
    // Half the default screen: the same layout, a quarter of the pixels to draw.
    config.width = 270;
    config.height = 480;
    return config;
}

void throwFirstThrowable(tossaro::Session& session) {
    constexpr int kReadyFrames = 150; // for the throwable to drop onto the platform
    constexpr int kFlightFrames = 45; // the throw, its flight and the first contacts
    host::Engine& engine = session.engine();
    // The tap that starts a level, on the screen's centre.
    host::Vec2 centre{engine.screenWidth() * 0.5f, engine.screenHeight() * 0.5f};
    uint64_t f = session.frame();
    session.input().add(tossaro::pointerAtScreen(f, host::InputEvent::Type::Press, centre));
    session.input().add(tossaro::pointerAtScreen(f + 1, host::InputEvent::Type::Release, centre));
    tossaro::DragObject* thrown = nullptr;
    session.runUntil(
        [&] {
            tossaro::GameManager* gm = tossaro::GameManager::Instance.get();
            // Set afresh on each call, so no pointer from an earlier frame is kept. If the frames
            // run out, it is null and nothing is thrown.
            thrown = gm && gm->IsStarted() && gm->CanThrow()
                         ? engine.findFirst<tossaro::DragObject>()
                         : nullptr;
            return thrown != nullptr;
        },
        kReadyFrames);
    if (!thrown) return;
    host::Vec3 at = thrown->gameObject().position();
    // The drag is 1.6 right and 1.2 up, 2.0 long: from (-2, 1) it ends at (-0.4, 2.2).
    session.swipe(session.frame(), {at.x, at.y}, {at.x + 1.6f, at.y + 1.2f});
    session.runFrames(kFlightFrames);
}

void fail(const std::string& message) {
    std::fprintf(stderr, "tossaro fuzz: %s\n", message.c_str());
    // Aborting rather than throwing means no catch block in a harness can swallow the failure.
    std::abort();
}

} // namespace fuzz
