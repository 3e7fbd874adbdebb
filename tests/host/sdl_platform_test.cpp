// The window platform on SDL's dummy video driver: SDL events become the frame's input (with
// y flipped and touches not doubled as mouse presses), the view follows the window's size, and
// a minimised window stops the game clock.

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
    void key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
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

    key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_FALSE(platform->step()) << "Escape quits";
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

TEST_F(PlatformTest, TheScreenSizeFollowsTheWindow) {
    ASSERT_TRUE(platform->step());
    EXPECT_EQ(engine->screenWidth(), 540);
    EXPECT_EQ(engine->screenHeight(), 960);
    SDL_SetWindowSize(platform->window(), 400, 300);
    ASSERT_TRUE(platform->step());
    EXPECT_EQ(engine->screenWidth(), 400);
    EXPECT_EQ(engine->screenHeight(), 300);
    host::RgbImage img;
    ASSERT_TRUE(engine->renderer()->readPixels(img));
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 300);
}

} // namespace
