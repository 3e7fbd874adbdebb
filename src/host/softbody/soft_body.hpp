#pragma once
// The soft-body kit: a deformable sprite held by a ring of small jointed bodies.
//
// The component sits on the object's root. A build makes the small bodies as
// children of the root, each a dynamic Rigidbody with a small CircleCollider:
// `pointCount` around the outline (inset by their radius, so that their
// surfaces meet the drawn outline) and, with `centreBody`, one more in the
// middle. Neighbours on the ring, every second ring body and the centre with
// each ring body are tied by springs of `frequency` and `dampingRatio`; an
// optional inner `pressure` pushes the outline out as the ring loses area, so
// that a body squashes into a wider shape under a load instead of caving in
// (springs alone sag with the load: a stack's bottom body would fold). The
// root has no body of its own; its first collider (a trigger circle, added on
// creation when the root has none) is the handle a point probe picks the
// object up by, and follows the deformed shape: every step its offset moves to
// the ring's centroid and its radius to the ring's reach.
//
// Moving the root moves the small bodies with it (they are its children).
// Drawing: the sprite, stretched over `size`, as a triangle fan from the
// centre whose outer vertices follow the ring (see mesh()).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace host {

class Collider;
class GameObject;
class Rigidbody;

class SoftBody final : public Component {
public:
    enum class Shape { Ellipse, Box };

    // Level data.
    std::string sprite;           // content/sprite/<name>.svg or .png, stretched over `size`
    Vec2 size{1.2f, 1.2f};        // world units, the outline's width and height at rest
    Shape shape = Shape::Ellipse; // outline the ring is laid on ("Ellipse", "Box")
    int32_t pointCount = 16;      // small bodies on the ring, 6..64
    /// World units, each small body's circle. Neighbours should nearly touch (spacing about two
    /// radii), or another soft body's small bodies slip between them into its inside.
    float pointRadius = 0.1f;
    float pointMass = 0.05f;   // kg, each small body (the centre body weighs as much as two)
    float frequency = 5.0f;    // Hz, of every spring; higher is firmer
    float dampingRatio = 0.5f; // of every spring; 1 is critical
    bool centreBody = true;    // a body in the middle with spokes to the ring keeps the shape
    /// N per unit of outline length when the ring has lost all its area (linear in the loss):
    /// an inner pressure that keeps the area while the outline squashes; 0 for springs alone.
    /// The shipped bodies use 150 to 200, enough for one to carry four others.
    float pressure = 150.0f;
    float friction = 0.5f;      // of the small bodies
    float linearDamping = 0.5f; // 1/s, of the small bodies: calms a bouncing stack
    int32_t sortingOrder = 0;
    Color color; // tint with alpha

    /// One vertex of the drawn mesh: world position and texture coordinate (0..1, v down).
    struct Vertex {
        Vec2 position;
        Vec2 uv;
    };

    void visit(Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;
    void fixedUpdate() override;
    void update() override;
    void onDestroy() override;

    /// The small bodies of the last build, in ring order (empty before the first build).
    /// The centre body, when there is one, is not among them; see centre().
    const std::vector<Ref<Rigidbody>>& bodies() const { return bodies_; }
    /// The centre body of the last build (empty without `centreBody` or before the first build).
    Rigidbody* centre() const;
    /// Takes the small bodies away and builds them again around the object's current position.
    void rebuild();
    /// Called at the end of every build (the first one runs on the object's first frame, not on
    /// creation, so a handler set on creation hears it). Setting it replaces the previous one.
    void setOnBuilt(std::function<void()> handler) { onBuilt_ = std::move(handler); }

    /// The drawn mesh, world units, refreshed every frame and step: vertex 0 the centre, then
    /// one vertex per ring body on the outline; triangles (0, i, i + 1) counter-clockwise.
    /// Empty before the first build.
    const std::vector<Vertex>& mesh() const { return mesh_; }
    const std::vector<int>& triangles() const { return triangles_; }
    /// Signed area of the ring of small bodies' centres (world units², positive counter-clockwise;
    /// the ring is laid counter-clockwise, so a negative value means it turned inside out).
    float ringArea() const;
    /// The same ring's area at rest, as laid by the last build (0 before it).
    float restArea() const { return restArea_; }
    /// World-space box around the drawn mesh: lower-left corner and size (zero before a build).
    Vec2 boundsMin() const;
    Vec2 boundsSize() const;

private:
    void build();
    void clearBodies();
    void refresh(); // mesh and picking collider from the bodies' current positions
    void pushOut(); // the inner pressure, as forces on the ring for the next step
    std::vector<Vec2> restRing() const; // outline points in the root's local space, ccw

    std::vector<Ref<Rigidbody>> bodies_;
    Ref<Rigidbody> centre_;
    std::vector<Ref<GameObject>> built_; // every object the last build made
    std::vector<Vec2> restUv_;
    std::vector<Vertex> mesh_;
    std::vector<int> triangles_;
    Ref<Collider> picker_;
    float restArea_ = 0.0f;
    std::function<void()> onBuilt_;
};

} // namespace host
