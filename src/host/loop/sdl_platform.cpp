#include "host/loop/sdl_platform.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include <SDL.h>
#include <SDL_image.h>

#include "host/draw/sdl_renderer.hpp"
#include "host/log.hpp"
#include "host/loop/browser_loop.hpp"

namespace host {

// The icon art (dist/tossaro.svg), built into the binary by CMake so that the window has its
// icon wherever the game is installed.
extern const char kGameIconSvg[];

namespace {

constexpr double kFallbackFrameSeconds = 1.0 / 60.0; // when the game asks for no frame rate
constexpr int kWindowIconPixels = 64;                // window managers scale it from there

} // namespace

std::optional<Key> keyFromSdl(int32_t k) {
    switch (k) {
    case SDLK_r:
        return Key::R;
    case SDLK_c:
        return Key::C;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_1:
        return Key::Num1;
    case SDLK_2:
        return Key::Num2;
    case SDLK_3:
        return Key::Num3;
    case SDLK_4:
        return Key::Num4;
    case SDLK_5:
        return Key::Num5;
    case SDLK_6:
        return Key::Num6;
    case SDLK_7:
        return Key::Num7;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    default:
        return std::nullopt;
    }
}

SdlPlatform::SdlPlatform(Engine& engine, WindowConfig config, InputSource* chained)
    : engine_(engine), config_(std::move(config)), chained_(chained) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("SDL video could not start: ") + SDL_GetError());
    window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, config_.width, config_.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("The window could not be opened: " + why);
    }
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) {
        log::info(std::string("No accelerated renderer (") + SDL_GetError() +
                  "); drawing in software");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("The window has no renderer: " + why);
    }
    // Vsync is asked for but not relied on: SDL's software renderer, and some drivers, report
    // it without waiting for the display, so step() paces the frames itself.

    SDL_SetWindowMinimumSize(window_, std::min(config_.minWidth, config_.width),
                             std::min(config_.minHeight, config_.height));
    if (SDL_Surface* icon = iconSurface(kWindowIconPixels)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    } else {
        log::warning(std::string("The window icon cannot be drawn: ") + SDL_GetError());
    }

    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    engine_.setRenderer(renderer_.get());
    engine_.setInputSource(this);
    updateScreenSize();
    lastCounter_ = SDL_GetPerformanceCounter();
}

SdlPlatform::~SdlPlatform() {
    if (engine_.renderer() == renderer_.get()) engine_.setRenderer(nullptr);
    engine_.setInputSource(chained_);
    renderer_.reset(); // its textures go before the SDL renderer
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SDL_Surface* SdlPlatform::iconSurface(int size) {
    SDL_RWops* svg = SDL_RWFromConstMem(kGameIconSvg, static_cast<int>(SDL_strlen(kGameIconSvg)));
    if (!svg) return nullptr;
    SDL_Surface* drawn = IMG_LoadSizedSVG_RW(svg, size, size);
    SDL_RWclose(svg);
    if (!drawn) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    return rgba;
}

void SdlPlatform::toggleFullscreen() {
    Uint32 mode = fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(window_, mode) != 0)
        log::warning(std::string("Fullscreen could not be switched: ") + SDL_GetError());
}

bool SdlPlatform::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlPlatform::updateScreenSize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) == 0 && w > 0 && h > 0)
        engine_.setScreenSize(w, h);
}

Vec2 SdlPlatform::windowToPixels(float x, float y) const {
    // Mouse events come in window points; a high-DPI drawable has more pixels than points.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = static_cast<float>(engine_.screenWidth()) / static_cast<float>(std::max(1, ww));
    float sy = static_cast<float>(engine_.screenHeight()) / static_cast<float>(std::max(1, wh));
    return {x * sx, static_cast<float>(engine_.screenHeight()) - y * sy};
}

int SdlPlatform::touchIdFor(int64_t finger, bool down) {
    auto it =
        std::find_if(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.first == finger; });
    if (it != fingers_.end()) return it->second;
    if (!down) return -1;
    // Fresh ids: a touch that ended this frame still holds its id until the next one.
    fingers_.emplace_back(finger, nextTouchId_);
    return nextTouchId_++;
}

void SdlPlatform::handle(const SDL_Event& e) {
    using T = InputEvent::Type;
    auto push = [&](T type, Vec2 pos, int touch = 0, Key key = Key::R) {
        InputEvent ev;
        ev.type = type;
        ev.position = pos;
        ev.touchId = touch;
        ev.key = key;
        pending_.push_back(ev);
    };
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        quit_ = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        background_ = true;
        away_ = true;
        break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        background_ = false;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // (Not for the window's own hide and show while it opens.)
            if (!minimised_ && framesRun_ > 0)
                log::info("The game pauses while its window is hidden");
            minimised_ = true;
            away_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            if (minimised_ && framesRun_ > 0) log::info("The game resumes");
            minimised_ = false;
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touches also arrive as synthetic mouse events; the touch events already carry them.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Vec2 p = windowToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.button.button == SDL_BUTTON_LEFT) push(down ? T::Press : T::Release, p);
        if (e.button.button == SDL_BUTTON_RIGHT) push(down ? T::RightDown : T::RightUp, p);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        push(T::Move,
             windowToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window, y down.
        Vec2 p{e.tfinger.x * static_cast<float>(engine_.screenWidth()),
               (1.0f - e.tfinger.y) * static_cast<float>(engine_.screenHeight())};
        int id = touchIdFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        push(e.type == SDL_FINGERDOWN ? T::TouchDown
             : e.type == SDL_FINGERUP ? T::TouchUp
                                      : T::TouchMove,
             p, id);
        if (e.type == SDL_FINGERUP)
            std::erase_if(fingers_, [&](auto& f) { return f.first == e.tfinger.fingerId; });
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) break;
        SDL_Keycode sym = e.key.keysym.sym;
        bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
        if (sym == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
            if (e.type == SDL_KEYDOWN) toggleFullscreen();
            break;
        }
        std::optional<Key> key = keyFromSdl(sym);
        if (!key) break;
        push(e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp, {}, 0, *key);
        break;
    }
    default:
        break;
    }
}

void SdlPlatform::poll(Engine& engine, uint64_t frame, Input& input) {
    if (chained_) chained_->poll(engine, frame, input);
    for (const InputEvent& e : pending_)
        input.apply(e);
    pending_.clear();
}

bool SdlPlatform::step() {
    if (engine_.quitRequested()) quit_ = true;
    if (quit_ || (config_.frames >= 0 && framesRun_ >= config_.frames)) return false;
    SDL_Event e;
    // Minimised: sleep until the window system has something to say. A browser calls no frame
    // while its tab is hidden, and its frames must never block.
    if (!kInBrowser && (minimised_ || background_) && SDL_WaitEventTimeout(&e, 100)) handle(e);
    while (SDL_PollEvent(&e))
        handle(e);
    if (quit_) return false;
    uint64_t frameStart = SDL_GetPerformanceCounter();
    if (minimised_ || background_) {
        lastCounter_ = frameStart; // the time away is not game time
        nextFrameDue_ = 0;
        return true;
    }

    updateScreenSize();
    double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // The first frame counts as one display frame, not the time spent opening the window, and
    // so does the first one back after the window was away (a browser tab reports hiding and
    // showing together, once it is shown again).
    double real = framesRun_ == 0 || away_ ? kFallbackFrameSeconds
                                           : static_cast<double>(frameStart - lastCounter_) / freq;
    lastCounter_ = frameStart;
    away_ = false;
    engine_.frame(real);
    ++framesRun_;
    SDL_RenderPresent(sdlRenderer_);
    // The game's quit confirmation: this frame was the last one.
    if (engine_.quitRequested()) quit_ = true;

    paceFrame(frameStart);
    return !quit_ && !(config_.frames >= 0 && framesRun_ >= config_.frames);
}

double SdlPlatform::framePeriod() const {
    int fps = engine_.clock().targetFrameRate();
    return fps > 0 ? 1.0 / fps : kFallbackFrameSeconds;
}

void SdlPlatform::paceFrame(uint64_t frameStart) {
    // The browser's animation frames are the pace; sleeping would only stall the page.
    if (kInBrowser) return;
    // Frames start on a grid of the game's frame period, slept to rather than spun: a display
    // that waits for its refresh in present lands on the grid anyway, and one that says it does
    // but does not (or a renderer without vsync) still shows the frame rate the game asked for.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const auto period = static_cast<uint64_t>(framePeriod() * static_cast<double>(freq));
    if (nextFrameDue_ == 0) nextFrameDue_ = frameStart;
    nextFrameDue_ += period;
    uint64_t now = SDL_GetPerformanceCounter();
    if (now >= nextFrameDue_) {
        // Late: the next frame starts at once, but a slow stretch is not made up with a burst.
        if (now - nextFrameDue_ > period) nextFrameDue_ = now;
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(
        static_cast<double>(nextFrameDue_ - now) / static_cast<double>(freq)));
}

int SdlPlatform::run() {
    while (step()) {
    }
    if (!config_.screenshotFile.empty() &&
        !renderer_->saveScreenshot(engine_, config_.screenshotFile))
        return 1;
    return 0;
}

} // namespace host
