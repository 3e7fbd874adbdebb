#pragma once
// Plays levels headless the way a player does (wait until the throwable lies
// still on the platform, then swipe from its grip point), searches swipes that
// win, and measures how forgiving a winning swipe is. Runs are deterministic, so
// the events of a winning play replay to the same win from a file.
//
// Levels with several checks are solved throw by throw: the next throw is
// searched after the swipes that already counted the earlier ones.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/input_script.hpp"

namespace tossaro {

/// One throw as a player makes it: a swipe from the grip point along `angleDeg` (degrees,
/// counter-clockwise from +x) over `length` world units of drag, pressed `delay` frames after
/// the throwable came to rest on the platform.
struct Swipe {
    float angleDeg = 45.0f;
    float length = 2.0f;
    int delay = 20;
    // A cut instead of a throw: the swipe crosses link "chain cutLink" of the level's rope
    // number cutRope (0-based, in scene order) through the link's position at the press;
    // angleDeg is then measured from the rope's normal there, and the swipe is centred on the
    // link. Pressed `delay` frames after the throwable came to rest on the platform.
    int cutRope = -1;
    int cutLink = 0;
    bool isCut() const { return cutRope >= 0; }
};

struct PlayOptions {
    std::string contentDir = TOSSARO_CONTENT_DIR;
    int maxFramesPerThrow = 900; // from the release to the count, 1/60 s frames
    int settleFrames = 900;      // longest wait for a throwable to lie still on the platform
    // How the searches and measures below play their many candidates: the moves before the
    // one that varies are played once, the process forks there, and up to `jobs` copies play
    // candidates at a time (-1: one per core). 0 plays each candidate from the level's start
    // in this process instead, one after the other (slower; the same results). play() itself
    // always plays in this process.
    int jobs = -1;
};

enum class ThrowOutcome {
    Counted,  // came to rest off the platform and raised the count (a cut: the count rose)
    Reset,    // touched the floor or an "End" zone, or was cut: the attempt starts over
    Failed,   // came back to rest on the platform, or found no rest in time
    NotReady, // no throwable came to rest on the platform: the swipe was never made
    Settled,  // a cut that parted a rope and neither counted nor reset: it prepares a throw
};

struct PlayResult {
    std::vector<ThrowOutcome> outcomes; // one per swipe that was played
    bool won = false;
    int winFrame = -1;
    std::vector<ScriptedEvent> events; // everything fed to the level, with absolute frames
};

/// Plays the level from its start: the start tap, then each swipe once a throwable is ready.
/// Stops early after the swipe `stopAfter` (0-based) when its outcome is known, or at the win.
PlayResult play(const std::string& scene, const std::vector<Swipe>& swipes,
                const PlayOptions& options = {}, int stopAfter = -1);

/// How forgiving the last swipe of a play is: the same play with that swipe perturbed.
struct Margin {
    // The close box: angle ±2° and ±4°, drag length ×0.95 and ×1.05, press ±3 frames
    // (5 × 3 × 3 moves, the recorded one included).
    int closeWins = 0;
    int closeTotal = 0;
    // The wide box: angle up to ±6°, length ×0.9 to ×1.1, press up to ±6 frames (7 × 5 × 5).
    int wideWins = 0;
    int wideTotal = 0;
    // The widest windows around the swipe that win along one axis at a time (the other two as
    // recorded); searched up to ±15°, ±30 % and ±60 frames, so a window at a limit may be wider.
    float angleLow = 0.0f, angleHigh = 0.0f;   // degrees
    float lengthLow = 1.0f, lengthHigh = 1.0f; // factors of the drag length
    int delayLow = 0, delayHigh = 0;           // frames
    // The six nearest moves (±2°, ×0.95, ×1.05, ±3 frames), each on its own, all win.
    bool neighboursWin = false;

    double closeShare() const { return closeTotal ? double(closeWins) / closeTotal : 0.0; }
    double wideShare() const { return wideTotal ? double(wideWins) / wideTotal : 0.0; }
};

/// A fair swipe: a player who repeats it on a touch screen is off by a few degrees, a few
/// per cent of the drag and a few frames, and should still win more often than not. So at
/// least this share of the close box wins, and each of the six nearest moves wins on its own.
constexpr double kFairCloseShare = 0.6;
inline bool isFair(const Margin& m) {
    return m.neighboursWin && m.closeShare() >= kFairCloseShare;
}

/// The six nearest perturbations of a swipe: ±2°, ×0.95, ×1.05, ±3 frames.
std::vector<Swipe> neighbours(const Swipe& s);

/// The margin of swipe `s` played after the swipes `before` (which must count their checks):
/// the close and wide boxes, and with `windows` the one-axis windows too (more plays). A cut
/// that only prepares a throw is measured by the moves `after` it: the last of them must count.
Margin measureMargin(const std::string& scene, const std::vector<Swipe>& before, const Swipe& s,
                     const PlayOptions& options = {}, bool windows = true,
                     const std::vector<Swipe>& after = {});

struct SolverOptions {
    PlayOptions play;
    float minAngle = -30.0f; // the coarse scan, degrees
    float maxAngle = 150.0f;
    float angleStep = 3.0f;
    float minLength = 0.4f;    // world units; the longest is the throwable's lineLength
    float lengthRatio = 1.12f; // from one scanned length to the next
    std::vector<int> delays = {20, 60, 100, 140, 180, 220};
    int finalists = 6;    // the best-surrounded coarse wins whose close box is measured
    int refineRounds = 6; // steps of the walk from the best finalist towards the region's centre
};

/// What finding one move of a solution cost the search: the candidates of the move's kind (throws
/// or cuts) it scanned for the move, and how many of them did the move's job (earned the check; a
/// cut that prepares a throw: parted a rope and left the level to it). A cut is searched only once
/// the throws scanned for the same check all lost; they are kept apart, not among its candidates:
/// how many throws and cuts the search tries is its own choice, not the level's.
struct MoveEffort {
    bool cut = false;
    int candidates = 0;
    int wins = 0;
    int throwsLost = 0; // a cut: the throws scanned for the same check before it, none of which won
};

/// The number of candidates a search that tries `candidates` of them in random order expects
/// to try up to and including its first win, when `wins` of them win: (N + 1) / (W + 1). Exact,
/// with no sampling noise; from 1 (every candidate wins) to N + 1 (none does).
double expectedTries(int candidates, int wins);

/// A level's search effort: the expected tries of its moves, summed.
double searchEffort(const std::vector<MoveEffort>& moves);

struct ThrowReport {
    Swipe swipe;
    Margin margin;
};

struct Solution {
    std::vector<Swipe> swipes;
    std::vector<ThrowReport> throws;
    std::vector<MoveEffort> effort; // one a swipe
    std::vector<ScriptedEvent> events;
    int winFrame = 0;
    int trials = 0;
};

/// The swipes that win with the widest margin among those found, or nullopt.
std::optional<Solution> solveLevel(const std::string& scene, const SolverOptions& options = {});

/// Wins over a grid of swipes for one throw after `before`: rows of angles (highest first),
/// columns of lengths, '#' a win and '.' not, for looking at a level's winning region.
std::string winMap(const std::string& scene, const std::vector<Swipe>& before, int delay,
                   const SolverOptions& options = {});

/// A winnable level stays winnable after a failed throw: the check plays `miss`, which must
/// fail, then the solution's swipes. Props that move on their own may stand elsewhere after
/// the reset, so when the recorded timing loses, later presses of the first swipe are tried.
struct MissCheck {
    bool missFailed = false; // the miss really was one (reset or no rest)
    bool won = false;
    int extraDelay = 0; // frames the first swipe after the miss was pressed later than recorded
};
MissCheck checkAfterMiss(const std::string& scene, const Swipe& miss,
                         const std::vector<Swipe>& solution, const PlayOptions& options = {});

/// Misses worth checking for a solution: a careless throw off the left edge onto the floor,
/// and a near miss (the first swipe turned or shortened) that fails.
std::vector<Swipe> missesFor(const std::string& scene, const std::vector<Swipe>& solution,
                             const PlayOptions& options = {});

/// The swipes of a recorded input, with their delays measured by replaying it.
std::vector<Swipe> swipesOf(const std::string& scene, const std::vector<ScriptedEvent>& events,
                            const PlayOptions& options = {});

/// A screen in pixels.
struct ScreenShape {
    int width = 540;
    int height = 960;
};
/// The screens every level must play the same on: from the 9:16 the levels are made for to a
/// tall phone, a tall Android phone, a tablet and a landscape window.
inline constexpr ScreenShape kTestedScreens[] = {
    {540, 960}, {540, 1170}, {720, 1600}, {768, 1024}, {1280, 720}};

/// Replays an input on a level (on a screen of `screen`); the frame at which the level was won,
/// or -1.
int replayWinFrame(const std::string& scene, const std::vector<ScriptedEvent>& events,
                   int maxFrames, const std::string& contentDir = TOSSARO_CONTENT_DIR,
                   ScreenShape screen = {});

/// How often a throw made at random earns a check: `samples` throws drawn from a generator
/// seeded with `seed` (angle, drag and press spread evenly over the solver's scan:
/// options.minAngle..maxAngle, minLength..the throwable's line length, the first to the last of
/// options.delays), each played after the moves `before`. The same seed gives the same throws.
struct RandomThrows {
    int counted = 0;
    int total = 0;
    double share() const { return total ? double(counted) / total : 0.0; }
};
RandomThrows randomThrows(const std::string& scene, const std::vector<Swipe>& before, int samples,
                          uint64_t seed, const SolverOptions& options = {});

/// The search effort of a level, kept beside its recorded solution in
/// `<contentDir>/solution/<scene>.search.json` so that the report need not search again (the
/// search costs minutes of processor time a level). The figures hold for the files the level
/// was searched on and for the search's settings: the file keeps a key of both, and figures
/// whose key no longer matches are stale, not shown as the level's.
struct StoredEffort {
    enum class State { Fresh, Missing, Stale, Unreadable };
    State state = State::Missing;
    std::vector<MoveEffort> moves; // as stored (also when stale)
    int plays = 0;                 // plays the search made in all
    std::string why;               // what is stale or unreadable
    double total() const { return searchEffort(moves); }
};

std::string searchEffortPath(const std::string& scene, const std::string& contentDir);

/// A key of everything a level's play reads from the content folder: its scene file and, found
/// by name in it and in what they name in turn, templates, records, materials and animation
/// clips (sprites and sounds change nothing that is played). Changes with any byte of them.
std::string levelContentKey(const std::string& scene, const std::string& contentDir);

/// Writes the search effort of `solution`, found for `scene` with `options`, beside the level's
/// recorded solution (replacing the file whole). False when it cannot be written.
bool writeSearchEffort(const std::string& scene, const Solution& solution,
                       const SolverOptions& options);

/// Reads what writeSearchEffort() wrote, and whether it still holds for the level's files and
/// for `options`.
StoredEffort readSearchEffort(const std::string& scene, const SolverOptions& options);

/// The --input JSON of a list of events (pointer events in world units).
std::string inputScriptJson(const std::vector<ScriptedEvent>& events);

} // namespace tossaro
