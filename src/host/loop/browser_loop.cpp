#include "host/loop/browser_loop.hpp"

#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "host/log.hpp"

namespace host {

#ifdef __EMSCRIPTEN__

namespace {

// The running frame function; one page runs one game.
std::function<bool()>* gFrame = nullptr;

void releaseFrame(void*) {
    delete gFrame;
    gFrame = nullptr;
}

void browserFrame() {
    static bool first = true;
    if (first) {
        // The frames drawn before this one (in main) are on the screen by now.
        first = false;
        EM_ASM({
            if (Module.tossaroFirstFrame) Module.tossaroFirstFrame();
        });
    }
    if (!gFrame || (*gFrame)()) return;
    emscripten_cancel_main_loop();
    // Not from inside the call that is still running: on the next turn of the page's loop.
    emscripten_async_call(releaseFrame, nullptr, 0);
    log::info("The game has ended; reload the page to play again");
    EM_ASM({
        if (Module.tossaroEnded) Module.tossaroEnded();
    });
}

} // namespace

void runDisplayFrames(std::function<bool()> frame) {
    if (gFrame) {
        log::error("A second frame loop was asked of the page; the first one keeps running");
        return;
    }
    gFrame = new std::function<bool()>(std::move(frame));
    // 0 frames a second: on the browser's animation frames. No simulated endless loop: main()
    // returns and the runtime stays up for the frames.
    emscripten_set_main_loop(browserFrame, 0, 0);
}

void offerDownload(const std::string& path) {
    EM_ASM(
        {
            if (Module.tossaroDownload) Module.tossaroDownload(UTF8ToString($0));
        },
        path.c_str());
}

#else

void runDisplayFrames(std::function<bool()> frame) {
    while (frame()) {
    }
}

void offerDownload(const std::string&) {}

#endif

} // namespace host
