#include "host/draw/sdl_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "host/draw/camera.hpp"
#include "host/draw/image_cache.hpp"
#include "host/draw/frame_cache.hpp"
#include "host/draw/renderers.hpp"
#include "host/draw/text_cache.hpp"
#include "host/draw/trail.hpp"
#include "host/log.hpp"
#include "host/rope/rope_line.hpp"
#include "host/scene/game_object.hpp"
#include "host/services/ads.hpp"
#include "host/softbody/soft_body.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"

namespace host {

namespace {

/// A rectangle in SDL pixels: origin top left, y down.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Geometry further than this from the screen (pixels) is clipped before SDL sees it: SDL
// converts vertices to integers, and a level never draws anything near that far out.
constexpr float kFarPixels = 1 << 20;
// Largest font size drawn (pixels); bigger texts are drawn at this size.
constexpr float kMaxTextPixels = 1024.0f;

bool finite(SDL_FPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool far(SDL_FPoint p) {
    return std::abs(p.x) > kFarPixels || std::abs(p.y) > kFarPixels;
}

Uint8 channel(float v) {
    if (!(v > 0.0f)) return 0; // NaN too
    return static_cast<Uint8>(std::lround(std::min(v, 1.0f) * 255.0f));
}
SDL_Color toSdl(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

constexpr Color rgb(unsigned hex, float alpha = 1.0f) {
    return {static_cast<float>((hex >> 16) & 0xff) / 255.0f,
            static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f,
            alpha};
}

/// World units to SDL pixels through an orthographic camera, as camera.hpp defines it.
struct WorldView {
    Vec2 centre;
    float halfHeight = 1.0f;
    float width = 1.0f, height = 1.0f; // pixels

    float pixelsPerUnit() const { return height / (2.0f * halfHeight); }
    SDL_FPoint toPixel(Vec2 w) const {
        float aspect = width / height;
        float px = ((w.x - centre.x) / (2.0f * halfHeight * aspect) + 0.5f) * width;
        float py = ((w.y - centre.y) / (2.0f * halfHeight) + 0.5f) * height;
        return {px, height - py};
    }
};

// Quads take corners in the order bottom left, bottom right, top right, top left (as seen
// unrotated). SDL's software renderer draws large textured triangles wrongly (steps along the
// diagonal, and reads past the target for some sizes), so a quad goes out as a grid of cells of
// at most 256 pixels a side.

/// A quad as a grid of cells, positions and texture coordinates interpolated, rows from the
/// bottom edge up: triangles, which SDL draws alike however the screen is clipped.
void triangleGrid(const SDL_FPoint pos[4], const SDL_FPoint uv[4], SDL_Color color,
                  std::vector<SDL_Vertex>& v, std::vector<int>& idx) {
    constexpr float kMaxCellPixels = 256.0f;
    constexpr float kMaxCells = 64.0f; // a side
    auto dist = [](SDL_FPoint a, SDL_FPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
    auto cells = [&](float length) {
        return static_cast<int>(std::clamp(std::ceil(length / kMaxCellPixels), 1.0f, kMaxCells));
    };
    int cols = cells(std::max(dist(pos[0], pos[1]), dist(pos[3], pos[2])));
    int rows = cells(std::max(dist(pos[0], pos[3]), dist(pos[1], pos[2])));
    auto mix = [](SDL_FPoint a, SDL_FPoint b, float t) {
        return SDL_FPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    v.reserve(static_cast<size_t>((cols + 1) * (rows + 1)));
    for (int j = 0; j <= rows; ++j) {
        float t = static_cast<float>(j) / static_cast<float>(rows);
        SDL_FPoint left = mix(pos[0], pos[3], t), right = mix(pos[1], pos[2], t);
        SDL_FPoint uvLeft = mix(uv[0], uv[3], t), uvRight = mix(uv[1], uv[2], t);
        for (int i = 0; i <= cols; ++i) {
            float s = static_cast<float>(i) / static_cast<float>(cols);
            v.push_back(SDL_Vertex{mix(left, right, s), color, mix(uvLeft, uvRight, s)});
        }
    }
    idx.reserve(static_cast<size_t>(cols * rows * 6));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            int a = j * (cols + 1) + i, b = a + 1, c = a + cols + 2, d = a + cols + 1;
            idx.insert(idx.end(), {a, b, c, a, c, d});
        }
}

/// The grid of a quad that SDL can draw as rectangles, added to `v` and `idx`; false (nothing
/// added) for a quad it cannot. SDL's software renderer
/// turns two triangles that make an upright rectangle, given top left first, into a fill or a
/// copy, 2 to 12 times faster than drawing the triangles (a 768 x 965 sky: 0.5 ms, not 6). It
/// is used where that draws the same pixels whatever part of the screen is clipped (which the
/// window's frame cache relies on): a fill, and a texture at one texel a pixel, placed on whole
/// pixels and cut at whole texels (a quad within a pixel of its texture's size is drawn at it). A scaled copy samples differently when clipped, so a quad
/// that scales, turns or flips its texture keeps to triangles.
bool rectangleGrid(SDL_Texture* texture, const SDL_FPoint pos[4], const SDL_FPoint uv[4],
                   SDL_Color color, std::vector<SDL_Vertex>& v, std::vector<int>& idx) {
    const float x0 = pos[3].x, y0 = pos[3].y, x1 = pos[1].x, y1 = pos[1].y;
    bool upright = pos[0].x == x0 && pos[2].x == x1 && pos[0].y == y1 && pos[2].y == y0 &&
                   x1 > x0 && y1 > y0;
    if (!upright) return false;
    auto quad = [&](SDL_FPoint a, SDL_FPoint b, SDL_FPoint ua, SDL_FPoint ub) {
        int first = static_cast<int>(v.size());
        v.push_back({{a.x, a.y}, color, {ua.x, ua.y}});
        v.push_back({{b.x, a.y}, color, {ub.x, ua.y}});
        v.push_back({{b.x, b.y}, color, {ub.x, ub.y}});
        v.push_back({{a.x, b.y}, color, {ua.x, ub.y}});
        idx.insert(idx.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    };
    if (!texture) {
        quad({x0, y0}, {x1, y1}, {0, 0}, {0, 0});
        return true;
    }
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0)
        return false;
    const float u0 = uv[3].x, v0 = uv[3].y, u1 = uv[1].x, v1 = uv[1].y;
    bool unflipped = uv[0].x == u0 && uv[2].x == u1 && uv[0].y == v1 && uv[2].y == v0 &&
                     u1 > u0 && v1 > v0;
    if (!unflipped) return false;
    // Sprites are rasterised at the size they are drawn, rounded to whole pixels: within a
    // pixel of its texels a quad is drawn at their size.
    auto whole = [](float f) { return std::abs(f - std::round(f)) < 0.01f; };
    const float tx0 = u0 * tw, ty0 = v0 * th, tw1 = (u1 - u0) * tw, th1 = (v1 - v0) * th;
    if (!whole(tx0) || !whole(ty0) || !whole(tw1) || !whole(th1) ||
        !(std::abs(tw1 - (x1 - x0)) < 1.0f) || !(std::abs(th1 - (y1 - y0)) < 1.0f))
        return false;
    // SDL truncates texel positions to integers: a cut a little past its texel (far more than
    // the float's error) stays on it.
    auto texel = [](float t, int size) {
        return t >= static_cast<float>(size) ? 1.0f : (t + 1.0f / 64) / static_cast<float>(size);
    };
    const float left = std::round(x0), top = std::round(y0);
    const int cols = static_cast<int>(std::round(tw1)), rows = static_cast<int>(std::round(th1));
    const int ox = static_cast<int>(std::round(tx0)), oy = static_cast<int>(std::round(ty0));
    constexpr int kCell = 256; // as the triangle grid's cells, for the same reason
    for (int j = 0; j < rows; j += kCell)
        for (int i = 0; i < cols; i += kCell) {
            int i1 = std::min(i + kCell, cols), j1 = std::min(j + kCell, rows);
            quad({left + static_cast<float>(i), top + static_cast<float>(j)},
                 {left + static_cast<float>(i1), top + static_cast<float>(j1)},
                 {texel(static_cast<float>(ox + i), tw), texel(static_cast<float>(oy + j), th)},
                 {texel(static_cast<float>(ox + i1), tw), texel(static_cast<float>(oy + j1), th)});
        }
    return true;
}

/// `opaque`: the texture has no pixel that is not fully opaque (ImageCache::opaque); with an
/// opaque colour the quad then replaces what is under it, which SDL does without blending.
void drawGrid(SDL_Renderer* r, SDL_Texture* texture, const SDL_FPoint pos[4],
              const SDL_FPoint uv[4], SDL_Color color, bool opaque) {
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    if (!rectangleGrid(texture, pos, uv, color, v, idx)) {
        v.clear();
        idx.clear();
        triangleGrid(pos, uv, color, v, idx);
    }
    bool replaces = color.a == 255 && (!texture || opaque);
    if (replaces) {
        if (texture)
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        else
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    }
    drawGeometry(r, texture, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
    if (replaces) {
        if (texture)
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        else
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }
}

/// The part of a parallelogram (corners as drawQuad takes them) that lies within `margin`
/// pixels of a screen of width x height, in its own coordinates: s along bottom left to bottom
/// right, t along bottom left to top left, each within 0..1. False when no part of it is
/// there or it has no area. A rotated quad's part is the bounds of the screen seen in s and t,
/// which may be a little more than what is seen.
bool partNear(const SDL_FPoint pos[4], double width, double height, double margin, double& s0,
              double& s1, double& t0, double& t1) {
    double ex = double(pos[1].x) - pos[0].x, ey = double(pos[1].y) - pos[0].y;
    double fx = double(pos[3].x) - pos[0].x, fy = double(pos[3].y) - pos[0].y;
    double det = ex * fy - ey * fx;
    if (!(std::abs(det) > 1e-9) || !std::isfinite(det)) return false; // no area to draw
    s0 = 1, s1 = 0, t0 = 1, t1 = 0;
    for (double x : {-margin, width + margin})
        for (double y : {-margin, height + margin}) {
            double dx = x - pos[0].x, dy = y - pos[0].y;
            double s = (dx * fy - dy * fx) / det, t = (ex * dy - ey * dx) / det;
            s0 = std::min(s0, s), s1 = std::max(s1, s), t0 = std::min(t0, t), t1 = std::max(t1, t);
        }
    s0 = std::max(s0, 0.0), s1 = std::min(s1, 1.0), t0 = std::max(t0, 0.0), t1 = std::min(t1, 1.0);
    return s0 < s1 && t0 < t1;
}

/// A quad as drawGrid takes it. Corners that are not numbers skip the quad; one that reaches
/// far past the screen is cut down to the part around the screen first. The quads drawn are
/// parallelograms (a rectangle rotated and scaled), so the part is found in the quad's own
/// coordinates: s along bottom left to bottom right, t along bottom left to top left.
/// A colour of alpha 0 draws nothing, and is skipped.
void drawQuad(SDL_Renderer* r, SDL_Texture* texture, const SDL_FPoint pos[4],
              const SDL_FPoint uv[4], SDL_Color color, bool opaque = false) {
    if (color.a == 0 || !std::all_of(pos, pos + 4, finite)) return;
    if (!std::any_of(pos, pos + 4, far)) {
        drawGrid(r, texture, pos, uv, color, opaque);
        return;
    }
    SDL_Rect view{};
    SDL_RenderGetViewport(r, &view);
    double margin = std::max(view.w, view.h); // the part drawn reaches this far past the screen
    double s0, s1, t0, t1;
    if (!partNear(pos, view.w, view.h, margin, s0, s1, t0, t1)) return;
    double ex = double(pos[1].x) - pos[0].x, ey = double(pos[1].y) - pos[0].y;
    double fx = double(pos[3].x) - pos[0].x, fy = double(pos[3].y) - pos[0].y;
    auto at = [&](double s, double t) {
        return SDL_FPoint{static_cast<float>(pos[0].x + ex * s + fx * t),
                          static_cast<float>(pos[0].y + ey * s + fy * t)};
    };
    auto uvAt = [&](double s, double t) { // as drawGrid interpolates them
        auto mix = [](SDL_FPoint a, SDL_FPoint b, double k) {
            return SDL_FPoint{static_cast<float>(a.x + (b.x - a.x) * k),
                              static_cast<float>(a.y + (b.y - a.y) * k)};
        };
        return mix(mix(uv[0], uv[3], t), mix(uv[1], uv[2], t), s);
    };
    const SDL_FPoint part[4] = {at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)};
    const SDL_FPoint partUv[4] = {uvAt(s0, t0), uvAt(s1, t0), uvAt(s1, t1), uvAt(s0, t1)};
    if (!std::all_of(part, part + 4, finite) || std::any_of(part, part + 4, far)) return;
    drawGrid(r, texture, part, partUv, color, opaque);
}

void fillRect(SDL_Renderer* r, PixelRect p, Color c, SDL_Texture* texture = nullptr,
              float u1 = 1.0f, bool opaque = false) {
    if (p.w <= 0 || p.h <= 0) return;
    const SDL_FPoint pos[4] = {
        {p.x, p.y + p.h}, {p.x + p.w, p.y + p.h}, {p.x + p.w, p.y}, {p.x, p.y}};
    const SDL_FPoint uv[4] = {{0, 1}, {u1, 1}, {u1, 0}, {0, 0}};
    drawQuad(r, texture, pos, uv, toSdl(c), opaque);
}

void fillCircle(SDL_Renderer* r, SDL_FPoint centre, float radius, Color c) {
    constexpr int kSides = 40;
    if (!finite(centre) || far(centre) || !(radius > 0.0f && radius < kFarPixels)) return;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    SDL_Color col = toSdl(c);
    v.push_back({centre, col, {0, 0}});
    for (int i = 0; i <= kSides; ++i) {
        float a = static_cast<float>(i) / kSides * 2.0f * 3.14159265f;
        v.push_back(
            {{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}, col, {0, 0}});
        if (i > 0) idx.insert(idx.end(), {0, i, i + 1});
    }
    drawGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

TextAlign alignOf(const std::string& a) {
    if (a == "left") return TextAlign::Left;
    if (a == "right") return TextAlign::Right;
    return TextAlign::Center;
}

/// Draws text inside a pixel rectangle: aligned horizontally, centred vertically.
void drawText(SDL_Renderer* r, TextCache& texts, const std::string& text, PixelRect box,
              float pixelSize, TextAlign align, Color color) {
    if (!(pixelSize >= 0.5f) || !(box.w >= 0.0f)) return; // too small to see, or not a number
    int size = static_cast<int>(std::lround(std::min(pixelSize, kMaxTextPixels)));
    int wrap = box.w >= 1.0f ? static_cast<int>(std::min(box.w, kFarPixels)) : 0;
    TextCache::Rendered t = texts.get(text, size, align, wrap);
    if (!t.texture) return;
    float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
    float x = align == TextAlign::Left    ? box.x
              : align == TextAlign::Right ? box.x + box.w - w
                                          : box.x + (box.w - w) * 0.5f;
    float y = box.y + (box.h - h) * 0.5f;
    // Whole pixels keep the glyphs sharp.
    fillRect(r, {std::round(x), std::round(y), w, h}, color, t.texture);
}

/// Draws a line through pixel points: a strip of quads with mitred joints, coloured along its
/// length (at `fractions` of the whole line when given, else by the points' own distances); its
/// outline is a wider strip under it, reaching past both ends by the outline's width.
void drawLine(SDL_Renderer* renderer, const LineRenderer& l, const std::vector<SDL_FPoint>& pts,
              const std::vector<float>& fractions, float ppu) {
    size_t n = pts.size();
    std::vector<Vec2> normals(n - 1);
    std::vector<float> along(n, 0.0f);
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 d = Vec2{pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y};
        along[i + 1] = along[i] + d.length();
        d = d.normalized();
        normals[i] = {-d.y, d.x};
    }
    float total = along.back();
    auto colourAt = [&](size_t i) {
        float k = !fractions.empty() ? fractions[i] : total > 0 ? along[i] / total : 0.0f;
        return lerp(l.startColor, l.endColor, k);
    };
    auto strip = [&](float half, float past, auto colour) {
        std::vector<SDL_Vertex> verts;
        std::vector<int> idx;
        for (size_t i = 0; i < n; ++i) {
            Vec2 offset;
            Vec2 at{pts[i].x, pts[i].y};
            if (i == 0) {
                offset = normals[0] * half;
                at = at - Vec2{normals[0].y, -normals[0].x} * past; // back along the line
            } else if (i == n - 1) {
                offset = normals[n - 2] * half;
                at = at + Vec2{normals[n - 2].y, -normals[n - 2].x} * past;
            } else {
                Vec2 m = (normals[i - 1] + normals[i]).normalized();
                if (m.lengthSquared() < 0.5f) m = normals[i];
                offset = m * (half / std::max(dot(m, normals[i]), 0.5f)); // mitre at most 2x
            }
            SDL_Color c = toSdl(colour(i));
            verts.push_back({{at.x + offset.x, at.y + offset.y}, c, {0, 0}});
            verts.push_back({{at.x - offset.x, at.y - offset.y}, c, {0, 0}});
            if (i + 1 < n) {
                int a = static_cast<int>(2 * i);
                idx.insert(idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
            }
        }
        drawGeometry(renderer, nullptr, verts.data(), static_cast<int>(verts.size()),
                           idx.data(), static_cast<int>(idx.size()));
    };
    float half = std::clamp(l.width * ppu * 0.5f, 0.5f, kFarPixels);
    if (l.outlineWidth > 0.0f) {
        float border = std::clamp(l.outlineWidth * ppu, 1.0f, kFarPixels);
        float opaque = std::max({l.startColor.a, l.endColor.a, 1e-3f});
        strip(half + border, border, [&](size_t i) {
            Color c = l.outlineColor;
            c.a *= colourAt(i).a / opaque;
            return c;
        });
    }
    strip(half, 0.0f, colourAt);
}

/// A rope line: a strip along pixel points whose texture repeats `repeats` times over the
/// whole strip. Every repetition is its own run of quads with texture coordinates inside 0..1,
/// since not every SDL backend wraps coordinates past the texture's edge.
void drawTexturedStrip(SDL_Renderer* renderer, SDL_Texture* texture,
                       const std::vector<SDL_FPoint>& pts, float halfWidth, float repeats,
                       SDL_Color colour) {
    size_t n = pts.size();
    std::vector<Vec2> p(n), offset(n);
    std::vector<float> along(n, 0.0f);
    std::vector<Vec2> normals(n - 1);
    for (size_t i = 0; i < n; ++i)
        p[i] = {pts[i].x, pts[i].y};
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 d = p[i + 1] - p[i];
        along[i + 1] = along[i] + d.length();
        d = d.normalized();
        normals[i] = {-d.y, d.x};
    }
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            offset[i] = normals[0] * halfWidth;
        } else if (i == n - 1) {
            offset[i] = normals[n - 2] * halfWidth;
        } else {
            Vec2 m = (normals[i - 1] + normals[i]).normalized();
            if (m.lengthSquared() < 0.5f) m = normals[i];
            offset[i] = m * (halfWidth / std::max(dot(m, normals[i]), 0.5f));
        }
    }
    float total = along.back();
    if (!(total > 0.0f)) return;
    float perPixel = std::max(repeats, 1e-3f) / total; // texture repetitions per pixel
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    auto pair = [&](Vec2 at, Vec2 off, float u) {
        int base = static_cast<int>(verts.size());
        verts.push_back({{at.x + off.x, at.y + off.y}, colour, {u, 0.0f}});
        verts.push_back({{at.x - off.x, at.y - off.y}, colour, {u, 1.0f}});
        return base;
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        float u0 = along[i] * perPixel, u1 = along[i + 1] * perPixel;
        if (!(u1 > u0)) continue;
        // Cut the segment where the texture starts over.
        float from = u0;
        while (from < u1) {
            float tile = std::floor(from);
            float to = std::min(u1, tile + 1.0f);
            float s0 = (from - u0) / (u1 - u0), s1 = (to - u0) / (u1 - u0);
            auto mix = [&](Vec2 a, Vec2 b, float s) { return a + (b - a) * s; };
            int a = pair(mix(p[i], p[i + 1], s0), mix(offset[i], offset[i + 1], s0), from - tile);
            int b = pair(mix(p[i], p[i + 1], s1), mix(offset[i], offset[i + 1], s1), to - tile);
            idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
            from = to;
            if (verts.size() > 200000) break; // an absurd repetition count draws what it has
        }
    }
    drawGeometry(renderer, texture, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

/// A piece of a line, with where its points lie along the whole line (0 at its start, 1 at
/// its end).
struct LineRun {
    std::vector<SDL_FPoint> points;
    std::vector<float> fractions;
};

/// The pieces of a line through pixel points that lie within a screen's size of a width x
/// height screen (each segment cut with Liang and Barsky's method).
std::vector<LineRun> runsNear(const std::vector<SDL_FPoint>& pts, double width, double height) {
    double margin = std::max(width, height);
    double lo[2] = {-margin, -margin}, hi[2] = {width + margin, height + margin};
    std::vector<double> along(pts.size(), 0.0);
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        along[i + 1] =
            along[i] + std::hypot(double(pts[i + 1].x) - pts[i].x, double(pts[i + 1].y) - pts[i].y);
    double total = along.back();
    std::vector<LineRun> runs;
    bool open = false; // the last run goes on with the next segment
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double p[2] = {pts[i].x, pts[i].y};
        double d[2] = {double(pts[i + 1].x) - p[0], double(pts[i + 1].y) - p[1]};
        double t0 = 0.0, t1 = 1.0;
        for (int axis = 0; axis < 2 && t0 <= t1; ++axis) {
            if (d[axis] == 0.0) {
                if (p[axis] < lo[axis] || p[axis] > hi[axis]) t0 = 2.0;
                continue;
            }
            double a = (lo[axis] - p[axis]) / d[axis], b = (hi[axis] - p[axis]) / d[axis];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        double length = along[i + 1] - along[i];
        if (!(t0 < t1) || (t1 - t0) * length < 1e-3) {
            open = false;
            continue;
        }
        auto point = [&](double t) {
            return SDL_FPoint{static_cast<float>(p[0] + d[0] * t),
                              static_cast<float>(p[1] + d[1] * t)};
        };
        auto fraction = [&](double t) {
            return total > 0 ? static_cast<float>((along[i] + length * t) / total) : 0.0f;
        };
        if (!open || t0 > 0.0) {
            runs.push_back({{point(t0)}, {fraction(t0)}});
        }
        runs.back().points.push_back(point(t1));
        runs.back().fractions.push_back(fraction(t1));
        open = t1 >= 1.0;
    }
    return runs;
}

/// Reference resolution of the canvas a widget belongs to.
Vec2 referenceOf(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (Canvas* c = p->getComponent<Canvas>()) return c->referenceResolution;
    return {1080.0f, 1920.0f};
}

} // namespace

// ---------------------------------------------------------------------------

SdlRenderer::SdlRenderer(SDL_Renderer* windowRenderer) : fontPath_(TextCache::defaultFontPath()) {
    resetRenderer(windowRenderer);
    setFrameCache(true);
}

SdlRenderer::SdlRenderer(Offscreen)
    : drawsScreenEachFrame_(false), fontPath_(TextCache::defaultFontPath()) {
    ownsRenderer_ = true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen() {
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(Offscreen{}));
}

SdlRenderer::~SdlRenderer() {
    resetRenderer(nullptr);
}

void SdlRenderer::setFontPath(const std::string& path) {
    fontPath_ = path;
    if (renderer_) texts_ = std::make_unique<TextCache>(renderer_, fontPath_);
}

void SdlRenderer::setFrameCache(bool on) {
    if (!on)
        frames_.reset();
    else if (!frames_)
        frames_ = std::make_unique<FrameCache>();
}

void SdlRenderer::resetRenderer(SDL_Renderer* renderer) {
    // Textures belong to their renderer: they go first.
    if (frames_) frames_->reset();
    images_.reset();
    texts_.reset();
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetWidth_ = targetHeight_ = 0;
    if (ownsRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    renderer_ = renderer;
    drawnScreen_ = false;
    if (renderer_) {
        images_ = std::make_unique<ImageCache>(renderer_);
        texts_ = std::make_unique<TextCache>(renderer_, fontPath_);
    }
}

void SdlRenderer::ensureSurface(int width, int height) {
    if (!ownsRenderer_) return;
    if (surface_ && surface_->w == width && surface_->h == height) return;
    resetRenderer(nullptr);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!r) {
        log::error(std::string("The off-screen renderer could not be created: ") + SDL_GetError());
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return;
    }
    SDL_Surface* keep = surface_;
    surface_ = nullptr; // resetRenderer frees the old surface; this one stays
    resetRenderer(r);
    surface_ = keep;
}

void SdlRenderer::render(Engine& engine) {
    ensureSurface(engine.screenWidth(), engine.screenHeight());
    if (!renderer_) return;
    renderTargets(engine);
    if (drawsScreenEachFrame_) renderScreen(engine);
}

void SdlRenderer::renderTargets(Engine& engine) {
    for (Camera* cam : engine.findAll<Camera>()) {
        if (!cam->enabled() || !cam->hasTarget()) continue;
        int w = cam->targetWidth(), h = cam->targetHeight();
        if (!target_ || w != targetWidth_ || h != targetHeight_) {
            if (target_) SDL_DestroyTexture(target_);
            target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, w, h);
            targetWidth_ = w;
            targetHeight_ = h;
            if (!target_) {
                log::error("A camera target of " + std::to_string(w) + "x" + std::to_string(h) +
                           " could not be created: " + SDL_GetError());
                targetWidth_ = targetHeight_ = 0;
                continue;
            }
        }
        SDL_SetRenderTarget(renderer_, target_);
        drawWorld(engine, cam, w, h);
        RgbImage image;
        image.width = w;
        image.height = h;
        image.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(),
                                      w * 3);
        SDL_SetRenderTarget(renderer_, nullptr);
        if (rc != 0) {
            log::error(std::string("A camera target could not be read: ") + SDL_GetError());
            continue;
        }
        cam->storeTargetPixels(std::move(image));
    }
}

void SdlRenderer::renderScreen(Engine& engine) {
    int w = engine.screenWidth(), h = engine.screenHeight();
    ensureSurface(w, h);
    if (!renderer_) return;
    images_->setDirectory(engine.content().dir() + "/sprite");
    if (frames_) {
        Uint32 format = surface_ ? surface_->format->format
                                 : SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer_));
        frames_->begin(renderer_, format, w, h);
    }
    drawWorld(engine, engine.mainCamera(), w, h);
    drawCanvas(engine, w, h);
    drawAdOverlay(engine, w, h);
    if (frames_) frames_->finish();
    texts_->endFrame();
    drawnScreen_ = true;
}

void SdlRenderer::drawWorld(Engine& engine, const Camera* camera, int width, int height) {
    images_->setDirectory(engine.content().dir() + "/sprite");
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_Color bg = toSdl(camera ? camera->backgroundColor : Color{0, 0, 0, 1});
    clearTarget(renderer_, bg);
    if (!camera) return;

    WorldView view{camera->gameObject().position().xy(), camera->viewHalfHeight(width, height),
                   static_cast<float>(width), static_cast<float>(height)};
    float ppu = view.pixelsPerUnit();

    // Back to front: sorting order, then creation order (objects and their components).
    struct Item {
        int order;
        const SpriteRenderer* sprite;
        const LineRenderer* line;
        const TrailRenderer* trail = nullptr;
        const RopeLine* rope = nullptr;
        const SoftBody* soft = nullptr;
    };
    std::vector<Item> items;
    for (auto& o : engine.objects()) {
        if (o->destroyRequested() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get()))
                items.push_back({s->sortingOrder, s, nullptr});
            if (auto* l = dynamic_cast<const LineRenderer*>(c.get()))
                items.push_back({l->sortingOrder, nullptr, l});
            if (auto* r = dynamic_cast<const RopeLine*>(c.get()))
                items.push_back({r->sortingOrder, nullptr, nullptr, nullptr, r});
            if (auto* t = dynamic_cast<const TrailRenderer*>(c.get()))
                items.push_back({t->sortingOrder, nullptr, nullptr, t});
            if (auto* b = dynamic_cast<const SoftBody*>(c.get()))
                items.push_back({b->sortingOrder, nullptr, nullptr, nullptr, nullptr, b});
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.order < b.order; });

    for (const Item& item : items) {
        if (const SpriteRenderer* s = item.sprite) {
            const GameObject& o = s->gameObject();
            Vec2 size = s->size;
            bool named = !s->sprite.empty();
            if (size.x == 0.0f && size.y == 0.0f) {
                std::optional<Vec2> natural =
                    named ? images_->naturalSize(s->sprite) : std::nullopt;
                size = natural ? *natural / s->pixelsPerUnit : Vec2{1.0f, 1.0f};
            }
            Vec2 pos = o.position().xy();
            float rot = o.rotation();
            Vec2 scale = o.lossyScale();
            Vec2 lo{-s->pivot.x * size.x, -s->pivot.y * size.y};
            Vec2 hi = lo + size;
            const Vec2 local[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
            SDL_FPoint px[4];
            for (int i = 0; i < 4; ++i)
                px[i] =
                    view.toPixel(pos + rotate({local[i].x * scale.x, local[i].y * scale.y}, rot));
            SDL_Color colour = toSdl(s->color);
            double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
            // Nothing to see: no texture is made for it either.
            if (colour.a == 0 || !std::all_of(px, px + 4, finite) ||
                !partNear(px, width, height, 0.0, s0, s1, t0, t1))
                continue;
            float u0 = s->flipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
            float vBottom = s->flipY ? 0.0f : 1.0f,
                  vTop = 1.0f - vBottom; // image rows run top down
            const SDL_FPoint uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
            if (!named) {
                drawQuad(renderer_, nullptr, px, uv, colour);
                continue;
            }
            // Image coordinates of a point of the quad, and back.
            auto uOf = [&](double k) { return static_cast<float>(u0 + (u1 - u0) * k); };
            auto vOf = [&](double k) { return static_cast<float>(vBottom + (vTop - vBottom) * k); };
            ImageCache::Part part = images_->texturePart(
                s->sprite, size.x * std::abs(scale.x) * ppu, size.y * std::abs(scale.y) * ppu,
                {uOf(s0), vOf(t0), uOf(s1), vOf(t1)});
            const ImageCache::Region& c = part.covers;
            if (!part.texture || (c.u0 == 0 && c.v0 == 0 && c.u1 == 1 && c.v1 == 1)) {
                drawQuad(renderer_, part.texture, px, uv, colour, images_->opaque(part.texture));
                continue;
            }
            // The texture holds only part of the image: the quad of that part.
            double sa = (c.u0 - u0) / (u1 - u0), sb = (c.u1 - u0) / (u1 - u0);
            double ta = (c.v1 - vBottom) / (vTop - vBottom),
                   tb = (c.v0 - vBottom) / (vTop - vBottom);
            auto at = [&](double ks, double kt) {
                return SDL_FPoint{static_cast<float>(px[0].x + (px[1].x - px[0].x) * ks +
                                                     (px[3].x - px[0].x) * kt),
                                  static_cast<float>(px[0].y + (px[1].y - px[0].y) * ks +
                                                     (px[3].y - px[0].y) * kt)};
            };
            const SDL_FPoint partPx[4] = {at(sa, ta), at(sb, ta), at(sb, tb), at(sa, tb)};
            const SDL_FPoint partUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            drawQuad(renderer_, part.texture, partPx, partUv, colour,
                     images_->opaque(part.texture));
            continue;
        }
        if (const TrailRenderer* t = item.trail) {
            // A triangle strip of left/right pairs, newest point first.
            std::vector<SDL_Vertex> verts;
            for (const TrailRenderer::Vertex& v : t->ribbon())
                verts.push_back({view.toPixel(v.position), toSdl(v.color), {0, 0}});
            std::vector<int> idx;
            for (int i = 0; i + 3 < static_cast<int>(verts.size()); i += 2)
                idx.insert(idx.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
            if (!idx.empty() && std::none_of(verts.begin(), verts.end(), [](const SDL_Vertex& v) {
                    return !finite(v.position) || far(v.position);
                }))
                drawGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()),
                                   idx.data(), static_cast<int>(idx.size()));
            continue;
        }

        if (const SoftBody* soft = item.soft) {
            // The sprite over the deformed mesh. Each triangle is cut into a grid of smaller ones
            // when an edge is longer than a cell may be (the software renderer's limit above).
            const std::vector<SoftBody::Vertex>& mesh = soft->mesh();
            const std::vector<int>& tris = soft->triangles();
            if (mesh.empty()) continue;
            std::vector<SDL_FPoint> px;
            px.reserve(mesh.size());
            for (const SoftBody::Vertex& v : mesh)
                px.push_back(view.toPixel(v.position));
            if (std::any_of(px.begin(), px.end(),
                            [](SDL_FPoint p) { return !finite(p) || far(p); }))
                continue;
            SDL_Texture* tex =
                soft->sprite.empty()
                    ? nullptr
                    : images_->texture(soft->sprite, soft->size.x * ppu, soft->size.y * ppu);
            SDL_Color colour = toSdl(soft->color);
            std::vector<SDL_Vertex> verts;
            std::vector<int> idx;
            for (size_t t = 0; t + 2 < tris.size(); t += 3) {
                const int k[3] = {tris[t], tris[t + 1], tris[t + 2]};
                if (std::any_of(k, k + 3, [&](int i) { return i < 0 || i >= int(mesh.size()); }))
                    continue;
                SDL_FPoint p[3], uv[3];
                float longest = 0.0f;
                for (int j = 0; j < 3; ++j) {
                    p[j] = px[static_cast<size_t>(k[j])];
                    Vec2 u = mesh[static_cast<size_t>(k[j])].uv;
                    uv[j] = {u.x, u.y};
                }
                for (int j = 0; j < 3; ++j)
                    longest = std::max(
                        longest, std::hypot(p[(j + 1) % 3].x - p[j].x, p[(j + 1) % 3].y - p[j].y));
                constexpr float kMaxCellPixels = 256.0f;
                int cuts =
                    static_cast<int>(std::clamp(std::ceil(longest / kMaxCellPixels), 1.0f, 64.0f));
                // Barycentric grid: row a, column b, with a + b <= cuts.
                auto at = [&](int a, int b) {
                    float wa = float(a) / float(cuts), wb = float(b) / float(cuts),
                          w0 = 1.0f - wa - wb;
                    // SDL refuses the whole batch for a coordinate a rounding error outside 0..1.
                    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
                    return SDL_Vertex{{w0 * p[0].x + wa * p[1].x + wb * p[2].x,
                                       w0 * p[0].y + wa * p[1].y + wb * p[2].y},
                                      colour,
                                      {unit(w0 * uv[0].x + wa * uv[1].x + wb * uv[2].x),
                                       unit(w0 * uv[0].y + wa * uv[1].y + wb * uv[2].y)}};
                };
                int base = static_cast<int>(verts.size());
                auto index = [&](int a, int b) { // rows of cuts + 1, cuts, ... vertices
                    return base + a * (cuts + 1) - a * (a - 1) / 2 + b;
                };
                for (int a = 0; a <= cuts; ++a)
                    for (int b = 0; a + b <= cuts; ++b)
                        verts.push_back(at(a, b));
                for (int a = 0; a < cuts; ++a)
                    for (int b = 0; a + b < cuts; ++b) {
                        idx.insert(idx.end(), {index(a, b), index(a + 1, b), index(a, b + 1)});
                        if (a + b + 1 < cuts)
                            idx.insert(idx.end(),
                                       {index(a + 1, b), index(a + 1, b + 1), index(a, b + 1)});
                    }
            }
            if (!idx.empty())
                drawGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()),
                                   idx.data(), static_cast<int>(idx.size()));
            continue;
        }

        if (const RopeLine* rope = item.rope) {
            std::vector<SDL_FPoint> pts;
            for (Vec2 p : rope->points()) {
                SDL_FPoint q = view.toPixel(p);
                if (!finite(q) || far(q)) continue; // a rope never reaches that far in a level
                if (pts.empty() || std::hypot(q.x - pts.back().x, q.y - pts.back().y) > 1e-3f)
                    pts.push_back(q);
            }
            if (pts.size() < 2 || !(rope->width > 0.0f)) continue;
            const Material* m = rope->material.get();
            float half = std::clamp(rope->width * ppu * 0.5f, 0.5f, kFarPixels);
            float repeats = m ? m->textureScale.x : 1.0f;
            SDL_Texture* tex = nullptr;
            if (m && !m->sprite.empty()) {
                float length = 0.0f;
                for (size_t i = 1; i < pts.size(); ++i)
                    length += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
                tex = images_->texture(m->sprite, length / std::max(repeats, 1e-3f), 2.0f * half);
            }
            drawTexturedStrip(renderer_, tex, pts, half, repeats, toSdl(m ? m->color : Color{}));
            continue;
        }

        // A line: a strip of quads in pixel space with mitred joints, coloured along its length;
        // its outline is a wider strip under it, reaching past both ends by the outline's width.
        const LineRenderer& l = *item.line;
        std::vector<SDL_FPoint> pts;
        bool reachesFar = false;
        for (const Vec3& p : l.positions) {
            SDL_FPoint q = view.toPixel(p.xy());
            if (!finite(q)) continue; // a point that is not a number is left out
            reachesFar = reachesFar || far(q);
            if (pts.empty() || std::hypot(q.x - pts.back().x, q.y - pts.back().y) > 1e-3f)
                pts.push_back(q);
        }
        if (pts.size() < 2 || !(l.width > 0.0f)) continue;
        if (!reachesFar) {
            drawLine(renderer_, l, pts, {}, ppu);
            continue;
        }
        for (const LineRun& run :
             runsNear(pts, static_cast<double>(width), static_cast<double>(height)))
            drawLine(renderer_, l, run.points, run.fractions, ppu);
    }
}

void SdlRenderer::drawCanvas(Engine& engine, int width, int height) {
    float H = static_cast<float>(height);
    for (RectWidget* widget : ui::drawOrder(engine)) {
        const GameObject& o = widget->gameObject();
        float s = ui::scaleFactor(width, height, referenceOf(o));
        Rect r = ui::widgetRect(*widget, width, height);
        if (r.w <= 0 || r.h <= 0) continue;
        PixelRect box{r.x * s, H - (r.y + r.h) * s, r.w * s, r.h * s};
        // Panels wait off the screen for their turn (the win card, the option menu): what is
        // not seen gets no texture made. A text may spill out of its box (lines centred on
        // it), so it is kept until its box is twice its height or its font size away.
        auto seen = [&](float margin) {
            return box.x < width + margin && box.x + box.w > -margin && box.y < H + margin &&
                   box.y + box.h > -margin;
        };

        if (Image* img = o.getComponent<Image>();
            img && img->isActiveAndEnabled() && img->color.a > 0.0f && seen(0.0f)) {
            float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
            SDL_Texture* tex =
                img->sprite.empty() ? nullptr : images_->texture(img->sprite, box.w, box.h);
            fillRect(renderer_, {box.x, box.y, box.w * fill, box.h}, img->color, tex, fill,
                     images_->opaque(tex));
        }
        if (Text* t = o.getComponent<Text>();
            t && t->isActiveAndEnabled() && t->color.a > 0.0f &&
            seen(2.0f * std::max(box.h, t->fontSize * s)))
            drawText(renderer_, *texts_, t->text, box, t->fontSize * s, alignOf(t->alignment),
                     t->color);
    }
}

void SdlRenderer::drawAdOverlay(Engine& engine, int width, int height) {
    AdService& ads = engine.ads();
    if (!ads.overlayShown()) return;
    float s = ui::scaleFactor(width, height);
    float H = static_cast<float>(height);
    // Canvas units (bottom-left origin) to SDL pixels.
    auto box = [&](float x, float y, float w, float h) {
        return PixelRect{x * s, H - (y + h) * s, w * s, h * s};
    };
    AdService::OverlayLayout l = AdService::overlayLayout(width, height);
    bool rewarded = ads.showingAdvert() && ads.showingAdvert()->kind() == Advert::Kind::Rewarded;
    AdService::OverlayTexts words = AdService::overlayTexts(rewarded, engine.device().isChinese());

    fillRect(renderer_, {0, 0, static_cast<float>(width), H}, {0, 0, 0, 0.62f});
    fillRect(renderer_, box(l.x - 6, l.y - 6, l.w + 12, l.h + 12), rgb(0x2B2D42));
    fillRect(renderer_, box(l.x, l.y, l.w, l.h), rgb(0xFFF8EC));

    // Header band with the service's name.
    float band = 170.0f;
    fillRect(renderer_, box(l.x, l.y + l.h - band, l.w, band), rgb(0xFF7A3D));
    drawText(renderer_, *texts_, words.header,
             box(l.x + 48, l.y + l.h - band, l.w - 96 - l.closeW, band), 56 * s, TextAlign::Left,
             rgb(0xFFFFFF));

    // A small picture of the game: sky, a table, a bottle standing on it, the floor.
    float picX = l.x + 60, picW = l.w - 120, picH = l.h * 0.42f;
    float picY = l.y + l.h - band - 40 - picH;
    fillRect(renderer_, box(picX, picY, picW, picH), rgb(0x8FD3F4));
    fillRect(renderer_, box(picX, picY, picW, picH * 0.12f), rgb(0x6B8E23));
    float tableX = picX + picW * 0.52f, tableY = picY + picH * 0.38f;
    fillRect(renderer_, box(tableX, tableY, picW * 0.36f, 26), rgb(0x8B5A2B));
    fillRect(renderer_, box(tableX + 20, picY + picH * 0.12f, 22, tableY - picY - picH * 0.12f),
             rgb(0x6E4521));
    fillRect(renderer_,
             box(tableX + picW * 0.36f - 42, picY + picH * 0.12f, 22, tableY - picY - picH * 0.12f),
             rgb(0x6E4521));
    float bottleX = tableX + picW * 0.15f, bottleY = tableY + 26;
    fillRect(renderer_, box(bottleX, bottleY, 70, 160), rgb(0x2E8B57));
    fillRect(renderer_, box(bottleX + 22, bottleY + 160, 26, 60), rgb(0x2E8B57));
    fillRect(renderer_, box(bottleX + 12, bottleY + 50, 46, 50), rgb(0xF4E3B2));
    // The throw's arc from the launch platform.
    for (int i = 0; i < 9; ++i) {
        float t = static_cast<float>(i) / 9.0f;
        float ax = picX + 60 + t * (bottleX - picX - 40);
        float ay = picY + picH * 0.3f + std::sin(t * 3.14159265f) * picH * 0.45f;
        PixelRect dot = box(ax, ay, 0, 0);
        fillCircle(renderer_, {dot.x, dot.y}, 9 * s, rgb(0xFFFFFF, 0.85f));
    }
    fillRect(renderer_, box(picX, picY + picH * 0.3f - 14, 150, 28), rgb(0x555B6E));

    float textTop = picY - 30;
    drawText(renderer_, *texts_, words.title, box(l.x, textTop - 170, l.w, 170), 130 * s,
             TextAlign::Center, rgb(0x2B2D42));
    drawText(renderer_, *texts_, words.tagline, box(l.x + 40, textTop - 290, l.w - 80, 120), 44 * s,
             TextAlign::Center, rgb(0x555B6E));
    float btnW = l.w * 0.56f, btnH = 140;
    fillRect(renderer_, box(l.x + (l.w - btnW) * 0.5f, l.y + 70, btnW, btnH), rgb(0x3DBE6B));
    drawText(renderer_, *texts_, words.action, box(l.x + (l.w - btnW) * 0.5f, l.y + 70, btnW, btnH),
             64 * s, TextAlign::Center, rgb(0xFFFFFF));

    // The close button; a rewarded video shows its countdown in whole seconds until it may close.
    PixelRect close = box(l.closeX, l.closeY, l.closeW, l.closeH);
    fillCircle(renderer_, {close.x + close.w * 0.5f, close.y + close.h * 0.5f}, close.w * 0.5f,
               rgb(0x2B2D42, 0.85f));
    float left = ads.closeCountdown();
    std::string label =
        left > 0.0f ? std::to_string(static_cast<long long>(std::ceil(std::min(left, 1e9f))))
                    : "\xC3\x97";
    drawText(renderer_, *texts_, label, close, (left > 0.0f ? 60 : 84) * s, TextAlign::Center,
             rgb(0xFFFFFF));
}

bool SdlRenderer::readPixels(RgbImage& out) {
    if (!renderer_ || !drawnScreen_) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    RgbImage image;
    image.width = w;
    image.height = h;
    image.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(), w * 3) !=
        0)
        return false;
    out = std::move(image);
    return true;
}

bool SdlRenderer::saveScreenshot(Engine& engine, const std::string& path) {
    renderScreen(engine);
    RgbImage image;
    std::string error = "nothing was drawn";
    if (!readPixels(image) || !savePng(image, path, error)) {
        log::error("The screenshot " + path + " was not saved: " + error);
        return false;
    }
    return true;
}

} // namespace host
