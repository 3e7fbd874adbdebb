/*
 * Simulates bodies, shapes and joints with Box2D and hands out ids made of a slot index and a
 * generation, so a stale id is recognised instead of reaching a reused slot. Each slot keeps the
 * definition its Box2D object came from, because fixtures and joints are destroyed and rebuilt
 * when they are disabled, moved or retargeted. Contact reports made inside a step flow through the
 * listener into the ContactBuffer, which publishes them when the step closes. Changes made between
 * steps must tell that buffer first, while the shapes can still be described, and must put the
 * body's mass back afterwards.
 */
#include "host/physics/physics_world.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <variant>

#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/physics/contact_buffer.hpp"

namespace host::physics {

namespace {

// Passed to b2World::Step for each step; more iterations make stacks and joints stiffer at a
// proportional solver cost.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 fromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

b2BodyType toB2(BodyType t) {
    switch (t) {
    case BodyType::Static:
        return b2_staticBody;
    case BodyType::Kinematic:
        return b2_kinematicBody;
    case BodyType::Dynamic:
        return b2_dynamicBody;
    }
    return b2_staticBody;
}

BodyType fromB2(b2BodyType t) {
    switch (t) {
    case b2_staticBody:
        return BodyType::Static;
    case b2_kinematicBody:
        return BodyType::Kinematic;
    case b2_dynamicBody:
        return BodyType::Dynamic;
    }
    return BodyType::Static;
}

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

/// Checks what b2PolygonShape::Set would otherwise assert on or silently change: 3..8 distinct
/// points forming one convex outline (collinear points allowed) with a real area.
const char* polygonProblem(const std::vector<Vec2>& pts) {
    const size_t n = pts.size();
    if (n < 3 || n > static_cast<size_t>(b2_maxPolygonVertices)) return "needs 3 to 8 points";
    for (Vec2 p : pts)
        if (!finite(p)) return "has a point that is not a finite number";
    // Compares all pairs, not just neighbours, since Box2D welds close points wherever they stand
    // in the list. With at most 8 points that is 28 comparisons.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if ((pts[i] - pts[j]).length() <= b2_linearSlop) return "has coinciding points";
    // Shoelace sum, positive for a counter-clockwise outline. The unit square (0,0), (1,0), (1,1),
    // (0,1) adds 0 + 1 + 1 + 0 = 2, so its area is 1.
    float twiceArea = 0.0f;
    for (size_t i = 0; i < n; ++i)
        twiceArea += cross(pts[i], pts[(i + 1) % n]);
    if (std::abs(twiceArea) * 0.5f <= b2_linearSlop * b2_linearSlop) return "has no area";
    // Multiplying by the orientation lets one test below serve outlines given in either winding.
    const float orientation = twiceArea > 0.0f ? 1.0f : -1.0f;
    // Convex (and not self-crossing) when every point lies on the inner side of every edge.
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = pts[i];
        Vec2 edge = pts[(i + 1) % n] - a;
        // The cross product below is the point's distance from the edge line times the edge
        // length, so the tolerance is scaled by that length too: a point may lie up to half a
        // linear slop outside, however long the edge is.
        float tolerance = 0.5f * b2_linearSlop * edge.length();
        for (size_t j = 0; j < n; ++j)
            if (orientation * cross(edge, pts[j] - a) < -tolerance) return "is not convex";
    }
    return nullptr;
}

struct BodySlot {
    // Never 0: it starts at 1 and release() skips 0 when the counter wraps, so an id with
    // generation 0 matches no slot.
    uint32_t generation = 1;
    bool alive = false;
    // Owned by the b2World; the slot only points to it, so destroyBody() has to destroy it before
    // the slot is released.
    b2Body* body = nullptr;
    float mass = 1.0f; // applied while dynamic
    uint64_t userData = 0;
    std::vector<uint32_t> shapes; // shape slots, in creation order
};

// Box2D leaves a polygon's vertex arrays uninitialised; zero them so that copying a slot is
// well defined even for circles and boxes that use fewer vertices.
struct ZeroedPolygon : b2PolygonShape {
    ZeroedPolygon() {
        for (b2Vec2& v : m_vertices)
            v.SetZero();
        for (b2Vec2& n : m_normals)
            n.SetZero();
    }
};

// One shape, enabled or not. The fixture comes and goes with the enabled flag while definition,
// geometry and serial stay, so the id remains valid throughout. The fixture's user data holds this
// slot's index, which is how Box2D callbacks and queries find the way back.
struct ShapeSlot {
    uint32_t generation = 1;
    bool alive = false;
    uint32_t body = 0;            // body slot
    b2Fixture* fixture = nullptr; // null while the shape is disabled
    ShapeDef def;                 // kept up to date: rebuilding the fixture starts from it
    b2CircleShape circle;         // body-space geometry, built once
    ZeroedPolygon polygon;
    uint64_t serial = 0; // creation order, for the probes
};

// One joint. The two values measured at creation are stored apart from the definition, so that
// rebuilding the Box2D joint later does not measure the bodies' new pose.
struct JointSlot {
    uint32_t generation = 1;
    bool alive = false;
    std::variant<HingeDef, SpringDef, DistanceDef> def;
    float length = 0.0f;         // spring/distance rest length, fixed at creation
    float referenceAngle = 0.0f; // hinge, radians, fixed at creation
    bool enabled = true;
    b2Joint* joint = nullptr; // null while disabled
};

// Takes the most recently freed slot, or appends one, and returns it reset and alive. Appending
// may move the vector, so pointers and references into the same slot vector must not be held
// across this call.
template <class Slot> uint32_t allocate(std::vector<Slot>& slots, std::vector<uint32_t>& free) {
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[index];
    // The generation has to survive the reset: Slot{} would set it back to 1, and ids handed out
    // for an earlier occupant could match again.
    uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.alive = true;
    return index;
}

// Clears the slot and raises its generation, which invalidates the ids given out for it: after
// releasing slot 4 at generation 2, the id {4, 2} no longer matches generation 3. The reset merely
// forgets Box2D pointers, so the caller sees to destroying what they point to.
template <class Slot>
void release(std::vector<Slot>& slots, std::vector<uint32_t>& free, uint32_t index) {
    Slot& s = slots[index];
    uint32_t next = s.generation + 1;
    s = Slot{};
    s.generation = next == 0 ? 1 : next;
    free.push_back(index);
}

} // namespace

// Holds the Box2D world, the slots and the contact bookkeeping, and is itself the world's contact
// listener. The lookups return null for stale ids, and the public methods build on that.
class PhysicsWorld::Impl final : public b2ContactListener {
public:
    explicit Impl(Vec2 gravity)
        : world(toB2(gravity)), contacts([this](ContactEvent& ev) { describe(ev); }) {
        world.SetContactListener(this);
    }
    // Detaches the listener before any member is destroyed, so the world cannot call back into a
    // partly destroyed object.
    ~Impl() override { world.SetContactListener(nullptr); }

    b2World world;
    ContactBuffer contacts;
    std::vector<BodySlot> bodies;
    std::vector<ShapeSlot> shapes;
    std::vector<JointSlot> joints;
    // Released slot indices, used as stacks by allocate() and release().
    std::vector<uint32_t> freeBodies, freeShapes, freeJoints;
    // Grows with each created shape and does not follow slot reuse, so it gives creation order
    // even where a new shape sits in a low slot.
    uint64_t nextSerial = 0;
    b2Body* ground = nullptr; // world anchor for joints without a second body
    // True just while world.Step() runs; BeginContact and EndContact ignore reports at other
    // times.
    bool stepping = false;

    // ---- lookups

    BodySlot* body(BodyId id) {
        // The index is checked first, then alive and generation together. The returned pointer is
        // good until the next allocate() on this vector, which may move the slots.
        if (id.index >= bodies.size()) return nullptr;
        BodySlot& s = bodies[id.index];
        return s.alive && s.generation == id.generation ? &s : nullptr;
    }
    const BodySlot* body(BodyId id) const { return const_cast<Impl*>(this)->body(id); }
    b2Body* b2(BodyId id) const {
        const BodySlot* s = body(id);
        return s ? s->body : nullptr;
    }
    ShapeSlot* shape(ShapeId id) {
        if (id.index >= shapes.size()) return nullptr;
        ShapeSlot& s = shapes[id.index];
        return s.alive && s.generation == id.generation ? &s : nullptr;
    }
    const ShapeSlot* shape(ShapeId id) const { return const_cast<Impl*>(this)->shape(id); }
    JointSlot* joint(JointId id) {
        if (id.index >= joints.size()) return nullptr;
        JointSlot& s = joints[id.index];
        return s.alive && s.generation == id.generation ? &s : nullptr;
    }
    const JointSlot* joint(JointId id) const { return const_cast<Impl*>(this)->joint(id); }

    // Builds the id from the slot's current generation without checking that it is alive, so the
    // index must belong to a live slot.
    BodyId bodyId(uint32_t index) const { return {index, bodies[index].generation}; }
    ShapeId shapeId(uint32_t index) const { return {index, shapes[index].generation}; }
    ShapeId shapeOf(b2Fixture* f) const { // GetUserData is not const in 2.4.1
        return shapeId(static_cast<uint32_t>(f->GetUserData().pointer));
    }

    // Created on first use and kept for the world's lifetime. A default b2BodyDef is a static body
    // at the origin with angle 0, so its local coordinates equal world coordinates; joints without
    // a second body rely on this to use anchorB as a world point.
    b2Body* groundBody() {
        if (!ground) {
            b2BodyDef def;
            ground = world.CreateBody(&def);
        }
        return ground;
    }

    // ---- contacts

    // Box2D also reports EndContact from DestroyBody, DestroyFixture, SetEnabled and SetType;
    // those pairs are handled by the caller (removed or suspended), so only reports made inside
    // a step count.
    void BeginContact(b2Contact* c) override {
        if (!stepping) return;
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        bool trigger = fa->IsSensor() || fb->IsSensor();
        ContactEvent collision;
        if (!trigger) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            // At least 1, so that the division below cannot be by zero.
            int count = std::max(1, c->GetManifold()->pointCount);
            // Averages the manifold points into one: a box landing flat with contacts at (1,0) and
            // (3,0) reports (2,0).
            b2Vec2 p(0.0f, 0.0f);
            for (int i = 0; i < count; ++i)
                p += wm.points[i];
            p *= 1.0f / static_cast<float>(count);
            collision.point = fromB2(p);
            collision.normal = fromB2(wm.normal);
            // Velocity of B as seen from A at the contact point, spin included. Box2D's normal
            // points from A to B, so a negative dot product with it means the shapes are closing:
            // A at rest, B moving (0,-5) and normal (0,1) give -5.
            collision.relativeVelocity = fromB2(fb->GetBody()->GetLinearVelocityFromWorldPoint(p) -
                                                fa->GetBody()->GetLinearVelocityFromWorldPoint(p));
        }
        contacts.begin(shapeOf(fa), shapeOf(fb), trigger, collision);
    }

    void EndContact(b2Contact* c) override {
        if (!stepping) return;
        contacts.end(shapeOf(c->GetFixtureA()), shapeOf(c->GetFixtureB()));
    }

    // Reads the geometry in the slot rather than in the fixture, so it needs the body but not an
    // enabled shape.
    Vec2 shapeCenter(const ShapeSlot& s) const {
        const b2Body* b = bodies[s.body].body;
        const b2Vec2& local =
            s.def.kind == ShapeDef::Kind::Circle ? s.circle.m_p : s.polygon.m_centroid;
        return fromB2(b->GetWorldPoint(local));
    }

    // The buffer's Describe callback. It needs both slots alive, which is why pairs are removed
    // before slots are released; if either is gone the event is left as it came. A CollisionEnter
    // keeps the manifold point from BeginContact, while other kinds get the midpoint of the two
    // centres: (0,0) and (4,2) give (2,1).
    void describe(ContactEvent& ev) const {
        const ShapeSlot* a = shape(ev.shapeA);
        const ShapeSlot* b = shape(ev.shapeB);
        if (!a || !b) return;
        ev.userA = a->def.userData;
        ev.userB = b->def.userData;
        if (ev.kind != ContactEvent::Kind::CollisionEnter)
            ev.point = (shapeCenter(*a) + shapeCenter(*b)) * 0.5f;
    }

    /// Wakes every body touching (or about to touch) the given body, or only its fixture f.
    void wakePartners(b2Body* b, const b2Fixture* f = nullptr) {
        // The list belongs to the body and includes contacts whose bounding boxes merely overlap.
        // It has to be walked before a fixture is destroyed or the type changes, because Box2D
        // destroys those contacts then.
        for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
            const b2Contact* c = e->contact;
            if (f && c->GetFixtureA() != f && c->GetFixtureB() != f) continue;
            e->other->SetAwake(true);
        }
    }

    // ---- mass

    /// Box2D resets the mass from the densities whenever shapes or the type change; this puts the
    /// body's own mass back, keeping the distribution the densities give.
    // Fixtures carry density 0 so that Box2D's own mass reset (in CreateFixture, DestroyFixture,
    // SetType) never runs its inertia assertion; the density lives in the shape slot.
    float densityOf(b2Fixture* f) const {
        return shapes[static_cast<uint32_t>(f->GetUserData().pointer)].def.density;
    }

    // Needed after each change to a dynamic body's fixtures, type or fixed rotation, since Box2D's
    // own reset sees only zero densities. Disabled shapes have no fixture and so add nothing to
    // the distribution.
    void applyMass(BodySlot& s) {
        b2Body* b = s.body;
        // Other body types have no mass in Box2D; the slot keeps the value until setType() makes
        // the body dynamic.
        if (b->GetType() != b2_dynamicBody) return;
        // The centre is gathered weighted by mass and divided by the total afterwards. The
        // inertias can simply be added, because ComputeMass gives each of them about the body's
        // origin.
        auto sum = [&](bool useDensity) {
            b2MassData total{0.0f, b2Vec2(0.0f, 0.0f), 0.0f};
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                b2MassData md;
                f->GetShape()->ComputeMass(&md, useDensity ? densityOf(f) : 1.0f);
                total.mass += md.mass;
                total.center += md.mass * md.center;
                total.I += md.I;
            }
            return total;
        };
        b2MassData md = sum(true);
        // With density 1 for all, two circles of radius 1 and 2 share the mass 1 to 4, as their
        // areas do.
        if (md.mass <= 0.0f) md = sum(false); // all densities zero: spread by area
        if (md.mass > 0.0f) {
            md.center *= 1.0f / md.mass;
            // Inertia scales linearly with mass: if the densities give mass 4 and inertia 2, a
            // body of mass 2 gets inertia 1.
            md.I *= s.mass / md.mass; // about the body origin, as SetMassData expects
        } else {
            // No fixture contributes, so the mass sits at the body's origin.
            md = b2MassData{0.0f, b2Vec2(0.0f, 0.0f), 0.0f};
        }
        md.mass = s.mass;
        // Box2D takes the inertia about the origin and subtracts m |c|^2 in float; a small shape
        // far from its body's origin loses its own inertia in that rounding, and a central
        // inertia that comes out <= 0 is an assertion (in Release too). Keep it a few float
        // steps above zero.
        float offCentre = md.mass * b2Dot(md.center, md.center); // as SetMassData computes it
        // For mass 1 with its centre 100 away, offCentre is 10000 and the margin 0.01, about ten
        // float steps at that size. The fixed 1e-12 takes over when the centre is at or near the
        // origin.
        float least = std::max(offCentre * 1e-6f, 1e-12f);
        if (!(md.I - offCentre > least)) md.I = offCentre + least;
        b->SetMassData(&md);
    }

    // ---- shapes

    void createFixture(uint32_t index) {
        // Builds the fixture from the slot alone, so creating, enabling and moving a shape share
        // this path. Callers follow it with applyMass().
        ShapeSlot& s = shapes[index];
        BodySlot& owner = bodies[s.body];
        b2FixtureDef fd;
        // CreateFixture clones the shape it is given, so the slot vector may move later without
        // leaving the fixture with a dangling pointer.
        fd.shape = s.def.kind == ShapeDef::Kind::Circle ? static_cast<const b2Shape*>(&s.circle)
                                                        : static_cast<const b2Shape*>(&s.polygon);
        fd.friction = s.def.friction;
        fd.restitution = s.def.restitution;
        fd.density = 0.0f; // see densityOf()
        fd.isSensor = s.def.trigger;
        // shapeOf(), densityOf() and query() index the slots with this value.
        fd.userData.pointer = index;
        s.fixture = owner.body->CreateFixture(&fd);
    }

    // Ends the pairs first, while both shapes can still be described, and only then destroys the
    // fixture. Does nothing for a disabled shape; callers reapply the mass themselves.
    void destroyFixture(ShapeSlot& s, ShapeId id) {
        if (!s.fixture) return;
        contacts.remove(id);
        bodies[s.body].body->DestroyFixture(s.fixture);
        s.fixture = nullptr;
    }

    // ---- joints

    b2Joint* createB2Joint(JointSlot& j) {
        // Fills in what the joint kinds share. Without a second body the ground takes its place,
        // and anchorB then reads as a world point.
        auto common = [&](auto& d, const auto& def) {
            d.bodyA = b2(def.a);
            d.bodyB = def.b ? b2(def.b) : groundBody();
            d.localAnchorA = toB2(def.anchorA);
            d.localAnchorB = toB2(def.anchorB);
            d.collideConnected = def.collideConnected;
        };
        if (const auto* h = std::get_if<HingeDef>(&j.def)) {
            b2RevoluteJointDef d;
            common(d, *h);
            // Box2D measures the hinge angle, and with it the limits, from this stored reference,
            // so a hinge that is disabled and enabled again keeps its original zero.
            d.referenceAngle = j.referenceAngle;
            d.enableLimit = h->useLimits;
            d.lowerAngle = h->lowerDeg * kDegToRad;
            d.upperAngle = h->upperDeg * kDegToRad;
            d.enableMotor = h->useMotor;
            d.motorSpeed = h->motorSpeedDeg * kDegToRad;
            d.maxMotorTorque = h->maxMotorTorque;
            return world.CreateJoint(&d);
        }
        if (const auto* sp = std::get_if<SpringDef>(&j.def)) {
            b2DistanceJointDef d;
            common(d, *sp);
            d.length = j.length;
            // A positive frequency gives a soft spring: b2LinearStiffness turns hertz and damping
            // ratio into stiffness and damping using the masses of the two bodies, so both have to
            // be set in d beforehand.
            if (sp->frequencyHz > 0.0f) {
                b2LinearStiffness(d.stiffness, d.damping, sp->frequencyHz, sp->dampingRatio,
                                  d.bodyA, d.bodyB);
            } else {
                // Without a frequency there is no stiffness to hold the length, so equal limits
                // make the joint a rigid rod.
                d.minLength = d.maxLength = j.length;
            }
            return world.CreateJoint(&d);
        }
        const auto& dist = std::get<DistanceDef>(j.def);
        b2DistanceJointDef d;
        common(d, dist);
        d.length = j.length;
        // A zero minimum makes a rope that may go slack: with length 3 the anchors can come closer
        // but not drift beyond 3, whereas equal limits hold them at 3.
        d.minLength = dist.maxDistanceOnly ? 0.0f : j.length;
        d.maxLength = j.length;
        return world.CreateJoint(&d);
    }

    // World position of the second anchor; without a second body anchorB already is one.
    template <class Def> Vec2 worldAnchorB(const Def& def) const {
        const b2Body* b = b2(def.b);
        return b ? fromB2(b->GetWorldPoint(toB2(def.anchorB))) : def.anchorB;
    }

    template <class Def> JointId addJoint(const Def& def, const char* what) {
        b2Body* a = b2(def.a);
        // A second body that is named but no longer exists is refused rather than replaced by the
        // ground. This is checked before a slot is taken, so a refusal leaves nothing behind.
        if (!a || (def.b && !b2(def.b)) || def.a == def.b) {
            log::warning(std::string("physics: ") + what +
                         " joint needs a body and a different second body (or none)");
            return {};
        }
        uint32_t index = allocate(joints, freeJoints);
        JointSlot& j = joints[index];
        j.def = def;
        Vec2 worldA = fromB2(a->GetWorldPoint(toB2(def.anchorA)));
        // Chosen at compile time: definitions with a length member get a rest length, the hinge
        // gets a reference angle.
        if constexpr (requires { def.length; }) {
            // A negative length asks for the present distance between the anchors: (0,0) and (3,4)
            // give 5.
            j.length = def.length >= 0.0f ? def.length : (worldAnchorB(def) - worldA).length();
        } else {
            const b2Body* b = def.b ? b2(def.b) : nullptr;
            // The relative angle now counts as the hinge's zero: A at 0.2 and B at 0.5 radians
            // store 0.3. The world counts as angle 0.
            j.referenceAngle = (b ? b->GetAngle() : 0.0f) - a->GetAngle();
        }
        j.joint = createB2Joint(j);
        return {index, j.generation};
    }

    void removeJoint(uint32_t index) {
        JointSlot& j = joints[index];
        // Null while the joint is disabled; then there is just the slot to free.
        if (j.joint) world.DestroyJoint(j.joint);
        release(joints, freeJoints, index);
    }

    // ---- probes

    template <class Accept>
    std::vector<ShapeId> query(const b2AABB& box, uint32_t mask, Accept accept) const {
        // Gathers candidates from Box2D first, then filters by enabled state, layer and finally
        // the exact test in accept, so the costliest check sees the fewest shapes.
        struct Collect : b2QueryCallback {
            std::vector<b2Fixture*> found;
            bool ReportFixture(b2Fixture* f) override {
                found.push_back(f);
                return true;
            }
        } collect;
        // The broad phase works with enlarged bounding boxes, so a fixture reported here need not
        // overlap the box; accept has the final word.
        world.QueryAABB(&collect, box);
        std::vector<const ShapeSlot*> hits;
        for (b2Fixture* f : collect.found) {
            const ShapeSlot& s = shapes[f->GetUserData().pointer];
            if (!s.fixture || !f->GetBody()->IsEnabled()) continue;
            // buildGeometry() limits layers to 0..31, which keeps this shift defined. A mask of 5
            // accepts layers 0 and 2.
            if (((mask >> s.def.layer) & 1u) == 0) continue;
            if (accept(f)) hits.push_back(&s);
        }
        // The broad phase reports in the order of its tree, which changes as things move; sorting
        // by serial makes the result repeatable, oldest shape first.
        std::sort(hits.begin(), hits.end(),
                  [](const ShapeSlot* x, const ShapeSlot* y) { return x->serial < y->serial; });
        std::vector<ShapeId> out;
        out.reserve(hits.size());
        // The slot index is recovered from the pointer's distance to the start of the vector,
        // which holds because no slot is added during a query.
        for (const ShapeSlot* s : hits)
            out.push_back(shapeId(static_cast<uint32_t>(s - shapes.data())));
        return out;
    }

    // A tiny box around the point finds the candidates and TestPoint decides. Far from the origin
    // the margin rounds away, but a box of zero size still overlaps in the broad phase.
    std::vector<ShapeId> queryPoint(Vec2 p, uint32_t mask) const {
        b2AABB box;
        box.lowerBound = toB2(p) - b2Vec2(b2_epsilon, b2_epsilon);
        box.upperBound = toB2(p) + b2Vec2(b2_epsilon, b2_epsilon);
        return query(box, mask, [&](const b2Fixture* f) { return f->TestPoint(toB2(p)); });
    }
};

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Vec2 gravity)
    : impl_(std::make_unique<Impl>(gravity)), removals_(&impl_->contacts.removalEvents()) {}
// Defined here, where Impl is complete, because the unique_ptr needs the full type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

// Fixtures in this world must carry a shape slot index in their user data, as callbacks and
// queries read it without a check.
b2World& PhysicsWorld::raw() {
    return impl_->world;
}

// ---- bodies

BodyId PhysicsWorld::createBody(const BodyDef& def) {
    Impl& w = *impl_;
    // Refused before a slot is taken, so a failed call changes nothing and returns a default id.
    if (!finite(def.position) || !std::isfinite(def.angleDeg)) {
        log::warning("physics: body position or angle is not a finite number");
        return {};
    }
    b2BodyDef bd;
    bd.type = toB2(def.type);
    bd.position = toB2(def.position);
    bd.angle = def.angleDeg * kDegToRad;
    bd.linearVelocity = toB2(def.velocity);
    bd.angularVelocity = def.angularVelocityDeg * kDegToRad;
    bd.gravityScale = def.gravityScale;
    bd.linearDamping = def.linearDamping;
    bd.angularDamping = def.angularDamping;
    bd.fixedRotation = def.fixedRotation;
    bd.bullet = def.bullet;
    bd.enabled = def.enabled;
    uint32_t index = allocate(w.bodies, w.freeBodies);
    BodySlot& s = w.bodies[index];
    bd.userData.pointer = index;
    s.body = w.world.CreateBody(&bd);
    s.mass = 1.0f;
    // A bad mass does not fail the call: the body is made with mass 1. Written as a positive test,
    // so NaN falls to the warning as well.
    if (def.mass > 0.0f && std::isfinite(def.mass))
        s.mass = def.mass;
    else
        log::warning("physics: body mass must be a finite number greater than 0; using 1");
    s.userData = def.userData;
    // The body has no shapes yet; createShape() applies the mass again once there is something to
    // spread it over.
    w.applyMass(s);
    return {index, s.generation};
}

// The order matters: joints, pairs, shape slots, the Box2D body with its fixtures, and last the
// body slot, whose reset clears the pointer and shape list used until then.
void PhysicsWorld::destroyBody(BodyId id) {
    Impl& w = *impl_;
    BodySlot* s = w.body(id);
    if (!s) return;
    // DestroyBody would free the attached Box2D joints by itself and leave their slots with
    // dangling pointers, so they go first. Disabled joints are found too, as the search reads
    // definitions. Removing one keeps the vector's size, so the loop may go on.
    for (uint32_t j = 0; j < w.joints.size(); ++j) {
        const JointSlot& js = w.joints[j];
        if (!js.alive) continue;
        bool attached = std::visit([&](const auto& d) { return d.a == id || d.b == id; }, js.def);
        if (attached) w.removeJoint(j);
    }
    // Every pair ends while all the shapes still exist, so each exit can still be described.
    for (uint32_t shape : s->shapes)
        w.contacts.remove(w.shapeId(shape));
    for (uint32_t shape : s->shapes)
        release(w.shapes, w.freeShapes, shape);
    w.world.DestroyBody(s->body); // its EndContact reports arrive outside a step: ignored
    release(w.bodies, w.freeBodies, id.index);
}

bool PhysicsWorld::valid(BodyId id) const {
    return impl_->body(id) != nullptr;
}
bool PhysicsWorld::valid(ShapeId id) const {
    return impl_->shape(id) != nullptr;
}
bool PhysicsWorld::valid(JointId id) const {
    return impl_->joint(id) != nullptr;
}

uint64_t PhysicsWorld::userData(BodyId id) const {
    const BodySlot* s = impl_->body(id);
    return s ? s->userData : 0;
}

BodyId PhysicsWorld::bodyOf(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id);
    return s ? impl_->bodyId(s->body) : BodyId{};
}

HOST_HOT Vec2 PhysicsWorld::position(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? fromB2(b->GetPosition()) : Vec2{};
}

HOST_HOT float PhysicsWorld::angleDeg(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? b->GetAngle() * kRadToDeg : 0.0f;
}

// Ignores non-finite input, which Box2D would carry into its broad phase. SetTransform does not
// wake the body, hence the explicit call; new contacts show up in a later step.
void PhysicsWorld::setTransform(BodyId id, Vec2 pos, float deg) {
    b2Body* b = impl_->b2(id);
    if (!b || !finite(pos) || !std::isfinite(deg)) return;
    b->SetTransform(toB2(pos), deg * kDegToRad);
    b->SetAwake(true);
}

HOST_HOT Vec2 PhysicsWorld::velocity(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? fromB2(b->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::setVelocity(BodyId id, Vec2 v) {
    // Box2D wakes the body for a nonzero velocity and ignores the call on a static body.
    if (b2Body* b = impl_->b2(id)) b->SetLinearVelocity(toB2(v));
}

float PhysicsWorld::angularVelocityDeg(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? b->GetAngularVelocity() * kRadToDeg : 0.0f;
}

void PhysicsWorld::setAngularVelocityDeg(BodyId id, float dps) {
    if (b2Body* b = impl_->b2(id)) b->SetAngularVelocity(dps * kDegToRad);
}

BodyType PhysicsWorld::type(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? fromB2(b->GetType()) : BodyType::Static;
}

void PhysicsWorld::setType(BodyId id, BodyType t) {
    Impl& w = *impl_;
    BodySlot* s = w.body(id);
    if (!s || s->body->GetType() == toB2(t)) return;
    // Box2D drops all the body's contacts and pairs them again later; suspended pairs that come
    // back in the next step continue as if nothing happened.
    for (uint32_t shape : s->shapes)
        w.contacts.suspend(w.shapeId(shape));
    // Must precede SetType, which destroys the contact list this walks.
    w.wakePartners(s->body);
    s->body->SetType(toB2(t));
    w.applyMass(*s);
    // Pair the touched proxies now, so the contacts are back in the very next step rather than
    // one step later (the world and its contact manager are ours and not const).
    const_cast<b2ContactManager&>(w.world.GetContactManager()).FindNewContacts();
}

// Reads the mass Box2D uses, so a static or kinematic body gives 0 even though its slot remembers
// a value.
float PhysicsWorld::mass(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? b->GetMass() : 0.0f;
}

void PhysicsWorld::setMass(BodyId id, float m) {
    BodySlot* s = impl_->body(id);
    if (!s) return;
    // The negated comparison rejects NaN along with zero and negative values.
    if (!(m > 0.0f) || !std::isfinite(m)) {
        log::warning("physics: mass must be a finite number greater than 0");
        return;
    }
    // Stored for any body type: a mass of 5 set on a kinematic body takes effect when it becomes
    // dynamic.
    s->mass = m;
    impl_->applyMass(*s);
}

void PhysicsWorld::setGravityScale(BodyId id, float scale) {
    if (b2Body* b = impl_->b2(id)) {
        b->SetGravityScale(scale);
        // A sleeping body would not feel the new gravity until something else woke it.
        b->SetAwake(true);
    }
}

float PhysicsWorld::gravityScale(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? b->GetGravityScale() : 0.0f;
}

void PhysicsWorld::setDamping(BodyId id, float linear, float angular) {
    if (b2Body* b = impl_->b2(id)) {
        b->SetLinearDamping(linear);
        b->SetAngularDamping(angular);
    }
}

void PhysicsWorld::setFixedRotation(BodyId id, bool on) {
    BodySlot* s = impl_->body(id);
    if (!s) return;
    s->body->SetFixedRotation(on); // resets the mass from the densities
    impl_->applyMass(*s);
}

void PhysicsWorld::setEnabled(BodyId id, bool on) {
    Impl& w = *impl_;
    BodySlot* s = w.body(id);
    if (!s || s->body->IsEnabled() == on) return;
    // Ends the pairs while the body is still enabled. Enabling needs no counterpart: Box2D reports
    // the touches afresh in a later step, and they count as new enters.
    if (!on)
        for (uint32_t shape : s->shapes)
            w.contacts.remove(w.shapeId(shape));
    s->body->SetEnabled(on);
}

// Checks and reads the pose with a single lookup. When it returns false, position and degrees are
// left untouched.
HOST_HOT bool PhysicsWorld::enabledPose(BodyId id, Vec2& position, float& degrees) const {
    const b2Body* b = impl_->b2(id);
    if (!b || !b->IsEnabled()) return false;
    position = fromB2(b->GetPosition());
    degrees = b->GetAngle() * kRadToDeg;
    return true;
}

// Box2D gathers forces until the next step and applies them over its duration; addImpulse()
// changes the velocity at once. Both wake the body and affect dynamic bodies only.
void PhysicsWorld::addForceAtPoint(BodyId id, Vec2 force, Vec2 worldPoint) {
    if (b2Body* b = impl_->b2(id)) b->ApplyForce(toB2(force), toB2(worldPoint), true);
}

void PhysicsWorld::addForce(BodyId id, Vec2 force) {
    if (b2Body* b = impl_->b2(id)) b->ApplyForceToCenter(toB2(force), true);
}

void PhysicsWorld::addTorque(BodyId id, float torque) {
    if (b2Body* b = impl_->b2(id)) b->ApplyTorque(torque, true);
}

void PhysicsWorld::addImpulse(BodyId id, Vec2 impulse, Vec2 worldPoint) {
    if (b2Body* b = impl_->b2(id)) b->ApplyLinearImpulse(toB2(impulse), toB2(worldPoint), true);
}

// The centre of mass, which differs from position() when the shapes are not balanced around the
// body's origin.
Vec2 PhysicsWorld::worldCenter(BodyId id) const {
    const b2Body* b = impl_->b2(id);
    return b ? fromB2(b->GetWorldCenter()) : Vec2{};
}

// ---- shapes

namespace {

/// Builds a shape's body-space geometry; returns why it cannot be built, or "".
std::string buildGeometry(const ShapeDef& def, b2CircleShape& circle, ZeroedPolygon& polygon) {
    if (def.layer < 0 || def.layer > 31) return "layer must be 0..31";
    if (!finite(def.offset) || !std::isfinite(def.angleDeg)) return "offset or angle is not finite";
    switch (def.kind) {
    case ShapeDef::Kind::Circle:
        // Written as a negated comparison so that NaN is refused as well.
        if (!(def.radius > 0.0f) || !std::isfinite(def.radius)) return "circle radius must be > 0";
        circle.m_radius = def.radius;
        circle.m_p = toB2(def.offset);
        break;
    case ShapeDef::Kind::Box:
        if (!(def.size.x > 0.0f && def.size.y > 0.0f) || !finite(def.size))
            return "box size must be > 0 in both directions";
        // SetAsBox takes half extents: a 2 by 1 box is passed as 1 and 0.5.
        polygon.SetAsBox(def.size.x * 0.5f, def.size.y * 0.5f, toB2(def.offset),
                         def.angleDeg * kDegToRad);
        break;
    case ShapeDef::Kind::Polygon: {
        std::vector<Vec2> pts;
        pts.reserve(def.points.size());
        // Rotates about the outline's own origin and then shifts, before the check, so that
        // polygonProblem() judges the very coordinates Box2D receives.
        for (Vec2 p : def.points)
            pts.push_back(rotate(p, def.angleDeg) + def.offset);
        if (const char* problem = polygonProblem(pts)) return std::string("polygon ") + problem;
        std::vector<b2Vec2> b2pts;
        for (Vec2 p : pts)
            b2pts.push_back(toB2(p));
        polygon.Set(b2pts.data(), static_cast<int32>(b2pts.size()));
        break;
    }
    }
    return "";
}

// The order of the arguments matters: std::max returns its first one when the comparison fails, so
// NaN becomes 0 just like a negative value.
ShapeDef clamped(const ShapeDef& def) {
    ShapeDef d = def;
    d.density = std::max(0.0f, def.density);
    d.friction = std::max(0.0f, def.friction);
    return d;
}

} // namespace

ShapeId PhysicsWorld::createShape(BodyId bodyId, const ShapeDef& def) {
    Impl& w = *impl_;
    BodySlot* owner = w.body(bodyId);
    auto reject = [](const std::string& why) {
        log::warning("physics: shape not created: " + why);
        return ShapeId{};
    };
    if (!owner) return reject("the body does not exist");
    // Geometry is built in locals, so a rejected definition takes no slot.
    b2CircleShape circle;
    ZeroedPolygon polygon;
    if (std::string problem = buildGeometry(def, circle, polygon); !problem.empty())
        return reject(problem);

    // This may move the shape slots, but owner points into the bodies and stays valid.
    uint32_t index = allocate(w.shapes, w.freeShapes);
    ShapeSlot& s = w.shapes[index];
    s.body = bodyId.index;
    s.def = clamped(def);
    s.circle = circle;
    s.polygon = polygon;
    s.serial = w.nextSerial++;
    // Disabled shapes are listed too, so that destroyBody() and setEnabled() cover them.
    owner->shapes.push_back(index);
    if (def.enabled) {
        w.createFixture(index);
        w.applyMass(*owner);
    }
    return {index, s.generation};
}

// Gives an existing shape a new body and definition while its id and serial stay, so query order
// is unaffected. A failed check returns false with nothing changed.
bool PhysicsWorld::moveShape(ShapeId id, BodyId bodyId, const ShapeDef& def) {
    Impl& w = *impl_;
    ShapeSlot* s = w.shape(id);
    BodySlot* owner = w.body(bodyId);
    if (!s) return false;
    if (!owner) {
        log::warning("physics: shape not moved: the body does not exist");
        return false;
    }
    b2CircleShape circle;
    ZeroedPolygon polygon;
    if (std::string problem = buildGeometry(def, circle, polygon); !problem.empty()) {
        log::warning("physics: shape not moved: " + problem);
        return false;
    }
    // May be the same body as owner, when only the definition changes; the shape then moves to the
    // end of that body's list.
    BodySlot& old = w.bodies[s->body];
    if (s->fixture) {
        // Box2D cannot move a fixture: it is rebuilt on the new body, and its pairs wait for
        // the rebuilt fixture to touch again (a disabled shape ends them at once).
        if (def.enabled)
            w.contacts.suspend(id);
        else
            w.contacts.remove(id);
        // Comes before DestroyFixture, which removes the contacts this looks through.
        w.wakePartners(old.body, s->fixture);
        old.body->DestroyFixture(s->fixture); // its EndContact reports arrive outside a step
        s->fixture = nullptr;
    }
    std::erase(old.shapes, id.index);
    // The old body spreads its mass over the shapes it has left.
    w.applyMass(old);
    s->body = bodyId.index;
    s->def = clamped(def);
    s->circle = circle;
    s->polygon = polygon;
    owner->shapes.push_back(id.index);
    if (def.enabled) {
        w.createFixture(id.index);
        w.applyMass(*owner);
        // New fixtures are paired at the start of the next step, so a pair that still touches
        // comes back in that step.
        owner->body->SetAwake(true);
    }
    return true;
}

void PhysicsWorld::destroyShape(ShapeId id) {
    Impl& w = *impl_;
    ShapeSlot* s = w.shape(id);
    if (!s) return;
    BodySlot& owner = w.bodies[s->body];
    // The slot is still alive here, so exits can be described. It is released next, and the mass
    // is spread last, over the remaining fixtures.
    w.destroyFixture(*s, id);
    std::erase(owner.shapes, id.index);
    release(w.shapes, w.freeShapes, id.index);
    w.applyMass(owner);
}

void PhysicsWorld::setTrigger(ShapeId id, bool on) {
    Impl& w = *impl_;
    ShapeSlot* s = w.shape(id);
    if (!s || s->def.trigger == on) return;
    s->def.trigger = on;
    // A disabled shape has no pairs to change; createFixture() will read the stored flag.
    if (!s->fixture) return;
    s->fixture->SetSensor(on);
    // Flags the existing contacts for filtering again and has the broad phase look for pairs anew.
    s->fixture->Refilter();
    // Sleeping partners would not notice that the shape changed.
    w.wakePartners(s->fixture->GetBody(), s->fixture);
    // Runs after the definition was updated, because the callback reads the flags from the slots,
    // this shape's included.
    w.contacts.retag(id, [&w](ShapeId other) {
        const ShapeSlot* o = w.shape(other);
        return o && o->def.trigger;
    });
}

void PhysicsWorld::setShapeEnabled(ShapeId id, bool on) {
    Impl& w = *impl_;
    ShapeSlot* s = w.shape(id);
    if (!s || s->def.enabled == on) return;
    s->def.enabled = on;
    if (on)
        w.createFixture(id.index);
    else
        w.destroyFixture(*s, id);
    // A disabled shape no longer counts in the distribution, so centre and inertia shift while the
    // total mass stays the same.
    w.applyMass(w.bodies[s->body]);
}

void PhysicsWorld::setFriction(ShapeId id, float friction) {
    ShapeSlot* s = impl_->shape(id);
    if (!s) return;
    // Kept in the slot even without a fixture, so enabling the shape later uses the new value.
    s->def.friction = std::max(0.0f, friction);
    if (!s->fixture) return;
    s->fixture->SetFriction(s->def.friction);
    // Box2D mixes friction into a contact when it is created; existing contacts need a reset.
    for (b2ContactEdge* e = s->fixture->GetBody()->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == s->fixture || e->contact->GetFixtureB() == s->fixture)
            e->contact->ResetFriction();
}

void PhysicsWorld::setRestitution(ShapeId id, float restitution) {
    ShapeSlot* s = impl_->shape(id);
    if (!s) return;
    s->def.restitution = restitution;
    if (!s->fixture) return;
    s->fixture->SetRestitution(restitution);
    // Restitution is mixed per contact just as friction is. The shape may be on either side of a
    // contact, so both are compared.
    for (b2ContactEdge* e = s->fixture->GetBody()->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == s->fixture || e->contact->GetFixtureB() == s->fixture)
            e->contact->ResetRestitution();
}

bool PhysicsWorld::isTrigger(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id);
    return s && s->def.trigger;
}

// The shape's own flag; it stays true while the body is disabled.
bool PhysicsWorld::shapeEnabled(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id);
    return s && s->def.enabled;
}

uint64_t PhysicsWorld::userData(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id);
    return s ? s->def.userData : 0;
}

// ---- joints

JointId PhysicsWorld::createHinge(const HingeDef& def) {
    return impl_->addJoint(def, "hinge");
}
JointId PhysicsWorld::createSpring(const SpringDef& def) {
    return impl_->addJoint(def, "spring");
}
JointId PhysicsWorld::createDistance(const DistanceDef& def) {
    return impl_->addJoint(def, "distance");
}

void PhysicsWorld::destroyJoint(JointId id) {
    if (impl_->joint(id)) impl_->removeJoint(id.index);
}

void PhysicsWorld::setJointEnabled(JointId id, bool on) {
    Impl& w = *impl_;
    JointSlot* j = w.joint(id);
    if (!j || j->enabled == on) return;
    j->enabled = on;
    if (on) {
        // Uses the length or reference angle stored at creation: a spring measured at 5 returns
        // with rest length 5 even if the bodies are 7 apart by now.
        j->joint = w.createB2Joint(*j);
    } else {
        w.world.DestroyJoint(j->joint);
        j->joint = nullptr;
    }
}

bool PhysicsWorld::jointEnabled(JointId id) const {
    const JointSlot* j = impl_->joint(id);
    return j && j->enabled;
}

void PhysicsWorld::setSpringTarget(JointId id, Vec2 worldPoint) {
    Impl& w = *impl_;
    JointSlot* j = w.joint(id);
    if (!j) return;
    auto* spring = std::get_if<SpringDef>(&j->def);
    // With a second body, anchorB is local to that body, so a world point would have the wrong
    // meaning.
    if (!spring || spring->b) {
        log::warning("physics: setSpringTarget needs a spring fastened to the world");
        return;
    }
    if (!finite(worldPoint)) return;
    // Stored even while the joint is disabled, so enabling it later starts at the new target. The
    // rest length does not change.
    spring->anchorB = worldPoint;
    if (!j->joint) return;
    // A Box2D distance joint cannot move its anchor: rebuild it (this also wakes the body).
    w.world.DestroyJoint(j->joint);
    j->joint = w.createB2Joint(*j);
}

Vec2 PhysicsWorld::jointAnchorA(JointId id) const {
    const JointSlot* j = impl_->joint(id);
    if (!j) return {};
    // Computed from the definition and the body's current pose, so it also works for a disabled
    // joint.
    return std::visit(
        [&](const auto& d) {
            const b2Body* a = impl_->b2(d.a);
            return a ? fromB2(a->GetWorldPoint(toB2(d.anchorA))) : Vec2{};
        },
        j->def);
}

Vec2 PhysicsWorld::jointAnchorB(JointId id) const {
    const JointSlot* j = impl_->joint(id);
    if (!j) return {};
    return std::visit([&](const auto& d) { return impl_->worldAnchorB(d); }, j->def);
}

// ---- stepping

namespace {

// A step moves, collides and solves only what is awake (and enabled): with everything asleep it
// changes nothing but Box2D's own profile timers, which cost more than the rest of an idle
// frame. Pairs of fixtures made meanwhile are found at the first step something is awake again,
// before any of them could touch.
bool anythingAwake(const b2World& world) {
    // Static bodies are passed over because they do not move by themselves and would keep an idle
    // world stepping.
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake() && b->IsEnabled()) return true;
    return false;
}

} // namespace

HOST_HOT void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    // Opens the window in which contact reports count. It closes again before finishStep(), so
    // changes made between steps stay outside it.
    w.stepping = true;
    if (anythingAwake(w.world)) w.world.Step(dt, kVelocityIterations, kPositionIterations);
    w.stepping = false;
    // Runs even when the Box2D step was skipped, because suspended pairs still have to end and
    // waiting removal events still have to be published.
    w.contacts.finishStep();
}

// Refers to the buffer's own list, which the next step replaces; copy what must last longer.
const std::vector<ContactEvent>& PhysicsWorld::events() const {
    return impl_->contacts.events();
}

std::vector<ContactEvent> PhysicsWorld::takeRemovalEvents() {
    return impl_->contacts.takeRemovalEvents();
}

// ---- probes

ShapeId PhysicsWorld::queryPoint(Vec2 p, uint32_t layerMask) const {
    std::vector<ShapeId> all = impl_->queryPoint(p, layerMask);
    // The hits are sorted by creation, so the oldest shape under the point wins.
    return all.empty() ? ShapeId{} : all.front();
}

std::vector<ShapeId> PhysicsWorld::queryPointAll(Vec2 p, uint32_t layerMask) const {
    return impl_->queryPoint(p, layerMask);
}

std::vector<ShapeId> PhysicsWorld::queryCircle(Vec2 c, float radius, uint32_t layerMask) const {
    if (!(radius > 0.0f) || !finite(c)) return {};
    b2CircleShape probe;
    probe.m_radius = radius;
    // The probe circle is centred on its own origin and put in place by this transform.
    b2Transform at(toB2(c), b2Rot(0.0f));
    b2AABB box;
    box.lowerBound = toB2(c) - b2Vec2(radius, radius);
    box.upperBound = toB2(c) + b2Vec2(radius, radius);
    return impl_->query(box, layerMask, [&](const b2Fixture* f) {
        // Tests the real outlines: a tiny shape at (0.9, 0.9) lies in the box of a circle of
        // radius 1 at the origin, but at distance 1.27 it is no hit. Child index 0 suffices
        // because circles and polygons have a single child.
        return b2TestOverlap(&probe, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform());
    });
}

} // namespace host::physics
