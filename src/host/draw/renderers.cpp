/*
 * Passes each renderer's settings through a Fields object by name and states the limits they must
 * keep; each limit follows its field() call so that it tests the value that call leaves behind.
 */
#include "host/draw/renderers.hpp"

#include <cmath>

#include "host/content/fields.hpp"

namespace host {

void SpriteRenderer::visit(Fields& f) {
    f.field("sprite", sprite);
    f.field("color", color);
    f.field("pixelsPerUnit", pixelsPerUnit);
    f.require(pixelsPerUnit > 0.0f, "pixelsPerUnit", "must be greater than 0");
    // 0 breaks both rules, while 0.0005 breaks only this one.
    f.require(pixelsPerUnit >= 1e-3f && pixelsPerUnit <= 1e6f, "pixelsPerUnit",
              "must lie between 0.001 and 1000000");
    f.field("pivot", pivot);
    f.require(std::abs(pivot.x) <= 1e3f && std::abs(pivot.y) <= 1e3f, "pivot",
              "must lie between -1000 and 1000 (fractions of the sprite)");
    f.field("size", size);
    // (0, 0) is the image's own size; a single zero side would hide the sprite and leave
    // anything fitted to its bounds dividing by zero.
    bool natural = size.x == 0.0f && size.y == 0.0f;
    // (0, 0) and (2, 1) pass, (0, 2) does not; a NaN side fails too, as its comparisons are false.
    f.require(natural || (size.x > 0.0f && size.y > 0.0f && size.x <= 1e4f && size.y <= 1e4f),
              "size", "expected [0, 0] (the image's own size) or two sides from 0 to 10000");
    f.field("flipX", flipX);
    f.field("flipY", flipY);
    f.field("sortingOrder", sortingOrder);
}

void LineRenderer::visit(Fields& f) {
    // The field holds flat points, so positions go through a copy in two dimensions and are
    // rebuilt from it; a z they had is not carried over.
    std::vector<Vec2> points;
    for (const Vec3& p : positions)
        points.push_back(p.xy());
    f.field("points", points);
    positions.clear();
    for (Vec2 p : points)
        positions.emplace_back(p);
    f.field("width", width);
    f.require(width >= 0.0f && width <= 1e4f, "width", "must lie between 0 and 10000");
    f.field("startColor", startColor);
    f.field("endColor", endColor);
    f.field("sortingOrder", sortingOrder);
    f.field("outlineWidth", outlineWidth);
    f.require(outlineWidth >= 0.0f, "outlineWidth", "must not be negative");
    f.require(outlineWidth <= 1e4f, "outlineWidth", "must be at most 10000");
    f.field("outlineColor", outlineColor);
}

} // namespace host
