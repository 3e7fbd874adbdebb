// The --input script: any text is either refused with an InputScriptError or gives events,
// which then play level01 (those due in the first frames), so positions far off the screen,
// NaN or out of range meet the camera, the pickers and the drag line too.

#include <cstdint>

#include "app/input_script.hpp"
#include "fuzz_support.hpp"

namespace {
constexpr uint64_t kFrames = 90; // time for a press, a drag and a throw's first flight
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tossaro::ScriptedEvent> events;
    try {
        events = tossaro::parseInputScript(std::string(fuzz::asText(data, size)), "input.json");
    } catch (const tossaro::InputScriptError&) {
        return 0;
    }
    tossaro::Session session(fuzz::sessionConfig());
    session.openScene("level01");
    for (const tossaro::ScriptedEvent& e : events)
        if (e.frame < kFrames) session.input().add(e);
    session.runFrames(static_cast<int>(kFrames));
    return 0;
}
