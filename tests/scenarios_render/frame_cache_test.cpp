// The frame cache draws again only what changed on the screen: the screen must look the same as
// when everything is drawn afresh, frame after frame, while it does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "app/input_script.hpp"
#include "app/session.hpp"
#include "host/draw/frame_cache.hpp"
#include "host/draw/sdl_renderer.hpp"

namespace {

// --- the cache alone, on SDL's software renderer -----------------------------------------------

struct Canvas {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Canvas() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<Uint8> pixels() const {
        const Uint8* p = static_cast<const Uint8*>(surface->pixels);
        return {p, p + static_cast<size_t>(surface->pitch) * surface->h};
    }
};

// A half-transparent square; blending shows whether what is under it was drawn the same.
void square(SDL_Renderer* r, float x, float y, float side, SDL_Color c) {
    SDL_Vertex v[4] = {{{x, y}, c, {0, 0}},
                       {{x + side, y}, c, {0, 0}},
                       {{x + side, y + side}, c, {0, 0}},
                       {{x, y + side}, c, {0, 0}}};
    int idx[6] = {0, 1, 2, 0, 2, 3};
    host::drawGeometry(r, nullptr, v, 4, idx, 6);
}

// Six still squares, and one that moves with the frame number: on top of them, or under them.
void scene(SDL_Renderer* r, int frame, SDL_Color background, bool movingUnder = false) {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    host::clearTarget(r, background);
    auto moving = [&] { square(r, 2.0f + frame, 20.0f, 12.0f, SDL_Color{250, 250, 20, 160}); };
    if (movingUnder) moving();
    for (int i = 0; i < 6; ++i)
        square(r, 4.0f + 6.0f * i, 4.0f + 3.0f * i, 20.0f,
               SDL_Color{Uint8(40 * i), 120, Uint8(255 - 30 * i), 140});
    if (!movingUnder) moving();
}

constexpr long long kScreen = 64 * 48;

struct Pair {
    Canvas direct, cached;
    host::FrameCache cache;
    // One frame both ways; the pixels must agree.
    void frame(int n, SDL_Color background, bool movingUnder = false) {
        scene(direct.renderer, n, background, movingUnder);
        SDL_RenderFlush(direct.renderer);
        cache.begin(cached.renderer, cached.surface->format->format, 64, 48);
        scene(cached.renderer, n, background, movingUnder);
        cache.finish();
        SDL_RenderFlush(cached.renderer);
        EXPECT_EQ(direct.pixels(), cached.pixels());
    }
};

TEST(FrameCache, DrawsAgainOnlyWhereSomethingChanged) {
    Pair p;
    SDL_Color sky{30, 60, 90, 255}, night{5, 5, 20, 255};
    struct Step {
        int frame;
        SDL_Color background;
        bool whole;      // the whole screen drawn
        bool nothing;    // nothing drawn at all
    };
    const Step steps[] = {
        {0, sky, true, false},    // nothing to compare with yet
        {1, sky, false, false},   // the moving square, where it was and where it is
        {1, sky, false, true},    // the same frame again
        {2, night, true, false},  // a new background
        {3, night, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        p.frame(s.frame, s.background);
        EXPECT_EQ(p.cache.lastCalls(), 7);
        if (s.whole) {
            EXPECT_EQ(p.cache.lastPixels(), kScreen);
            EXPECT_EQ(p.cache.lastDrawn(), 7);
        } else if (s.nothing) {
            EXPECT_EQ(p.cache.lastPixels(), 0);
            EXPECT_EQ(p.cache.lastDrawn(), 0);
        } else {
            // 13 x 14 pixels where it was and is, a pixel further each way: one region.
            EXPECT_GT(p.cache.lastPixels(), 0);
            EXPECT_LT(p.cache.lastPixels(), kScreen / 4);
            EXPECT_LT(p.cache.lastDrawn(), 7);
            EXPECT_GE(p.cache.lastDrawn(), 1);
        }
    }
}

// Still squares drawn over the moving one stay over it, in the regions drawn again as well.
TEST(FrameCache, CallsOverAChangingOneAreDrawnAgainInTheirOrder) {
    Pair p;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        p.frame(frame, SDL_Color{30, 60, 90, 255}, true);
    }
}

TEST(FrameCache, AFreedTextureMakesTheNextFrameWhole) {
    Pair p;
    p.frame(0, SDL_Color{30, 60, 90, 255});
    p.frame(0, SDL_Color{30, 60, 90, 255});
    ASSERT_EQ(p.cache.lastPixels(), 0);
    // Another texture could take the freed one's address with other pixels.
    host::destroyTexture(SDL_CreateTexture(p.cached.renderer, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, 4, 4));
    p.frame(0, SDL_Color{30, 60, 90, 255});
    EXPECT_EQ(p.cache.lastPixels(), kScreen);
    p.frame(0, SDL_Color{30, 60, 90, 255});
    EXPECT_EQ(p.cache.lastPixels(), 0);
}

TEST(FrameCache, OutsideARecordingCallsDrawAtOnce) {
    Canvas c;
    host::FrameCache cache;
    cache.begin(c.renderer, c.surface->format->format, 64, 48);
    cache.finish();
    // Not recording any more: the square reaches the surface.
    square(c.renderer, 0, 0, 64, SDL_Color{255, 0, 0, 255});
    SDL_RenderFlush(c.renderer);
    EXPECT_EQ(c.pixels()[0], 255);
}

// --- the game's screen -------------------------------------------------------------------------

TEST(FrameCache, AGameScreenLooksTheSameWithTheCache) {
    tossaro::Session session;
    ASSERT_TRUE(session.openScene("level01"));
    session.runFrames(2);
    // Start the level and throw the recorded swipe, so that things move over the still back.
    for (tossaro::ScriptedEvent ev : tossaro::loadInputScript(std::string(TOSSARO_CONTENT_DIR) +
                                                              "/solution/level01.json"))
        session.input().add(ev);
    auto direct = host::SdlRenderer::offscreen();
    auto cached = host::SdlRenderer::offscreen();
    cached->setFrameCache(true);
    ASSERT_NE(cached->frameCache(), nullptr);
    const long long screen = 540 * 960;
    int smallFrames = 0;
    for (int f = 0; f < 150; ++f) {
        session.runFrames(1);
        direct->renderScreen(session.engine());
        cached->renderScreen(session.engine());
        host::RgbImage a, b;
        ASSERT_TRUE(direct->readPixels(a));
        ASSERT_TRUE(cached->readPixels(b));
        ASSERT_EQ(a.rgb, b.rgb) << "frame " << f;
        smallFrames += cached->frameCache()->lastPixels() < screen / 5;
    }
    // Most frames drew a small part of the screen again (the menu, the swipe and the flight
    // move little of it).
    EXPECT_GT(smallFrames, 75);
}

} // namespace
