// The window platform on SDL's dummy video driver: SDL events become the frame's input (with
// y flipped and touches not doubled as mouse presses), the view follows the window's size, a
// minimised window stops the game clock, Escape is the game's key while the close button and
// the game's quit request end the run, F11 and Alt+Enter switch fullscreen, and the window
// keeps a minimum size and the game's icon.

#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>

#include "host/loop/engine.hpp"
#include "host/loop/sdl_platform.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"

namespace {

class PlatformTest : public ::testing::Test {
protected:
    testing_support::ContentFixture content;
    std::unique_ptr<host::Engine> engine;
    std::unique_ptr<host::SdlPlatform> platform;

    void SetUp() override {
        host::registerHostTypes();
        content.scene("view", R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
            "components": [{"type": "Camera", "orthographicSize": 5}]}]})");
        host::EngineConfig config;
        config.contentDir = content.dir();
        engine = std::make_unique<host::Engine>(config);
        engine->loadScene(0);
        host::WindowConfig wc;
        wc.width = 540;
        wc.height = 960;
        platform = std::make_unique<host::SdlPlatform>(*engine, wc);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // the window's own opening events
    }
    void TearDown() override {
        platform.reset();
        engine.reset();
    }

    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void mouse(Uint32 type, int x, int y, Uint8 button, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(platform->window());
        push(e);
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    void key(Uint32 type, SDL_Keycode k, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        e.key.windowID = SDL_GetWindowID(platform->window());
        push(e);
    }
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(platform->window());
        push(e);
    }
};

TEST_F(PlatformTest, MouseTouchAndKeysBecomeTheFramesInputWithYUp) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_LEFT);
    key(SDL_KEYDOWN, SDLK_r);
    ASSERT_TRUE(platform->step());
    host::Input& in = engine->input();
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_EQ(in.pointerPosition().x, 100.0f);
    EXPECT_EQ(in.pointerPosition().y, 900.0f); // 960 - 60
    EXPECT_TRUE(in.keyPressed(host::Key::R));

    // The synthetic mouse copy of a touch is dropped; the touch itself counts once.
    mouse(SDL_MOUSEBUTTONUP, 100, 60, SDL_BUTTON_LEFT);
    mouse(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(platform->step());
    EXPECT_TRUE(in.rightPressed());
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].position.x, 270.0f);
    EXPECT_EQ(in.touches()[0].position.y, 720.0f);
    EXPECT_TRUE(in.pointerPressed()) << "the touch is the primary pointer";

    finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
    ASSERT_TRUE(platform->step());
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_EQ(in.pointerPosition().y, 480.0f);

    // Escape is the game's to handle (close a menu, ask before quitting), not the window's.
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_TRUE(platform->step()) << "Escape must not end the run by itself";
    EXPECT_TRUE(in.keyPressed(host::Key::Escape));
    key(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(platform->step());
    EXPECT_TRUE(in.keyReleased(host::Key::Escape));
}

TEST_F(PlatformTest, TheGamesQuitRequestEndsTheRunAfterThatFrame) {
    ASSERT_TRUE(platform->step());
    // Asked from inside a frame, as the game's quit confirmation does.
    engine->post([this] { engine->requestQuit(); });
    int before = platform->framesRun();
    EXPECT_FALSE(platform->step()) << "the frame that asked is the last one";
    EXPECT_EQ(platform->framesRun(), before + 1);
    EXPECT_FALSE(platform->step());
    EXPECT_EQ(platform->framesRun(), before + 1) << "no frame runs after the request";
    EXPECT_EQ(platform->run(), 0);
}

TEST_F(PlatformTest, F11AndAltEnterSwitchFullscreenAndPlainEnterDoesNot) {
    ASSERT_FALSE(platform->fullscreen());
    struct Press {
        SDL_Keycode key;
        Uint16 mod;
        bool fullscreenAfter;
    };
    const Press presses[] = {
        {SDLK_F11, KMOD_NONE, true},       {SDLK_F11, KMOD_NONE, false},
        {SDLK_RETURN, KMOD_LALT, true},    {SDLK_RETURN, KMOD_NONE, true},
        {SDLK_KP_ENTER, KMOD_RALT, false}, {SDLK_RETURN, KMOD_CTRL, false},
    };
    for (const Press& p : presses) {
        key(SDL_KEYDOWN, p.key, p.mod);
        key(SDL_KEYUP, p.key, p.mod); // the release switches nothing back
        ASSERT_TRUE(platform->step());
        EXPECT_EQ(platform->fullscreen(), p.fullscreenAfter)
            << SDL_GetKeyName(p.key) << " with modifiers " << p.mod;
        // Enter without Alt is the game's key (it throws); with Alt it belongs to the window.
        bool enter = p.key == SDLK_RETURN || p.key == SDLK_KP_ENTER;
        EXPECT_EQ(engine->input().keyPressed(host::Key::Enter), enter && !(p.mod & KMOD_ALT))
            << SDL_GetKeyName(p.key) << " with modifiers " << p.mod;
    }
    // Held down, the key repeats: that must not flicker between the two modes.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_F11;
    repeat.key.repeat = 1;
    repeat.key.windowID = SDL_GetWindowID(platform->window());
    push(repeat);
    ASSERT_TRUE(platform->step());
    EXPECT_FALSE(platform->fullscreen());
}

TEST_F(PlatformTest, TheWindowKeepsAMinimumSize) {
    SDL_SetWindowSize(platform->window(), 200, 200);
    int w = 0, h = 0;
    SDL_GetWindowSize(platform->window(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 480);

    // A window asked for below the minimum (--size) opens at that size and keeps it.
    platform.reset();
    host::WindowConfig small;
    small.width = 300;
    small.height = 400;
    platform = std::make_unique<host::SdlPlatform>(*engine, small);
    SDL_GetWindowSize(platform->window(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
    SDL_SetWindowSize(platform->window(), 100, 100);
    SDL_GetWindowSize(platform->window(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 400);
}

TEST(PlatformIcon, TheIconIsDrawnAtEachSizeWithTransparentCorners) {
    for (int size : {16, 64, 256}) {
        SDL_Surface* icon = host::SdlPlatform::iconSurface(size);
        ASSERT_NE(icon, nullptr) << SDL_GetError();
        EXPECT_EQ(icon->w, size);
        EXPECT_EQ(icon->h, size);
        ASSERT_EQ(icon->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
        auto alpha = [&](int x, int y) {
            const Uint8* row = static_cast<const Uint8*>(icon->pixels) + y * icon->pitch;
            return row[x * 4 + 3];
        };
        EXPECT_EQ(alpha(0, 0), 0) << "rounded corner at " << size;
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << "the art fills the middle at " << size;
        SDL_FreeSurface(icon);
    }
}

TEST_F(PlatformTest, AMinimisedWindowRunsNoGameFrames) {
    ASSERT_TRUE(platform->step());
    uint64_t frames = engine->clock().frameCount();
    double time = engine->clock().timePrecise();
    window(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(platform->step());
    ASSERT_TRUE(platform->step());
    EXPECT_EQ(engine->clock().frameCount(), frames);
    EXPECT_EQ(engine->clock().timePrecise(), time);
    window(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(platform->step());
    EXPECT_EQ(engine->clock().frameCount(), frames + 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(platform->step());
}

TEST_F(PlatformTest, TimeAwayIsNotGameTimeWhenHidingAndShowingArriveTogether) {
    // A browser runs no frame while its tab is hidden: both events come with the first frame
    // back, which must count as one display frame, not as the time the tab was away.
    ASSERT_TRUE(platform->step());
    double time = engine->clock().timePrecise();
    window(SDL_WINDOWEVENT_HIDDEN);
    SDL_Delay(400); // longer than the longest frame the clock takes (1/3 s)
    window(SDL_WINDOWEVENT_SHOWN);
    ASSERT_TRUE(platform->step());
    EXPECT_NEAR(engine->clock().timePrecise() - time, 1.0 / 60.0, 1e-9);
}

TEST_F(PlatformTest, TheScreenSizeFollowsTheWindow) {
    ASSERT_TRUE(platform->step());
    EXPECT_EQ(engine->screenWidth(), 540);
    EXPECT_EQ(engine->screenHeight(), 960);
    SDL_SetWindowSize(platform->window(), 400, 600);
    ASSERT_TRUE(platform->step());
    EXPECT_EQ(engine->screenWidth(), 400);
    EXPECT_EQ(engine->screenHeight(), 600);
    host::RgbImage img;
    ASSERT_TRUE(engine->renderer()->readPixels(img));
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 600);
}

} // namespace
