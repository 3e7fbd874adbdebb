// Cost of the level solver: solving every level and verifying its recorded solution the way
// `solve_levels` and `solve_levels --check` do, as the solver did until now (every candidate
// replayed from the level's start: "today") beside the candidates of each move played in forked
// copies from the move's decision ("new"); and how the cost of one throw's scan grows with the
// throws before it, on a level of two throws.
//
// Levels run in child processes, one per core at a time, in both ways (the engine keeps
// process-wide state). TOSSARO_SOLVER_LEVELS=a,b,c in the environment narrows the level set (the
// whole scene list by default); the usual --benchmark_* flags apply.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/level_solver.hpp"
#include "app/session.hpp"

namespace {

using tossaro::PlayOptions;
using tossaro::Swipe;

constexpr int kReplay = 0; // PlayOptions::jobs: every candidate from the level's start
constexpr int kFork = -1;  // forked at the decision, one copy per core

std::vector<std::string> benchLevels() {
    if (const char* list = std::getenv("TOSSARO_SOLVER_LEVELS"); list && *list) {
        std::vector<std::string> out;
        std::stringstream in(list);
        for (std::string s; std::getline(in, s, ',');)
            if (!s.empty()) out.push_back(s);
        return out;
    }
    tossaro::Session probe;
    return probe.engine().content().scenesContaining("GameManager");
}

std::vector<Swipe> recordedSwipes(const std::string& level, const PlayOptions& po) {
    std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json";
    if (!std::filesystem::exists(path)) return {};
    return tossaro::swipesOf(level, tossaro::loadInputScript(path), po);
}

// What `solve_levels LEVEL` and `solve_levels --check LEVEL` do, without writing anything; true
// when the level is solved and its recorded solution checks.
bool solveAndVerify(const std::string& level, int jobs) {
    tossaro::SolverOptions options;
    options.play.jobs = jobs;
    const PlayOptions& po = options.play;
    auto checkMisses = [&](const std::vector<Swipe>& swipes) {
        bool ok = true;
        for (const Swipe& miss : tossaro::missesFor(level, swipes, po)) {
            tossaro::MissCheck c = tossaro::checkAfterMiss(level, miss, swipes, po);
            ok = ok && (!c.missFailed || c.won);
        }
        return ok;
    };
    auto solution = tossaro::solveLevel(level, options);
    if (!solution) return false;
    bool ok = checkMisses(solution->swipes);
    std::vector<Swipe> swipes = recordedSwipes(level, po);
    if (swipes.empty()) return false;
    tossaro::PlayResult recorded = tossaro::play(level, swipes, po);
    for (size_t i = 0; i < swipes.size(); ++i) {
        const bool prepares =
            i < recorded.outcomes.size() && recorded.outcomes[i] == tossaro::ThrowOutcome::Settled;
        std::vector<Swipe> after;
        if (prepares) after.assign(swipes.begin() + long(i) + 1, swipes.end());
        tossaro::Margin m = tossaro::measureMargin(
            level, std::vector<Swipe>(swipes.begin(), swipes.begin() + long(i)), swipes[i], po,
            true, after);
        ok = ok && tossaro::isFair(m);
    }
    return ok && checkMisses(swipes);
}

// Every level in a child process, `parallel` at a time; the seconds of the whole set, or -1
// when a level failed.
double runLevelSet(const std::vector<std::string>& levels, int jobs, unsigned parallel) {
    auto start = std::chrono::steady_clock::now();
    std::map<pid_t, std::string> running;
    size_t next = 0;
    bool ok = true;
    while (next < levels.size() || !running.empty()) {
        if (next < levels.size() && running.size() < parallel) {
            std::fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0) std::_Exit(solveAndVerify(levels[next], jobs) ? 0 : 1);
            if (pid < 0) return -1;
            running[pid] = levels[next++];
            continue;
        }
        int status = 0;
        pid_t pid = wait(&status);
        if (pid < 0) return -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "solver bench: %s failed\n", running[pid].c_str());
            ok = false;
        }
        running.erase(pid);
    }
    std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
    return ok ? s.count() : -1;
}

// The coarse scan of throw `throwNumber` (from 1) of a two-throw level, after the recorded
// throws before it, in a child process; seconds, or -1.
constexpr const char* kTwoThrowLevel = "level14";
double scanThrow(int throwNumber, int jobs) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        tossaro::SolverOptions options;
        options.play.jobs = jobs;
        std::vector<Swipe> before = recordedSwipes(kTwoThrowLevel, options.play);
        before.resize(std::min(before.size(), static_cast<size_t>(throwNumber - 1)));
        auto start = std::chrono::steady_clock::now();
        std::string map = tossaro::winMap(kTwoThrowLevel, before, 60, options);
        std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
        double seconds = map.find('#') == std::string::npos ? -1.0 : s.count();
        ssize_t ignored = write(fds[1], &seconds, sizeof seconds);
        (void)ignored;
        std::_Exit(0);
    }
    close(fds[1]);
    double seconds = -1;
    if (read(fds[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds))
        seconds = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return seconds;
}

std::map<std::string, double> results;

void levelSet(benchmark::State& state, int jobs) {
    const std::vector<std::string> levels = benchLevels();
    const unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        double s = runLevelSet(levels, jobs, parallel);
        if (s < 0) {
            state.SkipWithError("a level was not solved or its solution did not check");
            return;
        }
        state.SetIterationTime(s);
        results[jobs == kFork ? "set/fork" : "set/replay"] = s;
    }
    state.counters["levels"] = static_cast<double>(levels.size());
}

void throwScan(benchmark::State& state, int jobs, int throwNumber) {
    for (auto _ : state) {
        double s = scanThrow(throwNumber, jobs);
        if (s < 0) {
            state.SkipWithError("the scan found no win");
            return;
        }
        state.SetIterationTime(s);
        results[std::string(jobs == kFork ? "fork" : "replay") + "/throw" +
                std::to_string(throwNumber)] = s;
    }
}

double result(const std::string& key) {
    auto it = results.find(key);
    return it == results.end() ? -1.0 : it->second;
}

/// Prints the ratios once every benchmark has run (this file does not own main()).
struct Table {
    ~Table() {
        if (results.empty()) return;
        std::printf("\nLevel solver (levels in parallel processes, one per core):\n");
        double fork = result("set/fork"), replay = result("set/replay");
        if (fork > 0 && replay > 0)
            std::printf("  %-28s today %8.2f s (each candidate replayed from frame 0)   new "
                        "%8.2f s (forked at the decision)   ratio %.2fx\n",
                        "solve and verify the levels", replay, fork, replay / fork);
        for (const char* way : {"fork", "replay"}) {
            double one = result(std::string(way) + "/throw1");
            double two = result(std::string(way) + "/throw2");
            if (one > 0 && two > 0)
                std::printf("  %-28s throw 1 %6.3f s   throw 2 %6.3f s   ratio %.2f (1 is "
                            "linear in the throws)\n",
                            (std::string(kTwoThrowLevel) + " scan, " +
                             (std::strcmp(way, "fork") == 0 ? "forked" : "replayed"))
                                .c_str(),
                            one, two, two / one);
        }
    }
} table;

struct Registration {
    Registration() {
        benchmark::RegisterBenchmark("BM_SolverLevelSet/fork", levelSet, kFork)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SolverLevelSet/replay", levelSet, kReplay)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        for (int way : {kFork, kReplay})
            for (int n : {1, 2})
                benchmark::RegisterBenchmark(("BM_SolverThrowScan/" +
                                              std::string(way == kFork ? "fork" : "replay") +
                                              "/throw" + std::to_string(n))
                                                 .c_str(),
                                             throwScan, way, n)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
