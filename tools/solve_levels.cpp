// Finds the most forgiving winning swipes of each level, writes them to
// content/solution/<scene>.json in the --input format and the search's effort to
// content/solution/<scene>.search.json (see readSearchEffort), and prints how forgiving they
// are, and whether the level is still won after a failed throw.
//
//   solve_levels [-j N] [--check] [--content DIR] [--replay] [scene ...]
//                                                every level of the scene list by default
//   solve_levels --map SCENE [DELAY [THROW]]     wins of a throw (the first by default, later
//                                                ones after the recorded swipes) over angle ×
//                                                length
//   solve_levels --play SCENE ANGLE LENGTH DELAY [cut ROPE LINK]
//                                                one swipe (or a cut across link LINK of rope
//                                                ROPE): its outcome and --input events
//
// --check measures the recorded solutions instead of searching new ones. --content reads the
// levels from DIR and reads and writes their solutions in DIR/solution. --replay plays every
// candidate from the level's start in the level's own process (the slow way, for comparison)
// instead of forking copies at the move that the candidates vary.
// Levels run in parallel child processes (the engine keeps process-wide state: the level
// controller's instance, the reset event, the handle table), -j of them at a time; each of them
// forks its candidates' plays, up to one per core.
// Exit code 1 when a level is unsolved, unfair (see isFair) or lost after a miss.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/child_pool.hpp"
#include "app/level_solver.hpp"
#include "app/session.hpp"

namespace {

using tossaro::Margin;
using tossaro::Swipe;

// From the command line.
tossaro::SolverOptions gOptions;

std::string solutionPath(const std::string& scene) {
    return gOptions.play.contentDir + "/solution/" + scene + ".json";
}

std::string format(const char* f, auto... args) {
    static_assert((!std::is_same_v<decltype(args), std::string> && ...), "pass c_str()");
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

std::string row(const std::string& scene, size_t index, const Swipe& s, const Margin& m) {
    // A cut shows which rope and link it crosses after its angle from the rope's normal.
    std::string cut = s.isCut() ? format("  cut rope %d link %d", s.cutRope + 1, s.cutLink) : "";
    return format("%-8s %zu  %6.1f° %5.2f %4d   %3.0f%% %3.0f%%  %+4.0f..%+3.0f°  ×%.2f..%.2f"
                  "  %+4d..%+3d  %s",
                  scene.c_str(), index + 1, static_cast<double>(s.angleDeg),
                  static_cast<double>(s.length), s.delay, 100.0 * m.closeShare(),
                  100.0 * m.wideShare(), static_cast<double>(m.angleLow),
                  static_cast<double>(m.angleHigh), static_cast<double>(m.lengthLow),
                  static_cast<double>(m.lengthHigh), m.delayLow, m.delayHigh,
                  tossaro::isFair(m) ? "fair" : "UNFAIR") +
           cut;
}

struct Report {
    std::string text;
    bool ok = true;
};

// Everything about one level, in a child process.
Report runLevel(const std::string& scene, bool checkOnly) {
    const tossaro::SolverOptions& options = gOptions;
    const tossaro::PlayOptions& play = options.play;
    Report out;
    std::vector<Swipe> swipes;
    std::vector<Margin> margins;
    int trials = 0;
    double effort = 0.0;
    if (checkOnly) {
        std::string path = solutionPath(scene);
        if (!std::filesystem::exists(path)) return {scene + ": no recorded solution\n", false};
        auto events = tossaro::loadInputScript(path);
        if (tossaro::replayWinFrame(scene, events, 60 * 60, play.contentDir) < 0)
            return {scene + ": the recorded solution does not win\n", false};
        swipes = tossaro::swipesOf(scene, events, play);
        // A cut that only prepares the next throw is measured by the moves after it.
        tossaro::PlayResult recorded = tossaro::play(scene, swipes, play);
        for (size_t i = 0; i < swipes.size(); ++i) {
            const bool prepares = i < recorded.outcomes.size() &&
                                  recorded.outcomes[i] == tossaro::ThrowOutcome::Settled;
            std::vector<Swipe> after;
            if (prepares) after.assign(swipes.begin() + long(i) + 1, swipes.end());
            margins.push_back(tossaro::measureMargin(
                scene, std::vector<Swipe>(swipes.begin(), swipes.begin() + long(i)), swipes[i],
                play, true, after));
        }
    } else {
        auto solution = tossaro::solveLevel(scene, options);
        if (!solution) return {scene + ": UNSOLVED\n", false};
        // Check the replay from the file's own numbers before keeping it.
        std::string path = solutionPath(scene);
        std::string json = tossaro::inputScriptJson(solution->events);
        auto reread = tossaro::parseInputScript(json, path);
        if (tossaro::replayWinFrame(scene, reread, solution->winFrame + 120, play.contentDir) < 0)
            return {scene + ": found a win that does not replay from the file: UNSOLVED\n", false};
        std::ofstream file(path);
        file << json;
        if (!file) return {scene + ": could not write " + path + "\n", false};
        if (!tossaro::writeSearchEffort(scene, *solution, options))
            return {scene + ": could not write " +
                        tossaro::searchEffortPath(scene, play.contentDir) + "\n",
                    false};
        effort = tossaro::searchEffort(solution->effort);
        swipes = solution->swipes;
        for (const auto& t : solution->throws)
            margins.push_back(t.margin);
        trials = solution->trials;
    }
    for (size_t i = 0; i < swipes.size(); ++i) {
        out.text += row(scene, i, swipes[i], margins[i]);
        out.ok = out.ok && tossaro::isFair(margins[i]);
        if (i + 1 < swipes.size()) out.text += "\n";
    }
    // Winnable after a miss: a careless throw, and a near miss when one is found.
    std::string misses;
    const char* names[] = {"careless", "near"};
    size_t n = 0;
    for (const Swipe& miss : tossaro::missesFor(scene, swipes, play)) {
        tossaro::MissCheck c = tossaro::checkAfterMiss(scene, miss, swipes, play);
        std::string verdict = !c.missFailed  ? "not a miss"
                              : !c.won       ? "LOST"
                              : c.extraDelay ? format("won, %d frames later", c.extraDelay)
                                             : std::string("won");
        misses += format("  %s %s", names[std::min<size_t>(n++, 1)], verdict.c_str());
        out.ok = out.ok && (!c.missFailed || c.won);
    }
    out.text += "  |" + misses;
    if (trials) out.text += format("  (%d plays, effort %.0f)", trials, effort);
    out.text += "\n";
    return out;
}

int playOne(const std::string& scene, const Swipe& s) {
    tossaro::PlayResult r = tossaro::play(scene, {s}, gOptions.play);
    const char* names[] = {"counted", "reset", "failed", "not ready", "settled"};
    std::fprintf(stderr, "%s: %s, win frame %d\n", scene.c_str(),
                 r.outcomes.empty() ? "nothing" : names[static_cast<int>(r.outcomes[0])],
                 r.winFrame);
    std::fputs(tossaro::inputScriptJson(r.events).c_str(), stdout);
    return r.won ? 0 : 1;
}

// The winning region of throw `throwNumber` (from 1), after the recorded swipes before it.
int mapLevel(const std::string& scene, int delay, int throwNumber) {
    const tossaro::SolverOptions& options = gOptions;
    std::vector<Swipe> before;
    if (throwNumber > 1) {
        std::string path = solutionPath(scene);
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "%s: no recorded solution to play before throw %d\n",
                         scene.c_str(), throwNumber);
            return 1;
        }
        before = tossaro::swipesOf(scene, tossaro::loadInputScript(path), options.play);
        before.resize(std::min(before.size(), static_cast<size_t>(throwNumber - 1)));
    }
    std::fputs(tossaro::winMap(scene, before, delay, options).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes;
    bool checkOnly = false;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-j" && i + 1 < argc)
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--check")
            checkOnly = true;
        else if (a == "--content" && i + 1 < argc)
            gOptions.play.contentDir = argv[++i];
        else if (a == "--replay")
            gOptions.play.jobs = 0;
        else if (a == "--map" && i + 1 < argc) {
            std::string scene = argv[++i];
            int delay = i + 1 < argc ? std::atoi(argv[++i]) : 20;
            int throwNumber = i + 1 < argc ? std::atoi(argv[++i]) : 1;
            return mapLevel(scene, delay, throwNumber);
        } else if (a == "--play" && i + 4 < argc) {
            std::string scene = argv[++i];
            Swipe s;
            s.angleDeg = std::strtof(argv[++i], nullptr);
            s.length = std::strtof(argv[++i], nullptr);
            s.delay = std::atoi(argv[++i]);
            // "--play SCENE ANGLE LENGTH DELAY cut ROPE LINK": a cut (rope counted from 1).
            if (i + 3 < argc && std::string(argv[i + 1]) == "cut") {
                i += 1;
                s.cutRope = std::atoi(argv[++i]) - 1;
                s.cutLink = std::atoi(argv[++i]);
            }
            return playOne(scene, s);
        } else
            scenes.push_back(a);
    }
    if (scenes.empty()) {
        tossaro::SessionConfig config;
        config.contentDir = gOptions.play.contentDir;
        tossaro::Session probe(config);
        scenes = probe.engine().content().scenesContaining("GameManager");
    }
    // Each level process forks workers of its own: share the cores among the levels that run at
    // once (twice over, so that the last long levels still keep the machine busy).
    if (gOptions.play.jobs < 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned together =
            std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(scenes.size())));
        gOptions.play.jobs = static_cast<int>(std::max(1u, (2 * cores + together - 1) / together));
    }

    std::printf("level    #  angle  drag press  close wide  angle win   drag win   press win"
                "  | after a miss\n");
    std::fflush(stdout);
    // One child per level; each hands its report back through a pipe (a few lines).
    std::map<std::string, Report> done;
    auto work = [&](const std::string& scene) {
        Report r = runLevel(scene, checkOnly);
        return tossaro::ChildResult{r.text, r.ok};
    };
    auto collect = [&](const std::string& scene, tossaro::ChildResult c) {
        Report r{c.output, c.ok};
        if (r.text.empty()) r.text = scene + ": the solver process failed\n";
        std::fputs(r.text.c_str(), stdout);
        std::fflush(stdout);
        done[scene] = r;
    };
    if (!tossaro::runInChildren(scenes, static_cast<unsigned>(jobs), work, collect)) return 2;

    std::printf("\n");
    int failed = 0;
    for (const std::string& scene : scenes) {
        const Report& r = done[scene];
        std::fputs(r.text.c_str(), stdout);
        if (!r.ok) ++failed;
    }
    std::printf("\nclose: share of swipes within ±4°, ×0.95..1.05, ±3 frames that win (fair: at "
                "least %.0f%%, and ±2°, ×0.95, ×1.05, ±3 frames each win); wide: ±6°, "
                "×0.9..1.1, ±6 frames.\n",
                100.0 * tossaro::kFairCloseShare);
    if (failed) std::printf("%d level(s) need work.\n", failed);
    return failed ? 1 : 0;
}
