#pragma once
// The desktop (and phone) platform: an SDL window with a vsynced renderer, SDL
// events translated to the engine's input, and the windowed main loop. step()
// runs one display frame, so a platform with its own loop (a browser) can call
// it instead of run(). The loop keeps to the game's target frame rate (60 a
// second when the game sets none), sleeping between frames, vsync or not.
//
// Every key the game knows, Escape included, goes to the game; the window keeps
// F11 and Alt+Enter (fullscreen on the desktop's resolution and back) for itself.
// The run ends when the window is closed, or after the frame in which the game
// called Engine::requestQuit().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/loop/engine.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace host {

class SdlRenderer;

/// The game's key for an SDL key code: R, C, Space, Escape and the digit row 1..7. The keypad's
/// digits are not the game's digits.
std::optional<Key> keyFromSdl(int32_t sdlKeycode);

struct WindowConfig {
    int width = 540; // window size in screen points (the drawable may have more pixels)
    int height = 960;
    std::string title = "Tossaro";
    /// Stop after this many game frames; -1 runs until the window closes.
    int frames = -1;
    /// Saved as PNG after the last frame ("" for none).
    std::string screenshotFile;
    /// The player cannot make the window smaller than this (points), nor than the size it
    /// opened at when that is smaller.
    int minWidth = 320;
    int minHeight = 480;
};

class SdlPlatform final : public InputSource {
public:
    /// Opens the window and becomes the engine's renderer and input source; events of `chained`
    /// (scripted input) are fed in before the window's. Throws std::runtime_error when SDL has
    /// no window to give.
    SdlPlatform(Engine& engine, WindowConfig config, InputSource* chained = nullptr);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    /// One display frame: events, then a game frame of the real time passed (none while the
    /// window is minimised or the app is in the background), then present. False once the
    /// window was closed, the game asked to quit, or the frame count is reached.
    bool step();
    /// Steps until quit; returns 0, or 1 when the screenshot could not be saved.
    int run();

    void poll(Engine& engine, uint64_t frame, Input& input) override;

    /// Frames the game has run in this window.
    int framesRun() const { return framesRun_; }
    /// Switches between a window and fullscreen at the desktop's resolution (F11, Alt+Enter).
    void toggleFullscreen();
    bool fullscreen() const;

    /// The game's icon drawn at size x size pixels (32-bit RGBA), for the window and the tools;
    /// the caller frees it with SDL_FreeSurface. Null (SDL_GetError says why) when it cannot be
    /// drawn.
    static SDL_Surface* iconSurface(int size);
    /// The window, owned by the platform.
    SDL_Window* window() const { return window_; }

private:
    void handle(const SDL_Event& e);
    void updateScreenSize();
    Vec2 windowToPixels(float x, float y) const;
    /// Seconds between frames: the game's target frame rate, else 60 a second.
    double framePeriod() const;
    /// Sleeps until the next frame is due on the frame-rate grid.
    void paceFrame(uint64_t frameStart);
    /// Our touch id of an SDL finger; a new id for a finger going down, -1 for an unknown one.
    int touchIdFor(int64_t finger, bool down);

    Engine& engine_;
    WindowConfig config_;
    InputSource* chained_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::vector<InputEvent> pending_;              // this display frame's events, in order
    std::vector<std::pair<int64_t, int>> fingers_; // SDL finger id -> our touch id
    int nextTouchId_ = 0;
    bool quit_ = false;
    // While minimised or in the background no game frame runs, so the game clock stands.
    bool minimised_ = false;
    bool background_ = false;
    bool away_ = false; // hidden or in the background since the last game frame
    uint64_t lastCounter_ = 0;
    uint64_t nextFrameDue_ = 0; // performance counter; 0 until the first frame is paced
    int framesRun_ = 0;
};

} // namespace host
