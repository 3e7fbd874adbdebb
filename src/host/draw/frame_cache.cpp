/*
 * Records a frame's draw calls and repaints only the screen regions where they differ from the
 * frame before. Between begin and finish, drawGeometry and clearTarget send their work into the
 * recording cache instead of to SDL. Then finish compares the calls with the previous frame's
 * hashes and boxes, replays what is needed into a kept texture and copies that to the render
 * target. A global count of freed textures, shared by the caches, forces a full redraw when a
 * texture address may have been reused.
 */
#include "host/draw/frame_cache.hpp"

#include <algorithm>
#include <cmath>

#include "host/fnv1a.hpp"

namespace host {

namespace {

std::uint64_t gGeneration = 0;    // textures freed so far
// One cache records at a time: a begin on another cache takes over. Calls for a renderer other
// than gRecordingFor go straight to SDL.
FrameCache* gRecording = nullptr; // the cache recording now, if any
SDL_Renderer* gRecordingFor = nullptr;

bool sameColour(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool meet(const SDL_Rect& a, const SDL_Rect& b) {
    // Rectangles that only share an edge do not meet: x 0 to 10 and x 10 to 15 have no pixel in
    // common.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

void drawGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                  const int* indices, int indexCount) {
    if (gRecording && gRecordingFor == r) {
        // Vertices and indices are copied, so the caller may reuse its buffers at once. The
        // texture is kept as a pointer and must live until finish().
        gRecording->record(texture, vertices, count, indices, indexCount);
        return;
    }
    SDL_RenderGeometry(r, texture, vertices, count, indices, indexCount);
}

void destroyTexture(SDL_Texture* texture) {
    ++gGeneration;
    SDL_DestroyTexture(texture);
}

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

FrameCache::~FrameCache() {
    reset();
}

void FrameCache::reset() {
    if (gRecording == this) gRecording = nullptr;
    // Call this while the renderer still exists, since SDL frees a renderer's textures along with
    // it. The kept screen is not part of any recorded call, so freeing it need not raise
    // gGeneration.
    if (screen_) SDL_DestroyTexture(screen_);
    screen_ = nullptr;
    previous_.clear();
}

void FrameCache::begin(SDL_Renderer* r, Uint32 format, int width, int height) {
    // A texture belongs to the renderer that made it, so the kept screen is of no use to another
    // one.
    if (renderer_ && renderer_ != r) reset();
    renderer_ = r;
    format_ = format;
    width_ = width;
    height_ = height;
    clear_ = SDL_Color{0, 0, 0, 255};
    // Only the recording is emptied; screen_ and previous_ stay for the comparison in finish().
    vertices_.clear();
    indices_.clear();
    calls_.clear();
    gRecording = this;
    gRecordingFor = r;
}

void FrameCache::record(SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                        const int* indices, int indexCount) {
    if (count <= 0 || !vertices) return;
    Call c{};
    c.texture = texture;
    // The blend mode is taken now because the caller may change it before the call is replayed.
    if (texture)
        SDL_GetTextureBlendMode(texture, &c.blend);
    else
        SDL_GetRenderDrawBlendMode(renderer_, &c.blend);
    // Offsets are stored, not pointers, because the vectors may move as they grow.
    c.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    c.vertexCount = static_cast<std::uint32_t>(count);
    c.firstIndex = static_cast<std::uint32_t>(indices_.size());
    c.indexCount = indices && indexCount > 0 ? static_cast<std::uint32_t>(indexCount) : 0;
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    if (c.indexCount) indices_.insert(indices_.end(), indices, indices + indexCount);
    // The offsets stay out of the hash, so a call still matches when calls before it appear, go or
    // change size.
    std::uint64_t h = fnv1a(&texture, sizeof texture);
    h = fnv1a(&c.blend, sizeof c.blend, h);
    h = fnv1a(vertices, sizeof(SDL_Vertex) * static_cast<size_t>(count), h);
    h = fnv1a(&c.indexCount, sizeof c.indexCount, h);
    if (c.indexCount) h = fnv1a(indices, sizeof(int) * c.indexCount, h);
    c.hash = h;
    // Where its pixels can be; a vertex that is not a number could put them anywhere.
    const float inf = INFINITY;
    // The box starts inside out, so the first vertex sets every side: (10, 20) gives 9, 19, 11,
    // 21.
    c.box = {inf, inf, -inf, -inf};
    for (int i = 0; i < count; ++i) {
        float x = vertices[i].position.x, y = vertices[i].position.y;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            c.box = {-inf, -inf, inf, inf};
            break;
        }
        c.box = {std::min(c.box.x0, x - 1), std::min(c.box.y0, y - 1), std::max(c.box.x1, x + 1),
                 std::max(c.box.y1, y + 1)};
    }
    calls_.push_back(c);
}

void FrameCache::replay(const Call& c) {
    // The current mode is put back afterwards, so replaying leaves the blend state as it was
    // found.
    SDL_BlendMode was = SDL_BLENDMODE_BLEND;
    if (c.texture) {
        SDL_GetTextureBlendMode(c.texture, &was);
        SDL_SetTextureBlendMode(c.texture, c.blend);
    } else {
        SDL_GetRenderDrawBlendMode(renderer_, &was);
        SDL_SetRenderDrawBlendMode(renderer_, c.blend);
    }
    SDL_RenderGeometry(
        renderer_, c.texture, vertices_.data() + c.firstVertex, static_cast<int>(c.vertexCount),
        c.indexCount ? indices_.data() + c.firstIndex : nullptr, static_cast<int>(c.indexCount));
    if (c.texture)
        SDL_SetTextureBlendMode(c.texture, was);
    else
        SDL_SetRenderDrawBlendMode(renderer_, was);
}

std::vector<SDL_Rect> FrameCache::changedRegions(bool& all) const {
    all = true;
    std::vector<SDL_Rect> regions;
    // Without a kept screen there is nothing to build on, and a new clear colour changes the
    // background everywhere. After a texture was freed, equal hashes no longer prove equal
    // pictures.
    if (!screen_ || generation_ != gGeneration || !sameColour(previousClear_, clear_))
        return regions;
    auto add = [&](const Box& b) {
        // Clamping comes before the casts because a box can be infinite, which does not fit an
        // int. On a screen 800 wide, x from 790.2 to 810 becomes 790 with width 10.
        float x0 = std::max(b.x0, 0.0f), y0 = std::max(b.y0, 0.0f);
        float x1 = std::min(b.x1, static_cast<float>(width_));
        float y1 = std::min(b.y1, static_cast<float>(height_));
        if (!(x0 < x1 && y0 < y1)) return; // off the screen
        int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
        int ix1 = static_cast<int>(std::ceil(x1)), iy1 = static_cast<int>(std::ceil(y1));
        regions.push_back({ix0, iy0, ix1 - ix0, iy1 - iy0});
    };
    // This frame's calls matched in order with the frame before's: what is matched is drawn the
    // same and in the same order; the rest changed, where it is now and where it was.
    std::vector<char> matched(previous_.size(), 0);
    size_t from = 0;
    for (const Call& c : calls_) {
        // If the frame before had A B C and this one has A C D, then A and C match, and the old
        // box of B and the new box of D are redrawn. A call without a match leaves from where it
        // was, so later calls can still match. Swapped calls never both match, so a changed order
        // is redrawn too.
        size_t k = from;
        while (k < previous_.size() && previous_[k].hash != c.hash)
            ++k;
        if (k < previous_.size()) {
            matched[k] = 1;
            from = k + 1;
        } else {
            add(c.box);
        }
    }
    for (size_t k = 0; k < previous_.size(); ++k)
        if (!matched[k]) add(previous_[k].box);
    // Regions that meet become one, until none meet.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < regions.size() && !merged; ++i)
            for (size_t j = i + 1; j < regions.size(); ++j)
                if (meet(regions[i], regions[j])) {
                    // The union can reach regions already passed, so the scan starts over after
                    // each merge.
                    regions[i] = unite(regions[i], regions[j]);
                    regions.erase(regions.begin() + static_cast<long>(j));
                    merged = true;
                    break;
                }
    }
    long long area = 0;
    // The regions no longer overlap, so no pixel is counted twice.
    for (const SDL_Rect& r : regions)
        area += static_cast<long long>(r.w) * r.h;
    // On 800 x 600, more than 240000 changed pixels mean a full redraw; exactly half is still done
    // by region.
    all = static_cast<double>(area) > kMaxDirtyShare * width_ * height_;
    if (all) regions.clear();
    return regions;
}

void FrameCache::redraw(const SDL_Rect& region) {
    SDL_RenderSetClipRect(renderer_, &region);
    SDL_BlendMode was;
    SDL_GetRenderDrawBlendMode(renderer_, &was);
    // The background must replace the old pixels, not blend with them. A filled rectangle is used
    // because SDL_RenderClear ignores the clip rectangle.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
    SDL_RenderFillRect(renderer_, &region);
    SDL_SetRenderDrawBlendMode(renderer_, was);
    for (const Call& c : calls_) {
        // Unchanged calls that reach the region are replayed as well, in recorded order, because
        // the fill has just wiped them there.
        if (!(c.box.x0 < region.x + region.w && region.x < c.box.x1 &&
              c.box.y0 < region.y + region.h && region.y < c.box.y1))
            continue;
        replay(c);
        ++lastDrawn_;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void FrameCache::finish() {
    if (gRecording == this) gRecording = nullptr;
    if (!renderer_) return;
    lastDrawn_ = 0;
    lastPixels_ = 0;
    if (screen_) {
        int w = 0, h = 0;
        Uint32 f = 0;
        SDL_QueryTexture(screen_, &f, nullptr, &w, &h);
        // A kept screen of another size or format cannot be reused; dropping it makes
        // changedRegions ask for a full redraw.
        if (f != format_ || w != width_ || h != height_) {
            SDL_DestroyTexture(screen_);
            screen_ = nullptr;
        }
    }
    bool all = true;
    // This must run before the texture is created: a new one has undefined contents, and the null
    // screen_ is what sets all.
    std::vector<SDL_Rect> regions = changedRegions(all);
    if (!screen_) {
        screen_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, width_, height_);
        // Without blending, the final copy overwrites the target whatever alpha the kept pixels
        // have.
        if (screen_) SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    }
    // The caller's target is remembered because drawing into screen_ replaces it.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    bool intoScreen = screen_ && SDL_SetRenderTarget(renderer_, screen_) == 0;
    if (!intoScreen) {
        // No texture to keep the screen in: every frame is drawn whole, as without the cache.
        SDL_SetRenderTarget(renderer_, target);
        all = true;
    }
    if (all) {
        SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
        SDL_RenderClear(renderer_);
        for (const Call& c : calls_)
            replay(c);
        lastDrawn_ = static_cast<int>(calls_.size());
        lastPixels_ = static_cast<long long>(width_) * height_;
    } else {
        for (const SDL_Rect& r : regions) {
            redraw(r);
            lastPixels_ += static_cast<long long>(r.w) * r.h;
        }
    }
    if (intoScreen) {
        SDL_SetRenderTarget(renderer_, target);
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
        generation_ = gGeneration;
        previous_.clear();
        // Hash and box are enough for the next comparison, so this frame's vertices need not
        // outlive the next begin().
        for (const Call& c : calls_)
            previous_.push_back({c.hash, c.box});
        previousClear_ = clear_;
    } else {
        previous_.clear();
    }
}

} // namespace host
