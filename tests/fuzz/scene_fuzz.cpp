// A scene file: the input replaces level01's file in a copy of the shipped content, then the
// scene is loaded, played for a few frames, its throwable thrown, and drawn. A broken file must end
// in a content error and no started scene; one that loads must play and draw without a sanitizer
// report.

#include <cstdint>

#include "fuzz_support.hpp"

namespace {
constexpr int kFrames = 4; // the load, the first updates and physics steps
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::replace("scene/level01.scene", fuzz::asText(data, size));
    tossaro::Session session(fuzz::sessionConfig());
    if (!session.openScene("level01")) fuzz::fail("level01 is missing from the scene list");
    session.runFrames(kFrames);
    fuzz::throwFirstThrowable(session);
    host::RgbImage screen;
    session.renderPixels(screen); // what the scene's values do to the drawing code
    const host::Engine& engine = session.engine();
    if (!engine.lastLoadError().empty() && engine.activeSceneIndex() >= 0)
        fuzz::fail("a scene was started although its file did not load");
    return 0;
}
