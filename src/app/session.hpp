#pragma once
// A headless run of the game: the engine with every component type registered,
// an in-memory (or file) trace, scripted input and fixed 1/60 s frames. The
// command line, the tests, the level tools and the benchmarks all drive the game
// through this one class.

#include <memory>
#include <string>
#include <vector>

#include "app/input_script.hpp"
#include "host/loop/engine.hpp"
#include "host/services/ads.hpp"
#include "host/services/trace.hpp"

namespace host {
class SdlRenderer;
}

namespace tossaro {

/// Registers every component and record type of the game. Idempotent.
void registerAllTypes();

/// The advert settings of the content (content/ads.cfg, the --ads syntax: placement
/// identifiers, fill rate, latency, countdown); defaults when the file is absent.
/// False with an error text when the file is malformed.
bool loadAdSettings(const std::string& contentDir, host::AdSettings& out, std::string& error);

struct SessionConfig {
    std::string contentDir = TOSSARO_CONTENT_DIR;
    std::string dataDir;   // empty: settings in memory
    std::string traceFile; // empty: trace in memory only
    std::string language = "en";
    uint64_t seed = 1;
    int width = 540;
    int height = 960;
    bool echoLog = false;    // warning and error lines on stderr too
    bool verboseLog = false; // with echoLog: information lines on stderr as well
    std::string picturesDir; // photo gallery folder; empty: the user's pictures folder
};

class Session {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    explicit Session(SessionConfig config = {});
    ~Session();

    host::Engine& engine() { return *engine_; }
    host::Trace& trace() { return *trace_; }
    ScriptedInput& input() { return *input_; }

    /// Opens a scene of the list by name at the next frame; false when it is not in the list.
    bool openScene(const std::string& name);
    void openScene(int buildIndex) { engine_->loadScene(buildIndex); }
    /// The frame that runs next.
    uint64_t frame() const { return engine_->clock().frameCount(); }
    void runFrames(int n);
    /// Runs until the predicate holds (checked after each frame) or the limit; true if it held.
    template <class Pred> bool runUntil(Pred pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            runFrames(1);
            if (pred()) return true;
        }
        return false;
    }

    /// Draws the screen of the current state and saves it as PNG at the screen size; false after
    /// logging why not. Headless runs draw off-screen; a window's renderer is used when present.
    bool renderTo(const std::string& path);
    /// Draws the screen of the current state into `out`; false when nothing could be drawn.
    bool renderPixels(host::RgbImage& out);

    /// The state line's members: active scene, level-controller flags, throwables.
    std::string stateJson();
    /// Appends the state line to the trace.
    void writeState();

    // Scripted input helpers (world coordinates through the camera of that frame).
    void press(uint64_t frame, host::Vec2 world);
    void move(uint64_t frame, host::Vec2 world);
    void release(uint64_t frame, host::Vec2 world);
    void key(uint64_t frame, host::Key key);
    /// A swipe: press at `from` on `frame`, drag over `frames` frames, release at `to`.
    void swipe(uint64_t frame, host::Vec2 from, host::Vec2 to, int frames = 6);

private:
    SessionConfig config_;
    std::unique_ptr<host::Trace> trace_;
    std::unique_ptr<host::Engine> engine_;
    std::unique_ptr<ScriptedInput> input_;
    std::unique_ptr<host::SdlRenderer> screenRenderer_; // for renderTo, made on first use
};

} // namespace tossaro
