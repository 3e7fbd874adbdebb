/*
 * Drives the physics world through its public calls and checks numbers, contact events, joints and
 * probes against values worked out by hand. Many tests build a small scene, advance it in fixed
 * steps and turn each step's contact events into a short string, so a whole history can be
 * compared with a list written as runs. The contact buffer is also tested alone, fed with begin,
 * end, suspend and remove calls and no simulation. Events belong to the step just taken, so they
 * are read or copied before the next one. The last test runs one scene twice and compares the
 * results bit for bit.
 */
#include "host/log.hpp"
#include "host/physics/contact_buffer.hpp"
#include "host/physics/physics_world.hpp"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace host;
using namespace host::physics;
using Kind = ContactEvent::Kind;

constexpr float kStep = 0.02f; // the engine's fixed step, seconds

// One letter per event kind keeps the expected histories readable. The switch has no default, so a
// compiler with enum warnings can point out a kind added later; until it gets a letter it would
// show up as '?' and fail the comparison.
char letter(Kind k) {
    switch (k) {
    case Kind::TriggerEnter:
        return 'E';
    case Kind::TriggerStay:
        return 'S';
    case Kind::TriggerExit:
        return 'X';
    case Kind::CollisionEnter:
        return 'C';
    }
    return '?';
}

/// One token per step: the letters of its events in order, "-" for none.
std::string token(const std::vector<ContactEvent>& events) {
    // Letters are added in delivery order, so "XE" (an old pair's exit, then a new enter) and "EX"
    // (a pair that came and went) are different results.
    std::string t;
    for (const ContactEvent& e : events)
        t += letter(e.kind);
    return t.empty() ? "-" : t;
}

/// Expected tokens written as runs: {{"-", 13}, {"E", 1}, ...}.
std::vector<std::string> runs(std::initializer_list<std::pair<const char*, int>> parts) {
    // Each part is repeated n times, giving one entry per step: {{"-", 2}, {"E", 1}} becomes "-",
    // "-", "E". The result compares directly with what trace() returns.
    std::vector<std::string> out;
    for (auto [t, n] : parts)
        out.insert(out.end(), static_cast<size_t>(n), t);
    return out;
}

ShapeDef boxShape(Vec2 size, bool trigger = false, uint64_t user = 0) {
    ShapeDef d;
    d.kind = ShapeDef::Kind::Box;
    d.size = size;
    d.trigger = trigger;
    d.userData = user;
    return d;
}

// Leaves the trigger flag at its default, so callers that need a sensor circle set the flag on the
// returned definition.
ShapeDef circleShape(float radius, uint64_t user = 0) {
    ShapeDef d;
    d.kind = ShapeDef::Kind::Circle;
    d.radius = radius;
    d.userData = user;
    return d;
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty world and
// ids from one test mean nothing in another.
class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorld world;

    // The body comes back without a shape, so it touches nothing until the caller adds one.
    // Passing a gravityScale of 0 leaves a body where it was put, which many tests need to keep a
    // pair overlapping for as long as they like.
    BodyId body(BodyType type, Vec2 pos, float gravityScale = 1.0f, float mass = 1.0f) {
        BodyDef d;
        d.type = type;
        d.position = pos;
        d.gravityScale = gravityScale;
        d.mass = mass;
        return world.createBody(d);
    }

    // Advances the world as well as recording it. Some callers drop the result and use it only to
    // let time pass: trace(60) is 1.2 simulated seconds. Events have to be turned into a token
    // inside the loop, because the next step replaces them.
    std::vector<std::string> trace(int steps) {
        std::vector<std::string> out;
        for (int i = 0; i < steps; ++i) {
            world.step(kStep);
            out.push_back(token(world.events()));
        }
        return out;
    }

    // A static trigger box of 2 × 2 at the origin with a weightless ball resting inside it.
    struct Overlap {
        BodyId sensorBody, ball;
        ShapeId sensor, ballShape;
    };
    // Takes no step, so the pair is unknown until the caller steps: the first token is "E" and the
    // ones after it "S". The ball must be dynamic, since Box2D makes no contact between two static
    // bodies. User values 11 (sensor) and 22 (ball) let tests recognise the sides.
    Overlap ballInSensor() {
        Overlap o;
        o.sensorBody = body(BodyType::Static, {0, 0});
        o.sensor = world.createShape(o.sensorBody, boxShape({2, 2}, true, 11));
        o.ball = body(BodyType::Dynamic, {0.3f, 0}, 0.0f);
        o.ballShape = world.createShape(o.ball, circleShape(0.25f, 22));
        return o;
    }
};

// ---------------------------------------------------------------------------
// Forces, mass and units

struct ThrowCase {
    Vec2 force;
    float mass;
};

// Not built on the shared fixture; the test body creates a world of its own for each case.
class ThrowArithmetic : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ThrowArithmetic, OneStepOfForceChangesVelocityByForceOverMassTimesStep) {
    const auto [force, m] = GetParam();
    PhysicsWorld world;
    BodyDef d;
    // Away from the origin on purpose: a mix-up of world and local coordinates in the point of
    // attack would give the force a lever arm and show up as spin.
    d.position = {1, 2};
    d.gravityScale = 0;
    d.mass = m;
    BodyId b = world.createBody(d);
    world.createShape(b, boxShape({0.6f, 0.4f}));
    // Without this check a wrong mass would look like a wrong force below. The box covers only
    // 0.24 square units, so the expected mass has to come from the body definition.
    ASSERT_FLOAT_EQ(world.mass(b), m);

    // A force through the centre of mass has no lever arm, hence the exact zero for the angular
    // velocity. For a force of 400 and a mass of 1 the speed gained is 400 / 1 * 0.02 = 8.
    world.addForceAtPoint(b, force, world.worldCenter(b));
    world.step(kStep);
    const Vec2 v = world.velocity(b);
    EXPECT_FLOAT_EQ(v.x, force.x / m * kStep);
    EXPECT_FLOAT_EQ(v.y, force.y / m * kStep);
    EXPECT_EQ(world.angularVelocityDeg(b), 0.0f);

    world.step(kStep); // the force was for one step only
    EXPECT_EQ(world.velocity(b), v);
}

INSTANTIATE_TEST_SUITE_P(Forces, ThrowArithmetic,
                         ::testing::Values(ThrowCase{{400, 0}, 1}, ThrowCase{{0, -50}, 2.5f},
                                           ThrowCase{{120, 80}, 0.4f}, ThrowCase{{-3, 7}, 10}),
                         // "force_400_0_mass_1", "force_0_minus50_mass_2p5", ...
                         [](const ::testing::TestParamInfo<ThrowCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so the minus sign and the decimal point are spelled out. The
                             // stream prints no trailing zeros, so 0.4f becomes "0p4" and 10 stays
                             // "10".
                             auto n = [](float v) {
                                 std::ostringstream out;
                                 out << v;
                                 std::string s = out.str();
                                 if (s[0] == '-') s = "minus" + s.substr(1);
                                 std::replace(s.begin(), s.end(), '.', 'p');
                                 return s;
                             };
                             const ThrowCase& c = info.param;
                             return "force_" + n(c.force.x) + "_" + n(c.force.y) + "_mass_" +
                                    n(c.mass);
                         });

// Several calls before one step add up, with or without a point of attack: 100 + 100 along x over
// mass 2 gives 100 * 0.02 = 2, and 50 along y gives 0.5. An implementation that kept only the last
// force would reach 1 and 0.
TEST_F(PhysicsWorldTest, ForcesAccumulateUntilTheStep) {
    BodyId b = body(BodyType::Dynamic, {0, 0}, 0.0f, 2.0f);
    world.createShape(b, circleShape(0.5f));
    world.addForceAtPoint(b, {100, 0}, world.worldCenter(b));
    world.addForce(b, {0, 50});
    world.addForce(b, {100, 0});
    world.step(kStep);
    EXPECT_FLOAT_EQ(world.velocity(b).x, 200.0f / 2.0f * kStep);
    EXPECT_FLOAT_EQ(world.velocity(b).y, 50.0f / 2.0f * kStep);
}

TEST_F(PhysicsWorldTest, OffCentreForceSpinsWithInertiaScaledToTheMass) {
    BodyDef d;
    d.gravityScale = 0;
    // Box2D applies damping within the step, so any damping would pull the result below the plain
    // torque formula.
    d.angularDamping = 0;
    d.mass = 3;
    BodyId b = world.createBody(d);
    world.createShape(b, boxShape({1, 2})); // density 1 alone would give mass 2
    const Vec2 force{0, 100};
    // The force points up and acts 0.5 to the right of the centre, which gives a positive
    // (counter-clockwise) torque.
    world.addForceAtPoint(b, force, world.worldCenter(b) + Vec2{0.5f, 0});
    world.step(kStep);

    // 3 * (1 + 4) / 12 = 1.25. With a torque of 50 the body gains 50 / 1.25 * 0.02 = 0.8 radians
    // per second, about 45.8 degrees. If only the mass were scaled and the inertia kept its
    // density-1 value, the spin would come out 1.5 times too large.
    const float inertia = 3.0f * (1.0f * 1.0f + 2.0f * 2.0f) / 12.0f; // solid box about its centre
    const float torque = 0.5f * force.y;
    EXPECT_NEAR(world.angularVelocityDeg(b), torque / inertia * kStep * kRadToDeg, 1e-3f);
    EXPECT_FLOAT_EQ(world.velocity(b).y, force.y / 3.0f * kStep);
}

// A small shape far from its body's origin: its own inertia vanishes in float rounding against
// m |c|^2, which Box2D would take for a non-positive inertia and abort on.
TEST_F(PhysicsWorldTest, ASmallShapeFarFromItsBodysOriginStillTurns) {
    // At a distance of 1000 and mass 1 the term m |c|^2 is 1,000,000, where neighbouring floats
    // are 0.0625 apart. The circle's own inertia is about 0.00005, so adding it and subtracting
    // the large term again can leave zero or less.
    for (Vec2 offset : {Vec2{1000, 0}, Vec2{0, -3000}, Vec2{700, 700}}) {
        BodyId b = body(BodyType::Dynamic, {0, 0}, 0.0f, 1.0f);
        ShapeDef tiny = circleShape(0.01f);
        tiny.offset = offset;
        ASSERT_TRUE(world.createShape(b, tiny));
        // A second shape at the same far offset makes the mass data be worked out again with two
        // contributions, so the rounding case is met on both edits.
        ShapeDef box = boxShape({0.02f, 0.02f});
        box.offset = offset;
        ASSERT_TRUE(world.createShape(b, box));
        world.addForceAtPoint(b, {0, 50}, world.worldCenter(b) + Vec2{0.01f, 0});
        world.step(kStep);
        // Only a finite result is asked for, since the exact spin is lost in rounding at these
        // distances. Reaching this line already shows that Box2D did not abort.
        EXPECT_TRUE(std::isfinite(world.angularVelocityDeg(b)));
        EXPECT_FLOAT_EQ(world.mass(b), 1.0f);
        world.destroyBody(b);
    }
}

// Box2D derives mass from shape densities and recomputes it when fixtures or the body type change.
// The world has to put the body's own mass back after each such edit, so the mass is read again
// after each kind of change.
TEST_F(PhysicsWorldTest, MassIsKeptThroughShapeAndTypeChanges) {
    BodyId b = body(BodyType::Dynamic, {0, 0}, 0.0f, 2.5f);
    ShapeId first = world.createShape(b, boxShape({1, 1}));
    EXPECT_FLOAT_EQ(world.mass(b), 2.5f);
    ShapeDef heavy = circleShape(1.0f);
    // By density alone this circle would weigh about 22 (7 times pi), so a forgotten rescale could
    // not pass for 2.5.
    heavy.density = 7;
    heavy.offset = {2, 0};
    ShapeId second = world.createShape(b, heavy);
    EXPECT_FLOAT_EQ(world.mass(b), 2.5f);
    world.setShapeEnabled(second, false);
    EXPECT_FLOAT_EQ(world.mass(b), 2.5f);
    world.setShapeEnabled(second, true);
    world.destroyShape(first);
    EXPECT_FLOAT_EQ(world.mass(b), 2.5f);
    world.setFixedRotation(b, true);
    EXPECT_FLOAT_EQ(world.mass(b), 2.5f);
    // A body that is not dynamic reports mass 0, as in Box2D. The configured value must be stored
    // elsewhere, because it has to return when the body is dynamic again.
    world.setType(b, BodyType::Kinematic);
    EXPECT_EQ(world.mass(b), 0.0f);
    world.setType(b, BodyType::Dynamic);
    EXPECT_FLOAT_EQ(world.mass(b), 2.5f);
    world.setMass(b, 4);
    world.setMass(b, -1); // ignored
    // Added after the mass was set, to show that the new value, and not the one from the
    // definition, is kept through later shape edits.
    world.createShape(b, boxShape({0.2f, 0.2f}));
    EXPECT_FLOAT_EQ(world.mass(b), 4.0f);

    // The simulation uses it, not just the getter.
    world.addForce(b, {80, 0});
    world.step(kStep);
    EXPECT_FLOAT_EQ(world.velocity(b).x, 80.0f / 4.0f * kStep);
}

TEST_F(PhysicsWorldTest, AnglesAreDegreesAtTheBoundary) {
    BodyDef d;
    d.gravityScale = 0;
    d.angularDamping = 0;
    BodyId b = world.createBody(d);
    world.createShape(b, boxShape({1, 1}));
    world.setAngularVelocityDeg(b, 90);
    EXPECT_FLOAT_EQ(world.angularVelocityDeg(b), 90.0f);
    world.step(kStep);
    // 90 degrees per second for 0.02 seconds is 1.8 degrees.
    EXPECT_NEAR(world.angleDeg(b), 1.8f, 1e-4f);

    world.setTransform(b, {3, -4}, 30);
    EXPECT_EQ(world.position(b), (Vec2{3, -4}));
    EXPECT_NEAR(world.angleDeg(b), 30.0f, 1e-4f);

    // A long thin box turned by 90 degrees, once through the body and once through the shape.
    d.angleDeg = 90;
    d.position = {10, 0};
    BodyId turnedBody = world.createBody(d);
    ShapeId viaBody = world.createShape(turnedBody, boxShape({2, 0.2f}));
    BodyId plainBody = body(BodyType::Static, {20, 0});
    ShapeDef turned = boxShape({2, 0.2f});
    turned.angleDeg = 90;
    ShapeId viaShape = world.createShape(plainBody, turned);
    // Turned upright, the 2 by 0.2 box reaches 1 up and down but only 0.1 sideways, so 0.8 above
    // the centre hits and 0.8 beside it misses. Read as radians, 90 would be a turn of about 117
    // degrees and the first point would miss too. No step is needed before the probes see the
    // shapes.
    EXPECT_EQ(world.queryPoint({10, 0.8f}), viaBody);
    EXPECT_FALSE(world.queryPoint({10.8f, 0}));
    EXPECT_EQ(world.queryPoint({20, 0.8f}), viaShape);
    EXPECT_FALSE(world.queryPoint({20.8f, 0}));
}

// ---------------------------------------------------------------------------
// Contact events

TEST_F(PhysicsWorldTest, BallPassingThroughSensorEntersStaysAndExits) {
    BodyId sensorBody = body(BodyType::Static, {0, 0});
    ShapeId sensor = world.createShape(sensorBody, boxShape({4, 1}, true, 11));
    BodyDef d;
    d.position = {0, 2};
    d.velocity = {0, -5};
    d.gravityScale = 0;
    BodyId ballBody = world.createBody(d);
    ShapeId ball = world.createShape(ballBody, circleShape(0.25f, 22));

    // The ball moves 0.1 per step: after step k its centre is at 2 - 0.1 k. Contacts are judged at
    // the start of a step, so it first overlaps (centre below 0.76) in step 14 and has left
    // (centre below -0.76) in step 29.
    world.step(kStep);
    // The first step and the entering step are taken by hand and the rest through trace(): 1 + 12
    // + 1 + 20 = 34 steps, the length of the expected list. The limit 0.76 is half the sensor's
    // height (0.5) plus the radius (0.25) plus Box2D's polygon skin (0.01).
    std::vector<std::string> seen{token(world.events())};
    for (const std::string& t : trace(12))
        seen.push_back(t);
    world.step(kStep);
    seen.push_back(token(world.events()));
    ASSERT_EQ(world.events().size(), 1u);
    // A copy, because the steps that follow replace the event list.
    const ContactEvent enter = world.events()[0];
    for (const std::string& t : trace(20))
        seen.push_back(t);

    EXPECT_EQ(seen, runs({{"-", 13}, {"E", 1}, {"S", 14}, {"X", 1}, {"-", 5}}));
    // Which shape is A and which is B is left open. What must hold is that userA belongs to shapeA
    // and userB to shapeB, so the expected values follow the order found.
    const bool sensorFirst = enter.shapeA == sensor;
    EXPECT_EQ(sensorFirst ? enter.shapeB : enter.shapeA, ball);
    EXPECT_EQ(enter.userA, sensorFirst ? 11u : 22u);
    EXPECT_EQ(enter.userB, sensorFirst ? 22u : 11u);
    // At the start of step 14 the ball is at y = 2 - 13 * 0.1 = 0.7 and the sensor at 0, so the
    // reported point is at 0.35.
    EXPECT_NEAR(enter.point.y, (0.7f + 0.0f) / 2.0f, 1e-3f); // midpoint of the two centres
}

TEST_F(PhysicsWorldTest, LandingBoxCollidesOnceAndNotAgainWhileResting) {
    BodyId floor = body(BodyType::Static, {0, -0.5f});
    world.createShape(floor, boxShape({10, 1}));
    BodyId box = body(BodyType::Dynamic, {0, 2});
    world.createShape(box, boxShape({1, 1}));

    std::vector<ContactEvent> all;
    // Three seconds: the fall takes a little over half a second and the box rests for the
    // remainder, so a solid pair that repeated its event while touching would give more than one.
    for (int i = 0; i < 150; ++i) {
        world.step(kStep);
        all.insert(all.end(), world.events().begin(), world.events().end());
    }
    ASSERT_EQ(all.size(), 1u);
    const ContactEvent& hit = all[0];
    EXPECT_EQ(hit.kind, Kind::CollisionEnter);
    // Fixes the sign convention whichever shape comes first: the normal points from A to B, and
    // relativeVelocity is B's velocity minus A's. A negative dot product therefore means the two
    // approach each other.
    const Vec2 fromAToB =
        world.position(world.bodyOf(hit.shapeB)) - world.position(world.bodyOf(hit.shapeA));
    EXPECT_GT(dot(hit.normal, fromAToB), 0.0f);
    EXPECT_NEAR(hit.normal.length(), 1.0f, 1e-4f);
    EXPECT_LT(dot(hit.relativeVelocity, hit.normal), 0.0f); // closing
    // The box's underside starts 1.5 above the floor, and the square root of 2 * 9.81 * 1.5 is
    // about 5.42. The event must carry the speed before the impact was resolved, since afterwards
    // it is near zero.
    EXPECT_NEAR(hit.relativeVelocity.length(), 5.4f, 0.5f); // fell 1.5 units
    EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
    EXPECT_LE(std::abs(hit.point.x), 0.51f);
    EXPECT_NEAR(world.position(box).y, 0.5f, 0.02f);
}

// With everything asleep a step does nothing; a trigger made under a sleeping box meanwhile is
// still found once the box wakes.
TEST_F(PhysicsWorldTest, ATriggerMadeWhileAllSleepsIsEnteredWhenTheBoxWakes) {
    BodyId floor = body(BodyType::Static, {0, -0.5f});
    world.createShape(floor, boxShape({10, 1}));
    BodyId box = body(BodyType::Dynamic, {0, 0.5f});
    world.createShape(box, boxShape({1, 1}));
    for (int i = 0; i < 200; ++i) // resting, then asleep
        world.step(kStep);
    // Guards the loop below, which would leave the flag true if it had no bodies to look at.
    ASSERT_FALSE(world.raw().GetBodyList() == nullptr);
    bool asleep = true;
    // Looks at Box2D's own bodies because sleep is what the test depends on: without it the new
    // trigger would be entered at once. Static bodies cannot move and are left out.
    for (const b2Body* b = world.raw().GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) asleep = asleep && !b->IsAwake();
    ASSERT_TRUE(asleep);
    const Vec2 before = world.position(box);

    BodyId zoneBody = body(BodyType::Static, {0, 0.5f});
    // The zone surrounds the box and also overlaps the floor, but two static bodies form no
    // contact, so the box gives the only possible trigger pair.
    world.createShape(zoneBody, boxShape({3, 3}, true, 7));
    std::vector<std::string> seen = trace(30);
    EXPECT_EQ(seen, runs({{"-", 30}})); // a sleeping box enters nothing, as in Box2D
    EXPECT_EQ(world.position(box), before);

    // Setting a velocity other than zero wakes a Box2D body. The contact with the floor is an old
    // one, so waking must add no collision event, and the enter is expected to be alone.
    world.setVelocity(box, {0.5f, 0});
    world.step(kStep);
    ASSERT_EQ(world.events().size(), 1u);
    EXPECT_EQ(world.events()[0].kind, Kind::TriggerEnter);
}

// Creation order and entering order are deliberately opposite here, so a stay list sorted by body
// or shape age would fail.
TEST_F(PhysicsWorldTest, StayEventsFollowTheOrderPairsBeganAfterBeginAndEndEvents) {
    BodyId sensorBody = body(BodyType::Static, {0, 0});
    ShapeId sensor = world.createShape(sensorBody, boxShape({2, 2}, true));
    BodyId late = body(BodyType::Dynamic, {5, 0}, 0.0f); // created first, enters last
    ShapeId lateShape = world.createShape(late, circleShape(0.25f, 1));
    BodyId early = body(BodyType::Dynamic, {0, 0}, 0.0f);
    ShapeId earlyShape = world.createShape(early, circleShape(0.25f, 2));
    auto other = [&](const ContactEvent& e) { return e.shapeA == sensor ? e.shapeB : e.shapeA; };

    EXPECT_EQ(trace(2), runs({{"E", 1}, {"S", 1}}));
    // The distance to the other ball is about 0.78, more than the 0.5 of both radii together, so
    // the balls do not collide and no 'C' gets into the tokens.
    world.setTransform(late, {0.5f, 0.6f}, 0); // clear of the other ball
    world.step(kStep);
    // The new pair's enter comes before the older pair's stay. One step later both are stays, and
    // the pair that began first leads.
    ASSERT_EQ(token(world.events()), "ES");
    EXPECT_EQ(other(world.events()[0]), lateShape);
    EXPECT_EQ(other(world.events()[1]), earlyShape);
    world.step(kStep);
    ASSERT_EQ(token(world.events()), "SS");
    EXPECT_EQ(other(world.events()[0]), earlyShape);
    EXPECT_EQ(other(world.events()[1]), lateShape);
}

// One way to end a touching pair, with its undo if there is one. An empty restore marks an action
// that cannot be undone, such as destroying a shape, and the tests then skip the second half. The
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BreakCase {
    const char* name;
    std::function<void(PhysicsWorld&, BodyId ball, ShapeId ballShape, ShapeId sensor)> breakPair;
    std::function<void(PhysicsWorld&, BodyId ball, ShapeId ballShape, ShapeId sensor)> restore;
};

class PairRemoval : public PhysicsWorldTest, public ::testing::WithParamInterface<BreakCase> {};

// Box2D itself ends a touching contact when a body or fixture is destroyed or a body disabled;
// a trigger pair ends the same way here, with one exit and no stay after it.
TEST_P(PairRemoval, EndsThePairWithOneExitAndNoStayAfterIt) {
    Overlap o = ballInSensor();
    ASSERT_EQ(trace(2), runs({{"E", 1}, {"S", 1}}));
    GetParam().breakPair(world, o.ball, o.ballShape, o.sensor);
    // The exit is ready right after the call, without a step. A caller can therefore handle it
    // before doing anything else with a shape that may already be destroyed.
    ASSERT_TRUE(world.hasRemovalEvents());
    // Taking the events also clears them, so the steps below must not report the exit again. The
    // next test leaves them in place and sees the other outcome.
    std::vector<ContactEvent> exits = world.takeRemovalEvents();
    ASSERT_EQ(token(exits), "X");
    // Described before the shape went: both sides are named.
    const ContactEvent& exit = exits[0];
    // Compared as a set because either shape may be side A.
    EXPECT_EQ(std::set<uint64_t>({exit.userA, exit.userB}), std::set<uint64_t>({11u, 22u}));
    EXPECT_TRUE((exit.shapeA == o.sensor && exit.shapeB == o.ballShape) ||
                (exit.shapeA == o.ballShape && exit.shapeB == o.sensor));
    EXPECT_FALSE(world.hasRemovalEvents());
    EXPECT_EQ(trace(3), runs({{"-", 3}}));
    // A pair that comes back after being disabled is a new one: it enters again and does not carry
    // on with a stay.
    if (GetParam().restore) {
        GetParam().restore(world, o.ball, o.ballShape, o.sensor);
        EXPECT_EQ(trace(2), runs({{"E", 1}, {"S", 1}}));
    }
}

// An exit that was not collected is kept and put at the front of the next step's events. With a
// restore in between, that step gives "XE": the old pair is closed before the new one opens, so a
// listener that counts enters and exits never counts two at once.
TEST_P(PairRemoval, ExitNobodyTookLeadsTheNextStep) {
    Overlap o = ballInSensor();
    trace(2);
    GetParam().breakPair(world, o.ball, o.ballShape, o.sensor);
    if (GetParam().restore) GetParam().restore(world, o.ball, o.ballShape, o.sensor);
    // Back at once: the old pair's exit, then the new pair's enter.
    EXPECT_EQ(trace(2),
              GetParam().restore ? runs({{"XE", 1}, {"S", 1}}) : runs({{"X", 1}, {"-", 1}}));
}

// The actions differ in what goes away (the body, the ball's shape or the sensor) and in whether
// it is destroyed or only disabled. Each must give the same single exit.
INSTANTIATE_TEST_SUITE_P(
    Actions, PairRemoval,
    ::testing::Values(
        BreakCase{"DestroyBody",
                  [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) { w.destroyBody(b); }, nullptr},
        BreakCase{"DestroyBallShape",
                  [](PhysicsWorld& w, BodyId, ShapeId s, ShapeId) { w.destroyShape(s); }, nullptr},
        BreakCase{"DestroySensor",
                  [](PhysicsWorld& w, BodyId, ShapeId, ShapeId s) { w.destroyShape(s); }, nullptr},
        BreakCase{"DisableBody",
                  [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) { w.setEnabled(b, false); },
                  [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) { w.setEnabled(b, true); }},
        BreakCase{"DisableBallShape",
                  [](PhysicsWorld& w, BodyId, ShapeId s, ShapeId) { w.setShapeEnabled(s, false); },
                  [](PhysicsWorld& w, BodyId, ShapeId s, ShapeId) { w.setShapeEnabled(s, true); }},
        BreakCase{"DisableSensor",
                  [](PhysicsWorld& w, BodyId, ShapeId, ShapeId s) { w.setShapeEnabled(s, false); },
                  [](PhysicsWorld& w, BodyId, ShapeId, ShapeId s) { w.setShapeEnabled(s, true); }}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

TEST_F(PhysicsWorldTest, DestroyingTouchingSolidBodiesIsSilentAndSafe) {
    BodyId floor = body(BodyType::Static, {0, -0.5f});
    world.createShape(floor, boxShape({10, 1}));
    BodyId lower = body(BodyType::Dynamic, {0, 0.5f});
    world.createShape(lower, boxShape({1, 1}));
    BodyId upper = body(BodyType::Dynamic, {0, 1.5f});
    world.createShape(upper, boxShape({1, 1}));
    // Lets the stack settle so that both contacts are touching before the bodies between them go.
    trace(60);
    world.destroyBody(lower); // touched by the floor and by the upper box
    world.destroyBody(floor);
    EXPECT_EQ(trace(5), runs({{"-", 5}}));
    // The upper box may have been asleep by then. Box2D wakes the bodies of a touching solid
    // contact when it destroys that contact, so the box falls.
    EXPECT_LT(world.position(upper).y, 1.5f); // falls now that nothing holds it
}

TEST_F(PhysicsWorldTest, TypeChangeKeepsPairsThatSurviveIt) {
    // Against a static sensor a kinematic ball has no contact at all: the pair ends and begins.
    Overlap o = ballInSensor();
    trace(2);
    // Box2D needs at least one dynamic body for a contact. A type change gives its exit in the
    // next step, since only then is it known whether the pair survived; destroying or disabling
    // gives it at once.
    world.setType(o.ball, BodyType::Kinematic);
    EXPECT_EQ(trace(2), runs({{"X", 1}, {"-", 1}}));
    world.setType(o.ball, BodyType::Dynamic);
    EXPECT_EQ(trace(2), runs({{"E", 1}, {"S", 1}}));

    // Against a dynamic sensor the pair survives the change without events.
    BodyId carrier = body(BodyType::Dynamic, {20, 0}, 0.0f);
    world.createShape(carrier, boxShape({2, 2}, true));
    BodyId rider = body(BodyType::Dynamic, {20, 0}, 0.0f);
    world.createShape(rider, circleShape(0.25f));
    // Removes the first pair, whose stays would otherwise mix with the tokens of the second. Its
    // exit is taken right away for the same reason.
    world.destroyBody(o.ball);
    EXPECT_EQ(token(world.takeRemovalEvents()), "X");
    EXPECT_EQ(trace(2), runs({{"E", 1}, {"S", 1}}));
    // The carrier is still dynamic, so the pair stays possible. Box2D throws away a body's
    // contacts on a type change and finds them again in the next step; the world has to recognise
    // the pair and go on with a stay.
    world.setType(rider, BodyType::Kinematic);
    EXPECT_EQ(trace(2), runs({{"S", 2}}));
    world.setType(rider, BodyType::Dynamic);
    EXPECT_EQ(trace(2), runs({{"S", 2}}));
}

TEST_F(PhysicsWorldTest, MovedShapeKeepsItsIdAndThePairsItStillTouches) {
    Overlap o = ballInSensor();
    BodyId carrier = body(BodyType::Dynamic, {-0.5f, 0}, 0.0f, 4.0f);
    trace(2);
    // Onto another body, at the same place in the world (0.8 right of the carrier).
    ShapeDef there = circleShape(0.25f, 22);
    // The carrier is at x = -0.5, so an offset of 0.8 puts the circle back at 0.3, where the ball
    // had it.
    there.offset = {0.8f, 0};
    ASSERT_TRUE(world.moveShape(o.ballShape, carrier, there));
    EXPECT_TRUE(world.valid(o.ballShape));
    EXPECT_EQ(world.bodyOf(o.ballShape), carrier);
    // The point lies in the sensor and in the circle, and results come in creation order, so the
    // younger circle is last.
    EXPECT_EQ(world.queryPointAll({0.3f, 0.2f}).back(), o.ballShape);
    EXPECT_FLOAT_EQ(world.mass(carrier), 4.0f);
    EXPECT_EQ(trace(3), runs({{"S", 3}})) << "the pair goes on without an exit or a new enter";
    // The carrier takes it along, and out of the sensor: one exit.
    world.setVelocity(carrier, {10, 0});
    std::vector<std::string> out = trace(10);
    EXPECT_EQ(std::count(out.begin(), out.end(), "X"), 1);
    EXPECT_EQ(out.back(), "-");
    EXPECT_GT(world.position(carrier).x, 1.0f);

    // Moved to where it touches nothing: the pair ends at the next step.
    world.setVelocity(carrier, {0, 0});
    // Back inside the sensor; the two steps that follow let the pair begin again, so there is
    // something to end below.
    world.setTransform(carrier, {-0.5f, 0}, 0);
    trace(2);
    there.offset = {30, 0};
    ASSERT_TRUE(world.moveShape(o.ballShape, carrier, there));
    EXPECT_EQ(trace(2), runs({{"X", 1}, {"-", 1}}));

    // Bad geometry is refused and leaves the shape where it was.
    ShapeDef bad = circleShape(-1.0f, 22);
    // The target body is a valid one, so the negative radius is the only reason to refuse. The
    // shape must remain on the carrier at x = -0.5 + 30 = 29.5, which the probe below confirms.
    // The last call has good geometry and no body, and is refused too.
    EXPECT_FALSE(world.moveShape(o.ballShape, o.ball, bad));
    EXPECT_EQ(world.bodyOf(o.ballShape), carrier);
    EXPECT_EQ(world.queryPoint({29.5f, 0}), o.ballShape);
    EXPECT_FALSE(world.moveShape(o.ballShape, BodyId{}, there));
}

TEST_F(PhysicsWorldTest, SolidFloorTurnedTriggerUnderRestingBoxEntersThenExits) {
    BodyId floorBody = body(BodyType::Static, {0, -0.5f});
    ShapeId floor = world.createShape(floorBody, boxShape({10, 1}));
    BodyId box = body(BodyType::Dynamic, {0, 0.5f});
    world.createShape(box, boxShape({1, 1}));
    trace(60); // resting, asleep by now
    // The change must wake the box as well: asleep, it would hang in the air and enter nothing.
    world.setTrigger(floor, true);
    EXPECT_TRUE(world.isTrigger(floor));

    std::vector<std::string> seen = trace(60);
    ASSERT_EQ(seen.front(), "E");
    // Skips the run of stays after the enter to find the exit. Its exact step is not fixed: the
    // box has to drop 2 units before its top leaves the floor's underside, about 0.64 seconds or
    // 32 steps, and the test asks only for more than 5.
    size_t exit = 1;
    while (exit < seen.size() && seen[exit] == "S")
        ++exit;
    // Stops here if the box never left, before the index is used.
    ASSERT_LT(exit, seen.size());
    EXPECT_GT(exit, 5u); // stayed while falling through the floor
    EXPECT_EQ(seen[exit], "X");
    for (size_t i = exit + 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], "-") << "step " << i;
    EXPECT_LT(world.position(box).y, -1.0f);
}

TEST_F(PhysicsWorldTest, TriggerTurnedSolidExitsOnceWithoutCollisionEnter) {
    Overlap o = ballInSensor();
    trace(2);
    // The ball is still inside the box when it becomes solid. The trigger pair ends with its exit,
    // and the solid contact that takes over must not count as a collision that has just begun.
    world.setTrigger(o.sensor, false);
    EXPECT_EQ(trace(10), runs({{"X", 1}, {"-", 9}}));
}

TEST_F(PhysicsWorldTest, PairThatBeginsAndEndsInOneStepGivesEnterThenExit) {
    BodyId floorBody = body(BodyType::Static, {0, -0.5f});
    ShapeId floor = world.createShape(floorBody, boxShape({10, 1}));
    BodyId box = body(BodyType::Dynamic, {0, 0.5f});
    world.createShape(box, boxShape({1, 1}));
    trace(30);
    world.setTrigger(floor, true);       // the touching pair becomes a trigger pair...
    // Both changes fall between two steps. Leaving the pair out would hide a real touch and
    // sending only the exit would leave it without an enter, so both arrive in one step, in that
    // order.
    world.setTransform(box, {0, 50}, 0); // ...and is gone by the next step
    EXPECT_EQ(trace(2), runs({{"EX", 1}, {"-", 1}}));
}

TEST(ContactBufferTest, BeginAndEndWithinAStepAreBothDelivered) {
    ContactBuffer buffer;
    const ShapeId a{1, 1}, b{2, 1}, c{3, 1};
    // The last argument says whether the pair is a trigger pair. Calls only record changes;
    // finishStep() closes the step and fixes what events() shows, here a-b in and out and then a-c
    // in.
    buffer.begin(a, b, true);
    buffer.end(b, a); // either order names the same pair
    buffer.begin(a, c, true);
    buffer.finishStep();
    EXPECT_EQ(token(buffer.events()), "EXE");
    EXPECT_EQ(buffer.pairCount(), 1u);

    buffer.end(a, b); // unknown pair
    // Ending a pair the buffer does not know changes nothing. The new solid pair gives 'C', and
    // the 'S' is the a-c pair still touching from the step before. A solid pair has no stay of its
    // own.
    buffer.begin(a, b, false);
    buffer.finishStep();
    EXPECT_EQ(token(buffer.events()), "CS");
    buffer.end(a, b); // a solid pair ends silently
    buffer.drop(c);   // a dropped pair ends silently
    buffer.finishStep();
    EXPECT_EQ(token(buffer.events()), "-");
    EXPECT_EQ(buffer.pairCount(), 0u);
}

TEST(ContactBufferTest, RemovedShapeEndsItsTriggerPairsAndSilentlyItsSolidOnes) {
    ContactBuffer buffer;
    const ShapeId gone{1, 1}, sensor{2, 1}, floor{3, 1}, suspendedSensor{4, 1}, other{5, 1};
    // Four pairs cover the cases: two trigger pairs with the removed shape (one of them suspended
    // later), one solid pair with it, and one trigger pair it has no part in.
    buffer.begin(gone, sensor, true);
    buffer.begin(floor, gone, false);
    buffer.begin(suspendedSensor, gone, true);
    buffer.begin(other, sensor, true);
    buffer.finishStep();
    buffer.suspend(suspendedSensor); // a type change under way: still touching as far as told
    buffer.remove(gone);
    std::vector<ContactEvent> exits = buffer.takeRemovalEvents();
    ASSERT_EQ(token(exits), "XX");
    // The sides stay as they were passed to begin(): the first pair named the removed shape as A,
    // the second as B.
    EXPECT_EQ(exits[0].shapeB, sensor); // in the order the pairs began
    EXPECT_EQ(exits[1].shapeA, suspendedSensor);
    EXPECT_EQ(buffer.pairCount(), 1u);
    // The solid pair gave no event, but it must be forgotten all the same, or the begin further
    // down would not count as new.
    EXPECT_FALSE(buffer.touching(floor, gone));
    buffer.finishStep();
    EXPECT_EQ(token(buffer.events()), "S"); // only the pair that is left
    buffer.begin(gone, floor, false);       // touching again is a new enter
    buffer.finishStep();
    EXPECT_EQ(token(buffer.events()), "CS");
}

TEST(ContactBufferTest, SuspendedPairsResumeSilentlyOrEndAtTheNextStep) {
    ContactBuffer buffer;
    const ShapeId a{1, 1}, b{2, 1}, c{3, 1};
    buffer.begin(a, b, true);
    buffer.begin(a, c, true);
    buffer.finishStep();
    buffer.suspend(a);
    // Given in the opposite order to the first begin, and still matched to the same pair. The a-b
    // pair is not reported again, so finishStep() ends it with an exit.
    buffer.begin(c, a, true); // reported again: resumes
    buffer.finishStep();
    ASSERT_EQ(buffer.events().size(), 2u);
    EXPECT_EQ(buffer.events()[0].kind, Kind::TriggerExit);
    EXPECT_EQ(buffer.events()[0].shapeB, b);
    EXPECT_EQ(buffer.events()[1].kind, Kind::TriggerStay);
    // The resumed pair keeps its first order, with a as side A, although it was reported as (c,
    // a).
    EXPECT_EQ(buffer.events()[1].shapeB, c);
}

TEST_F(PhysicsWorldTest, StaleIdsAreIgnoredEvenWhenTheSlotIsReused) {
    BodyId gone = body(BodyType::Dynamic, {1, 1});
    ShapeId goneShape = world.createShape(gone, boxShape({1, 1}));
    world.destroyBody(gone);
    // Takes over the slot just freed, so old and new id share an index and must be told apart by
    // something else. Weightless, so that it moves only if one of the stale calls below reaches
    // it.
    BodyId reused = body(BodyType::Dynamic, {5, 5}, 0.0f);
    ShapeId reusedShape = world.createShape(reused, boxShape({1, 1}, false, 7));
    ASSERT_EQ(reused.index, gone.index);
    EXPECT_FALSE(world.valid(gone));
    EXPECT_FALSE(world.valid(goneShape));
    EXPECT_TRUE(world.valid(reusedShape));
    // Reads through a stale id give neutral values: a zero position, zero user data and an empty
    // body id.
    EXPECT_EQ(world.position(gone), Vec2{});
    EXPECT_EQ(world.userData(goneShape), 0u);
    EXPECT_FALSE(world.bodyOf(goneShape));
    // None of these calls may touch the new owner of the slot. The position, the user value and
    // the trigger flag checked after the step would each show a different leak.
    world.setVelocity(gone, {100, 0});
    world.setTransform(gone, {0, 0}, 0);
    world.destroyShape(goneShape);
    world.setTrigger(goneShape, true);
    world.destroyBody(gone);
    world.step(kStep);
    EXPECT_EQ(world.position(reused), (Vec2{5, 5}));
    EXPECT_EQ(world.userData(reusedShape), 7u);
    EXPECT_FALSE(world.isTrigger(reusedShape));
}

// ---------------------------------------------------------------------------
// Joints

TEST_F(PhysicsWorldTest, HingesKeepAChainTogetherUnderGravity) {
    BodyId upper = body(BodyType::Dynamic, {0.5f, 0});
    world.createShape(upper, boxShape({1, 0.2f}));
    BodyId lower = body(BodyType::Dynamic, {1.5f, 0});
    world.createShape(lower, boxShape({1, 0.2f}));
    // With no second body the joint holds to the world and anchorB is a world position; anchorA is
    // relative to the body. The upper link's centre is at x = 0.5, so its anchor of -0.5 falls on
    // the origin.
    HingeDef toWorld;
    toWorld.a = upper;
    toWorld.anchorA = {-0.5f, 0};
    toWorld.anchorB = {0, 0}; // world
    HingeDef between;
    between.a = upper;
    between.b = lower;
    between.anchorA = {0.5f, 0};
    between.anchorB = {-0.5f, 0};
    JointId top = world.createHinge(toWorld);
    JointId middle = world.createHinge(between);
    ASSERT_TRUE(top && middle);

    for (int i = 0; i < 150; ++i) {
        world.step(kStep);
        // The two ends of a hinge should be one point, so their distance measures the joint's
        // error. It is checked each step, because a joint that opens and closes again would go
        // unnoticed at the end.
        ASSERT_LT((world.jointAnchorA(top) - world.jointAnchorB(top)).length(), 0.02f) << i;
        ASSERT_LT((world.jointAnchorA(middle) - world.jointAnchorB(middle)).length(), 0.02f) << i;
    }
    EXPECT_LT((world.jointAnchorB(top) - Vec2{0, 0}).length(), 0.02f);
    EXPECT_LT(world.position(lower).y, -0.5f); // it swung, it did not fall away
    // Joined up, the lower link's centre can be at most 1 + 0.5 = 1.5 from the pivot. A link that
    // came loose would have fallen far beyond 2.05 in three seconds.
    EXPECT_LT(world.position(lower).length(), 2.05f);

    // Destroying a body takes its joints along, and their ids become invalid. The top hinge has no
    // part in that body and stays.
    world.destroyBody(lower);
    EXPECT_FALSE(world.valid(middle));
    EXPECT_TRUE(world.valid(top));
}

TEST_F(PhysicsWorldTest, SpringPullsTowardItsRestLength) {
    BodyId pulled = body(BodyType::Dynamic, {3, 0}, 0.0f);
    world.createShape(pulled, circleShape(0.2f));
    SpringDef d;
    d.a = pulled;
    // The body starts 3 from the world origin, so the spring is stretched by 2. Ten steps show
    // that it pulls; 250 steps, about ten periods at 2 Hz, leave it settled at length 1.
    d.length = 1;
    d.frequencyHz = 2;
    d.dampingRatio = 0.5f;
    world.createSpring(d);
    trace(10);
    EXPECT_LT(world.position(pulled).length(), 2.9f);
    trace(240);
    EXPECT_NEAR(world.position(pulled).length(), 1.0f, 0.05f);

    BodyId resting = body(BodyType::Dynamic, {0, 10}, 0.0f);
    world.createShape(resting, circleShape(0.2f));
    SpringDef keep;
    keep.a = resting;
    keep.anchorB = {0, 12}; // length from the current distance: 2
    world.createSpring(keep);
    trace(50);
    EXPECT_NEAR(world.position(resting).y, 10.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, SpringTargetMovesTheWorldEnd) {
    BodyId dragged = body(BodyType::Dynamic, {0, 0}, 0.0f);
    world.createShape(dragged, circleShape(0.2f));
    SpringDef d;
    d.a = dragged;
    // With a rest length of zero the spring pulls the body right onto the target, the usual way to
    // drag something with a pointer.
    d.length = 0;
    d.frequencyHz = 5;
    d.dampingRatio = 0.9f;
    JointId spring = world.createSpring(d);
    world.setSpringTarget(spring, {3, 1});
    // The new target can be read back before a step is taken.
    EXPECT_EQ(world.jointAnchorB(spring), (Vec2{3, 1}));
    trace(150);
    EXPECT_LT((world.position(dragged) - Vec2{3, 1}).length(), 0.05f);

    HingeDef h;
    h.a = dragged;
    JointId hinge = world.createHinge(h);
    // Created just before the wrong call, so it holds only that call's output. A hinge has no
    // spring target, and asking for one has to leave exactly one log line.
    log::Capture capture;
    world.setSpringTarget(hinge, {9, 9});
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(PhysicsWorldTest, DistanceJointHoldsItsLengthAndKeepsItWhenReEnabled) {
    BodyId bob = body(BodyType::Dynamic, {2, 0});
    world.createShape(bob, circleShape(0.2f));
    DistanceDef d;
    d.a = bob;
    // No length was given, so the joint takes the current distance of 2 from the world origin.
    JointId rod = world.createDistance(d);
    float lowest = 0;
    for (int i = 0; i < 100; ++i) {
        world.step(kStep);
        ASSERT_NEAR(world.position(bob).length(), 2.0f, 0.02f) << i;
        lowest = std::min(lowest, world.position(bob).y);
    }
    EXPECT_LT(lowest, -1.5f);

    world.setJointEnabled(rod, false);
    // Free for 0.4 seconds, the bob flies off its circle. The distance of more than 2.2 matters
    // for the next check: had the length been measured again on enabling, it would not come back
    // to 2.
    trace(20);
    EXPECT_GT(world.position(bob).length(), 2.2f);
    world.setJointEnabled(rod, true); // rebuilt with length 2, not the current distance
    trace(40);
    EXPECT_NEAR(world.position(bob).length(), 2.0f, 0.05f);

    BodyId hanging = body(BodyType::Dynamic, {10, -0.5f});
    world.createShape(hanging, circleShape(0.2f));
    DistanceDef rope;
    // A rope limits only the greatest distance. The body starts 0.5 below the anchor, drops freely
    // for 1.5 and is then held at 2. The longest distance seen shows how little it overshoots when
    // it is caught.
    rope.a = hanging;
    rope.anchorB = {10, 0};
    rope.length = 2;
    rope.maxDistanceOnly = true;
    world.createDistance(rope);
    float longest = 0;
    for (int i = 0; i < 100; ++i) {
        world.step(kStep);
        longest = std::max(longest, (world.position(hanging) - Vec2{10, 0}).length());
    }
    EXPECT_LT(longest, 2.03f);
    EXPECT_NEAR((world.position(hanging) - Vec2{10, 0}).length(), 2.0f, 0.03f);
}

TEST_F(PhysicsWorldTest, BadJointsAreRefused) {
    BodyId a = body(BodyType::Dynamic, {0, 0});
    BodyId gone = body(BodyType::Dynamic, {1, 0});
    world.destroyBody(gone);
    // Created after the setup, so the three lines counted at the end belong to the three refused
    // joints: one that joins a body to itself, one with a destroyed body, and one with no first
    // body.
    log::Capture capture;
    HingeDef self;
    self.a = a;
    self.b = a;
    EXPECT_FALSE(world.createHinge(self));
    DistanceDef stale;
    stale.a = a;
    stale.b = gone;
    EXPECT_FALSE(world.createDistance(stale));
    SpringDef none;
    EXPECT_FALSE(world.createSpring(none));
    EXPECT_EQ(capture.lines().size(), 3u);
}

// ---------------------------------------------------------------------------
// Probes and shape validation

TEST_F(PhysicsWorldTest, ProbesFilterByLayerAndEnabledAndSortByCreation) {
    // No step is taken in this test: the probes see shapes, switches and deletions as soon as the
    // calls return.
    PhysicsWorld quiet({0, 0});
    BodyId holder = quiet.createBody(BodyDef{});
    ShapeId big = quiet.createShape(holder, boxShape({2, 2}));
    ShapeDef ring = circleShape(0.5f);
    ring.offset = {0.5f, 0};
    ring.layer = 3;
    ring.trigger = true;
    ShapeId small = quiet.createShape(holder, ring);

    EXPECT_EQ(quiet.queryPoint({0.6f, 0}), big);
    EXPECT_EQ(quiet.queryPointAll({0.6f, 0}), (std::vector<ShapeId>{big, small}));
    // The mask has one bit per layer, so 1u << 3 finds only the ring on layer 3. The ring is a
    // trigger, so probes report triggers as well as solid shapes.
    EXPECT_EQ(quiet.queryPoint({0.6f, 0}, 1u << 3), small);
    EXPECT_FALSE(quiet.queryPoint({0.6f, 0}, 1u << 4));
    EXPECT_FALSE(quiet.queryPoint({1.2f, 0}));

    quiet.setShapeEnabled(big, false);
    EXPECT_EQ(quiet.queryPointAll({0.6f, 0}), std::vector<ShapeId>{small});
    quiet.setShapeEnabled(big, true);
    quiet.setEnabled(holder, false);
    EXPECT_TRUE(quiet.queryPointAll({0.6f, 0}).empty());
    quiet.setEnabled(holder, true);

    // Creation order, not slot order: a new shape in a reused slot comes last.
    BodyId other = quiet.createBody(BodyDef{});
    ShapeId doomed = quiet.createShape(other, boxShape({1, 1}));
    ShapeId survivor = quiet.createShape(other, boxShape({1, 1}));
    quiet.destroyShape(doomed);
    ShapeId newest = quiet.createShape(other, boxShape({1, 1}));
    ASSERT_EQ(newest.index, doomed.index);
    // The point is inside the ring too (about 0.41 from its centre), but mask 1u keeps only layer
    // 0. The newest shape reuses the first slot of this pair and must still come after the
    // survivor.
    EXPECT_EQ(quiet.queryPointAll({0.1f, 0.1f}, 1u), (std::vector<ShapeId>{big, survivor, newest}));
}

TEST_F(PhysicsWorldTest, CircleProbeTestsTrueOverlapNotBoundingBoxes) {
    BodyId holder = body(BodyType::Static, {0, 0});
    ShapeId square = world.createShape(holder, boxShape({1, 1}));
    // Corner at (0.5, 0.5). Both circles' bounding boxes overlap the square's.
    EXPECT_TRUE(world.queryCircle({0.9f, 0.9f}, 0.5f).empty()); // 0.566 from the corner
    // The centre is 0.3 * 1.414 = 0.424 from the corner, less than the radius.
    EXPECT_EQ(world.queryCircle({0.8f, 0.8f}, 0.5f), std::vector<ShapeId>{square});
    world.setShapeEnabled(square, false);
    EXPECT_TRUE(world.queryCircle({0, 0}, 0.5f).empty());
}

struct PolygonCase {
    const char* name;
    std::vector<Vec2> points;
    bool accepted;
};

class PolygonShapes : public PhysicsWorldTest, public ::testing::WithParamInterface<PolygonCase> {};

// A good outline gives a valid id and logs nothing; a bad one gives an empty id and one log line.
// The probe point (0.25, 0.2) lies inside each accepted outline, so it also shows that the stored
// shape is the one asked for.
TEST_P(PolygonShapes, AcceptsConvexOutlinesOfThreeToEightPoints) {
    BodyId holder = body(BodyType::Static, {0, 0});
    ShapeDef d;
    d.kind = ShapeDef::Kind::Polygon;
    d.points = GetParam().points;
    log::Capture capture;
    ShapeId s = world.createShape(holder, d);
    EXPECT_EQ(static_cast<bool>(s), GetParam().accepted);
    EXPECT_EQ(capture.lines().size(), GetParam().accepted ? 0u : 1u);
    if (GetParam().accepted) {
        EXPECT_EQ(world.queryPoint({0.25f, 0.2f}), s);
    }
}

// Either winding is accepted, and so is a point in the middle of a straight edge. Nine points is
// one more than Box2D's usual limit of eight, and that outline is itself convex, so only the count
// can be the reason to refuse it. Flat has no area, and RepeatedPoint has three distinct corners
// but is still refused.
INSTANTIATE_TEST_SUITE_P(
    Outlines, PolygonShapes,
    ::testing::Values(PolygonCase{"Triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
                      PolygonCase{"Clockwise", {{0, 0}, {0, 1}, {1, 0}}, true},
                      PolygonCase{"Octagon",
                                  {{0, 0},
                                   {0.5f, -0.2f},
                                   {1, 0},
                                   {1.2f, 0.5f},
                                   {1, 1},
                                   {0.5f, 1.2f},
                                   {0, 1},
                                   {-0.2f, 0.5f}},
                                  true},
                      PolygonCase{
                          "CollinearEdgePoint", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
                      PolygonCase{"TwoPoints", {{0, 0}, {1, 0}}, false},
                      PolygonCase{"NinePoints",
                                  {{0, 0},
                                   {0.5f, -0.2f},
                                   {1, 0},
                                   {1.2f, 0.5f},
                                   {1, 1},
                                   {0.5f, 1.2f},
                                   {0, 1},
                                   {-0.2f, 0.5f},
                                   {-0.1f, 0.1f}},
                                  false},
                      PolygonCase{"Concave", {{0, 0}, {1, 0}, {0.4f, 0.4f}, {1, 1}, {0, 1}}, false},
                      PolygonCase{"SelfCrossing", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
                      PolygonCase{"Flat", {{0, 0}, {1, 0}, {2, 0}}, false},
                      PolygonCase{"RepeatedPoint", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, false}),
    [](const ::testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Determinism

std::vector<uint32_t> runScene() {
    // A new world for each run, so that nothing from the first can reach the second.
    PhysicsWorld w;
    BodyDef ground;
    ground.type = BodyType::Static;
    BodyId floor = w.createBody(ground);
    w.createShape(floor, boxShape({20, 1}));
    ShapeDef zone = boxShape({3, 2}, true);
    zone.offset = {0, 2};
    w.createShape(floor, zone);
    std::vector<BodyId> boxes;
    for (int i = 0; i < 12; ++i) {
        BodyDef d;
        // Four columns from x = -1.0 to 1.1, each body 0.9 higher than the one before. They fall
        // through the zone and onto each other at different angles, which gives the solver many
        // contacts whose order matters.
        d.position = {static_cast<float>(i % 4) * 0.7f - 1.0f, 3.0f + static_cast<float>(i) * 0.9f};
        d.angleDeg = static_cast<float>(i) * 17.0f;
        BodyId b = w.createBody(d);
        w.createShape(b, i % 2 ? circleShape(0.3f) : boxShape({0.6f, 0.5f}));
        boxes.push_back(b);
    }
    std::vector<uint32_t> out;
    for (int s = 0; s < 200; ++s) {
        // A push in the middle of the run, so that forces from outside are part of what has to
        // repeat.
        if (s == 50) w.addForceAtPoint(boxes[3], {300, 100}, w.position(boxes[3]));
        w.step(kStep);
        for (const ContactEvent& e : w.events()) {
            out.push_back(static_cast<uint32_t>(e.kind));
            out.push_back(e.shapeA.index);
            out.push_back(e.shapeB.index);
        }
    }
    for (BodyId b : boxes) {
        // The bits are compared, not the values: as floats, 0 and -0 would count as equal and a
        // NaN would differ from itself.
        out.push_back(std::bit_cast<uint32_t>(w.position(b).x));
        out.push_back(std::bit_cast<uint32_t>(w.position(b).y));
        out.push_back(std::bit_cast<uint32_t>(w.angleDeg(b)));
    }
    return out;
}

TEST(PhysicsDeterminism, SameCallsGiveTheSameBitsAndEvents) {
    std::vector<uint32_t> first = runScene();
    // The twelve bodies add 3 words each, 36 in all, so a longer list means that contact events
    // were recorded and compared as well.
    EXPECT_GT(first.size(), 36u); // some events happened
    EXPECT_EQ(runScene(), first);
}

} // namespace
