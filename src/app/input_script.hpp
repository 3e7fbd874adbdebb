#pragma once
// Scripted input for headless runs: a JSON array of events, each with "frame"
// and "type" (press, move, release, touch_down, touch_move, touch_up, key_down,
// key_up, right_down, right_up), a position as screen pixels ("x", "y", origin
// bottom left) or as world units ("wx", "wy", through the main camera of that
// frame), "key" for keys ("R", "C", "Space", "Escape", "1".."7", "Left", "Right",
// "Up", "Down", "Enter") and an optional touch "id" on touch events.
//
// Limits, each refused with an InputScriptError: the file at most kMaxScriptBytes and
// kMaxScriptEvents events, a frame from 0 to kMaxScriptFrame, positions within
// kMaxScriptCoordinate of the origin, touch ids from 0 to kMaxScriptTouchId.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/loop/engine.hpp"

namespace tossaro {

constexpr size_t kMaxScriptBytes = 16u << 20; // 16 MiB
constexpr size_t kMaxScriptEvents = 250'000;
constexpr uint64_t kMaxScriptFrame = 2'147'483'647;  // the most frames --frames runs
constexpr double kMaxScriptCoordinate = 1'000'000.0; // pixels or world units
constexpr int kMaxScriptTouchId = 255;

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
/// Reads at most kMaxScriptBytes (a pipe or a device is read no further), then parses.
std::vector<ScriptedEvent> loadInputScript(const std::string& path);

class ScriptedInput final : public host::InputSource {
public:
    explicit ScriptedInput(std::vector<ScriptedEvent> events);
    /// Events of one frame apply in the order they were added.
    void add(const ScriptedEvent& e);
    void poll(host::Engine& engine, uint64_t frame, host::Input& input) override;

private:
    // Kept in the order added until the next poll sorts them (stably, by frame) once, so adding
    // many events costs a sort rather than an insertion each.
    std::vector<ScriptedEvent> events_;
    bool sorted_ = true;
    size_t next_ = 0; // where the last poll stopped: frames come in order, so most polls start here
};

/// Builders for tests and tools.
ScriptedEvent pointerAt(uint64_t frame, host::InputEvent::Type type, host::Vec2 world);
ScriptedEvent pointerAtScreen(uint64_t frame, host::InputEvent::Type type, host::Vec2 pixels);
ScriptedEvent keyAt(uint64_t frame, host::InputEvent::Type type, host::Key key);

} // namespace tossaro
