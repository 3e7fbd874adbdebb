// Start-up and drawing costs beside bare SDL doing the least the same job needs, so each reads as
// a ratio:
//   window start to first frame   the game opening level01 in a window and presenting its first
//                                 frame, against SDL opening a window of the same size, clearing
//                                 and presenting it;
//   headless 1-frame screenshot   the game binary run headless for one frame with --screenshot,
//                                 against the same run without it (per level; processor time
//                                 of the process, and its wall-clock time, since the picture
//                                 is encoded on two threads);
//   drawn frame 540x960           one screen of level01 drawn by the software renderer, against
//                                 SDL's software renderer filling the same area with
//                                 kReferenceLayers blended full-screen layers (CPU time of
//                                 the drawing thread).
// Start-up figures are taken in a fresh child process per sample, since the game and SDL keep
// their single instances in statics; the headless rows run the game binary itself. The window row
// needs a display (DISPLAY, e.g. under `Xvfb :77 &`) and prints as skipped without one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "app/session.hpp"
#include "host/draw/sdl_renderer.hpp"
#include "host/loop/sdl_platform.hpp"

namespace {

using tossaro::Session;
using WallClock = std::chrono::steady_clock;

constexpr int kWidth = 540, kHeight = 960;
constexpr int kReferenceLayers = 7;
constexpr int kStartSamples = 7; // child processes per start-up figure

const char* const kScreenshotLevels[] = {"level01", "level16", "level29", "final"};

double secondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// Drawing is single-threaded; its CPU time stays steady while other work loads the machine.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

bool hasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

/// Runs `work` in a child process and returns the seconds it reports; negative when the child
/// failed. The child leaves with _exit, so nothing of the parent's is torn down twice.
double inChild(const std::function<double()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        close(fds[0]);
        double seconds = -1.0;
        try {
            seconds = work();
        } catch (...) {
        }
        ssize_t written = write(fds[1], &seconds, sizeof seconds);
        _exit(written == sizeof seconds ? 0 : 1);
    }
    close(fds[1]);
    double seconds = -1.0;
    if (read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1.0;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return seconds;
}

void record(const benchmark::State& state, const std::string& name, double seconds);

void timedInChildren(benchmark::State& state, const std::string& name,
                     const std::function<double()>& work) {
    double total = 0.0;
    for (auto _ : state) {
        double seconds = inChild(work);
        if (seconds < 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    record(state, name, total);
}

// --- window start to first frame -------------------------------------------------------------

double gameWindowFirstFrame() {
    auto start = WallClock::now();
    tossaro::SessionConfig config;
    config.width = kWidth;
    config.height = kHeight;
    Session session(config);
    if (!session.openScene("level01")) return -1.0;
    host::WindowConfig wc;
    wc.width = kWidth;
    wc.height = kHeight;
    wc.frames = 1;
    host::SdlPlatform window(session.engine(), wc, &session.input());
    window.step(); // loads the scene, draws and presents the first frame
    return secondsSince(start);
}

double bareWindowFirstFrame() {
    auto start = WallClock::now();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1.0;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                     kHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) return -1.0;
    SDL_Renderer* r =
        SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return -1.0;
    SDL_PumpEvents();
    SDL_SetRenderDrawColor(r, 40, 60, 90, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    return secondsSince(start);
}

// --- headless one-frame run, with and without the screenshot ---------------------------------

std::string screenshotPath() {
    return (std::filesystem::temp_directory_path() /
            ("tossaro_draw_bench_" + std::to_string(getpid()) + ".png"))
        .string();
}

// The game binary of this build (tossaro beside the bench/ folder); empty when there is none.
std::string gameBinary() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::filesystem::path game = self.parent_path().parent_path() / "tossaro";
    return std::filesystem::exists(game, ec) ? game.string() : std::string();
}

// The game run as a player or a tool runs it, `tossaro --headless --scene X --frames 1`, with or
// without --screenshot; the CPU time of the whole process (user and system), steadier than the
// wall clock on a busy machine. Negative when it fails.
struct RunTimes {
    double processor = -1.0; // user and system time of the process and its threads
    double wall = -1.0;      // from the start to the end of the process
};

RunTimes headlessRun(const std::string& scene, bool screenshot) {
    static const std::string game = gameBinary();
    if (game.empty()) return {};
    std::string path = screenshotPath();
    std::vector<std::string> args = {game, "--headless", "--scene", scene, "--frames", "1"};
    if (screenshot) args.insert(args.end(), {"--screenshot", path});
    std::fflush(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool saved = !screenshot || std::filesystem::exists(path);
    std::filesystem::remove(path);
    if (!saved) return {};
    auto seconds = [](timeval t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), wall};
}

void timedRuns(benchmark::State& state, const std::string& name, const std::string& scene,
               bool screenshot) {
    double total = 0.0, wall = 0.0;
    for (auto _ : state) {
        RunTimes t = headlessRun(scene, screenshot);
        if (t.processor < 0) {
            state.SkipWithError("the game binary did not run (is tossaro built beside bench/?)");
            break;
        }
        state.SetIterationTime(t.processor);
        total += t.processor;
        wall += t.wall;
    }
    record(state, name, total);
    record(state, "wall/" + name, wall);
}

// --- one drawn frame --------------------------------------------------------------------------

void gameDrawnFrame(benchmark::State& state) {
    Session session;
    session.openScene("level01");
    session.runFrames(30); // past the scene load; every sprite rasterised once
    std::unique_ptr<host::SdlRenderer> renderer = host::SdlRenderer::offscreen();
    renderer->renderScreen(session.engine());
    double start = threadSeconds();
    for (auto _ : state)
        renderer->renderScreen(session.engine());
    record(state, "drawn/game", threadSeconds() - start);
}

void bareDrawnFrame(benchmark::State& state) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        state.SkipWithError("no software renderer");
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    const float w = kWidth, h = kHeight;
    double start = threadSeconds();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 143, 211, 244, 255);
        SDL_RenderClear(r);
        for (int layer = 0; layer < kReferenceLayers; ++layer) {
            SDL_Color c{static_cast<Uint8>(40 * layer), 120, 200, 128};
            const SDL_Vertex v[4] = {
                {{0, h}, c, {0, 0}}, {{w, h}, c, {0, 0}}, {{w, 0}, c, {0, 0}}, {{0, 0}, c, {0, 0}}};
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
        }
        SDL_RenderFlush(r);
    }
    record(state, "drawn/bare", threadSeconds() - start);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// Seconds per sample of each benchmark that ran, by name, for the table printed at exit (the
// bench program's main belongs to frame_bench.cpp).
std::map<std::string, double>& measured() {
    static std::map<std::string, double> m;
    return m;
}

void record(const benchmark::State& state, const std::string& name, double seconds) {
    if (state.iterations() > 0 && !state.error_occurred())
        measured()[name] = seconds / static_cast<double>(state.iterations());
}

double seconds(const std::string& name) {
    auto it = measured().find(name);
    return it == measured().end() ? -1.0 : it->second;
}

void row(const std::string& what, double today, double reference, const std::string& ref) {
    if (today <= 0 || reference <= 0) {
        std::printf("  %-36s skipped\n", what.c_str());
        return;
    }
    std::printf("  %-36s today %8.2f ms   reference %8.2f ms (%s)   ratio %.2fx\n", what.c_str(),
                today * 1e3, reference * 1e3, ref.c_str(), today / reference);
}

struct Table {
    Table() { measured(); } // constructed first, so that it is still there when this one goes
    ~Table() {
        if (measured().empty()) return;
        std::printf("\nStart-up and drawing against bare SDL (start-up: mean of %d fresh "
                    "processes):\n",
                    kStartSamples);
        if (hasDisplay())
            row("window start to first frame", seconds("window/game"), seconds("window/bare"),
                "bare SDL window, clear, present");
        else
            std::printf("  %-36s skipped (no display; run under Xvfb with DISPLAY set)\n",
                        "window start to first frame");
        for (const char* level : kScreenshotLevels) {
            std::string scene = level;
            row("headless 1-frame screenshot " + scene, seconds("shot/" + scene),
                seconds("run/" + scene), "the run without it");
            row("  the same, wall clock", seconds("wall/shot/" + scene),
                seconds("wall/run/" + scene), "the run without it");
        }
        row("drawn frame 540x960", seconds("drawn/game"), seconds("drawn/bare"),
            std::to_string(kReferenceLayers) + " blended layers, software");
        std::fflush(stdout);
    }
} table;

int registerAll() {
    auto startUp = [](const std::string& bench, const std::string& name,
                      std::function<double()> work) {
        benchmark::RegisterBenchmark(
            bench.c_str(), [name, work](benchmark::State& s) { timedInChildren(s, name, work); })
            ->UseManualTime()
            ->Iterations(kStartSamples)
            ->Unit(benchmark::kMillisecond);
    };
    if (hasDisplay()) {
        startUp("BM_WindowFirstFrame/game", "window/game", gameWindowFirstFrame);
        startUp("BM_WindowFirstFrame/bare", "window/bare", bareWindowFirstFrame);
    }
    for (const char* level : kScreenshotLevels) {
        std::string scene = level;
        for (bool shot : {true, false}) {
            std::string name = (shot ? "shot/" : "run/") + scene;
            benchmark::RegisterBenchmark(
                ("BM_HeadlessOneFrame/" + scene + (shot ? "_screenshot" : "")).c_str(),
                [name, scene, shot](benchmark::State& s) { timedRuns(s, name, scene, shot); })
                ->UseManualTime()
                ->Iterations(kStartSamples)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("BM_DrawnFrame/level01", gameDrawnFrame)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DrawnFrame/bare_software", bareDrawnFrame)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

const int registered = registerAll();

} // namespace
