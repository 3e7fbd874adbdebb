// The scene list: the input is scenes.json of a copy of the content. The engine reads it when
// it starts; when it holds scenes, the first one is loaded and played for a few frames.

#include <cstdint>

#include "fuzz_support.hpp"

namespace {
constexpr int kFrames = 3;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::replace("scenes.json", fuzz::asText(data, size));
    tossaro::Session session(fuzz::sessionConfig());
    host::Engine& engine = session.engine();
    if (engine.sceneCount() > 0) {
        session.openScene(0);
        session.runFrames(kFrames);
    }
    return 0;
}
