#pragma once
// The engine's physics world: a thin layer over Box2D 2.4 and the only code that sees Box2D
// types. Units at this boundary: world units (metres), seconds, degrees (counter-clockwise) and
// degrees per second; radians stay inside host/physics.
//
// Bodies, shapes and joints are named by generation-checked ids. An id whose object was destroyed
// (or that never named one) is safe to pass anywhere: setters ignore it, getters return defaults.
// Calls are allowed at any time except from inside step() (nothing calls back out of it).

#include <cstdint>
#include <memory>
#include <vector>

#include "host/math.hpp"

class b2World;

namespace host::physics {

enum class BodyType { Static, Kinematic, Dynamic };

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0: names nothing
    explicit operator bool() const { return generation != 0; }
    bool operator==(const BodyId&) const = default;
};

struct ShapeId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0: names nothing
    explicit operator bool() const { return generation != 0; }
    bool operator==(const ShapeId&) const = default;
};

struct JointId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0: names nothing
    explicit operator bool() const { return generation != 0; }
    bool operator==(const JointId&) const = default;
};

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    Vec2 position;                   // world units
    float angleDeg = 0.0f;           // degrees, counter-clockwise
    Vec2 velocity;                   // units/s
    float angularVelocityDeg = 0.0f; // degrees/s
    float gravityScale = 1.0f;
    float linearDamping = 0.0f;   // 1/s
    float angularDamping = 0.05f; // 1/s
    bool fixedRotation = false;
    bool bullet = false;
    bool enabled = true;
    /// Dynamic bodies: the total mass, whatever shapes it has. The shapes' densities only set how
    /// that mass is spread (centre of mass and inertia).
    float mass = 1.0f;
    uint64_t userData = 0;
};

struct ShapeDef {
    enum class Kind { Circle, Box, Polygon } kind = Kind::Box;
    /// Centre of a circle or box in body space; polygon points are rotated by angleDeg and then
    /// moved by offset as well.
    Vec2 offset;
    float angleDeg = 0.0f;    // box (and polygon) rotation in body space
    float radius = 0.5f;      // circle, world units, > 0
    Vec2 size{1.0f, 1.0f};    // box full width and height, both > 0
    std::vector<Vec2> points; // polygon in body space: convex, 3 to 8 points
    bool trigger = false;
    float friction = 0.4f;
    float restitution = 0.0f;
    float density = 1.0f; // relative within a body (see BodyDef::mass)
    int layer = 0;        // 0..31 (others are refused), matched against probe layer masks
    /// A disabled shape touches nothing, triggers nothing and is invisible to probes.
    bool enabled = true;
    uint64_t userData = 0;
};

/// Anchors are in each body's local space; with no body b (BodyId{}) the joint holds body a to a
/// static world anchor, and anchorB is in world space.
struct HingeDef {
    BodyId a, b;
    Vec2 anchorA, anchorB;
    bool collideConnected = false;
    bool useLimits = false;
    float lowerDeg = 0.0f, upperDeg = 0.0f; // angle of b relative to a, from the angle at creation
    bool useMotor = false;
    float motorSpeedDeg = 0.0f; // degrees/s
    float maxMotorTorque = 0.0f;
};

struct SpringDef {
    BodyId a, b;
    Vec2 anchorA, anchorB;
    float length = -1.0f;      // rest length; < 0: the anchors' distance at creation
    float frequencyHz = 2.0f;  // <= 0: a rigid rod of that length
    float dampingRatio = 0.2f; // 0: no damping, 1: critical
    bool collideConnected = true;
};

struct DistanceDef {
    BodyId a, b;
    Vec2 anchorA, anchorB;
    float length = -1.0f;         // < 0: the anchors' distance at creation
    bool maxDistanceOnly = false; // a rope: the anchors may come closer than length
    bool collideConnected = true;
};

struct ContactEvent {
    enum class Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
    Kind kind = Kind::TriggerEnter;
    ShapeId shapeA, shapeB;
    uint64_t userA = 0, userB = 0; // the shapes' userData
    /// Collision enter: a world contact point (the middle of the contact). Triggers: the midpoint
    /// of the two shapes' centres.
    Vec2 point;
    Vec2 normal;           // collision enter: unit vector from A to B
    Vec2 relativeVelocity; // collision enter: velocity of B minus A at the point, before impact
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(Vec2 gravity = {0.0f, -9.81f});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    BodyId createBody(const BodyDef& def);
    /// Destroys the body with its shapes and joints. Its trigger pairs end with TriggerExit
    /// (see takeRemovalEvents()); its solid pairs end silently.
    void destroyBody(BodyId id);
    /// Returns an invalid id (and logs a warning) for a bad body or bad geometry.
    ShapeId createShape(BodyId body, const ShapeDef& def);
    /// Its pairs end as with destroyBody().
    void destroyShape(ShapeId id);
    /// Puts the shape on another body (or the same one) with new geometry and flags (from def),
    /// keeping its id and its place in the probes' creation order. Its pairs that still touch at
    /// the next step go on without events; the others end there (a trigger pair with
    /// TriggerExit, a solid one silently). Returns false (and logs a warning, leaving the shape
    /// as it was) for a bad body or bad geometry.
    bool moveShape(ShapeId id, BodyId body, const ShapeDef& def);
    bool valid(BodyId id) const;
    bool valid(ShapeId id) const;
    bool valid(JointId id) const;
    BodyId bodyOf(ShapeId id) const;
    uint64_t userData(BodyId id) const;

    Vec2 position(BodyId id) const;
    float angleDeg(BodyId id) const; // not wrapped: keeps counting past 360
    /// Teleport; wakes the body. Contacts follow at the next step.
    void setTransform(BodyId id, Vec2 position, float angleDeg);
    Vec2 velocity(BodyId id) const; // units/s
    void setVelocity(BodyId id, Vec2 velocity);
    float angularVelocityDeg(BodyId id) const; // degrees/s
    void setAngularVelocityDeg(BodyId id, float degreesPerSecond);
    BodyType type(BodyId id) const; // Static for a stale id
    /// A trigger pair that survives the change goes on without events; one the new type ends
    /// (kinematic against static) gets TriggerExit at the next step.
    void setType(BodyId id, BodyType type);
    /// The simulated mass: the set mass while dynamic, 0 for static and kinematic bodies.
    float mass(BodyId id) const;
    /// Kept through shape changes and type changes; ignored unless > 0.
    void setMass(BodyId id, float mass);
    void setGravityScale(BodyId id, float scale);
    float gravityScale(BodyId id) const;
    void setDamping(BodyId id, float linear, float angular); // 1/s
    void setFixedRotation(BodyId id, bool on);
    /// A disabled body is out of the simulation and the probes; its pairs end as with
    /// destroyBody(), and enabling it again starts them afresh.
    void setEnabled(BodyId id, bool on);
    /// The pose of an enabled body in one lookup (position, rotation in degrees); false, and the
    /// outputs untouched, for a missing or disabled body.
    bool enabledPose(BodyId id, Vec2& position, float& degrees) const;
    /// A force for the next step (not an impulse): Δv = F / m × step length. Forces accumulate
    /// until the next step and are cleared by it. Dynamic bodies only.
    void addForceAtPoint(BodyId id, Vec2 force, Vec2 worldPoint);
    void addForce(BodyId id, Vec2 force);
    void addTorque(BodyId id, float torque); // N·m (mass × units² / s²)
    /// Immediate change of momentum: Δv = impulse / m.
    void addImpulse(BodyId id, Vec2 impulse, Vec2 worldPoint);
    Vec2 worldCenter(BodyId id) const; // centre of mass, world units

    /// Makes the shape a Box2D sensor or solid again. Pairs it already touches change kind at the
    /// next step: a pair that becomes a trigger pair gets TriggerEnter, one that stops being one
    /// gets TriggerExit (and no CollisionEnter: the shapes were already touching).
    void setTrigger(ShapeId id, bool on);
    /// Disabling ends the shape's pairs as destroyShape() does; enabling it again starts afresh.
    void setShapeEnabled(ShapeId id, bool on);
    void setFriction(ShapeId id, float friction);
    void setRestitution(ShapeId id, float restitution);
    bool isTrigger(ShapeId id) const;
    bool shapeEnabled(ShapeId id) const;
    uint64_t userData(ShapeId id) const;

    /// Return an invalid id (and log a warning) when a is not a body, b names a destroyed body
    /// or b equals a.
    JointId createHinge(const HingeDef& def);
    JointId createSpring(const SpringDef& def);
    JointId createDistance(const DistanceDef& def);
    void destroyJoint(JointId id);
    /// A disabled joint is taken out of Box2D and rebuilt, with the same rest length and
    /// reference angle, when enabled again.
    void setJointEnabled(JointId id, bool on);
    bool jointEnabled(JointId id) const;
    /// Moves the world end of a spring fastened to the world anchor (a drag tool's pointer).
    /// Ignored, with a warning, for other joints.
    void setSpringTarget(JointId id, Vec2 worldPoint);
    Vec2 jointAnchorA(JointId id) const; // world
    Vec2 jointAnchorB(JointId id) const; // world

    /// One Box2D step of dt seconds (8 velocity and 3 position iterations). Contacts are buffered
    /// during the step and turned into events after it.
    void step(float dt);
    /// The events of the last step, in this order: the begin and end events (TriggerEnter,
    /// TriggerExit, CollisionEnter) in the order they happened, then TriggerStay for every
    /// trigger pair that began before this step, in the order those pairs began.
    const std::vector<ContactEvent>& events() const;
    /// The TriggerExit events of pairs ended by destroying or disabling a body or shape (outside
    /// a step), oldest pair first; each was described while both shapes still existed, so its
    /// user data names the shape that left. Taking them clears the list; events nobody takes
    /// lead the next step's events().
    std::vector<ContactEvent> takeRemovalEvents();
    // Inline: the engine asks after every hook that may have destroyed something.
    bool hasRemovalEvents() const { return !removals_->empty(); }

    // Probes see enabled shapes of enabled bodies, triggers included; layerMask bit n = layer n.
    // Results are in shape creation order.
    ShapeId queryPoint(Vec2 point, uint32_t layerMask = 0xffffffffu) const;
    std::vector<ShapeId> queryPointAll(Vec2 point, uint32_t layerMask = 0xffffffffu) const;
    /// Shapes that truly overlap the circle (polygons count with Box2D's 0.01 skin).
    std::vector<ShapeId> queryCircle(Vec2 center, float radius,
                                     uint32_t layerMask = 0xffffffffu) const;

    /// For benchmarks only: changing the world behind this layer's back breaks its bookkeeping.
    b2World& raw();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    const std::vector<ContactEvent>* removals_; // the contact buffer's, inside impl_
};

} // namespace host::physics
