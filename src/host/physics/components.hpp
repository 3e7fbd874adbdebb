#pragma once
// Physics components: rigid bodies, colliders and joints on scene objects.
// Units: world units (metres), degrees, degrees per second. A collider belongs
// to the nearest ancestor's Rigidbody, or to a static body of its own object
// when there is none.

#include <cassert>
#include <vector>

#include "host/math.hpp"
#include "host/physics/physics_world.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace host {

class Rigidbody;

/// What a solid contact reports to each side, about the other side.
struct Collision {
    Collider* collider = nullptr;     // the other collider
    Rigidbody* rigidbody = nullptr;   // its body (nullptr for a static collider without one)
    GameObject* gameObject = nullptr; // the other body's object (or the collider's own)
    Vec2 point;
    Vec2 normal; // pointing away from the receiver
    Vec2 relativeVelocity;
};

enum class BodyType { Dynamic, Kinematic, Static };

class Rigidbody final : public Component {
public:
    Rigidbody() { isRigidbody_ = true; }
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;
    float gravityScale = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    bool fixedRotation = false;
    bool bullet = false;
    Vec2 initialVelocity;                // units/s, at creation
    float initialAngularVelocity = 0.0f; // degrees/s, at creation

    void visit(Fields& f) override;

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    /// Signed, degrees per second (counter-clockwise positive).
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    /// A force for the next physics step, at a world point: Δv = F / m × 0.02.
    void addForceAtPosition(Vec2 force, Vec2 worldPoint);
    void addForce(Vec2 force);
    void addTorque(float torque);
    void addImpulse(Vec2 impulse, Vec2 worldPoint);
    void setBodyType(BodyType type);
    void setKinematic(bool on) { setBodyType(on ? BodyType::Kinematic : BodyType::Dynamic); }
    void setMass(float m);
    void setGravityScale(float g);
    Vec2 worldCenterOfMass() const;
    physics::BodyId body() const { return body_; }

    // Engine side.
    void attach(int pass) override;
    void detach() override;
    void onEnable() override;
    void onDisable() override;
    void syncFromBody();
    void teleportToObject();

private:
    physics::BodyId body_;
};

class Collider : public Component {
public:
    Vec2 offset;
    bool isTrigger = false;
    float friction = 0.4f;
    float restitution = 0.0f;
    float density = 1.0f;

    void visit(Fields& f) override;

    bool trigger() const { return isTrigger; }
    void setTrigger(bool on);
    /// The body this collider is part of (nullptr when it sits on a static body of its own).
    Rigidbody* attachedRigidbody() const;
    physics::ShapeId shape() const { return shape_; }
    /// Rebuilds the shape from the current fields (after changing size or offset in code).
    void rebuild();
    /// Moves the built shape onto the body it now belongs to (after a body was added or removed
    /// above it, or its object was re-parented), at its current pose relative to that body. The
    /// shape keeps its identity: pairs that still touch go on without new enter events.
    /// `leaving` is a body being removed, not to be joined.
    void reattach(const Rigidbody* leaving = nullptr);

    void attach(int pass) override;
    void detach() override;
    void onEnable() override;
    void onDisable() override;

protected:
    /// Fills the shape in the collider object's own space (offset and scale applied by the caller).
    virtual void describe(physics::ShapeDef& def) const = 0;

private:
    /// The nearest Rigidbody on this object or above, other than `leaving`.
    Rigidbody* owningBody(const Rigidbody* leaving) const;
    /// Picks the body (creating the object's static body if needed) and fills the shape in its
    /// space; true when that is the object's own static body.
    bool describeOn(const Rigidbody* leaving, physics::BodyId& body, physics::ShapeDef& def);

    physics::ShapeId shape_;
    Ref<Rigidbody> body_;
};

class CircleCollider final : public Collider {
public:
    float radius = 0.5f;
    void visit(Fields& f) override;

protected:
    void describe(physics::ShapeDef& def) const override;
};

class BoxCollider final : public Collider {
public:
    Vec2 size{1.0f, 1.0f};
    void visit(Fields& f) override;

protected:
    void describe(physics::ShapeDef& def) const override;
};

/// A convex polygon of 3 to 8 points (a concave outline must be split into several colliders).
class PolygonCollider final : public Collider {
public:
    std::vector<Vec2> points;
    void visit(Fields& f) override;

protected:
    void describe(physics::ShapeDef& def) const override;
};

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody; // empty: fixed to the world
    Vec2 anchor;                  // own object's local space
    Vec2 connectedAnchor;         // connected object's local space (world when unconnected)
    bool autoConfigureConnectedAnchor = true;
    bool enableCollision = false;

    void visit(Fields& f) override;
    physics::JointId joint() const { return joint_; }

    void attach(int pass) override;
    void detach() override;
    void onEnable() override;
    void onDisable() override;

protected:
    virtual physics::JointId create(physics::PhysicsWorld& world, physics::BodyId a,
                                    physics::BodyId b, Vec2 localA, Vec2 localB) = 0;
    physics::JointId joint_;
};

class HingeJoint final : public Joint {
public:
    bool useLimits = false;
    float lowerAngle = 0.0f; // degrees
    float upperAngle = 0.0f; // degrees
    bool useMotor = false;
    float motorSpeed = 0.0f; // degrees/s
    float maxMotorTorque = 0.0f;
    void visit(Fields& f) override;

protected:
    physics::JointId create(physics::PhysicsWorld& w, physics::BodyId a, physics::BodyId b, Vec2 la,
                            Vec2 lb) override;
};

class SpringJoint final : public Joint {
public:
    bool autoConfigureDistance = true;
    float distance = 1.0f;
    float frequency = 2.0f; // Hz
    float dampingRatio = 0.2f;
    void visit(Fields& f) override;
    /// Moves the world end of an unconnected spring (a drag tool's pointer).
    void setTarget(Vec2 world);

protected:
    physics::JointId create(physics::PhysicsWorld& w, physics::BodyId a, physics::BodyId b, Vec2 la,
                            Vec2 lb) override;
};

class DistanceJoint final : public Joint {
public:
    bool autoConfigureDistance = true;
    float distance = 1.0f;
    bool maxDistanceOnly = false;
    void visit(Fields& f) override;

protected:
    physics::JointId create(physics::PhysicsWorld& w, physics::BodyId a, physics::BodyId b, Vec2 la,
                            Vec2 lb) override;
};

/// Packs a component handle into physics user data.
uint64_t packHandle(const Object& o);
/// The collider whose handle a shape carries as user data, or nullptr when it is gone. Only
/// colliders make shapes, so the handle's object is one (contacts ask twice a pair and a step).
inline Collider* colliderOfUserData(uint64_t user) {
    Object* o = detail::lookupHandle(static_cast<uint32_t>(user >> 32),
                                     static_cast<uint32_t>(user & 0xffffffffu));
    assert(!o || dynamic_cast<Collider*>(o));
    return static_cast<Collider*>(o);
}
/// The collider behind a shape's user data, or nullptr when it is gone.
Collider* colliderOfShape(physics::PhysicsWorld& world, physics::ShapeId shape);

// Probes of the engine's world (layer mask bit n = layer n); triggers count.
Collider* overlapPoint(Engine& engine, Vec2 point, uint32_t layerMask = 0xffffffffu);
std::vector<Collider*> overlapPointAll(Engine& engine, Vec2 point,
                                       uint32_t layerMask = 0xffffffffu);
std::vector<Collider*> overlapCircle(Engine& engine, Vec2 centre, float radius,
                                     uint32_t layerMask = 0xffffffffu);

} // namespace host
