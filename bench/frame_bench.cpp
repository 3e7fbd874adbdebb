// Cost of a headless engine frame while a throw is in flight, beside the cost of stepping a bare
// Box2D world that holds the same bodies at the same moment, so that the engine's overhead reads
// as a ratio. Run with `make bench`; the usual --benchmark_* flags apply.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "app/session.hpp"
#include "box2d_clone.hpp"
#include "host/loop/sdl_platform.hpp"

namespace {

using bench::cloneWorld;
using tossaro::Session;

struct Level {
    const char* scene;
    host::Vec2 grab; // world units: where the throwable rests on the platform
};

// The grab points are those of throws that are known to carry across the level.
const Level kLevels[] = {
    {"level01", {-3.7f, -1.8f}},  // bottle
    {"level02", {-3.68f, -2.2f}}, // bacon: the middle of its five hinged links
    {"level03", {-3.7f, -1.8f}},  // bottle, two checks
};

// level01 plays a hint animation for about 2.3 s after the start tap; a throw at frame 240 is
// past it on every level.
constexpr uint64_t kThrowFrame = 240;
constexpr uint64_t kReleaseFrame = kThrowFrame + 6;
// The force of the release acts at the next fixed step, so the throwable leaves the platform a
// frame or two after it; the window opens once it is moving.
constexpr uint64_t kWindowStartFrame = kReleaseFrame + 3;
constexpr int kWindowFrames = 40; // 0.67 s: the throwable is in the air all along

constexpr float kStepSeconds = 0.02f; // the engine's fixed step
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Fixed steps a 1/60 s frame runs on average (5/6): the engine runs 33 in the window.
constexpr double kStepsPerFrame = Session::kFrameSeconds / kStepSeconds;
const int kWindowSteps = static_cast<int>(std::lround(kWindowFrames * kStepsPerFrame));

/// A session at the start of the in-flight window of a level: started by a tap in the middle of
/// the screen, then a swipe up and right from the throwable.
std::unique_ptr<Session> sessionInFlight(const Level& level) {
    auto s = std::make_unique<Session>();
    if (!s->openScene(level.scene))
        throw std::runtime_error("no scene " + std::string(level.scene));
    host::Vec2 middle{0.5f * s->engine().screenWidth(), 0.5f * s->engine().screenHeight()};
    s->input().add(tossaro::pointerAtScreen(5, host::InputEvent::Type::Press, middle));
    s->input().add(tossaro::pointerAtScreen(6, host::InputEvent::Type::Release, middle));
    const host::Vec2 step{0.7f, 0.7f};
    s->press(kThrowFrame, level.grab);
    s->move(kThrowFrame + 2, level.grab + step);
    s->move(kThrowFrame + 4, level.grab + step * 2.0f);
    s->release(kReleaseFrame, level.grab + step * 2.0f);
    s->runFrames(static_cast<int>(kWindowStartFrame));
    return s;
}

/// True when some dynamic body moves faster than 1 unit/s: the throw really left the platform.
bool somethingFlies(b2World& world) {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && b->GetLinearVelocity().Length() > 1.0f) return true;
    return false;
}

using WallClock = std::chrono::steady_clock;

double secondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// Each iteration times one window with the wall clock (manual time), which leaves out rebuilding a
// session or copying a world; those run paused as well, which keeps the CPU column close to the
// timed work. The window's figures per frame and per fixed step go in counters, in µs.
void addWindowCounters(benchmark::State& state, double seconds) {
    double windows = static_cast<double>(state.iterations());
    state.counters["frame_us"] = 1e6 * seconds / (windows * kWindowFrames);
    state.counters["step_us"] = 1e6 * seconds / (windows * kWindowSteps);
}

double engineWindowSeconds(Session& session) {
    auto start = WallClock::now();
    session.runFrames(kWindowFrames);
    return secondsSince(start);
}

double rawWindowSeconds(b2World& world) {
    auto start = WallClock::now();
    for (int i = 0; i < kWindowSteps; ++i)
        world.Step(kStepSeconds, kVelocityIterations, kPositionIterations);
    return secondsSince(start);
}

/// One iteration's untimed start: a fresh session at the window's start and, when `world` is
/// given, a copy of its world for the raw reference. Empty when ready, else why not.
std::string prepareWindow(const Level& level, std::unique_ptr<Session>& session,
                          std::unique_ptr<b2World>* world) {
    if (world) world->reset();
    // The old session goes first: the game keeps its single instances in statics.
    session.reset();
    session = sessionInFlight(level);
    b2World& source = session->engine().physics().raw();
    if (!somethingFlies(source)) return "the throw did not leave the platform";
    if (world) {
        try {
            *world = cloneWorld(source);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    return {};
}

void engineInFlight(benchmark::State& state, const Level& level) {
    std::unique_ptr<Session> session;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error = prepareWindow(level, session, nullptr);
        state.ResumeTiming();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        double window = engineWindowSeconds(*session);
        state.SetIterationTime(window);
        seconds += window;
    }
    addWindowCounters(state, seconds);
}

// The same window of game time on a copy of the engine's world taken at the window's start. Each
// iteration first does the engine's untimed work (a session built and run up to the window), so
// that the raw window, like the engine's, does not start on caches and branch predictors that the
// same window trained a moment before.
void rawBox2dInFlight(benchmark::State& state, const Level& level) {
    std::unique_ptr<Session> session;
    std::unique_ptr<b2World> world;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error = prepareWindow(level, session, &world);
        state.ResumeTiming();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        double window = rawWindowSeconds(*world);
        state.SetIterationTime(window);
        seconds += window;
    }
    addWindowCounters(state, seconds);
}

// Both windows in each iteration, one after the other (their order alternating), after the same
// untimed rebuild of a session, so that a change in the machine's speed during the run
// (frequency, neighbours) reaches both alike. The ratio is the sum of the engine's windows over
// the sum of the raw ones.
void pairedInFlight(benchmark::State& state, const Level& level) {
    std::unique_ptr<Session> session;
    std::unique_ptr<b2World> world;
    double engineSeconds = 0.0, rawSeconds = 0.0;
    bool rawFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error = prepareWindow(level, session, &world);
        state.ResumeTiming();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        double raw = 0.0, engine = 0.0;
        if (rawFirst) {
            raw = rawWindowSeconds(*world);
            engine = engineWindowSeconds(*session);
        } else {
            engine = engineWindowSeconds(*session);
            raw = rawWindowSeconds(*world);
        }
        rawFirst = !rawFirst;
        engineSeconds += engine;
        rawSeconds += raw;
        state.SetIterationTime(engine + raw);
    }
    double windows = static_cast<double>(state.iterations());
    state.counters["engine_us"] = 1e6 * engineSeconds / (windows * kWindowFrames);
    state.counters["raw_us"] = 1e6 * rawSeconds / (windows * kWindowFrames);
    state.counters["ratio"] = rawSeconds > 0 ? engineSeconds / rawSeconds : 0.0;
}

// Baseline: level01 waiting on its start menu, no input, timed in windows of the same length.
void engineIdle(benchmark::State& state) {
    Session session;
    session.openScene("level01");
    session.runFrames(10); // past the scene load
    double seconds = 0.0;
    for (auto _ : state) {
        auto start = WallClock::now();
        session.runFrames(kWindowFrames);
        double window = secondsSince(start);
        state.SetIterationTime(window);
        seconds += window;
    }
    addWindowCounters(state, seconds);
}

// --- The real window, for a few seconds (needs a display, e.g. Xvfb; skipped without one) ---

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/// Resident memory of this process in KiB (0 where /proc is missing).
long residentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

struct WindowFigures {
    double cpuShare = -1; // process CPU seconds per wall second
    double framesPerSecond = 0;
    long rssAfterWarmUp = 0; // KiB
    long rssAtEnd = 0;
    int frames = 0;
};

constexpr double kWindowSeconds = 3.0;
constexpr int kWarmUpFrames = 60;

/// The game's start menu (level01 waiting for its start tap) in a window.
WindowFigures startMenuWindow() {
    WindowFigures f;
    Session session;
    session.openScene("level01");
    host::WindowConfig wc;
    host::SdlPlatform window(session.engine(), wc, &session.input());
    for (int i = 0; i < kWarmUpFrames; ++i)
        window.step();
    f.rssAfterWarmUp = residentKib();
    double cpu0 = processCpuSeconds();
    auto start = WallClock::now();
    int frames = 0;
    while (secondsSince(start) < kWindowSeconds && window.step())
        ++frames;
    double wall = secondsSince(start);
    f.cpuShare = (processCpuSeconds() - cpu0) / wall;
    f.framesPerSecond = frames / wall;
    f.rssAtEnd = residentKib();
    f.frames = frames + kWarmUpFrames;
    return f;
}

/// A bare SDL window of the same size presenting a cleared frame 60 times a second.
WindowFigures bareWindow() {
    WindowFigures f;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return f;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540,
                                     960, SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r =
        w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
          : nullptr;
    if (w && !r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (r) {
        double cpu0 = processCpuSeconds();
        auto start = WallClock::now();
        auto due = WallClock::now();
        int frames = 0;
        while (secondsSince(start) < kWindowSeconds) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            SDL_SetRenderDrawColor(r, 40, 60, 90, 255);
            SDL_RenderClear(r);
            SDL_RenderPresent(r);
            ++frames;
            due += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(due);
        }
        double wall = secondsSince(start);
        f.cpuShare = (processCpuSeconds() - cpu0) / wall;
        f.framesPerSecond = frames / wall;
        SDL_DestroyRenderer(r);
    }
    if (w) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return f;
}

void printWindowRows() {
    std::printf("\nWindow (%.0f s on the start menu of level01):\n", kWindowSeconds);
    if (!haveDisplay()) {
        std::printf("  skipped: no display (run under Xvfb, e.g. xvfb-run make bench)\n");
        return;
    }
    WindowFigures bare = bareWindow();
    WindowFigures game;
    try {
        game = startMenuWindow();
    } catch (const std::exception& e) {
        std::printf("  skipped: %s\n", e.what());
        return;
    }
    if (bare.cpuShare > 0)
        std::printf(
            "  window CPU on the start menu   %5.1f %% of a core at %.1f frames/s   bare SDL "
            "window at 60 fps %5.1f %% (%.1f frames/s)   ratio %.2fx\n",
            100 * game.cpuShare, game.framesPerSecond, 100 * bare.cpuShare, bare.framesPerSecond,
            game.cpuShare / bare.cpuShare);
    std::printf("  memory after %d frames          %ld KiB   after %d frames %ld KiB   ratio "
                "%.3f (1 is flat)\n",
                game.frames, game.rssAtEnd, kWarmUpFrames, game.rssAfterWarmUp,
                game.rssAfterWarmUp > 0
                    ? static_cast<double>(game.rssAtEnd) / static_cast<double>(game.rssAfterWarmUp)
                    : 0.0);
}

/// The console table, plus each benchmark's counters for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            // With repetitions, the last one stands.
            for (const auto& [name, counter] : r.counters)
                counters_[r.run_name.function_name][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// A counter of a benchmark by its registered name; negative when it did not run.
    double counter(const std::string& benchmark, const std::string& name) const {
        auto it = counters_.find(benchmark);
        if (it == counters_.end()) return -1.0;
        auto c = it->second.find(name);
        return c == it->second.end() ? -1.0 : c->second;
    }

private:
    std::map<std::string, std::map<std::string, double>> counters_;
};

} // namespace

int main(int argc, char** argv) {
    // Pairs are registered side by side so that they print (and filter) together.
    benchmark::RegisterBenchmark("BM_EngineIdle/level01_menu", engineIdle)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    for (const Level& level : kLevels) {
        std::string name = level.scene;
        benchmark::RegisterBenchmark(("BM_EngineFrame/" + name).c_str(), engineInFlight, level)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_RawBox2dFrame/" + name).c_str(), rawBox2dInFlight, level)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_FramePair/" + name).c_str(), pairedInFlight, level)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nTime is per window of %d frames (%.2f s of game time, %d fixed steps).\n"
                "Engine frame against the same stretch of flight in a bare Box2D world:\n",
                kWindowFrames, kWindowFrames * Session::kFrameSeconds, kWindowSteps);
    if (double idle = reporter.counter("BM_EngineIdle/level01_menu", "frame_us"); idle >= 0)
        std::printf("  level01 menu  engine %7.2f us per frame (idle)\n", idle);
    for (const Level& level : kLevels) {
        std::string name = level.scene;
        double engine = reporter.counter("BM_EngineFrame/" + name, "frame_us");
        double rawFrame = reporter.counter("BM_RawBox2dFrame/" + name, "frame_us");
        double rawStep = reporter.counter("BM_RawBox2dFrame/" + name, "step_us");
        double paired = reporter.counter("BM_FramePair/" + name, "ratio");
        if (engine <= 0 || rawFrame <= 0) continue;
        std::printf("  %-12s  engine %7.2f us per frame   raw Box2D %7.2f us per frame "
                    "(%.2f us per step)   ratio %.2fx",
                    level.scene, engine, rawFrame, rawStep, engine / rawFrame);
        if (paired > 0) std::printf("   side by side %.2fx", paired);
        std::printf("\n");
    }
    printWindowRows();
    return 0;
}
