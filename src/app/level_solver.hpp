#pragma once
// Searches swipes that win a level, by replaying the level headless from the
// start for every candidate (runs are deterministic, so a found input replays
// to the same win). Levels with several checks are solved throw by throw: the
// next throw is searched after the input that already counted the earlier ones.

#include <optional>
#include <string>
#include <vector>

#include "app/input_script.hpp"

namespace tossaro {

struct SolverOptions {
    std::string contentDir = TOSSARO_CONTENT_DIR;
    int maxFramesPerThrow = 900; // from the press to the count, 1/60 s frames
    int settleFrames = 900;      // longest wait for a throwable to lie still on the platform
};

struct Solution {
    std::vector<ScriptedEvent> events;
    int winFrame = 0;
    int trials = 0;
};

/// The first winning input found, or nullopt.
std::optional<Solution> solveLevel(const std::string& scene, const SolverOptions& options = {});

/// Replays an input on a level; the frame at which the level was won, or -1.
int replayWinFrame(const std::string& scene, const std::vector<ScriptedEvent>& events,
                   int maxFrames, const std::string& contentDir = TOSSARO_CONTENT_DIR);

/// The --input JSON of a list of events (pointer events in world units).
std::string inputScriptJson(const std::vector<ScriptedEvent>& events);

} // namespace tossaro
