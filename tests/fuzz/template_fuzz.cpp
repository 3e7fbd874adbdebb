// A template: the input is content/template/fuzz.json in a copy of the shipped content. It is
// copied into level01 (as a spawner would), played for a few frames, a throwable thrown (the
// copy, when it is one and comes first, else level01's), and drawn.

#include <cstdint>

#include "fuzz_support.hpp"
#include "host/content/content_library.hpp"

namespace {
constexpr int kFrames = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::replace("template/fuzz.json", fuzz::asText(data, size));
    tossaro::Session session(fuzz::sessionConfig());
    session.openScene("level01");
    session.runFrames(1);
    host::Engine& engine = session.engine();
    host::Prefab prefab;
    try {
        prefab = engine.content().prefab("fuzz");
    } catch (const host::ContentError&) {
        return 0;
    }
    if (!prefab) fuzz::fail("a template that loaded gave no prefab");
    engine.instantiate(prefab, {0.0f, 2.0f, 0.0f}, 30.0f);
    session.runFrames(kFrames);
    fuzz::throwFirstThrowable(session);
    host::RgbImage screen;
    session.renderPixels(screen);
    return 0;
}
