#pragma once
// The browser as a platform. A page cannot be blocked by a loop of its own: the browser calls
// the game once per animation frame (at the display's rate, not at all while the tab is
// hidden), after main() has returned. The page itself (src/host/loop/browser_page.js) starts
// the sound on the first touch, suspends it while the tab is hidden and offers saved pictures
// as downloads. On the desktop these calls do what a desktop needs of them.

#include <functional>
#include <string>

namespace host {

/// Whether this build runs in a browser.
constexpr bool kInBrowser =
#ifdef __EMSCRIPTEN__
    true;
#else
    false;
#endif

/// Runs `frame` once per display frame until it returns false. In a browser it returns at once
/// and the page calls `frame` on its animation frames, so whatever `frame` uses must be owned
/// by it (captured by value); it is released after the last frame. On the desktop it loops
/// here and returns after the last frame.
void runDisplayFrames(std::function<bool()> frame);

/// Offers a file of the game's file system to the player as a download (a saved picture). A
/// no-op outside a browser, where the file itself is what the player keeps.
void offerDownload(const std::string& path);

} // namespace host
