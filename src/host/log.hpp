#pragma once
// Development log: plain text lines at three levels. The game's fixed texts
// ("Reset 2", "Animation Events", ...) are written verbatim, so tests and the
// trace can match them exactly.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level); // "info", "warning", "error"

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

/// Echo lines on stderr (on by default; tests and tools turn it off).
void setStderr(bool on);
/// The lowest level echoed on stderr. Warning by default: information lines reach the
/// listeners (the trace) and the log file, and the terminal only when this is Info (--verbose).
void setStderrLevel(LogLevel lowest);
/// Append lines to a file as well; an empty path closes it.
void setFile(const std::string& path);

/// A listener sees every line; returns an id for removeListener.
int addListener(std::function<void(const LogLine&)> listener);
void removeListener(int id);

/// In-memory capture for tests: lines since the capture was started.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    int id_;
    std::vector<LogLine> lines_;
};

} // namespace log
} // namespace host
