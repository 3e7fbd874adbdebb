#include "host/draw/renderers.hpp"

#include "host/content/fields.hpp"

namespace host {

void SpriteRenderer::visit(Fields& f) {
    f.field("sprite", sprite);
    f.field("color", color);
    f.field("pixelsPerUnit", pixelsPerUnit);
    f.require(pixelsPerUnit > 0.0f, "pixelsPerUnit", "must be greater than 0");
    f.field("pivot", pivot);
    f.field("size", size);
    f.field("flipX", flipX);
    f.field("flipY", flipY);
    f.field("sortingOrder", sortingOrder);
}

void LineRenderer::visit(Fields& f) {
    std::vector<Vec2> points;
    for (const Vec3& p : positions)
        points.push_back(p.xy());
    f.field("points", points);
    positions.clear();
    for (Vec2 p : points)
        positions.emplace_back(p);
    f.field("width", width);
    f.field("startColor", startColor);
    f.field("endColor", endColor);
    f.field("sortingOrder", sortingOrder);
    f.field("outlineWidth", outlineWidth);
    f.require(outlineWidth >= 0.0f, "outlineWidth", "must not be negative");
    f.field("outlineColor", outlineColor);
}

} // namespace host
