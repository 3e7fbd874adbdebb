/*
 * Builds physics bodies, shapes and joints from component fields and keeps both sides in step.
 * visit() names the fields and their limits; attach() then builds in passes, bodies in 0,
 * colliders in 1 and joints in 2, because shapes and joints need their bodies first. A shape
 * carries its collider's packed handle as user data, which is how the overlap queries get from
 * shapes back to colliders. When a Rigidbody comes or goes, the colliders are described again
 * relative to their new body and moved there.
 */
#include "host/physics/components.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/content/fields.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace host {

// Slot in the high half, generation in the low half: slot 3 with generation 7 gives
// 0x0000000300000007. The generation can tell an object from a later one in the same slot.
uint64_t packHandle(const Object& o) {
    return (static_cast<uint64_t>(o.handleSlot()) << 32) | o.handleGeneration();
}

Collider* colliderOfShape(physics::PhysicsWorld& world, physics::ShapeId shape) {
    if (!shape) return nullptr;
    return colliderOfUserData(world.userData(shape));
}

Collider* overlapPoint(Engine& engine, Vec2 point, uint32_t layerMask) {
    return colliderOfShape(engine.physics(), engine.physics().queryPoint(point, layerMask));
}

// Keeps the order in which the world reports the shapes and leaves out those that lead to no
// collider.
std::vector<Collider*> overlapPointAll(Engine& engine, Vec2 point, uint32_t layerMask) {
    std::vector<Collider*> out;
    for (physics::ShapeId s : engine.physics().queryPointAll(point, layerMask))
        if (Collider* c = colliderOfShape(engine.physics(), s)) out.push_back(c);
    return out;
}

std::vector<Collider*> overlapCircle(Engine& engine, Vec2 centre, float radius,
                                     uint32_t layerMask) {
    std::vector<Collider*> out;
    for (physics::ShapeId s : engine.physics().queryCircle(centre, radius, layerMask))
        if (Collider* c = colliderOfShape(engine.physics(), s)) out.push_back(c);
    return out;
}

namespace {

// Content ranges of the physics fields. Box2D 2.4 asserts (in release builds too) on negative
// damping, polygons it cannot hull and shapes whose mass or inertia comes out as zero, and its
// solver turns numbers that overflow a float into NaN poses. These ranges keep every product it
// forms (mass × size², stiffness = mass × (2π frequency)², ...) finite.
constexpr float kLinearSlop = 0.005f;    // units; Box2D's b2_linearSlop: closer points are welded
// The messages in polygonProblem() and the visit() methods spell these limits out as text, so a
// changed number has to be changed there too.
constexpr float kMaxLength = 1e4f;       // units: sizes, radii, offsets, points, anchors, lengths
constexpr float kMaxMass = 1e6f;         // the shipped bodies weigh 0.15 to 2
constexpr float kMaxSpeed = 1e4f;        // units/s (Box2D moves at most 2 units a step anyway)
constexpr float kMaxSpin = 1e6f;         // degrees/s
constexpr float kMaxGravityScale = 1e3f; // × gravity
constexpr float kMaxCoefficient = 1e6f;  // friction, restitution, density, damping ratio
constexpr float kMaxFrequency = 1e3f;    // Hz; far past what the 50 Hz step can follow
constexpr int kMaxPolygonPoints = 8;     // Box2D's b2_maxPolygonVertices

// NaN fails both comparisons and so counts as outside, which lets one test refuse it together with
// numbers that are too large.
bool within(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}
// Limits each axis on its own, not the length: (9000, 9000) passes a limit of 10000 although it is
// about 12728 long.
bool within(Vec2 v, float limit) {
    return std::abs(v.x) <= limit && std::abs(v.y) <= limit;
}

// Why b2PolygonShape::Set would assert on or silently change these points, or nullptr.
const char* polygonProblem(const std::vector<Vec2>& pts) {
    // The count is tested first: it makes sure that pts[0] exists below and keeps the pair loop to
    // 28 pairs at most.
    if (pts.size() < 3 || pts.size() > static_cast<size_t>(kMaxPolygonPoints))
        return "a polygon has 3 to 8 points";
    for (Vec2 p : pts)
        if (!within(p, kMaxLength)) return "points must lie within 10000 units of the object";
    // Compares every pair and not just neighbours, since points that are far apart in the list can
    // still coincide.
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = i + 1; j < pts.size(); ++j)
            if ((pts[i] - pts[j]).length() <= kLinearSlop)
                return "two points lie within 0.005 units of each other (Box2D welds them)";
    // Relative to the first point, as Box2D computes it, so that far-out points keep precision.
    float twiceArea = 0.0f;
    // Sums a fan of triangles around the first point. The unit square (0,0), (1,0), (1,1), (0,1)
    // adds 1 and 1, so twiceArea is 2 and the area 1. A clockwise outline gives a negative sum,
    // hence the abs() below.
    for (size_t i = 1; i + 1 < pts.size(); ++i)
        twiceArea += cross(pts[i] - pts[0], pts[i + 1] - pts[0]);
    // The smallest area let through is just above 0.005 × 0.005 = 0.000025 square units.
    if (std::abs(twiceArea) * 0.5f <= kLinearSlop * kLinearSlop)
        return "the points enclose no area (collinear?)";
    return nullptr;
}

physics::BodyType toPhysics(BodyType t) {
    switch (t) {
    case BodyType::Dynamic:
        return physics::BodyType::Dynamic;
    case BodyType::Kinematic:
        return physics::BodyType::Kinematic;
    case BodyType::Static:
        return physics::BodyType::Static;
    }
    // Reached only by a value outside the enumerators, as the switch handles each of them.
    return physics::BodyType::Dynamic;
}
} // namespace

// ---------------------------------------------------------------------------
// Rigidbody

void Rigidbody::visit(Fields& f) {
    f.field("bodyType", bodyType,
            {{"Dynamic", BodyType::Dynamic},
             {"Kinematic", BodyType::Kinematic},
             {"Static", BodyType::Static}});
    f.field("mass", mass);
    // Each check comes after its field, so that it tests a value the visitor has just written and
    // not the one from before.
    f.require(mass > 0.0f, "mass", "must be greater than 0");
    f.require(mass <= kMaxMass, "mass", "must be at most 1000000");
    f.field("gravityScale", gravityScale);
    f.require(within(gravityScale, -kMaxGravityScale, kMaxGravityScale), "gravityScale",
              "must lie between -1000 and 1000");
    f.field("linearDamping", linearDamping);
    f.require(linearDamping >= 0.0f, "linearDamping", "must not be negative");
    f.field("angularDamping", angularDamping);
    f.require(angularDamping >= 0.0f, "angularDamping", "must not be negative");
    f.field("fixedRotation", fixedRotation);
    f.field("bullet", bullet);
    f.field("velocity", initialVelocity);
    f.require(within(initialVelocity, kMaxSpeed), "velocity",
              "each part must lie between -10000 and 10000 units/s");
    f.field("angularVelocity", initialAngularVelocity);
    f.require(within(initialAngularVelocity, -kMaxSpin, kMaxSpin), "angularVelocity",
              "must lie between -1000000 and 1000000 degrees/s");
}

// Builds the body once, in pass 0; a further call finds body_ set and does nothing. The object's
// current pose and the fields are copied into the definition, so a field written directly later
// does not reach the body, unlike a call to its setter.
void Rigidbody::attach(int pass) {
    if (pass != 0 || body_) return;
    physics::BodyDef def;
    def.type = toPhysics(bodyType);
    def.position = gameObject().position().xy();
    def.angleDeg = gameObject().rotation();
    def.velocity = initialVelocity;
    def.angularVelocityDeg = initialAngularVelocity;
    def.gravityScale = gravityScale;
    def.linearDamping = linearDamping;
    def.angularDamping = angularDamping;
    def.fixedRotation = fixedRotation;
    def.bullet = bullet;
    // An inactive object gets its body too, only disabled, so that onEnable() has something to
    // switch on.
    def.enabled = gameObject().activeInHierarchy();
    def.mass = mass;
    def.userData = packHandle(*this);
    // body_ must be set before the colliders are reattached: describeOn() passes over a Rigidbody
    // without a body and would put them on a static one.
    body_ = engine().physics().createBody(def);
    engine().registerBody(this);
    // Added at run time: the colliders already built below join the new body.
    engine().reattachColliders(gameObject(), nullptr);
}

void Rigidbody::detach() {
    // Removed on its own (not with its object): its colliders join the next body up, or a
    // static body of their own, before this body goes.
    if (body_) engine().reattachColliders(gameObject(), this);
    // The colliders have to be off the body by now, because Box2D destroys a body's fixtures along
    // with it.
    if (body_) engine().physics().destroyBody(body_);
    body_ = {};
    engine().unregisterBody(this);
}

// Does nothing before attach(), which reads the object's active state itself.
void Rigidbody::onEnable() {
    if (body_) engine().physics().setEnabled(body_, true);
}

void Rigidbody::onDisable() {
    if (body_) engine().physics().setEnabled(body_, false);
}

HOST_HOT void Rigidbody::syncFromBody() {
    // The simulation does not move static bodies, so there is no pose to fetch.
    if (!body_ || bodyType == BodyType::Static) return;
    Vec2 position;
    float degrees = 0.0f;
    // Without a pose from the world the object stays where it is.
    if (!engine().physics().enabledPose(body_, position, degrees)) return;
    GameObject& o = gameObject();
    // Raised only around setPose(), so that code reached from there can tell a pose coming from
    // physics from one set by the game. No return may slip in between, or the flag would stay up.
    o.syncingFromPhysics_ = true;
    o.setPose(position, degrees);
    o.syncingFromPhysics_ = false;
}

// The opposite of syncFromBody(): the object's pose goes to the body.
void Rigidbody::teleportToObject() {
    if (body_)
        engine().physics().setTransform(body_, gameObject().position().xy(),
                                        gameObject().rotation());
}

// Without a body this is zero, not initialVelocity. setVelocity() is dropped in that state as
// well, and nothing is kept for a body built later.
HOST_HOT Vec2 Rigidbody::velocity() const {
    return body_ ? engine().physics().velocity(body_) : Vec2{};
}
void Rigidbody::setVelocity(Vec2 v) {
    if (body_) engine().physics().setVelocity(body_, v);
}
float Rigidbody::angularVelocity() const {
    return body_ ? engine().physics().angularVelocityDeg(body_) : 0.0f;
}
void Rigidbody::setAngularVelocity(float dps) {
    if (body_) engine().physics().setAngularVelocityDeg(body_, dps);
}
void Rigidbody::addForceAtPosition(Vec2 force, Vec2 worldPoint) {
    if (body_) engine().physics().addForceAtPoint(body_, force, worldPoint);
}
void Rigidbody::addForce(Vec2 force) {
    if (body_) engine().physics().addForce(body_, force);
}
void Rigidbody::addTorque(float torque) {
    if (body_) engine().physics().addTorque(body_, torque);
}
void Rigidbody::addImpulse(Vec2 impulse, Vec2 worldPoint) {
    if (body_) engine().physics().addImpulse(body_, impulse, worldPoint);
}
void Rigidbody::setBodyType(BodyType type) {
    // Stored even without a body, so that attach() builds the right type later.
    bodyType = type;
    if (!body_) return;
    engine().physics().setType(body_, toPhysics(type));
    // Box2D works the mass out from the shapes again when the type changes, so the wanted mass is
    // put back. Static and kinematic bodies have none to set.
    if (type == BodyType::Dynamic) engine().physics().setMass(body_, mass);
}
void Rigidbody::setMass(float m) {
    // A mass of zero or less is ignored and the old one stays in force.
    if (m <= 0.0f) return;
    mass = m;
    if (body_) engine().physics().setMass(body_, m);
}
void Rigidbody::setGravityScale(float g) {
    gravityScale = g;
    if (body_) engine().physics().setGravityScale(body_, g);
}
// Falls back to the object's position while there is no body.
Vec2 Rigidbody::worldCenterOfMass() const {
    return body_ ? engine().physics().worldCenter(body_) : gameObject().position().xy();
}

// ---------------------------------------------------------------------------
// Colliders

void Collider::visit(Fields& f) {
    f.field("offset", offset);
    f.require(within(offset, kMaxLength), "offset", "must lie within 10000 units of the object");
    f.field("isTrigger", isTrigger);
    f.field("friction", friction);
    f.require(within(friction, 0.0f, kMaxCoefficient), "friction",
              "must lie between 0 and 1000000");
    f.field("restitution", restitution);
    f.require(within(restitution, 0.0f, kMaxCoefficient), "restitution",
              "must lie between 0 and 1000000");
    f.field("density", density);
    f.require(within(density, 0.0f, kMaxCoefficient), "density", "must lie between 0 and 1000000");
}

// Returns what describeOn() last stored, without walking up the parents. Null means that the
// collider has not been built or sits on its object's own static body.
HOST_HOT Rigidbody* Collider::attachedRigidbody() const {
    return body_.get();
}

void Collider::attach(int pass) {
    // Pass 1 comes after the bodies of pass 0, so owningBody() can find a parent's body whatever
    // order the objects are attached in.
    if (pass != 1 || shape_) return;
    rebuild();
}

// Takes the nearest Rigidbody, starting at the object itself and going up. The one in leaving is
// skipped, so that a body about to be destroyed is not chosen again.
Rigidbody* Collider::owningBody(const Rigidbody* leaving) const {
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Rigidbody* rb = o->getComponent<Rigidbody>(); rb && rb != leaving) return rb;
    return nullptr;
}

// Picks the body for this collider and fills def in that body's space. On the way it updates body_
// and may create the object's static body. The result is true when the chosen body belongs to the
// collider's own object, be it the static body or that of a Rigidbody.
bool Collider::describeOn(const Rigidbody* leaving, physics::BodyId& body, physics::ShapeDef& def) {
    physics::PhysicsWorld& world = engine().physics();
    GameObject& self = gameObject();
    Rigidbody* rb = owningBody(leaving);
    GameObject* bodyObject = nullptr;
    // If the nearest Rigidbody has no body yet, the search does not go on to one higher up; the
    // collider goes to a static body until it is reattached.
    if (rb && rb->body()) {
        body = rb->body();
        bodyObject = &rb->gameObject();
        body_ = Ref<Rigidbody>(rb);
    } else {
        // The static body is stored on the object, so that its colliders share one. It is made
        // again when the stored id is no longer valid.
        if (!self.staticBody || !world.valid(self.staticBody)) {
            physics::BodyDef def;
            def.type = physics::BodyType::Static;
            def.position = self.position().xy();
            def.angleDeg = self.rotation();
            def.enabled = true;
            self.staticBody = world.createBody(def);
        }
        body = self.staticBody;
        bodyObject = &self;
        body_ = nullptr;
    }

    // Gives the kind and the unscaled sizes. It has to come first, since the code below scales and
    // moves them in place.
    describe(def);
    // Bring the shape from the collider object's space (offset, scale) into body space.
    Vec2 scale = self.lossyScale();
    // Pose of the collider's object as seen from the body. With the body at (10, 0) turned by 90
    // degrees and the object at (10, 2), the difference (0, 2) turned by -90 gives a relPos of (2,
    // 0).
    float relAngle = self.rotation() - bodyObject->rotation();
    Vec2 relPos =
        rotate(self.position().xy() - bodyObject->position().xy(), -bodyObject->rotation());
    // The order is offset, scale, rotation, then shift. Point (1, 0) with offset (0.5, 0) and
    // scale 2 becomes (3, 0); with relPos (2, 0) and no relative angle it ends at (5, 0).
    auto toBody = [&](Vec2 p) {
        Vec2 s{(p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y};
        return relPos + rotate(s, relAngle);
    };
    switch (def.kind) {
    case physics::ShapeDef::Kind::Circle:
        def.offset = toBody({0, 0});
        // A circle cannot become an ellipse, so the larger axis decides: radius 0.5 with scale (2,
        // -3) gives 1.5. CircleCollider::visit() checks its limit by the same rule.
        def.radius *= std::max(std::abs(scale.x), std::abs(scale.y));
        break;
    case physics::ShapeDef::Kind::Box:
        def.offset = toBody({0, 0});
        // A mirrored object has a negative scale, but a side must stay positive. The offset keeps
        // the sign, so the box still moves to the mirrored side.
        def.size = {def.size.x * std::abs(scale.x), def.size.y * std::abs(scale.y)};
        // Only the box needs the angle: a circle looks the same at any angle, and the polygon's
        // points are already rotated by toBody().
        def.angleDeg = relAngle;
        break;
    case physics::ShapeDef::Kind::Polygon:
        for (Vec2& p : def.points)
            p = toBody(p);
        break;
    }
    def.trigger = isTrigger;
    def.friction = friction;
    def.restitution = restitution;
    def.density = density;
    def.layer = self.layer;
    // Both the object and the component must be on, as a collider can be disabled while its object
    // is active.
    def.enabled = self.activeInHierarchy() && enabled();
    def.userData = packHandle(*this);
    return bodyObject == &self;
}

// Destroys the old shape, if there is one, and builds a new one from the current fields.
void Collider::rebuild() {
    physics::PhysicsWorld& world = engine().physics();
    if (shape_) world.destroyShape(shape_);
    // Cleared at once, so that the id of a destroyed shape is not left behind while the new one is
    // made.
    shape_ = {};
    physics::BodyId body;
    physics::ShapeDef def;
    describeOn(nullptr, body, def);
    shape_ = world.createShape(body, def);
    // After a failure shape_ is empty, so the methods below that test it do nothing.
    if (!shape_) log::warning("Collider on \"" + gameObject().path() + "\" could not be built");
}

// Moves an existing shape to the body it belongs to now. shape_ is left as it is when the move
// succeeds, and the shape is built anew only when it fails.
void Collider::reattach(const Rigidbody* leaving) {
    if (!shape_) return; // not built yet: attach() finds the right body
    physics::PhysicsWorld& world = engine().physics();
    physics::BodyId body;
    physics::ShapeDef def;
    bool ownStatic = describeOn(leaving, body, def);
    // The object's own static body may have been left behind while the object rode on a body.
    if (ownStatic) world.setTransform(body, gameObject().position().xy(), gameObject().rotation());
    if (!world.moveShape(shape_, body, def)) rebuild();
}

// The object's static body is left in place, because other colliders of the object may still be on
// it.
void Collider::detach() {
    if (shape_) engine().physics().destroyShape(shape_);
    shape_ = {};
}

void Collider::onEnable() {
    if (shape_) engine().physics().setShapeEnabled(shape_, true);
}

// The shape is switched off and not destroyed, so enabling it again needs no rebuild.
void Collider::onDisable() {
    if (shape_) engine().physics().setShapeEnabled(shape_, false);
}

void Collider::setTrigger(bool on) {
    isTrigger = on;
    if (shape_) engine().physics().setTrigger(shape_, on);
}

void CircleCollider::visit(Fields& f) {
    Collider::visit(f);
    f.field("radius", radius);
    f.require(radius > 0.0f, "radius", "must be greater than 0");
    f.require(radius <= kMaxLength, "radius", "must be at most 10000");
    // Checked again with scale, since a radius can pass alone and fail on its object: 6000 at
    // scale 2 makes 12000. A scale of 0 on both axes is caught here as well.
    Vec2 s = gameObject().lossyScale();
    float scaled = radius * std::max(std::abs(s.x), std::abs(s.y));
    f.require(scaled > 0.0f && scaled <= kMaxLength, "radius",
              "with the object's scale the radius is 0 or more than 10000");
}

// Reports the plain radius; describeOn() applies the object's scale, so it must not be applied
// here too.
void CircleCollider::describe(physics::ShapeDef& def) const {
    def.kind = physics::ShapeDef::Kind::Circle;
    def.radius = radius;
}

void BoxCollider::visit(Fields& f) {
    Collider::visit(f);
    f.field("size", size);
    f.require(size.x > 0.0f && size.y > 0.0f, "size", "both sides must be greater than 0");
    // Box2D asserts on a dynamic box whose area is too small for its mass computation.
    f.require(within(size.x, kLinearSlop, kMaxLength) && within(size.y, kLinearSlop, kMaxLength),
              "size", "each side must lie between 0.005 and 10000");
    // A side of 0.01 passes alone, but at scale 0.4 it shrinks to 0.004 and is refused.
    Vec2 s = gameObject().lossyScale();
    Vec2 scaled{size.x * std::abs(s.x), size.y * std::abs(s.y)};
    f.require(within(scaled.x, kLinearSlop, kMaxLength) &&
                  within(scaled.y, kLinearSlop, kMaxLength),
              "size", "with the object's scale a side is under 0.005 or over 10000");
}

void BoxCollider::describe(physics::ShapeDef& def) const {
    def.kind = physics::ShapeDef::Kind::Box;
    def.size = size;
}

namespace {
// Looks at the turn at each corner and wants them all to go the same way. In (0,0), (2,0),
// (0.5,0.5), (0,2) the first turn gives 1 and the next -2, so the outline is refused. The indices
// wrap around so that the corners at the end of the list are tested too.
bool isConvex(const std::vector<Vec2>& pts) {
    if (pts.size() < 3) return false;
    float sign = 0.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % pts.size()], c = pts[(i + 2) % pts.size()];
        float z = cross(b - a, c - b);
        // A point on a nearly straight edge has no usable turn and is passed over.
        if (std::abs(z) < 1e-7f) continue;
        // The first real turn sets the direction, so clockwise and counter-clockwise outlines are
        // both accepted.
        if (sign == 0.0f)
            sign = z;
        else if ((z > 0) != (sign > 0))
            return false;
    }
    // Still 0 when every corner was passed over, which means the points lie on a line.
    return sign != 0.0f;
}
} // namespace

void PolygonCollider::visit(Fields& f) {
    Collider::visit(f);
    f.field("points", points);
    f.require(points.size() >= 3 && points.size() <= 8, "points", "a polygon has 3 to 8 points");
    const char* problem = polygonProblem(points);
    // The message argument is evaluated even when the check passes, so a null problem is replaced
    // by a real string.
    f.require(problem == nullptr, "points", problem ? problem : "");
    f.require(isConvex(points), "points",
              "the outline is not convex: split it into several convex colliders");
    // Points that fail unscaled would mostly fail scaled too, so the second test is left out.
    if (problem) return;
    // Only size and spacing need testing again: a nonzero scale along the axes keeps a convex
    // outline convex, even when mirrored.
    Vec2 s = gameObject().lossyScale();
    std::vector<Vec2> scaled;
    for (Vec2 p : points)
        scaled.push_back({p.x * s.x, p.y * s.y});
    if (const char* scaledProblem = polygonProblem(scaled))
        f.require(false, "points",
                  (std::string("with the object's scale ") + scaledProblem).c_str());
}

void PolygonCollider::describe(physics::ShapeDef& def) const {
    def.kind = physics::ShapeDef::Kind::Polygon;
    def.points = points;
}

// ---------------------------------------------------------------------------
// Joints

void Joint::visit(Fields& f) {
    f.field("connectedBody", connectedBody);
    f.field("anchor", anchor);
    f.require(within(anchor, kMaxLength), "anchor", "must lie within 10000 units of the object");
    // Read in the connected object's space, or as a world position when no body is connected.
    // attach() ignores it while autoConfigureConnectedAnchor is on.
    f.field("connectedAnchor", connectedAnchor);
    f.require(within(connectedAnchor, kMaxLength), "connectedAnchor",
              "must lie within 10000 units");
    f.field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    f.field("enableCollision", enableCollision);
}

void Joint::attach(int pass) {
    // By pass 2 the bodies of pass 0 exist, so the connected object may be attached before or
    // after this one.
    if (pass != 2 || joint_) return;
    GameObject& self = gameObject();
    Rigidbody* own = self.getComponent<Rigidbody>();
    if (!own || !own->body()) {
        log::error("Joint on \"" + self.path() + "\" needs a Rigidbody on the same object");
        return;
    }
    physics::PhysicsWorld& world = engine().physics();
    Vec2 worldA = self.transformPoint(anchor);
    // Undoes position and rotation but not scale, because Box2D bodies have no scale. For an
    // object at (1, 0) turned by 90 degrees, the world point (1, 3) becomes (3, 0).
    auto toLocal = [](GameObject& o, Vec2 w) {
        return rotate(w - o.position().xy(), -o.rotation());
    };
    Vec2 localA = toLocal(self, worldA);
    // Stays empty when there is no connected body. The other end is then the fixed world, and
    // localB is given in world coordinates.
    physics::BodyId b;
    Vec2 localB;
    if (Rigidbody* other = connectedBody.get(); other && other->body()) {
        b = other->body();
        // When configured automatically, both anchors are the same world point at the current
        // poses, so the joint starts without pulling the bodies together.
        Vec2 worldB = autoConfigureConnectedAnchor
                          ? worldA
                          : other->gameObject().transformPoint(connectedAnchor);
        localB = toLocal(other->gameObject(), worldB);
    } else {
        localB = autoConfigureConnectedAnchor ? worldA : connectedAnchor;
    }
    joint_ = create(world, own->body(), b, localA, localB);
    // The joint is made for an inactive object too and then switched off, so that onEnable() finds
    // one to switch on.
    if (joint_ && !self.activeInHierarchy()) world.setJointEnabled(joint_, false);
}

void Joint::detach() {
    if (joint_) engine().physics().destroyJoint(joint_);
    joint_ = {};
}

void Joint::onEnable() {
    if (joint_) engine().physics().setJointEnabled(joint_, true);
}

void Joint::onDisable() {
    if (joint_) engine().physics().setJointEnabled(joint_, false);
}

void HingeJoint::visit(Fields& f) {
    Joint::visit(f);
    f.field("useLimits", useLimits);
    f.field("lowerAngle", lowerAngle);
    f.field("upperAngle", upperAngle);
    // The order of the angles matters only while the limits are in use.
    f.require(!useLimits || lowerAngle <= upperAngle, "upperAngle",
              "must not be less than lowerAngle");
    f.field("useMotor", useMotor);
    f.field("motorSpeed", motorSpeed);
    f.require(within(motorSpeed, -kMaxSpin, kMaxSpin), "motorSpeed",
              "must lie between -1000000 and 1000000 degrees/s");
    f.field("maxMotorTorque", maxMotorTorque);
    f.require(maxMotorTorque >= 0.0f, "maxMotorTorque", "must not be negative");
}

// Called by Joint::attach(), which has already brought the anchors into the space of their bodies.
// The definition takes angles and motor speed in degrees, so nothing is converted here.
physics::JointId HingeJoint::create(physics::PhysicsWorld& w, physics::BodyId a, physics::BodyId b,
                                    Vec2 la, Vec2 lb) {
    physics::HingeDef d;
    d.a = a;
    d.b = b;
    d.anchorA = la;
    d.anchorB = lb;
    d.collideConnected = enableCollision;
    d.useLimits = useLimits;
    d.lowerDeg = lowerAngle;
    d.upperDeg = upperAngle;
    d.useMotor = useMotor;
    d.motorSpeedDeg = motorSpeed;
    d.maxMotorTorque = maxMotorTorque;
    return w.createHinge(d);
}

void SpringJoint::visit(Fields& f) {
    Joint::visit(f);
    f.field("autoConfigureDistance", autoConfigureDistance);
    f.field("distance", distance);
    // A negative length would silently mean "the anchors' distance at creation".
    f.require(within(distance, 0.0f, kMaxLength), "distance", "must lie between 0 and 10000");
    f.field("frequency", frequency);
    f.require(within(frequency, 0.0f, kMaxFrequency), "frequency",
              "must lie between 0 (a rigid rod) and 1000 Hz");
    f.field("dampingRatio", dampingRatio);
    f.require(within(dampingRatio, 0.0f, kMaxCoefficient), "dampingRatio",
              "must lie between 0 and 1000000");
}

physics::JointId SpringJoint::create(physics::PhysicsWorld& w, physics::BodyId a, physics::BodyId b,
                                     Vec2 la, Vec2 lb) {
    physics::SpringDef d;
    d.a = a;
    d.b = b;
    d.anchorA = la;
    d.anchorB = lb;
    // -1 asks for the distance the anchors have when the joint is made. visit() refuses negative
    // distances, so a configured length cannot be mistaken for it.
    d.length = autoConfigureDistance ? -1.0f : distance;
    d.frequencyHz = frequency;
    d.dampingRatio = dampingRatio;
    d.collideConnected = enableCollision;
    return w.createSpring(d);
}

// The point is not remembered: without a joint the call has no effect, even once one is built.
void SpringJoint::setTarget(Vec2 world) {
    if (joint_) engine().physics().setSpringTarget(joint_, world);
}

void DistanceJoint::visit(Fields& f) {
    Joint::visit(f);
    f.field("autoConfigureDistance", autoConfigureDistance);
    f.field("distance", distance);
    f.require(within(distance, 0.0f, kMaxLength), "distance", "must lie between 0 and 10000");
    f.field("maxDistanceOnly", maxDistanceOnly);
}

physics::JointId DistanceJoint::create(physics::PhysicsWorld& w, physics::BodyId a,
                                       physics::BodyId b, Vec2 la, Vec2 lb) {
    physics::DistanceDef d;
    d.a = a;
    d.b = b;
    d.anchorA = la;
    d.anchorB = lb;
    // Uses the same -1 as SpringJoint::create() for the anchors' distance at creation.
    d.length = autoConfigureDistance ? -1.0f : distance;
    d.maxDistanceOnly = maxDistanceOnly;
    d.collideConnected = enableCollision;
    return w.createDistance(d);
}

} // namespace host
