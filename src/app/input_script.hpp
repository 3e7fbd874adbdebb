#pragma once
// Scripted input for headless runs: a JSON array of events, each with "frame"
// and "type" (press, move, release, touch_down, touch_move, touch_up, key_down,
// key_up, right_down, right_up), a position as screen pixels ("x", "y", origin
// bottom left) or as world units ("wx", "wy", through the main camera of that
// frame), "key" for keys ("R", "C", "Space", "Escape", "1".."7") and an optional
// touch "id".

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/loop/engine.hpp"

namespace tossaro {

struct ScriptedEvent {
    uint64_t frame = 0;
    host::InputEvent event;
    std::optional<host::Vec2> screen;
    std::optional<host::Vec2> world;
};

class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Throws InputScriptError with the file, the event number and the field.
std::vector<ScriptedEvent> parseInputScript(const std::string& text, const std::string& file);
std::vector<ScriptedEvent> loadInputScript(const std::string& path);

class ScriptedInput final : public host::InputSource {
public:
    explicit ScriptedInput(std::vector<ScriptedEvent> events);
    void add(const ScriptedEvent& e);
    void poll(host::Engine& engine, uint64_t frame, host::Input& input) override;

private:
    std::vector<ScriptedEvent> events_; // sorted by frame, stable
};

/// Builders for tests and tools.
ScriptedEvent pointerAt(uint64_t frame, host::InputEvent::Type type, host::Vec2 world);
ScriptedEvent pointerAtScreen(uint64_t frame, host::InputEvent::Type type, host::Vec2 pixels);
ScriptedEvent keyAt(uint64_t frame, host::InputEvent::Type type, host::Key key);

} // namespace tossaro
