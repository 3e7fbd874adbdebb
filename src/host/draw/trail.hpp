#pragma once
// A trail behind a moving object: every frame it records the object's world position with the
// game time, and forgets points older than its lifetime. It is drawn as a ribbon that narrows
// from `width` at the object to nothing at its oldest point, coloured from startColor (new) to
// endColor (old). A switched-off trail is hidden and records nothing.

#include <deque>
#include <vector>

#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace host {

class TrailRenderer final : public Component {
public:
    /// Lifetime of a point, game seconds. 0 hides the trail at once and keeps no points.
    float time = 0.25f;
    float width = 0.1f; // world units, at the object
    Color startColor;
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    int sortingOrder = 0;

    struct Point {
        Vec2 position; // world units
        double time;   // game seconds when recorded
    };
    /// One side of the ribbon at one point: two of these per point, newest point first.
    struct Vertex {
        Vec2 position; // world units
        Color color;
    };

    void visit(Fields& f) override;
    void update() override;

    /// The recorded points still within the lifetime, oldest first.
    const std::deque<Point>& points() const { return points_; }
    void clear() { points_.clear(); }
    /// The ribbon to draw now: the object's current position, then the live points from newest
    /// to oldest, as left/right pairs (a triangle strip). Empty when fewer than two distinct
    /// positions remain.
    std::vector<Vertex> ribbon() const;

private:
    /// Drops the points whose age at game time `now` has reached the lifetime.
    void expire(double now);

    std::deque<Point> points_;
};

} // namespace host
