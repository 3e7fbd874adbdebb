// Bad command lines and bad input scripts: each ends the run before the first frame with a
// message naming the flag, or the file, the event and the field, and exit code 2 (never a
// signal, an abort or a run that goes on with a guess).

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/input_script.hpp"
#include "app/session.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::RunResult;
using testing_support::slurp;

// One row of the tables below. runBad turns args and script into a run of the binary, and the
// BadInput test then compares the exit code and output of that run with what the row expects. To
// cover another bad input, add a row; the test body stays as it is.
struct BadRun {
    // Becomes the test's name through nameOf, which turns punctuation and spaces into underscores.
    // Two labels in one table must therefore still differ after that change, since GoogleTest
    // refuses duplicate names within a suite.
    const char* label;
    const char* args;   // after the binary; {dir} is a fresh folder
    // Null leaves in.json unwritten, which suits rows that need no script or point --input
    // somewhere else. The test is on the pointer, so an empty but non-null text still creates the
    // file.
    const char* script; // written to {dir}/in.json when set
    // Looked for as a substring of the output, so a row can pin just the part that matters and
    // leave the rest of the wording free.
    const char* message;
};

// Numeric rows sit just past an edge where they can: 2147483648 is one more than the largest
// 32-bit int, and 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit seed
// holds. 1e400 is beyond the range of a double.
const BadRun kBadCommandLines[] = {
    // Flags and scenes the game does not know, and the first script faults it ever refused.
    {"unknown scene", "--headless --scene nowhere", nullptr, "no scene named \"nowhere\""},
    {"scene given as a path", "--headless --scene ../scene/level01", nullptr, "no scene named"},
    {"unknown flag", "--fly", nullptr, "unknown option \"--fly\""},
    {"bad size", "--headless --size 540by960", nullptr, "--size expects WxH"},
    {"missing value", "--headless --frames", nullptr, "--frames needs a value"},
    {"input not json", "--headless --input {dir}/in.json", "[{", "not valid JSON"},
    {"input bad type", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "tap", "x": 1, "y": 2}])", "event 0 field \"type\""},
    {"input without position", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press"}])", "needs x and y or wx and wy"},
    {"input bad key", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "key_down", "key": "Q"}])", "field \"key\""},
    {"input negative frame", "--headless --input {dir}/in.json",
     R"([{"frame": -3, "type": "release", "x": 1, "y": 1}])", "field \"frame\""},
    {"empty scene", "--headless --scene ''", nullptr, "--scene needs a value, got an empty one"},
    {"empty trace", "--headless --trace ''", nullptr, "--trace needs a value, got an empty one"},
    {"empty content", "--headless --content ''", nullptr, "--content needs a value"},
    {"empty input", "--headless --input ''", nullptr, "--input needs a value"},
    {"frames not a number", "--headless --frames ten", nullptr,
     "--frames expects a number of frames from 0 to 2147483647, got \"ten\""},
    {"frames negative", "--headless --frames -1", nullptr, "--frames expects"},
    {"frames past an int", "--headless --frames 2147483648", nullptr, "--frames expects"},
    {"frames with a fraction", "--headless --frames 1.5", nullptr, "--frames expects"},
    {"seed negative", "--headless --seed -1", nullptr, "--seed expects an integer from 0"},
    {"seed past 64 bits", "--headless --seed 18446744073709551616", nullptr, "--seed expects"},
    {"seed not a number", "--headless --seed 0x10", nullptr, "--seed expects"},
    {"size of nothing", "--headless --size 0x0", nullptr, "--size expects WxH"},
    {"size too wide", "--headless --size 99999999x1", nullptr, "--size expects WxH"},
    {"size past an int", "--headless --size 540x99999999999", nullptr, "--size expects WxH"},
    {"size with three numbers", "--headless --size 540x960x2", nullptr, "--size expects WxH"},
    {"size negative", "--headless --size -540x960", nullptr, "--size expects WxH"},
    {"ads without a value", "--headless --ads fill", nullptr, "--ads: expected key=value"},
    {"ads fill out of range", "--headless --ads fill=2", nullptr, "out-of-range advert setting"},
    {"ads latency not a number", "--headless --ads latency=soon", nullptr,
     "\"latency\" expects a number"},
    {"ads countdown not finite", "--headless --ads countdown=1e400", nullptr,
     "\"countdown\" expects a number"},
    {"ads unknown key", "--headless --ads colour=1", nullptr, "unknown or out-of-range"},
    {"ads empty placement", "--headless --ads rewarded=", nullptr, "expects a placement id"},
};

// Events are counted from 0, so a fault in the second one is reported as event 1. The numbers
// reach different checks: 1e400 and -1e999 overflow a double and fail while being parsed, whereas
// 2147483648 and 3e38 can be held and must be refused by the field's own range. The last three
// rows write no script, because the path itself is at fault. /dev/zero has no end, so the byte
// limit has to stop the read.
const BadRun kBadScripts[] = {
    {"frame too large to hold", "--headless --input {dir}/in.json",
     R"([{"frame": 1e400, "type": "press", "x": 1, "y": 1}])",
     "in.json: event 0 field \"frame\": number overflow parsing '1e400'"},
    {"coordinate too large to hold", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": 1, "y": 1},
         {"frame": 2, "type": "move", "x": 1, "y": -1e999}])",
     "in.json: event 1 field \"y\": number overflow"},
    {"frame past the limit", "--headless --input {dir}/in.json",
     R"([{"frame": 2147483648, "type": "press", "x": 1, "y": 1}])",
     "event 0 field \"frame\": expected a frame number from 0 to 2147483647"},
    {"frame past 64 bits", "--headless --input {dir}/in.json",
     R"([{"frame": 99999999999999999999, "type": "press", "x": 1, "y": 1}])",
     "event 0 field \"frame\""},
    {"frame with a fraction", "--headless --input {dir}/in.json",
     R"([{"frame": 1.5, "type": "press", "x": 1, "y": 1}])", "event 0 field \"frame\""},
    {"frame as text", "--headless --input {dir}/in.json",
     R"([{"frame": "1", "type": "press", "x": 1, "y": 1}])", "event 0 field \"frame\""},
    {"coordinate past the limit", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "wx": 3e38, "wy": 1}])",
     "event 0 field \"wx\": expected a number from -1000000 to 1000000"},
    {"coordinate as text", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": "left", "y": 1}])",
     "event 0 field \"x\": expected a number"},
    {"coordinate as an array", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": [1, 2], "y": 1}])",
     "event 0 field \"x\": expected a number"},
    {"only one coordinate", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": 1}])", "event 0 field \"y\": expected a number"},
    {"unknown field", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": 1, "y": 1, "button": 2}])",
     "event 0 field \"button\": unknown field"},
    {"touch id out of range", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "touch_down", "x": 1, "y": 1, "id": 256}])",
     "event 0 field \"id\": expected a touch id from 0 to 255"},
    {"touch id negative", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "touch_down", "x": 1, "y": 1, "id": -1}])", "field \"id\""},
    {"id on a mouse event", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": 1, "y": 1, "id": 1}])",
     "event 0 field \"id\": only touch events have an id"},
    {"event that is not an object", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": 1, "y": 1}, 7])", "event 1: expected an object"},
    {"event that is an overflowing number", "--headless --input {dir}/in.json", "[1e400]",
     "event 0: expected an object"},
    {"not an array", "--headless --input {dir}/in.json", R"({"frame": 1})",
     "in.json: expected a JSON array of events"},
    {"broken in the middle of an event", "--headless --input {dir}/in.json",
     R"([{"frame": 1, "type": "press", "x": 1, "y": 1}, {"frame": 2, "x" 1}])",
     "not valid JSON in event 1 field \"x\""},
    {"text after the array", "--headless --input {dir}/in.json", "[] []", "not valid JSON"},
    {"empty file", "--headless --input {dir}/in.json", "", "not valid JSON"},
    {"script is a folder", "--headless --input {dir}", nullptr, ": is a folder, not a script"},
    {"script is missing", "--headless --input {dir}/none.json", nullptr,
     "none.json: cannot be opened (No such file or directory)"},
    {"script that never ends", "--headless --input /dev/zero", nullptr,
     "/dev/zero: larger than 16777216 bytes"},
};

// Prepares a folder for one row, runs the binary there and returns its exit code and output. The
// trace has to be examined in here, because the folder belongs to this call and the caller is
// never given its path.
RunResult runBad(const BadRun& c) {
    testing_support::TempDir dir;
    // Has to come before the run, since the binary opens the file by name.
    if (c.script) dir.write("in.json", c.script);
    std::string args = c.args;
    // Replaces each {dir} in turn, 5 being the length of that marker, until find reports none
    // left. Every pass searches from the start again, so the folder's own path must not contain
    // the marker.
    for (size_t at; (at = args.find("{dir}")) != std::string::npos;)
        args.replace(at, 5, dir.str());
    std::string trace = dir.str() + "/t.jsonl";
    // The row's args go last on purpose. A row such as "--headless --frames" tests a missing
    // value, and with more flags after it the next one would stand where the value belongs. The
    // data folder keeps each run's save apart from the others.
    RunResult r = testing_support::runCommand(
        TOSSARO_BINARY, "--data-dir " + dir.str() + "/data --trace " + trace + " " + args);
    // Nothing ran: no frame was traced.
    EXPECT_EQ(slurp(trace).find("\"kind\":\"scene\""), std::string::npos);
    // EXPECT_EQ records a failure without leaving the function, so the caller still gets the
    // result and can check the exit code and message too.
    return r;
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test.
// Each other character is replaced one for one, so "ads latency not a number" becomes
// "ads_latency_not_a_number".
std::string nameOf(const char* label) {
    std::string n = label;
    // The cast matters because isalnum is undefined for a negative value, which a plain char can
    // hold outside ASCII.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// Adds no set-up of its own. The row is the parameter, which lets a single test body serve both
// tables.
class BadInput : public ::testing::TestWithParam<BadRun> {};

// All three checks are non-fatal and print the output, so one failing row shows everything that is
// wrong with it at once.
TEST_P(BadInput, EndsBeforeTheFirstFrameWithExitCode2AndSaysWhy) {
    RunResult r = runBad(GetParam());
    // Exactly 2, not just any failure: other non-zero codes, including those a shell reports for a
    // signal, do not count as a refused input.
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
    // This is what the C++ runtime prints when an exception escapes. Its report can quote the
    // exception's text, so the expected message might be found even though nobody handled the
    // error; this check tells the two apart.
    EXPECT_EQ(r.output.find("terminate called"), std::string::npos) << r.output;
}

// Handed to both suites as the name generator. Without it GoogleTest would number the cases, and a
// failure would not say which row it came from.
auto labelOf = [](const ::testing::TestParamInfo<BadRun>& info) {
    return nameOf(info.param.label);
};
// The first argument is a prefix to the suite's name, giving names like CommandLine/BadInput. It
// keeps the two tables apart, so a label may appear in both.
INSTANTIATE_TEST_SUITE_P(CommandLine, BadInput, ::testing::ValuesIn(kBadCommandLines), labelOf);
INSTANTIATE_TEST_SUITE_P(Script, BadInput, ::testing::ValuesIn(kBadScripts), labelOf);

// The limits themselves: one past each is refused.
TEST(InputScriptLimits, OnePastTheEventAndByteLimitsIsRefused) {
    // Kept short so that the event limit is reached before the byte limit. The text is 37 bytes,
    // so 250001 of them with commas and brackets come to 9500039 bytes, well below 16777216.
    std::string event = R"({"frame":0,"type":"move","x":1,"y":1})";
    // Builds an array of the given number of identical events, with a comma before each one but
    // the first.
    auto script = [&](size_t events) {
        std::string text = "[";
        // Room for each event with a comma, plus the two brackets, so that the text is not
        // reallocated as it grows.
        text.reserve(events * (event.size() + 1) + 2);
        for (size_t i = 0; i < events; ++i)
            text += (i ? "," : "") + event;
        return text + "]";
    };
    try {
        // The second argument is the name used in messages; the script itself is passed as text
        // and no file of that name is needed.
        tossaro::parseInputScript(script(tossaro::kMaxScriptEvents + 1), "many.json");
        // Reached only if no exception was thrown. Without it, a parser that accepted the script
        // would let the test pass.
        ADD_FAILURE() << "one event past the limit was read";
    } catch (const tossaro::InputScriptError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "many.json: more than 250000 events; a script may have at most that many");
    }
    // Spaces are as much a part of the file as events.
    std::string padded = "[" + std::string(tossaro::kMaxScriptBytes - 2, ' ') + "]";
    // Two brackets and kMaxScriptBytes - 2 spaces make exactly the limit, which must still be read
    // and hold no events.
    EXPECT_TRUE(tossaro::parseInputScript(padded, "spaces.json").empty());
    try {
        // Space after an array is valid JSON, so the one added byte is the sole reason to refuse
        // this text.
        tossaro::parseInputScript(padded + " ", "large.json");
        ADD_FAILURE() << "a script one byte past the limit was read";
    } catch (const tossaro::InputScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("large.json: larger than 16777216 bytes"),
                  std::string::npos)
            << e.what();
    }
}

// The accepting side of the range checks: the largest and smallest frame, coordinate and touch id
// must be read, so a check written with the wrong comparison shows up here.
TEST(InputScriptLimits, ValuesAtTheLimitsAreRead) {
    auto events = tossaro::parseInputScript(
        R"([{"frame": 2147483647, "type": "touch_down", "x": -1000000, "y": 1000000, "id": 255},
            {"frame": 0, "type": "touch_up", "wx": 1e6, "wy": -1e6, "id": 0}])",
        "edges.json");
    // Fatal, because the lines below index both elements.
    ASSERT_EQ(events.size(), 2u);
    // The event with the later frame is still first, so the parser keeps the order of the file and
    // leaves sorting to ScriptedInput.
    EXPECT_EQ(events[0].frame, 2147483647u);
    EXPECT_EQ(events[0].event.touchId, 255);
    // x and y fill screen while wx and wy fill world. A million is below 2 to the 24th, so a float
    // holds it exactly and plain equality is enough.
    EXPECT_EQ(events[0].screen->x, -1e6f);
    EXPECT_EQ(events[1].world->y, -1e6f);
}

// Many events given last frame first: one sort, not an insertion each, and within a frame the
// order of the file. (Inserting each into a sorted list took seconds at this size.)
TEST(ScriptedInput, ManyEventsInReverseOrderApplyInFileOrderWithinAFrame) {
    // Three events for each frame make 300000. That is more than a script file may hold, but these
    // are built directly and never pass through parseInputScript.
    constexpr uint64_t kFrames = 100'000;
    tossaro::Session session;
    std::vector<tossaro::ScriptedEvent> events;
    // The test reads f before lowering it, so the body sees 99999 down to 0. A condition of f >= 0
    // would always hold for an unsigned counter.
    for (uint64_t f = kFrames; f-- > 0;)
        for (float x : {1.0f, 2.0f, 3.0f}) // the last one in the file is where the pointer ends
            events.push_back(tossaro::pointerAtScreen(f, host::InputEvent::Type::Move,
                                                      {x + static_cast<float>(f), 5.0f}));
    for (const tossaro::ScriptedEvent& e : events)
        session.input().add(e);
    // Samples both ends, the second frame and the middle. At frame 50000 the moves go to 50001,
    // 50002 and 50003, and the last must win. Whole numbers of this size are exact in a float.
    for (uint64_t f : {uint64_t{0}, uint64_t{1}, kFrames / 2, kFrames - 1}) {
        // A new Input for each frame, so a position left by an earlier poll cannot pass for this
        // one's.
        host::Input input;
        input.beginFrame();
        session.input().poll(session.engine(), f, input);
        EXPECT_EQ(input.mousePosition().x, 3.0f + static_cast<float>(f)) << "frame " << f;
    }
}

// Polls usually come frame after frame, but a runner may skip ahead, go back, or add events
// between polls: each poll still applies exactly its own frame's events, in file order.
TEST(ScriptedInput, EachPollAppliesItsOwnFramesEventsInAnyOrderOfPolls) {
    // Supplies the engine that poll asks for; the events under test live in script, not in the
    // session's own input.
    tossaro::Session session;
    auto move = [](uint64_t frame, float x) {
        return tossaro::pointerAtScreen(frame, host::InputEvent::Type::Move, {x, 1.0f});
    };
    // Frame 2 has two moves, so its expected position is that of the later one, 2.5.
    tossaro::ScriptedInput script({move(2, 2.0f), move(2, 2.5f), move(5, 5.0f), move(9, 9.0f)});
    // Polls into a new Input each time, so the result depends on that one poll and a frame without
    // events gives 0 instead of the last position.
    auto pollAt = [&](uint64_t frame) {
        host::Input input;
        input.beginFrame();
        script.poll(session.engine(), frame, input);
        return input.mousePosition().x; // 0 when no event moved it
    };
    // The order of the rows is the test, since one script is polled throughout and whatever it
    // remembers from a poll carries over. Frame 2 comes up twice running to show that a poll does
    // not use up its events.
    const struct {
        uint64_t frame;
        float x;
    } polls[] = {{0, 0}, {1, 0},    {2, 2.5f}, {3, 0}, {4, 0}, {5, 5}, {6, 0}, // in order
                 {9, 9}, {10, 0},                                              // a jump
                 {5, 5}, {2, 2.5f}, {2, 2.5f}, {1, 0},                         // going back
                 {9, 9}, {20, 0}};
    for (const auto& p : polls)
        EXPECT_EQ(pollAt(p.frame), p.x) << "frame " << p.frame;

    script.add(move(21, 21.0f)); // after the last one: no sort needed
    script.add(move(3, 3.0f));   // before it: the list is sorted again
    // Polls the later frame first, so that frame 3 then has to be found by going back in a list
    // that has just changed.
    EXPECT_EQ(pollAt(21), 21.0f);
    EXPECT_EQ(pollAt(3), 3.0f);
    // Lies between events on frames 3 and 5, and must pick up neither.
    EXPECT_EQ(pollAt(4), 0.0f);
}

} // namespace
