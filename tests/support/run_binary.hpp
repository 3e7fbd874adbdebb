#pragma once
// Runs the tossaro binary (or any command) and collects what it printed.

#include <string>

namespace testing_support {

struct RunResult {
    int exitCode = -1;
    std::string output; // stdout and stderr
};

/// Runs `binary args` through the shell; stderr is folded into the output.
RunResult runCommand(const std::string& binary, const std::string& args);

/// The whole file, or "" when it cannot be read.
std::string slurp(const std::string& path);

} // namespace testing_support
