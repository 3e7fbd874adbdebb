#pragma once
// Keeps the unchanging part of the screen between frames. The software renderer spends most of
// a frame blending layers that did not move (sky, hills, the level's furniture, the HUD), so a
// frame's draw calls are first recorded. Calls that are the same as in the frame before are
// drawn once into a texture of the screen's size, and later frames copy the texture and draw
// only the other calls on top. A kept call that comes after one drawn on top would be covered
// by it in the wrong order, so a call is kept only where nothing drawn before it that changes
// touches it (with a margin, so that a small movement keeps the texture); a frame where a
// changing call comes to touch a kept one after it draws the texture again.
//
// The pixels are the same as drawing every call: the texture has the screen's pixel format, the
// kept calls are drawn into it exactly as onto the screen, it is copied without blending, and
// calls whose pixels do not meet can be drawn in any order.
//
// A call is the same when its texture, blend mode, vertices and indices are. A texture freed and
// another made at the same address could look the same, so freeing a sprite or text texture
// (destroyTexture) drops the kept texture.

#include <cstdint>
#include <vector>

#include <SDL.h>

namespace host {

/// Every draw call of the game's renderer: SDL_RenderGeometry, or recorded into the layer cache
/// that is recording for this renderer.
void drawGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                  const int* indices, int indexCount);

/// SDL_DestroyTexture, telling the layer caches: use it for every texture that may be drawn.
void destroyTexture(SDL_Texture* texture);

/// SDL_RenderClear in this colour (opaque), or the start of the recorded frame of the layer
/// cache recording for this renderer.
void clearTarget(SDL_Renderer* r, SDL_Color colour);

class LayerCache {
public:
    /// Fewer kept calls than this are not worth a copy of the whole screen, nor fewer new ones
    /// worth drawing the texture again.
    static constexpr int kMinCalls = 4;
    /// Pixels around a changing call that a kept call after it stays clear of.
    static constexpr float kMargin = 24.0f;
    /// Frames without drawing the texture again after two frames in a row did (something large
    /// is moving over much of the screen).
    static constexpr int kBackOffFrames = 30;

    LayerCache() = default;
    ~LayerCache();
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    /// Starts recording a frame of width x height pixels in this pixel format, cleared to
    /// `clear`; drawGeometry calls for this renderer are recorded until finish().
    void begin(SDL_Renderer* r, Uint32 format, int width, int height, SDL_Color clear);
    /// Draws the recorded frame onto the renderer's current target.
    void finish();
    /// Frees the kept texture (the renderer is going away).
    void reset();

    /// Calls of the last frame, how many of them came from the kept texture, and how many of
    /// those were drawn into it in that frame.
    int lastCalls() const { return static_cast<int>(calls_.size()); }
    int lastKept() const { return lastKept_; }
    int lastRedrawn() const { return lastRedrawn_; }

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
    void record(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                int indexCount);
    void replay(size_t i);
    /// Marks the calls the kept texture holds; false when it cannot serve this frame.
    bool servedCalls(std::vector<char>& kept) const;
    /// Marks the calls worth keeping: the same as in the frame before, clear of what changes.
    size_t keepableCalls(std::vector<char>& kept) const;
    bool drawKept(const std::vector<char>& kept);

    SDL_Renderer* renderer_ = nullptr;
    Uint32 format_ = 0;
    int width_ = 0, height_ = 0;
    SDL_Color clear_{};
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Call> calls_;
    std::vector<std::uint64_t> previous_; // hashes of the frame before
    SDL_Color previousClear_{};

    SDL_Texture* kept_ = nullptr;
    std::vector<std::uint64_t> keptHashes_; // the calls the texture holds, in order
    SDL_Color keptClear_{};
    Uint32 keptFormat_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    std::uint64_t keptGeneration_ = 0;
    int lastKept_ = 0;
    int lastRedrawn_ = 0;
    bool redrewBefore_ = false; // in the frame before
    int backOff_ = 0;
};

} // namespace host
