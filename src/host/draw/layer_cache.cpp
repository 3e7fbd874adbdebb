/*
 * Records a frame's draw calls between begin() and finish(), then puts them on the renderer's
 * current target, taking the ones that repeat from one kept texture. drawGeometry() and
 * clearTarget() go to the cache while gRecording is set for their renderer, and straight to SDL
 * otherwise. finish() asks servedCalls() whether the texture still fits this frame, then
 * keepableCalls() whether a fuller one is worth drawing, and replays the calls the texture does
 * not cover. Calls are matched by hash, so previous_ and keptHashes_ need no vertices of older
 * frames.
 */
#include "host/draw/layer_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace host {

namespace {

// Compared with keptGeneration_ in servedCalls(): one texture freed through destroyTexture() puts
// the kept textures drawn before that out of use.
std::uint64_t gGeneration = 0;     // textures freed so far
LayerCache* gRecording = nullptr;  // the cache recording now, if any
// Read only together with gRecording, so clearing gRecording alone ends a recording.
SDL_Renderer* gRecordingFor = nullptr;

// Takes the hash so far and returns it with these bytes folded in, so chained calls hash several
// fields as one run in which order counts.
std::uint64_t mix(std::uint64_t h, const void* data, size_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

bool sameColour(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The comparisons are strict: boxes that only share an edge do not meet. Along x with a margin of
// 24, a box ending at 100 meets one starting at 120 (120 - 24 = 96 < 100) but not one starting at
// 130 (106).
template <class B> bool meet(const B& a, const B& b, float margin = 0.0f) {
    return a.x0 - margin < b.x1 && b.x0 - margin < a.x1 && a.y0 - margin < b.y1 &&
           b.y0 - margin < a.y1;
}

} // namespace

void drawGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                  const int* indices, int indexCount) {
    if (gRecording && gRecordingFor == r) {
        gRecording->record(texture, vertices, count, indices, indexCount);
        return;
    }
    SDL_RenderGeometry(r, texture, vertices, count, indices, indexCount);
}

// While recording, nothing reaches the renderer here: the colour replaces the one given to
// begin(), and finish() clears with it.
void clearTarget(SDL_Renderer* r, SDL_Color colour) {
    if (gRecording && gRecordingFor == r) {
        // What was recorded before is cleared away.
        gRecording->clear_ = colour;
        gRecording->vertices_.clear();
        gRecording->indices_.clear();
        gRecording->calls_.clear();
        return;
    }
    SDL_SetRenderDrawColor(r, colour.r, colour.g, colour.b, 255);
    SDL_RenderClear(r);
}

LayerCache::~LayerCache() {
    reset();
}

void destroyTexture(SDL_Texture* texture) {
    ++gGeneration;
    SDL_DestroyTexture(texture);
}

void LayerCache::reset() {
    // The destructor comes here too; without this line drawGeometry() would go on recording into a
    // cache that is gone.
    if (gRecording == this) gRecording = nullptr;
    if (kept_) SDL_DestroyTexture(kept_);
    kept_ = nullptr;
    keptHashes_.clear();
    // With no frame before to compare with, the next frame finds nothing to keep, so a texture is
    // drawn in the second frame at the earliest.
    previous_.clear();
}

void LayerCache::begin(SDL_Renderer* r, Uint32 format, int width, int height, SDL_Color clear) {
    // A texture belongs to the renderer that made it, so the kept one cannot be used with another.
    if (renderer_ && renderer_ != r) reset();
    renderer_ = r;
    format_ = format;
    width_ = width;
    height_ = height;
    clear_ = clear;
    vertices_.clear();
    indices_.clear();
    calls_.clear();
    gRecording = this;
    gRecordingFor = r;
}

void LayerCache::record(SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                        const int* indices, int indexCount) {
    if (count <= 0 || !vertices) return;
    Call c{};
    c.texture = texture;
    // The blend mode is read now because it may be changed again before finish() replays the call.
    if (texture)
        SDL_GetTextureBlendMode(texture, &c.blend);
    else
        SDL_GetRenderDrawBlendMode(renderer_, &c.blend);
    c.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    c.vertexCount = static_cast<std::uint32_t>(count);
    c.firstIndex = static_cast<std::uint32_t>(indices_.size());
    c.indexCount = indices && indexCount > 0 ? static_cast<std::uint32_t>(indexCount) : 0;
    // Indices stay relative to their own call: after a first call of 4 vertices the second has
    // firstVertex 4, and its index 0 means vertices_[4], because replay() passes a pointer already
    // moved by firstVertex.
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    if (c.indexCount) indices_.insert(indices_.end(), indices, indices + indexCount);
    std::uint64_t h = 14695981039346656037ull;
    h = mix(h, &texture, sizeof texture);
    h = mix(h, &c.blend, sizeof c.blend);
    h = mix(h, vertices, sizeof(SDL_Vertex) * static_cast<size_t>(count));
    h = mix(h, &c.indexCount, sizeof c.indexCount);
    if (c.indexCount) h = mix(h, indices, sizeof(int) * c.indexCount);
    c.hash = h;
    // Where its pixels can be: a vertex that is not a number leaves the box endless.
    float inf = INFINITY;
    // Starts inside out, so that the first vertex sets all four sides.
    c.box = {inf, inf, -inf, -inf};
    for (int i = 0; i < count; ++i) {
        float x = vertices[i].position.x, y = vertices[i].position.y;
        // std::min and std::max would pass over a NaN here and leave a box that is too small.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            c.box = {-inf, -inf, inf, inf};
            break;
        }
        c.box = {std::min(c.box.x0, x - 1), std::min(c.box.y0, y - 1), std::max(c.box.x1, x + 1),
                 std::max(c.box.y1, y + 1)};
    }
    calls_.push_back(c);
}

void LayerCache::replay(size_t i) {
    const Call& c = calls_[i];
    // The recorded mode is set for this one draw and the present one put back, so replaying leaves
    // no trace in the texture's or renderer's blend mode.
    SDL_BlendMode was = SDL_BLENDMODE_BLEND;
    if (c.texture) {
        SDL_GetTextureBlendMode(c.texture, &was);
        SDL_SetTextureBlendMode(c.texture, c.blend);
    } else {
        SDL_GetRenderDrawBlendMode(renderer_, &was);
        SDL_SetRenderDrawBlendMode(renderer_, c.blend);
    }
    SDL_RenderGeometry(renderer_, c.texture, vertices_.data() + c.firstVertex,
                       static_cast<int>(c.vertexCount),
                       c.indexCount ? indices_.data() + c.firstIndex : nullptr,
                       static_cast<int>(c.indexCount));
    if (c.texture)
        SDL_SetTextureBlendMode(c.texture, was);
    else
        SDL_SetRenderDrawBlendMode(renderer_, was);
}

bool LayerCache::servedCalls(std::vector<char>& kept) const {
    if (!kept_ || keptHashes_.empty() || keptGeneration_ != gGeneration ||
        keptFormat_ != format_ || keptWidth_ != width_ || keptHeight_ != height_ ||
        !sameColour(keptClear_, clear_))
        return false;
    // The kept calls, in their order, among this frame's.
    size_t k = 0;
    // With A, C kept and A, B, C recorded, A and C are marked and B is left to be drawn on top.
    // With C, A recorded only A is found, k stops at 1 of 2, and the texture cannot serve.
    for (size_t i = 0; i < calls_.size(); ++i)
        if (k < keptHashes_.size() && calls_[i].hash == keptHashes_[k]) {
            kept[i] = 1;
            ++k;
        }
    if (k < keptHashes_.size()) return false;
    // Nothing drawn on top may touch a kept call it came before.
    std::vector<Box> drawn;
    // The copy puts all kept calls down first. In A, B, C with B new, B may overlap A, which it
    // follows anyway, but not C, which belongs over it.
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (!kept[i]) {
            drawn.push_back(calls_[i].box);
            continue;
        }
        for (const Box& b : drawn)
            if (meet(b, calls_[i].box)) return false;
    }
    return true;
}

size_t LayerCache::keepableCalls(std::vector<char>& kept) const {
    if (!sameColour(previousClear_, clear_)) return 0;
    std::unordered_set<std::uint64_t> before(previous_.begin(), previous_.end());
    std::vector<Box> changing;
    size_t n = 0;
    for (size_t i = 0; i < calls_.size(); ++i) {
        const Call& c = calls_[i];
        // The margin counts only when choosing calls; servedCalls() tests without it. A changing
        // call can therefore move within the gap without the texture being drawn again.
        bool clear = before.count(c.hash) > 0 &&
                     std::none_of(changing.begin(), changing.end(),
                                  [&](const Box& b) { return meet(b, c.box, kMargin); });
        kept[i] = clear;
        // A call refused here counts as changing for the ones after it even if its hash is old,
        // since it will be drawn on top of the texture.
        if (clear)
            ++n;
        else
            changing.push_back(c.box);
    }
    return n;
}

// Draws the marked calls into the kept texture. False when there is no texture to draw into.
bool LayerCache::drawKept(const std::vector<char>& kept) {
    // The hashes go before anything can fail, so an early return cannot leave a texture that looks
    // fit to serve.
    keptHashes_.clear();
    if (!kept_ || keptFormat_ != format_ || keptWidth_ != width_ || keptHeight_ != height_) {
        if (kept_) SDL_DestroyTexture(kept_);
        kept_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (!kept_) return false;
        // The copy in finish() then replaces every pixel of the target, which is why that branch
        // does not clear first.
        SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
        keptFormat_ = format_;
        keptWidth_ = width_;
        keptHeight_ = height_;
    }
    // finish() may have been called with a texture as target, so it is remembered and put back on
    // both ways out.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, kept_) != 0) {
        SDL_SetRenderTarget(renderer_, target);
        return false;
    }
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
    SDL_RenderClear(renderer_);
    for (size_t i = 0; i < calls_.size(); ++i)
        if (kept[i]) {
            replay(i);
            keptHashes_.push_back(calls_[i].hash);
        }
    SDL_SetRenderTarget(renderer_, target);
    keptClear_ = clear_;
    keptGeneration_ = gGeneration;
    return true;
}

void LayerCache::finish() {
    if (gRecording == this) gRecording = nullptr;
    if (!renderer_) return;
    const size_t n = calls_.size();
    std::vector<char> kept(n, 0);
    bool serves = servedCalls(kept);
    size_t servedCount = serves ? keptHashes_.size() : 0;
    if (!serves) std::fill(kept.begin(), kept.end(), 0);

    // Draw the texture again when more calls could be kept than it holds (or it cannot serve),
    // unless that has been happening frame after frame.
    lastRedrawn_ = 0;
    bool redrew = false;
    if (backOff_ > 0) {
        --backOff_;
    } else {
        std::vector<char> keepable(n, 0);
        size_t count = keepableCalls(keepable);
        // If the texture serves 10 calls, 14 must be keepable to draw it again; if it cannot
        // serve, 4 are enough.
        if (count >= servedCount + kMinCalls && count >= static_cast<size_t>(kMinCalls)) {
            if (drawKept(keepable)) {
                kept = std::move(keepable);
                serves = true;
                lastRedrawn_ = static_cast<int>(count);
                redrew = true;
            } else {
                // drawKept() has already dropped the old hashes, so even a texture that served
                // until now is given up and every call is drawn directly.
                serves = false;
                std::fill(kept.begin(), kept.end(), 0);
            }
        }
    }
    // Two redraws in a row set 30: the next 30 frames only count down, and the one after may draw
    // the texture again. The old texture can still serve meanwhile.
    if (redrew && redrewBefore_) backOff_ = kBackOffFrames;
    redrewBefore_ = redrew;
    // A texture that fails to serve once is not tried again later; only drawKept() fills the
    // hashes anew.
    if (!serves) keptHashes_.clear();

    if (serves) {
        SDL_RenderCopy(renderer_, kept_, nullptr, nullptr);
    } else {
        SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
        SDL_RenderClear(renderer_);
    }
    int keptCount = 0;
    for (size_t i = 0; i < n; ++i) {
        if (serves && kept[i])
            ++keptCount;
        else
            replay(i);
    }
    lastKept_ = keptCount;
    // Stored during the back-off too, so keepableCalls() compares with the frame directly before
    // when it runs again.
    std::vector<std::uint64_t> hashes(n);
    for (size_t i = 0; i < n; ++i)
        hashes[i] = calls_[i].hash;
    previous_ = std::move(hashes);
    previousClear_ = clear_;
}

} // namespace host
