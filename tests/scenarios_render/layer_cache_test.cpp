// The layer cache keeps the still back of the screen between frames: the screen must look the
// same as when everything is drawn afresh, frame after frame, while the cache serves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "app/input_script.hpp"
#include "app/session.hpp"
#include "host/draw/layer_cache.hpp"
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

TEST(LayerCache, KeepsTheStillCallsAndDrawsTheSamePixels) {
    Canvas direct, cached;
    ASSERT_NE(direct.renderer, nullptr);
    ASSERT_NE(cached.renderer, nullptr);
    host::LayerCache cache;
    SDL_Color sky{30, 60, 90, 255}, night{5, 5, 20, 255};
    struct Step {
        int frame;
        SDL_Color background;
        int kept;     // calls drawn from the kept texture
        int redrawn;  // of those, drawn into it in this frame
    };
    const Step steps[] = {
        {0, sky, 0, 0},   // nothing to compare with yet
        {1, sky, 6, 6},   // the six still squares have stood still for a frame
        {2, sky, 6, 0},   // served from the texture
        {3, night, 0, 0}, // a new background: everything drawn afresh
        {4, night, 6, 6}, // and kept again
        {5, night, 6, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        scene(direct.renderer, s.frame, s.background);
        SDL_RenderFlush(direct.renderer);
        cache.begin(cached.renderer, cached.surface->format->format, 64, 48, SDL_Color{});
        scene(cached.renderer, s.frame, s.background);
        cache.finish();
        SDL_RenderFlush(cached.renderer);
        EXPECT_EQ(cache.lastCalls(), 7);
        EXPECT_EQ(cache.lastKept(), s.kept);
        EXPECT_EQ(cache.lastRedrawn(), s.redrawn);
        EXPECT_EQ(direct.pixels(), cached.pixels());
    }
}

// A still square drawn over the moving one must stay over it: it is drawn in its place each
// frame, not kept under everything that changes.
TEST(LayerCache, AStillCallOverAChangingOneIsNotKeptUnderIt) {
    Canvas direct, cached;
    host::LayerCache cache;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        scene(direct.renderer, frame, SDL_Color{30, 60, 90, 255}, true);
        SDL_RenderFlush(direct.renderer);
        cache.begin(cached.renderer, cached.surface->format->format, 64, 48, SDL_Color{});
        scene(cached.renderer, frame, SDL_Color{30, 60, 90, 255}, true);
        cache.finish();
        SDL_RenderFlush(cached.renderer);
        EXPECT_EQ(direct.pixels(), cached.pixels());
        // Every still square is near the moving one: none can be kept.
        EXPECT_EQ(cache.lastKept(), 0);
    }
}

TEST(LayerCache, AFreedTextureDropsTheKeptCalls) {
    Canvas c;
    host::LayerCache cache;
    auto frame = [&] {
        cache.begin(c.renderer, c.surface->format->format, 64, 48, SDL_Color{});
        scene(c.renderer, 0, SDL_Color{30, 60, 90, 255});
        cache.finish();
    };
    frame();
    frame();
    frame();
    ASSERT_EQ(cache.lastKept(), 7); // all of it stood still
    ASSERT_EQ(cache.lastRedrawn(), 0);
    // Another texture could take the freed one's address with other pixels: the kept texture is
    // drawn again from this frame's calls, never copied as it was.
    host::destroyTexture(
        SDL_CreateTexture(c.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4));
    frame();
    EXPECT_EQ(cache.lastKept(), 7);
    EXPECT_EQ(cache.lastRedrawn(), 7);
    frame();
    EXPECT_EQ(cache.lastRedrawn(), 0);
}

TEST(LayerCache, OutsideARecordingCallsDrawAtOnce) {
    Canvas c;
    host::LayerCache cache;
    cache.begin(c.renderer, c.surface->format->format, 64, 48, SDL_Color{});
    cache.finish();
    // Not recording any more: the square reaches the surface.
    square(c.renderer, 0, 0, 64, SDL_Color{255, 0, 0, 255});
    SDL_RenderFlush(c.renderer);
    EXPECT_EQ(c.pixels()[0], 255);
}

// --- the game's screen -------------------------------------------------------------------------

TEST(LayerCache, AGameScreenLooksTheSameWithTheCache) {
    tossaro::Session session;
    ASSERT_TRUE(session.openScene("level01"));
    session.runFrames(2);
    // Start the level and throw the recorded swipe, so that things move over the still back.
    for (tossaro::ScriptedEvent ev : tossaro::loadInputScript(std::string(TOSSARO_CONTENT_DIR) +
                                                              "/solution/level01.json"))
        session.input().add(ev);
    auto direct = host::SdlRenderer::offscreen();
    auto cached = host::SdlRenderer::offscreen();
    cached->setLayerCache(true);
    ASSERT_NE(cached->layerCache(), nullptr);
    int servedFrames = 0, partFrames = 0;
    for (int f = 0; f < 150; ++f) {
        session.runFrames(1);
        direct->renderScreen(session.engine());
        cached->renderScreen(session.engine());
        host::RgbImage a, b;
        ASSERT_TRUE(direct->readPixels(a));
        ASSERT_TRUE(cached->readPixels(b));
        ASSERT_EQ(a.rgb, b.rgb) << "frame " << f;
        const host::LayerCache& lc = *cached->layerCache();
        servedFrames += lc.lastKept() > 0;
        partFrames += lc.lastKept() > 0 && lc.lastKept() < lc.lastCalls();
    }
    // The cache served most frames, and some of them only in part (something moved on top).
    EXPECT_GT(servedFrames, 100);
    EXPECT_GT(partFrames, 10);
}

} // namespace
