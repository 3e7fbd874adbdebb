#include "app/input_script.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tossaro {

using nlohmann::json;
using Type = host::InputEvent::Type;

namespace {

const std::map<std::string, Type> kTypes = {
    {"press", Type::Press},          {"move", Type::Move},
    {"release", Type::Release},      {"touch_down", Type::TouchDown},
    {"touch_move", Type::TouchMove}, {"touch_up", Type::TouchUp},
    {"key_down", Type::KeyDown},     {"key_up", Type::KeyUp},
    {"right_down", Type::RightDown}, {"right_up", Type::RightUp}};

bool isKeyType(Type t) {
    return t == Type::KeyDown || t == Type::KeyUp;
}

} // namespace

std::vector<ScriptedEvent> parseInputScript(const std::string& text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw InputScriptError(file + ": not valid JSON: " + e.what());
    }
    if (!doc.is_array()) throw InputScriptError(file + ": expected a JSON array of events");
    std::vector<ScriptedEvent> out;
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        auto fail = [&](const std::string& field, const std::string& message) {
            throw InputScriptError(file + ": event " + std::to_string(i) +
                                   (field.empty() ? "" : " field \"" + field + "\"") + ": " +
                                   message);
        };
        if (!e.is_object()) fail("", "expected an object");
        for (auto& [key, v] : e.items())
            if (key != "frame" && key != "type" && key != "x" && key != "y" && key != "wx" &&
                key != "wy" && key != "key" && key != "id")
                fail(key, "unknown field");
        ScriptedEvent se;
        if (!e.contains("frame") || !e["frame"].is_number_integer() ||
            e["frame"].get<int64_t>() < 0)
            fail("frame", "expected a frame number of 0 or more");
        se.frame = e["frame"].get<uint64_t>();
        if (!e.contains("type") || !e["type"].is_string()) fail("type", "expected an event type");
        auto t = kTypes.find(e["type"].get<std::string>());
        if (t == kTypes.end())
            fail("type", "expected one of press, move, release, touch_down, touch_move, touch_up, "
                         "key_down, key_up, right_down, right_up");
        se.event.type = t->second;
        bool hasScreen = e.contains("x") || e.contains("y");
        bool hasWorld = e.contains("wx") || e.contains("wy");
        auto num = [&](const char* name) {
            if (!e.contains(name) || !e[name].is_number()) fail(name, "expected a number");
            return e[name].get<float>();
        };
        if (isKeyType(se.event.type)) {
            if (!e.contains("key") || !e["key"].is_string()) fail("key", "expected a key name");
            auto k = host::keyFromName(e["key"].get<std::string>());
            if (!k) fail("key", "expected one of R, C, Space, Escape, 1, 2, 3, 4, 5, 6, 7");
            se.event.key = *k;
            if (hasScreen || hasWorld) fail("", "a key event has no position");
        } else {
            if (e.contains("key")) fail("key", "only key events have a key");
            if (hasScreen && hasWorld) fail("", "give either x and y or wx and wy, not both");
            if (!hasScreen && !hasWorld) fail("", "a pointer event needs x and y or wx and wy");
            if (hasScreen) se.screen = host::Vec2{num("x"), num("y")};
            if (hasWorld) se.world = host::Vec2{num("wx"), num("wy")};
        }
        if (e.contains("id")) {
            if (!e["id"].is_number_integer()) fail("id", "expected an integer touch id");
            se.event.touchId = e["id"].get<int>();
        }
        out.push_back(se);
    }
    return out;
}

std::vector<ScriptedEvent> loadInputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot be opened");
    std::stringstream ss;
    ss << in.rdbuf();
    return parseInputScript(ss.str(), path);
}

ScriptedInput::ScriptedInput(std::vector<ScriptedEvent> events) : events_(std::move(events)) {
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
}

void ScriptedInput::add(const ScriptedEvent& e) {
    auto at = std::upper_bound(events_.begin(), events_.end(), e.frame,
                               [](uint64_t f, const ScriptedEvent& x) { return f < x.frame; });
    events_.insert(at, e);
}

void ScriptedInput::poll(host::Engine& engine, uint64_t frame, host::Input& input) {
    auto first = std::lower_bound(events_.begin(), events_.end(), frame,
                                  [](const ScriptedEvent& x, uint64_t f) { return x.frame < f; });
    for (auto it = first; it != events_.end() && it->frame == frame; ++it) {
        host::InputEvent e = it->event;
        if (it->screen) e.position = *it->screen;
        if (it->world) e.position = engine.worldToScreen(*it->world);
        input.apply(e);
    }
}

ScriptedEvent pointerAt(uint64_t frame, host::InputEvent::Type type, host::Vec2 world) {
    ScriptedEvent e;
    e.frame = frame;
    e.event.type = type;
    e.world = world;
    return e;
}

ScriptedEvent pointerAtScreen(uint64_t frame, host::InputEvent::Type type, host::Vec2 pixels) {
    ScriptedEvent e;
    e.frame = frame;
    e.event.type = type;
    e.screen = pixels;
    return e;
}

ScriptedEvent keyAt(uint64_t frame, host::InputEvent::Type type, host::Key key) {
    ScriptedEvent e;
    e.frame = frame;
    e.event.type = type;
    e.event.key = key;
    return e;
}

} // namespace tossaro
