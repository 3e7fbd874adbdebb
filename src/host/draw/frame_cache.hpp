#pragma once
// Redraws only what changed on the screen. The software renderer spends most of a frame
// blending layers that did not move (sky, hills, the level's furniture, the HUD), so a frame's
// draw calls are first recorded and compared with the frame before's: the screen is kept in a
// texture, and only the regions where a call appeared, went or changed are drawn again into it
// (each region cleared, then every call that reaches it, in order, clipped to it); the texture
// is then copied to the screen. A call is the same when its texture, blend mode, vertices and
// indices are; a pixel that no changed call reaches is covered by the same calls in the same
// order as before, so it keeps its colour. When much of the screen changes, all of it is drawn.
//
// A texture freed and another made at the same address could look the same, so freeing a
// sprite or text texture (destroyTexture) makes the next frame draw everything.

#include <cstdint>
#include <vector>

#include <SDL.h>

namespace host {

/// Every draw call of the game's renderer: SDL_RenderGeometry, or recorded into the frame cache
/// that is recording for this renderer.
void drawGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                  const int* indices, int indexCount);

/// SDL_DestroyTexture, telling the frame caches: use it for every texture that may be drawn.
void destroyTexture(SDL_Texture* texture);

/// SDL_RenderClear in this colour (opaque), or the start of the recorded frame of the frame
/// cache recording for this renderer.
void clearTarget(SDL_Renderer* r, SDL_Color colour);

class FrameCache {
public:
    /// Changed regions covering more than this share of the screen: draw all of it.
    static constexpr double kMaxDirtyShare = 0.5;

    FrameCache() = default;
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    /// Starts recording a frame of width x height pixels in this pixel format; drawGeometry and
    /// clearTarget calls for this renderer are recorded until finish().
    void begin(SDL_Renderer* r, Uint32 format, int width, int height);
    /// Draws the recorded frame onto the renderer's current target.
    void finish();
    /// Frees the kept screen (the renderer is going away).
    void reset();

    /// Calls of the last frame; how many were drawn (once per region they reach); how many
    /// pixels were drawn again (the whole screen when everything was).
    int lastCalls() const { return static_cast<int>(calls_.size()); }
    int lastDrawn() const { return lastDrawn_; }
    long long lastPixels() const { return lastPixels_; }

private:
    friend void drawGeometry(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*,
                             int);
    friend void clearTarget(SDL_Renderer*, SDL_Color);
    struct Box {
        float x0, y0, x1, y1; // pixels, one more on every side than the vertices reach
    };
    struct Call {
        SDL_Texture* texture;
        SDL_BlendMode blend;
        std::uint32_t firstVertex, vertexCount, firstIndex, indexCount;
        std::uint64_t hash;
        Box box;
    };
    struct Drawn {
        std::uint64_t hash;
        Box box;
    };
    void record(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                int indexCount);
    void replay(const Call& c);
    /// The regions to draw again, merged where they meet; empty with `all` set when everything
    /// must be drawn.
    std::vector<SDL_Rect> changedRegions(bool& all) const;
    void redraw(const SDL_Rect& region);

    SDL_Renderer* renderer_ = nullptr;
    Uint32 format_ = 0;
    int width_ = 0, height_ = 0;
    SDL_Color clear_{};
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Call> calls_;

    SDL_Texture* screen_ = nullptr; // what the screen showed after the frame before
    std::vector<Drawn> previous_;   // that frame's calls
    SDL_Color previousClear_{};
    std::uint64_t generation_ = 0;  // textures freed when it was drawn
    int lastDrawn_ = 0;
    long long lastPixels_ = 0;
};

} // namespace host
