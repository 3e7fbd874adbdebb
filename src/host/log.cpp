/*
 * Sends each log line to up to three outputs: stderr, an optional file and the registered
 * listeners. The level helpers all funnel into write, which reads one shared state that the
 * setters change. Capture is itself a listener that stores the lines written during its lifetime.
 */
#include "host/log.hpp"

#include <cstdio>
#include <map>

namespace host {

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

namespace log {
namespace {

struct State {
    bool toStderr = true;
    LogLevel stderrLowest = LogLevel::Warning;
    std::FILE* file = nullptr;
    int nextId = 1;
    std::map<int, std::function<void(const LogLine&)>> listeners;
};

// Built on first use, so logging also works during static initialization.
State& state() {
    static State s;
    return s;
}

} // namespace

void write(LogLevel level, std::string_view text) {
    State& s = state();
    // The copy gives the C calls below a terminated string, which a string_view does not promise.
    LogLine line{level, std::string(text)};
    // Relies on the enumerators rising in severity; the threshold applies to stderr alone.
    if (s.toStderr && level >= s.stderrLowest)
        std::fprintf(stderr, "[%s] %s\n", logLevelName(level), line.text.c_str());
    if (s.file) {
        std::fprintf(s.file, "[%s] %s\n", logLevelName(level), line.text.c_str());
        // Flushed per line so that a crash loses nothing already logged.
        std::fflush(s.file);
    }
    // A listener may remove itself while we iterate: walk a snapshot of the ids.
    std::vector<int> ids;
    for (auto& [id, fn] : s.listeners)
        ids.push_back(id);
    for (int id : ids) {
        auto it = s.listeners.find(id);
        // Looked up again because an earlier listener may have removed this one; one added
        // meanwhile first hears the next line.
        if (it != s.listeners.end()) it->second(line);
    }
}

void info(std::string_view text) {
    write(LogLevel::Info, text);
}
void warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void error(std::string_view text) {
    write(LogLevel::Error, text);
}

void setStderr(bool on) {
    state().toStderr = on;
}

void setStderrLevel(LogLevel lowest) {
    state().stderrLowest = lowest;
}

void setFile(const std::string& path) {
    State& s = state();
    if (s.file) std::fclose(s.file);
    // If opening fails the pointer is null, and file output simply stops.
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

int addListener(std::function<void(const LogLine&)> listener) {
    State& s = state();
    // Ids count up from 1 and are not reused, so a stale id removes nothing.
    int id = s.nextId++;
    s.listeners[id] = std::move(listener);
    return id;
}

void removeListener(int id) {
    state().listeners.erase(id);
}

Capture::Capture() {
    id_ = addListener([this](const LogLine& line) { lines_.push_back(line); });
}

Capture::~Capture() {
    removeListener(id_);
}

bool Capture::contains(std::string_view text) const {
    return count(text) > 0;
}

int Capture::count(std::string_view text) const {
    int n = 0;
    // Matches the whole text, whatever the level: "Reset" does not count "Reset 2".
    for (const LogLine& l : lines_)
        if (l.text == text) ++n;
    return n;
}

} // namespace log
} // namespace host
