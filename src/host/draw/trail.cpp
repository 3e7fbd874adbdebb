#include "host/draw/trail.hpp"

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"

namespace host {

namespace {
// Points closer than this to the previous one add no length, only a direction that is noise.
constexpr float kMinSpacing = 1e-4f; // world units
} // namespace

void TrailRenderer::visit(Fields& f) {
    f.field("time", time);
    f.require(time >= 0.0f && time <= 1e4f, "time", "must lie between 0 and 10000 seconds");
    f.field("width", width);
    f.require(width >= 0.0f && width <= 1e4f, "width", "must lie between 0 and 10000");
    f.field("startColor", startColor);
    f.field("endColor", endColor);
    f.field("sortingOrder", sortingOrder);
}

void TrailRenderer::expire(double now) {
    while (!points_.empty() && !(now - points_.front().time < static_cast<double>(time)))
        points_.pop_front();
}

void TrailRenderer::update() {
    double now = engine().clock().timePrecise();
    points_.push_back({gameObject().position().xy(), now});
    expire(now);
}

std::vector<TrailRenderer::Vertex> TrailRenderer::ribbon() const {
    std::vector<Vertex> out;
    if (!(time > 0.0f)) return out;
    double now = engine().clock().timePrecise();
    double life = static_cast<double>(time);

    // Newest first, with the object itself as the head; the age fraction (0 at the object, 1 at
    // the end of the lifetime) sets width and colour.
    struct Sample {
        Vec2 at;
        float age;
    };
    std::vector<Sample> samples{{gameObject().position().xy(), 0.0f}};
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
        double age = (now - it->time) / life;
        if (!(age < 1.0)) break; // older ones are expired too
        if ((it->position - samples.back().at).length() <= kMinSpacing) continue;
        samples.push_back({it->position, static_cast<float>(std::max(age, 0.0))});
    }
    if (samples.size() < 2) return out;

    out.reserve(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The side direction at a point: across the segments on either side of it.
        // A point where the trail doubles back takes its incoming segment's direction alone.
        Vec2 in = i == 0 ? samples[1].at - samples[0].at : samples[i].at - samples[i - 1].at;
        Vec2 d = in.normalized();
        if (i > 0 && i + 1 < samples.size()) {
            Vec2 both = (d + (samples[i + 1].at - samples[i].at).normalized()).normalized();
            if (both.lengthSquared() > 0.5f) d = both;
        }
        Vec2 side{-d.y, d.x};
        float half = 0.5f * width * (1.0f - samples[i].age);
        Color c = lerp(startColor, endColor, samples[i].age);
        out.push_back({samples[i].at + side * half, c});
        out.push_back({samples[i].at - side * half, c});
    }
    return out;
}

} // namespace host
