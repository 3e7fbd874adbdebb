/*
 * Reads scripted input events from JSON, checks them strictly and replays them by frame number.
 * loadInputScript reads the file and hands its text to parseInputScript, whose ScriptReader
 * gathers the fields of one event at a time and turns them into a ScriptedEvent at the closing
 * brace. The first mistake ends the reading with an InputScriptError. ScriptedInput keeps the
 * events sorted by frame behind a cursor, and its poll applies those of the requested frame to the
 * input. The functions at the end build single events in code.
 */
#include "app/input_script.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/hot.hpp"
#include <nlohmann/json.hpp>

namespace tossaro {

using nlohmann::json;
using Type = host::InputEvent::Type;

namespace {

// The error message in eventOf lists these names by hand, so a type added here has to be added
// there too.
const std::map<std::string, Type> kTypes = {
    {"press", Type::Press},          {"move", Type::Move},
    {"release", Type::Release},      {"touch_down", Type::TouchDown},
    {"touch_move", Type::TouchMove}, {"touch_up", Type::TouchUp},
    {"key_down", Type::KeyDown},     {"key_up", Type::KeyUp},
    {"right_down", Type::RightDown}, {"right_up", Type::RightUp}};

// What each field of an event holds, as an error message says it.
const std::map<std::string, std::string> kFields = {
    {"frame", "expected a frame number from 0 to " + std::to_string(kMaxScriptFrame)},
    {"type", "expected an event type"},
    {"x", "expected a number"},
    {"y", "expected a number"},
    {"wx", "expected a number"},
    {"wy", "expected a number"},
    {"key", "expected a key name"},
    {"id", "expected a touch id from 0 to " + std::to_string(kMaxScriptTouchId)}};

// Decides which fields an event needs: a key type must have a key and no position, and every other
// type counts as a pointer event.
bool isKeyType(Type t) {
    return t == Type::KeyDown || t == Type::KeyUp;
}
bool isTouchType(Type t) {
    return t == Type::TouchDown || t == Type::TouchMove || t == Type::TouchUp;
}

// nlohmann's messages start with "[json.exception.<kind>.<id>] ".
std::string withoutPrefix(const char* what) {
    // "[json.exception.parse_error.101] parse error" becomes "parse error"; text without that
    // start is returned unchanged.
    std::string s = what;
    if (s.rfind("[json.exception.", 0) == 0)
        if (size_t end = s.find("] "); end != std::string::npos) s.erase(0, end + 2);
    return s;
}

/// Reads the script event by event, so that a big file never becomes one big document, and
/// every error, the reader's own included, names the event and the field it was in.
class ScriptReader {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit ScriptReader(const std::string& file) : file_(file) {}

    // Empties the reader, so it is called once, after parsing.
    std::vector<ScriptedEvent> take() { return std::move(events_); }

    // The parser calls these handlers in document order and goes on while they return true. All
    // plain values end in value(); mistakes are thrown from there rather than returned as false.
    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(v); }
    bool number_unsigned(number_unsigned_t v) { return value(v); }
    bool number_float(number_float_t v, const string_t&) { return value(v); }
    bool string(string_t& v) { return value(v); }
    // JSON text has no binary values, but the parser's interface demands the handler.
    bool binary(binary_t&) { return value(nullptr); }

    // depth_ is 0 outside the document, 1 inside the outer array and 2 inside an event. Only at
    // depth 1 may an object start.
    bool start_object(std::size_t) {
        if (depth_ == 1) {
            beginEvent();
            current_ = json::object();
        } else {
            container();
        }
        ++depth_;
        return true;
    }
    bool key(string_t& k) {
        // Refused at once, so a misspelt field is an error instead of being silently ignored.
        if (!kFields.count(k)) fail(k, "unknown field");
        field_ = k;
        return true;
    }
    bool end_object() {
        --depth_;
        // Must run before inEvent_ is cleared, since fail names the event only while that flag is
        // set.
        events_.push_back(eventOf(current_));
        field_.clear();
        inEvent_ = false;
        return true;
    }
    bool start_array(std::size_t) {
        if (depth_ == 0) {
            ++depth_;
            return true;
        }
        // container throws at every depth, so parsing never continues into a nested array.
        container();
        return false;
    }
    bool end_array() {
        --depth_;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const json::exception& e) {
        std::string where = inEvent_ ? " in event " + std::to_string(index_) +
                                           (field_.empty() ? "" : " field \"" + field_ + "\"")
                                     : " at byte " + std::to_string(position);
        // A number JSON can write but no reader can hold (1e400).
        if (e.id == 406) {
            // Such a number never reaches value(), so the checks by depth are made here as well.
            // For "x": 1e400 in the first event the message names event 0, field "x", the parser's
            // reason and "expected a number".
            if (depth_ == 0) fail("", "expected a JSON array of events");
            if (!inEvent_) {
                beginEvent();
                fail("", "expected an object");
            }
            fail(field_, withoutPrefix(e.what()) + "; " + expectation());
        }
        throw InputScriptError(file_ + ": not valid JSON" + where + ": " + withoutPrefix(e.what()));
    }

private:
    // Always throws. Outside an event the message has only the file name, as index_ would then
    // point to no event or to an earlier one.
    [[noreturn]] void fail(const std::string& field, const std::string& message) const {
        if (!inEvent_) throw InputScriptError(file_ + ": " + message);
        throw InputScriptError(file_ + ": event " + std::to_string(index_) +
                               (field.empty() ? "" : " field \"" + field + "\"") + ": " + message);
    }

    std::string expectation() const {
        auto it = kFields.find(field_);
        return it == kFields.end() ? "expected an event object" : it->second;
    }

    void beginEvent() {
        // Checked before the event is read, so the list never grows past the limit.
        if (events_.size() >= kMaxScriptEvents)
            throw InputScriptError(file_ + ": more than " + std::to_string(kMaxScriptEvents) +
                                   " events; a script may have at most that many");
        // The number of finished events is the index of the new one, so messages count events from
        // 0.
        index_ = events_.size();
        inEvent_ = true;
        field_.clear();
    }

    // Arrays and objects: the document itself must be an array, its events objects, and no
    // field holds either.
    void container() {
        if (depth_ == 0) fail("", "expected a JSON array of events");
        if (depth_ == 1) {
            beginEvent();
            fail("", "expected an object");
        }
        fail(field_, expectation());
    }

    template <class V> bool value(V&& v) {
        if (depth_ == 0) fail("", "expected a JSON array of events");
        if (depth_ == 1) {
            beginEvent();
            fail("", "expected an object");
        }
        // A field given twice in one event keeps its last value.
        current_[field_] = std::forward<V>(v);
        return true;
    }

    // Turns the gathered fields into an event, or throws at the first rule broken: frame, then
    // type, then key or position, then touch id.
    ScriptedEvent eventOf(const json& e) const {
        auto has = [&](const char* name) { return e.contains(name); };
        ScriptedEvent se;
        const json* frame = has("frame") ? &e["frame"] : nullptr;
        // The parser stores whole numbers without a sign as unsigned and those with a minus as
        // signed, so each kind needs its own bound: the upper limit for the first, zero for the
        // second. 2.0 is a float and is refused.
        if (!frame || !frame->is_number_integer() ||
            (frame->is_number_unsigned() ? frame->get<uint64_t>() > kMaxScriptFrame
                                         : frame->get<int64_t>() < 0))
            fail("frame", kFields.at("frame"));
        se.frame = frame->get<uint64_t>();
        if (!has("type") || !e["type"].is_string()) fail("type", "expected an event type");
        auto t = kTypes.find(e["type"].get<std::string>());
        if (t == kTypes.end())
            fail("type", "expected one of press, move, release, touch_down, touch_move, touch_up, "
                         "key_down, key_up, right_down, right_up");
        se.event.type = t->second;
        bool hasScreen = has("x") || has("y");
        bool hasWorld = has("wx") || has("wy");
        auto num = [&](const char* name) {
            if (!has(name) || !e[name].is_number()) fail(name, "expected a number");
            double v = e[name].get<double>();
            // The range is tested on the double, before it is narrowed to float. The negated form
            // would refuse a NaN as well.
            if (!(std::abs(v) <= kMaxScriptCoordinate))
                fail(name, "expected a number from -1000000 to 1000000");
            return static_cast<float>(v);
        };
        if (isKeyType(se.event.type)) {
            if (!has("key") || !e["key"].is_string()) fail("key", "expected a key name");
            auto k = host::keyFromName(e["key"].get<std::string>());
            if (!k)
                fail("key",
                     "expected one of R, C, Space, Escape, 1, 2, 3, 4, 5, 6, 7, Left, Right, Up, "
                     "Down, Enter");
            se.event.key = *k;
            if (hasScreen || hasWorld) fail("", "a key event has no position");
        } else {
            if (has("key")) fail("key", "only key events have a key");
            if (hasScreen && hasWorld) fail("", "give either x and y or wx and wy, not both");
            if (!hasScreen && !hasWorld) fail("", "a pointer event needs x and y or wx and wy");
            // One coordinate is enough to choose the pair, and num then demands both: an event
            // with only x fails with field "y".
            if (hasScreen) se.screen = host::Vec2{num("x"), num("y")};
            if (hasWorld) se.world = host::Vec2{num("wx"), num("wy")};
        }
        if (has("id")) {
            if (!isTouchType(se.event.type)) fail("id", "only touch events have an id");
            const json& id = e["id"];
            // Only unsigned values pass, which refuses both -1 and 1.5; the limit is checked
            // before the cast to int.
            if (!id.is_number_unsigned() || id.get<uint64_t>() > kMaxScriptTouchId)
                fail("id", kFields.at("id"));
            se.event.touchId = static_cast<int>(id.get<uint64_t>());
        }
        return se;
    }

    std::string file_;
    std::vector<ScriptedEvent> events_;
    json current_;      // the fields of the event being read
    std::string field_; // the field being read
    size_t index_ = 0;  // the event being read
    bool inEvent_ = false;
    int depth_ = 0;
};

} // namespace

std::vector<ScriptedEvent> parseInputScript(const std::string& text, const std::string& file) {
    if (text.size() > kMaxScriptBytes)
        throw InputScriptError(file + ": larger than " + std::to_string(kMaxScriptBytes) +
                               " bytes; a script may be at most that large");
    ScriptReader reader(file);
    try {
        // The result can be ignored because the reader's handlers throw on failure. Text after the
        // closing bracket is an error too.
        json::sax_parse(text, &reader);
    } catch (const json::exception& e) {
        // The reader answers every error itself; this is a safety net for any other kind.
        throw InputScriptError(file + ": not valid JSON: " + withoutPrefix(e.what()));
    }
    return reader.take();
}

std::vector<ScriptedEvent> loadInputScript(const std::string& path) {
    std::error_code ec;
    // Tested first because on some systems a folder can be opened as a stream and fails only when
    // read.
    if (std::filesystem::is_directory(path, ec))
        throw InputScriptError(path + ": is a folder, not a script");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot be opened (" + std::strerror(errno) + ")");
    // Read in pieces up to one byte past the limit: /dev/zero or a pipe that never ends is
    // refused like a file that is too large, without first filling the memory.
    std::string text;
    // The last read is usually short and sets the fail state, so the loop goes by gcount and keeps
    // that tail. The size is tested before each read, so text may pass the limit by up to one
    // buffer; parseInputScript then refuses it.
    char buffer[1 << 16];
    while (text.size() <= kMaxScriptBytes && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<size_t>(in.gcount()));
    // Only bad() means a read error; the end of the file also leaves the stream in a failed state.
    if (in.bad()) throw InputScriptError(path + ": cannot be read (" + std::strerror(errno) + ")");
    return parseInputScript(text, path);
}

ScriptedInput::ScriptedInput(std::vector<ScriptedEvent> events) : events_(std::move(events)) {
    // The given events may be in any order; the first poll sorts them.
    sorted_ = false;
}

void ScriptedInput::add(const ScriptedEvent& e) {
    // Appending in frame order keeps the list sorted and the cursor valid. Adding frame 3 after
    // frame 5 makes the next poll sort again.
    if (!events_.empty() && e.frame < events_.back().frame) sorted_ = false;
    events_.push_back(e);
}

HOST_HOT void ScriptedInput::poll(host::Engine& engine, uint64_t frame, host::Input& input) {
    if (!sorted_) {
        // Stable, so events of the same frame are applied in the order they were added, a press
        // before its release.
        std::stable_sort(
            events_.begin(), events_.end(),
            [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
        sorted_ = true;
        next_ = 0;
    }
    // Frames come one after another, so this frame's events usually start where the last poll
    // stopped; the list is searched only when they do not (a jump, a rewind, a new list).
    const size_t n = events_.size();
    // With frames 2, 5, 5, 9, poll(5) leaves next_ at 3. poll(6) then finds 5 before the cursor
    // and 9 at it, so nothing is searched. A second poll(5) fails the test, as 5 is not below 5,
    // and the search returns to index 1.
    bool atFrame = next_ <= n && (next_ == 0 || events_[next_ - 1].frame < frame) &&
                   (next_ == n || events_[next_].frame >= frame);
    if (!atFrame)
        next_ = static_cast<size_t>(
            std::lower_bound(events_.begin(), events_.end(), frame,
                             [](const ScriptedEvent& x, uint64_t f) { return x.frame < f; }) -
            events_.begin());
    for (; next_ < n && events_[next_].frame == frame; ++next_) {
        const ScriptedEvent& it = events_[next_];
        host::InputEvent e = it.event;
        if (it.screen) e.position = *it.screen;
        // Converted only when the event is applied, because where a world point lies on the screen
        // depends on the engine's state in that frame.
        if (it.world) e.position = engine.worldToScreen(*it.world);
        input.apply(e);
    }
}

// The world position is kept as given and becomes pixels in poll; pointerAtScreen below skips that
// conversion.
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
