#include "host/physics/components.hpp"

#include "host/content/fields.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace host {

uint64_t packHandle(const Object& o) {
    return (static_cast<uint64_t>(o.handleSlot()) << 32) | o.handleGeneration();
}

Collider* colliderOfShape(physics::PhysicsWorld& world, physics::ShapeId shape) {
    if (!shape) return nullptr;
    uint64_t user = world.userData(shape);
    Object* o = detail::lookupHandle(static_cast<uint32_t>(user >> 32),
                                     static_cast<uint32_t>(user & 0xffffffffu));
    return dynamic_cast<Collider*>(o);
}

Collider* overlapPoint(Engine& engine, Vec2 point, uint32_t layerMask) {
    return colliderOfShape(engine.physics(), engine.physics().queryPoint(point, layerMask));
}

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
physics::BodyType toPhysics(BodyType t) {
    switch (t) {
    case BodyType::Dynamic:
        return physics::BodyType::Dynamic;
    case BodyType::Kinematic:
        return physics::BodyType::Kinematic;
    case BodyType::Static:
        return physics::BodyType::Static;
    }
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
    f.require(mass > 0.0f, "mass", "must be greater than 0");
    f.field("gravityScale", gravityScale);
    f.field("linearDamping", linearDamping);
    f.field("angularDamping", angularDamping);
    f.field("fixedRotation", fixedRotation);
    f.field("bullet", bullet);
    f.field("velocity", initialVelocity);
    f.field("angularVelocity", initialAngularVelocity);
}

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
    def.enabled = gameObject().activeInHierarchy();
    def.mass = mass;
    def.userData = packHandle(*this);
    body_ = engine().physics().createBody(def);
    engine().registerBody(this);
}

void Rigidbody::detach() {
    if (body_) engine().physics().destroyBody(body_);
    body_ = {};
    engine().unregisterBody(this);
}

void Rigidbody::onEnable() {
    if (body_) engine().physics().setEnabled(body_, true);
}

void Rigidbody::onDisable() {
    if (body_) engine().physics().setEnabled(body_, false);
}

void Rigidbody::syncFromBody() {
    if (!body_ || bodyType == BodyType::Static || !engine().physics().enabled(body_)) return;
    GameObject& o = gameObject();
    Vec2 p = engine().physics().position(body_);
    o.syncingFromPhysics_ = true;
    o.setPosition({p.x, p.y, o.position().z});
    o.setRotation(engine().physics().angleDeg(body_));
    o.syncingFromPhysics_ = false;
}

void Rigidbody::teleportToObject() {
    if (body_)
        engine().physics().setTransform(body_, gameObject().position().xy(),
                                        gameObject().rotation());
}

Vec2 Rigidbody::velocity() const {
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
    bodyType = type;
    if (!body_) return;
    engine().physics().setType(body_, toPhysics(type));
    if (type == BodyType::Dynamic) engine().physics().setMass(body_, mass);
}
void Rigidbody::setMass(float m) {
    if (m <= 0.0f) return;
    mass = m;
    if (body_) engine().physics().setMass(body_, m);
}
void Rigidbody::setGravityScale(float g) {
    gravityScale = g;
    if (body_) engine().physics().setGravityScale(body_, g);
}
Vec2 Rigidbody::worldCenterOfMass() const {
    return body_ ? engine().physics().worldCenter(body_) : gameObject().position().xy();
}

// ---------------------------------------------------------------------------
// Colliders

void Collider::visit(Fields& f) {
    f.field("offset", offset);
    f.field("isTrigger", isTrigger);
    f.field("friction", friction);
    f.field("restitution", restitution);
    f.field("density", density);
}

Rigidbody* Collider::attachedRigidbody() const {
    return body_.get();
}

void Collider::attach(int pass) {
    if (pass != 1 || shape_) return;
    rebuild();
}

void Collider::rebuild() {
    physics::PhysicsWorld& world = engine().physics();
    if (shape_) world.destroyShape(shape_);
    shape_ = {};
    GameObject& self = gameObject();
    Rigidbody* rb = self.getComponentInParent<Rigidbody>();
    physics::BodyId body;
    GameObject* bodyObject = nullptr;
    if (rb && rb->body()) {
        body = rb->body();
        bodyObject = &rb->gameObject();
        body_ = Ref<Rigidbody>(rb);
    } else {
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

    physics::ShapeDef def;
    describe(def);
    // Bring the shape from the collider object's space (offset, scale) into body space.
    Vec2 scale = self.lossyScale();
    float relAngle = self.rotation() - bodyObject->rotation();
    Vec2 relPos =
        rotate(self.position().xy() - bodyObject->position().xy(), -bodyObject->rotation());
    auto toBody = [&](Vec2 p) {
        Vec2 s{(p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y};
        return relPos + rotate(s, relAngle);
    };
    switch (def.kind) {
    case physics::ShapeDef::Kind::Circle:
        def.offset = toBody({0, 0});
        def.radius *= std::max(std::abs(scale.x), std::abs(scale.y));
        break;
    case physics::ShapeDef::Kind::Box:
        def.offset = toBody({0, 0});
        def.size = {def.size.x * std::abs(scale.x), def.size.y * std::abs(scale.y)};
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
    def.enabled = self.activeInHierarchy() && enabled();
    def.userData = packHandle(*this);
    shape_ = world.createShape(body, def);
    if (!shape_) log::warning("Collider on \"" + self.path() + "\" could not be built");
}

void Collider::detach() {
    if (shape_) engine().physics().destroyShape(shape_);
    shape_ = {};
}

void Collider::onEnable() {
    if (shape_) engine().physics().setShapeEnabled(shape_, true);
}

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
}

void CircleCollider::describe(physics::ShapeDef& def) const {
    def.kind = physics::ShapeDef::Kind::Circle;
    def.radius = radius;
}

void BoxCollider::visit(Fields& f) {
    Collider::visit(f);
    f.field("size", size);
    f.require(size.x > 0.0f && size.y > 0.0f, "size", "both sides must be greater than 0");
}

void BoxCollider::describe(physics::ShapeDef& def) const {
    def.kind = physics::ShapeDef::Kind::Box;
    def.size = size;
}

namespace {
bool isConvex(const std::vector<Vec2>& pts) {
    if (pts.size() < 3) return false;
    float sign = 0.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % pts.size()], c = pts[(i + 2) % pts.size()];
        float z = cross(b - a, c - b);
        if (std::abs(z) < 1e-7f) continue;
        if (sign == 0.0f)
            sign = z;
        else if ((z > 0) != (sign > 0))
            return false;
    }
    return sign != 0.0f;
}
} // namespace

void PolygonCollider::visit(Fields& f) {
    Collider::visit(f);
    f.field("points", points);
    f.require(points.size() >= 3 && points.size() <= 8, "points", "a polygon has 3 to 8 points");
    f.require(isConvex(points), "points",
              "the outline is not convex: split it into several convex colliders");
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
    f.field("connectedAnchor", connectedAnchor);
    f.field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    f.field("enableCollision", enableCollision);
}

void Joint::attach(int pass) {
    if (pass != 2 || joint_) return;
    GameObject& self = gameObject();
    Rigidbody* own = self.getComponent<Rigidbody>();
    if (!own || !own->body()) {
        log::error("Joint on \"" + self.path() + "\" needs a Rigidbody on the same object");
        return;
    }
    physics::PhysicsWorld& world = engine().physics();
    Vec2 worldA = self.transformPoint(anchor);
    auto toLocal = [](GameObject& o, Vec2 w) {
        return rotate(w - o.position().xy(), -o.rotation());
    };
    Vec2 localA = toLocal(self, worldA);
    physics::BodyId b;
    Vec2 localB;
    if (Rigidbody* other = connectedBody.get(); other && other->body()) {
        b = other->body();
        Vec2 worldB = autoConfigureConnectedAnchor
                          ? worldA
                          : other->gameObject().transformPoint(connectedAnchor);
        localB = toLocal(other->gameObject(), worldB);
    } else {
        localB = autoConfigureConnectedAnchor ? worldA : connectedAnchor;
    }
    joint_ = create(world, own->body(), b, localA, localB);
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
    f.field("useMotor", useMotor);
    f.field("motorSpeed", motorSpeed);
    f.field("maxMotorTorque", maxMotorTorque);
}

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
    f.field("frequency", frequency);
    f.field("dampingRatio", dampingRatio);
}

physics::JointId SpringJoint::create(physics::PhysicsWorld& w, physics::BodyId a, physics::BodyId b,
                                     Vec2 la, Vec2 lb) {
    physics::SpringDef d;
    d.a = a;
    d.b = b;
    d.anchorA = la;
    d.anchorB = lb;
    d.length = autoConfigureDistance ? -1.0f : distance;
    d.frequencyHz = frequency;
    d.dampingRatio = dampingRatio;
    d.collideConnected = enableCollision;
    return w.createSpring(d);
}

void SpringJoint::setTarget(Vec2 world) {
    if (joint_) engine().physics().setSpringTarget(joint_, world);
}

void DistanceJoint::visit(Fields& f) {
    Joint::visit(f);
    f.field("autoConfigureDistance", autoConfigureDistance);
    f.field("distance", distance);
    f.field("maxDistanceOnly", maxDistanceOnly);
}

physics::JointId DistanceJoint::create(physics::PhysicsWorld& w, physics::BodyId a,
                                       physics::BodyId b, Vec2 la, Vec2 lb) {
    physics::DistanceDef d;
    d.a = a;
    d.b = b;
    d.anchorA = la;
    d.anchorB = lb;
    d.length = autoConfigureDistance ? -1.0f : distance;
    d.maxDistanceOnly = maxDistanceOnly;
    d.collideConnected = enableCollision;
    return w.createDistance(d);
}

} // namespace host
