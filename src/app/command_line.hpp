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
    std::string contentDir; // --content; empty: found beside the binary or in its prefix
    bool verbose = false;   // information lines on the terminal too
    bool watch = false;     // reload the level when its content files change
    bool help = false;
    bool version = false;
};

/// Parses argv; on error returns nullopt and sets `error`.
std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args,
                                           std::string& error);
const char* usageText();
/// "tossaro <version>".
std::string versionText();

/// The folders that may hold the game's content, in the order they are tried: `explicitDir`
/// alone when it is given (--content); else `content/` beside the binary (the build tree), then
/// the install prefix's `share/tossaro/content` reached from the binary's `bin/` folder.
/// `binaryDir` is the folder of the running binary ("" when unknown).
std::vector<std::string> contentCandidates(const std::string& explicitDir,
                                           const std::string& binaryDir);
/// The first candidate holding a scene list (scenes.json); "" when none does, with `error`
/// naming every folder that was looked at.
std::string findContent(const std::string& explicitDir, const std::string& binaryDir,
                        std::string& error);

/// Runs the game as the options say; returns the process exit code.
int runGame(const RunOptions& options);

} // namespace tossaro
