// An animation clip: the input replaces every shipped clip in a copy of the content; the
// templates that play them are copied into level01 and run for a second, so keys and events
// are played, not only read.

#include <cstdint>

#include "fuzz_support.hpp"
#include "host/content/content_library.hpp"

namespace {

constexpr const char* kClips[] = {"berg_rise", "fan_flow", "fan_spin", "saw_buzz", "swipe_hint"};
constexpr const char* kPlayers[] = {"berg_block", "fan", "hint", "saw"};
constexpr int kFrames = 60;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* clip : kClips)
        fuzz::replace(std::string("anim/") + clip + ".json", fuzz::asText(data, size));
    tossaro::Session session(fuzz::sessionConfig());
    session.openScene("level01");
    session.runFrames(1);
    host::Engine& engine = session.engine();
    float x = -3.0f;
    for (const char* name : kPlayers) {
        try {
            engine.instantiate(engine.content().prefab(name), {x, 3.0f, 0.0f}, 0.0f);
        } catch (const host::ContentError&) {
            // The clip is refused while its template loads: the expected answer to a bad clip.
        }
        x += 2.0f;
    }
    session.runFrames(kFrames);
    return 0;
}
