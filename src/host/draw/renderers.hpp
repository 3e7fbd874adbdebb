#pragma once
// What the renderer draws: sprites and lines. A switched-off renderer is hidden.

#include <string>
#include <vector>

#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace host {

class SpriteRenderer final : public Component {
public:
    std::string sprite; // content/sprite/<name>.svg or .png
    Color color;        // tint with alpha
    float pixelsPerUnit = 100.0f;
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size; // world units; (0, 0): the image's own size / pixelsPerUnit
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;

    void visit(Fields& f) override;
    bool visible() const { return isActiveAndEnabled(); }
    void show(bool on) { setEnabled(on); }
};

/// A line through world points (two points for an aim line).
class LineRenderer final : public Component {
public:
    std::vector<Vec3> positions; // world units
    float width = 0.1f;
    Color startColor;
    Color endColor;
    int sortingOrder = 0;
    /// A border drawn under the line, `outlineWidth` world units wide on every side (0: none),
    /// so that a line shows on light and dark backgrounds alike. Its alpha is scaled along the
    /// line as the line's own alpha is, relative to the line's more opaque end.
    float outlineWidth = 0.0f;
    Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};

    void visit(Fields& f) override;
    int positionCount() const { return static_cast<int>(positions.size()); }
    void setPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    /// Index outside the line is ignored.
    void setPosition(int index, Vec3 p) {
        if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
    }
    Vec3 position(int index) const {
        return index >= 0 && index < positionCount() ? positions[static_cast<size_t>(index)]
                                                     : Vec3{};
    }
};

} // namespace host
