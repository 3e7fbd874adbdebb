#pragma once
// The tossaro command line.

#include <optional>
#include <string>
#include <vector>

namespace tossaro {

struct RunOptions {
    bool headless = false;
    int frames = -1; // -1: until the window closes (headless: 600 frames)
    std::string scene;
    std::string inputFile;
    std::string traceFile;
    std::string screenshotFile;
    std::string dataDir;
    std::string language;
    std::string ads;         // advert service settings, checked by parseCommandLine
    std::string picturesDir; // --gallery
    uint64_t seed = 1;
    int width = 540;
    int height = 960;
    bool help = false;
};

/// Parses argv; on error returns nullopt and sets `error`.
std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args,
                                           std::string& error);
const char* usageText();

/// Runs the game as the options say; returns the process exit code.
int runGame(const RunOptions& options);

} // namespace tossaro
