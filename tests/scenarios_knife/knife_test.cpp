// The knife on a small fixture level. The knife is a gravity-free copy of the game's knife (same
// colliders, mass 0.5, no damping), so a throw's velocity change (F / m × 0.02 s) can be read off
// exactly and a knife put just in front of a target keeps the speed it was given until its tip
// (the trigger) touches. Targets sit in a row at y 3, props for the resets in a row at y 5.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "knife/knife.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"

namespace {

using nlohmann::json;
using tossaro::GameManager;
using tossaro::Knife;
using tossaro::KnifeLimit;
using tossaro::Session;

// Has to equal the mass in the floating_knife template, since the expected throw velocities are
// worked out from it.
constexpr float kMass = 0.5f;
// Seconds in one physics step. A frame is 1/60 s, so frames and steps do not line up one to one.
constexpr float kStep = 0.02f;
// The trigger box is centred at 0.28 and 0.44 wide, so it ends at 0.28 + 0.22 = 0.5. A change to
// the template's trigger has to be carried over here.
constexpr float kTipReach = 0.5f; // from the knife's origin to the point of its trigger
constexpr host::Vec2 kTap{0.0f, 4.0f};
constexpr host::Vec2 kPress{-4.0f, -6.0f};
// Height of the knife floor's surface. The floor comes from the game's own template, so this value
// has to follow that template.
constexpr float kFloorTop = -7.6f;

// The level's objects besides the controller. Every target's left edge is named in a test.
const char* kTargets = R"(
    {"name": "Board", "tag": "Circle", "position": [-3, 3],
     "components": [{"type": "CircleCollider", "radius": 0.5}]},
    {"name": "Link", "tag": "rope2D", "position": [-1, 3], "components": [
        {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [0.3, 0.16]}]},
    {"name": "Plank", "tag": "seesaw", "position": [2.5, 3], "components": [
        {"type": "Rigidbody", "gravityScale": 0, "angularDamping": 0},
        {"type": "BoxCollider", "size": [3.0, 0.25]}, {"type": "HingeJoint", "anchor": [0, 0]}]},
    {"name": "Gust", "tag": "Wind", "position": [6, 3], "components": [
        {"type": "Rigidbody", "bodyType": "Kinematic"},
        {"type": "CircleCollider", "radius": 0.5, "isTrigger": true}]},
    {"name": "MailBox", "tag": "MailBox", "position": [8.5, 3], "components": [
        {"type": "Rigidbody", "bodyType": "Static", "mass": 1.2},
        {"type": "BoxCollider", "size": [0.9, 0.7]}]},
    {"name": "Ball", "tag": "woolenBall", "position": [11, 3], "components": [
        {"type": "Rigidbody", "bodyType": "Static", "mass": 0.6, "gravityScale": 0},
        {"type": "CircleCollider", "radius": 0.42}, {"type": "WoolenBall"}]},
    {"name": "Goal", "tag": "winChecker", "position": [14, 3],
     "components": [{"type": "BoxCollider", "size": [1, 1], "isTrigger": true}]},
    {"name": "Sweep", "tag": "Circle", "position": [0.9444, 1.4444],
     "components": [{"type": "CircleCollider", "radius": 0.2, "isTrigger": true}]},
    {"name": "Plain", "position": [-6, 3], "components": [{"type": "BoxCollider", "size": [0.5, 0.5]}]},
    {"name": "HeartA", "tag": "heart", "position": [-3, 5], "components": [
        {"type": "CircleCollider", "radius": 0.25}, {"type": "SpriteRenderer", "sprite": "heart"}]},
    {"name": "HeartB", "tag": "heart", "position": [-1.5, 5], "components": [
        {"type": "CircleCollider", "radius": 0.25}, {"type": "SpriteRenderer", "sprite": "heart"}]},
    {"name": "BalloonA", "tag": "fireBalloon", "position": [0, 5], "components": [
        {"type": "CircleCollider", "radius": 0.25}, {"type": "SpriteRenderer", "sprite": "fire_balloon"}]},
    {"name": "BalloonB", "tag": "fireBalloon", "position": [1.5, 5], "components": [
        {"type": "CircleCollider", "radius": 0.25}, {"type": "SpriteRenderer", "sprite": "fire_balloon"}]},
    {"name": "EndZone", "tag": "End", "position": [3, 5],
     "components": [{"type": "BoxCollider", "size": [1, 1], "isTrigger": true}]})";

// A see-saw whose rack takes one knife.
const char* kLimitedRack = R"(
    {"name": "Rack", "position": [2.5, 3], "components": [
        {"type": "SpriteRenderer", "sprite": "rack", "color": [1, 0.5, 1, 1]}], "children": [
      {"name": "Beam", "tag": "seesaw", "components": [
        {"type": "Rigidbody", "gravityScale": 0, "angularDamping": 0},
        {"type": "BoxCollider", "size": [3.0, 0.25]}, {"type": "HingeJoint", "anchor": [0, 0]}]}]},
    {"name": "Limit", "components": [
        {"type": "KnifeLimit", "prop": "Rack", "knives": 1, "fullColor": [0.5, 0.5, 0.5, 1]}]})";

// The controller becomes the one component of GameManager. The objects are a comma-separated list
// without outer brackets and must not be empty, or the comma before them would leave invalid JSON.
std::string levelScene(const std::string& controller, const char* objects = kTargets) {
    return R"({"objects": [
        {"template": "main_camera"}, {"template": "audio_manager"},
        {"template": "platform"}, {"template": "knife_floor"},
        {"name": "GameManager", "components": [)" +
           controller + "]}, " + objects + "]}";
}

// Builds the whole content set in its constructor, so that each test gets its own copy and can
// open any of the levels by name.
struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("knife_floor").gameTemplate("bacon");
        c.gameSounds();
        c.record("Common",
                 R"({"type": "Common", "levels": [false, false, false, false, false, false],
            "soundOn": true, "VibrateOn": true})");
        // The solid box spans x from -0.55 to 0.15 and the trigger from 0.06 to 0.5. The point
        // therefore runs 0.35 ahead of the solid part and touches a target before anything can
        // bounce.
        c.templ("floating_knife", R"({"name": "Knife", "tag": "Knife", "components": [
            {"type": "Rigidbody", "mass": 0.5, "gravityScale": 0, "linearDamping": 0, "angularDamping": 0},
            {"type": "BoxCollider", "offset": [-0.2, 0], "size": [0.7, 0.14]},
            {"type": "BoxCollider", "offset": [0.28, 0], "size": [0.44, 0.12], "isTrigger": true},
            {"type": "LineRenderer", "points": [[0, 0], [0, 0]]},
            {"type": "SpriteRenderer", "color": [1, 1, 1, 1]},
            {"type": "Knife"}]})");
        // Takes build index 0, which pushes the empty scene to index 1 and the test levels behind
        // it.
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
        // checkCount 5 keeps the win card (a modal) out of the way; a Bacon level spawns
        // nothing when a check is counted.
        c.scene("knives", levelScene(R"({"type": "GameManager", "item": "floating_knife",
            "checkType": "Bacon", "checkCount": 5, "commonData": "Common"})"));
        // The controller is the one of "knives"; the limited rack stands in place of the default
        // targets.
        c.scene("limited", levelScene(R"({"type": "GameManager", "item": "floating_knife",
            "checkType": "Bacon", "checkCount": 5, "commonData": "Common"})", kLimitedRack));
        c.scene("knife_n_bacon", levelScene(R"({"type": "GameManager", "item": "floating_knife",
            "item2": "bacon", "checkType": "KnifeNBacon", "checkCount": 5, "commonData": "Common"})"));
    }
};

class KnifeLevel : public ::testing::Test {
protected:
    // Declared before the session, so it is destroyed after it and the content outlives the engine
    // that reads it.
    Content content;
    std::unique_ptr<Session> session;

    // Opens a level and starts it with a tap. The knife hangs above the platform's trigger area,
    // so throwing is not allowed yet; `allowThrow` lets it be, which also keeps rest from counting.
    void start(const std::string& scene = "knives", bool allowThrow = true) {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time: a new engine resets the run-wide state
        session = std::make_unique<Session>(config);
        // A failed ASSERT in here returns from start() alone; the calling test goes on with
        // whatever state is left.
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(1);
        // Press and release fall in two successive frames; the four frames run below cover both
        // and leave two for the level to start.
        uint64_t f = session->frame();
        session->press(f, kTap);
        session->release(f + 1, kTap);
        session->runFrames(4);
        ASSERT_EQ(session->engine().activeSceneName(), scene) << session->engine().lastLoadError();
        ASSERT_TRUE(gm().IsStarted());
        ASSERT_EQ(gm().GOHolder.size(), 1u);
        ASSERT_NE(knife(), nullptr);
        ASSERT_FALSE(gm().CanThrow());
        gm().CanThrow() = allowThrow;
        k().stayTime = 0.0f; // the frames of the start
    }
    // Valid only while a scene with a controller is open, which start() checks before it returns.
    GameManager& gm() { return *GameManager::Instance; }
    // Looks the throwable up anew on each call, so after a reset it gives the new knife. Tests
    // that wait for the old one to go keep a host::Ref to it.
    host::GameObject* knifeObject() {
        return gm().GOHolder.empty() ? nullptr : gm().GOHolder[0].get();
    }
    Knife* knife() {
        host::GameObject* o = knifeObject();
        return o ? o->getComponent<Knife>() : nullptr;
    }
    // No null check: use it after start() has found a knife, and not while the holder is empty.
    Knife& k() { return *knife(); }
    // Goes through the knife's rb, which is empty once the knife is carried by a target, so it
    // must not be called after such a hit.
    host::Rigidbody& body() { return *k().rb.get(); }
    // Throws so that a misspelt name fails with that name instead of a null access. Paths such as
    // "Rack/Beam" work too, and hidden hearts have to be found as well.
    host::GameObject& object(const std::string& name) {
        host::GameObject* o = session->engine().findObject(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    template <class T> T& component(const std::string& name) {
        T* c = object(name).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + name);
        return *c;
    }
    // The solid box is listed first in the template and is passed over, because it is no trigger.
    // This also works on a carried knife, whose colliders stay on its own object.
    host::Collider& tipOf(host::GameObject& knife) {
        for (auto& c : knife.components())
            if (auto* collider = dynamic_cast<host::Collider*>(c.get()); collider && collider->trigger())
                return *collider;
        throw std::runtime_error("the knife has no trigger");
    }

    // Puts the knife's point `gap` short of x = `edge` on the line y = `y`, pointing along its
    // motion (+x or −x), and sets it going.
    void aim(float edge, float y, float speed, float spin = 0.0f, bool leftward = false,
             float gap = 0.01f) {
        // -1 puts the knife on the left of the edge. For edge -3.5 the origin goes to -3.5 - 0.51
        // = -4.01 and the point to -3.51.
        float side = leftward ? 1.0f : -1.0f;
        // Half a turn lets the point lead when the knife flies towards -x.
        knifeObject()->setRotation(leftward ? 180.0f : 0.0f);
        knifeObject()->setPosition({edge + side * (kTipReach + gap), y, 0.0f});
        // The slowest speed used, 2, covers 0.04 in a step, so the default gap of 0.01 is crossed
        // in the first one, before anything can change the speed.
        body().setVelocity({-side * speed, 0.0f});
        body().setAngularVelocity(spin);
    }
    // Puts a resting knife with only its point in a round prop of radius 0.25 at `centre`.
    void touchWithPoint(host::Vec3 centre) {
        knifeObject()->setRotation(0.0f);
        // The point ends 0.1 left of the centre, 0.15 inside the prop. The solid box ends 0.45
        // left of the centre, clear of the radius of 0.25, so nothing pushes the knife away.
        knifeObject()->setPosition(centre - host::Vec3{kTipReach + 0.1f, 0.0f, 0.0f});
        body().setVelocity({});
        body().setAngularVelocity(0.0f);
        // Two frames are 0.033 s, longer than one physics step, so the overlap is noticed.
        session->runFrames(2);
    }

    // Reads the current session's trace. Since start() makes a new session, all counts begin again
    // at zero with each case.
    std::vector<json> trace(const std::string& kind) {
        return testing_support::traceLinesOfKind(session->trace().lines(), kind);
    }
    // Matches the beginning of the clip name, so numbered or otherwise extended names count under
    // one prefix.
    int sounds(const std::string& clipPrefix) {
        int n = 0;
        for (const json& j : trace("sound"))
            n += j["clip"].get<std::string>().rfind(clipPrefix, 0) == 0;
        return n;
    }
    // Matches the whole text, so the expected strings have to keep the game's spelling exactly.
    int logs(const std::string& text) {
        int n = 0;
        for (const json& j : trace("log"))
            n += j["text"] == text;
        return n;
    }
};

// A tolerance of 0 demands equal values; the tests use that for a knife that must not have moved
// at all.
void expectNear(host::Vec2 actual, host::Vec2 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The length of the drag is cut to lineLength before it is multiplied. For the drag (3, 4) that is
// 20 × 4 + 100 = 180, not 20 × 5 + 100 = 200.
TEST_F(KnifeLevel, SwipeForceIsSwipeForceTimesClampedDragPlusOneHundred) {
    struct Case {
        const char* name;
        float swipeForce;
        float lineLength;
        host::Vec2 drag; // world units from the press
        // The expected force, written out by hand so the table does not repeat the formula under
        // test.
        float force;
    };
    const Case cases[] = {
        {"default swipeForce 0, long drag", 0.0f, 500.0f, {3.0f, 0.0f}, 100.0f},
        {"default swipeForce 0, short slanted drag", 0.0f, 500.0f, {-0.3f, 0.4f}, 100.0f},
        {"drag 5 clamped to reach 4", 20.0f, 4.0f, {3.0f, 4.0f}, 180.0f},
        {"drag 2 inside reach 4", 20.0f, 4.0f, {-2.0f, 0.0f}, 140.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // Set after start(), because the values belong to the knife that this start spawned.
        k().swipeForce = c.swipeForce;
        k().lineLength = c.lineLength;
        host::Vec2 end = kPress + c.drag;
        uint64_t f = session->frame();
        // Four successive frames carry the swipe, and runFrames(4) reaches just past the release.
        session->press(f, kPress);
        session->move(f + 1, kPress + c.drag * 0.5f);
        session->move(f + 2, end);
        session->release(f + 3, end);
        session->runFrames(4);
        EXPECT_FALSE(gm().CanThrow());
        EXPECT_FALSE(gm().DoubleCheck());
        EXPECT_EQ(sounds("swipe"), 1);
        // Further steps do no harm: without gravity and damping the velocity stays as the throw
        // left it.
        session->runFrames(3); // at least one step after the release
        // Force 100 gives 100 / 0.5 × 0.02 = 4 units/s and force 180 gives 7.2, here along (0.6,
        // 0.8). The drag's length affects the force, its direction is normalised.
        expectNear(body().velocity(), c.drag.normalized() * (c.force / kMass * kStep));
    }
}

// Permission has to be there at the press. Gaining it during the hold must not turn the later
// release into a throw.
TEST_F(KnifeLevel, PressBeforeThrowingIsAllowedThrowsNothing) {
    start("knives", false);
    uint64_t f = session->frame();
    session->press(f, kPress);
    // The press has to be handled before the flag changes, so this frame runs on its own.
    session->runFrames(1);
    gm().CanThrow() = true; // allowed in the middle of the hold
    session->move(f + 1, kPress + host::Vec2{2.0f, 1.0f});
    session->release(f + 2, kPress + host::Vec2{2.0f, 1.0f});
    session->runFrames(4);
    EXPECT_FALSE(gm().DoubleCheck());
    // Exactly zero is right here, since no gravity acts and nothing else has pushed the knife.
    expectNear(body().velocity(), {}, 0.0f);
    EXPECT_TRUE(gm().CanThrow()); // the throw is still to come
    EXPECT_EQ(sounds("swipe"), 0);
}

TEST_F(KnifeLevel, SticksByTargetTagAboveStrictThresholds) {
    // No leaves the knife loose with its own body. Fixed makes that body static. Carried removes
    // the body and makes the knife a child of the target, so it moves along.
    enum class Stick { No, Fixed, Carried };
    struct Case {
        const char* name;
        const char* target;
        float edge; // the target's left edge at y 3
        float speed;
        float spin; // degrees/s
        Stick stick;
    };
    // Either speed or spin is enough, and a value equal to the limit is not. Circles and links
    // need a speed above 2.5, the other tags above 3. Spin counts with its sign: -5 does not stick
    // where 0.5 does. Each edge is centre minus half width, such as 2.5 - 1.5 = 1 for the plank.
    const Case cases[] = {
        {"circle at 2.6", "Board", -3.5f, 2.6f, 0.0f, Stick::Fixed},
        {"circle at exactly 2.5", "Board", -3.5f, 2.5f, 0.0f, Stick::No},
        {"circle at 2 spinning 0.5", "Board", -3.5f, 2.0f, 0.5f, Stick::Fixed},
        {"circle at 2 spinning -5", "Board", -3.5f, 2.0f, -5.0f, Stick::No},
        {"chain link at 2.6", "Link", -1.15f, 2.6f, 0.0f, Stick::Fixed},
        {"see-saw at exactly 3", "Plank", 1.0f, 3.0f, 0.0f, Stick::No},
        {"see-saw at 2.6, enough for a circle", "Plank", 1.0f, 2.6f, 0.0f, Stick::No},
        {"see-saw at 3.1", "Plank", 1.0f, 3.1f, 0.0f, Stick::Carried},
        {"see-saw at 2 spinning 0.5", "Plank", 1.0f, 2.0f, 0.5f, Stick::No},
        {"see-saw at 2 spinning 1.5", "Plank", 1.0f, 2.0f, 1.5f, Stick::Carried},
        {"wind gust at 3.1", "Gust", 5.5f, 3.1f, 0.0f, Stick::Carried},
        {"wind gust at exactly 3", "Gust", 5.5f, 3.0f, 0.0f, Stick::No},
        {"mailbox at 3.1", "MailBox", 8.05f, 3.1f, 0.0f, Stick::Carried},
        {"mailbox at exactly 3", "MailBox", 8.05f, 3.0f, 0.0f, Stick::No},
        {"woolen ball at 3.1", "Ball", 10.58f, 3.1f, 0.0f, Stick::Carried},
        {"woolen ball at 2.6", "Ball", 10.58f, 2.6f, 0.0f, Stick::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        gm().CanThrow() = false; // thrown
        host::GameObject& target = object(c.target);
        // Taken before the hit, so the checks below stay with this object whatever the hit does to
        // it.
        host::Ref<host::GameObject> knifeRef(knifeObject());
        aim(c.edge, 3.0f, c.speed, c.spin);
        // The sound comes with every touch of these targets, whether the knife sticks or not, so
        // it marks the hit for all cases.
        ASSERT_TRUE(session->runUntil([&] { return sounds("knife") > 0; }, 5));
        session->runFrames(2); // the queued body removal of a carried knife is carried out

        EXPECT_EQ(k().isStuck, c.stick != Stick::No);
        // Sticking switches the Knife component off, and each stuck knife counts as one check.
        EXPECT_EQ(k().enabled(), c.stick == Stick::No);
        EXPECT_EQ(gm().CountCheck(), c.stick == Stick::No ? 0 : 1);
        host::Rigidbody* own = knifeRef->getComponent<host::Rigidbody>();
        // Null for the Board, which has no body; the cases that use it all have one.
        host::Rigidbody* targetBody = target.getComponent<host::Rigidbody>();
        switch (c.stick) {
        case Stick::No:
            EXPECT_NE(own, nullptr);
            EXPECT_EQ(knifeRef->parent(), nullptr);
            break;
        case Stick::Fixed: {
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->bodyType, host::BodyType::Static);
            host::Vec3 at = knifeRef->position();
            // Ten frames would show any remaining motion, and the position has to be exactly the
            // same.
            session->runFrames(10);
            expectNear(knifeRef->position().xy(), at.xy(), 0.0f);
            break;
        }
        case Stick::Carried:
            EXPECT_EQ(own, nullptr);
            // The reference goes empty together with the removed body, so nothing may use rb from
            // here on.
            EXPECT_FALSE(k().rb);
            EXPECT_EQ(knifeRef->parent(), &target);
            // The knife's colliders now belong to the target's body, so later contacts act on the
            // target.
            EXPECT_EQ(tipOf(*knifeRef).attachedRigidbody(), targetBody);
            break;
        }
        // The mailbox hangs in place as a static body until a knife sticks; a glancing one must
        // not set it falling.
        if (std::string(c.target) == "MailBox") {
            ASSERT_NE(targetBody, nullptr);
            EXPECT_EQ(targetBody->bodyType,
                      c.stick == Stick::No ? host::BodyType::Static : host::BodyType::Dynamic);
        }
        if (std::string(c.target) == "Ball") {
            // The knife asked for the push (IsTriggered), which the ball gives in the next frame.
            EXPECT_EQ(logs("Add force"), c.stick == Stick::No ? 0 : 1);
            EXPECT_EQ(targetBody->bodyType,
                      c.stick == Stick::No ? host::BodyType::Static : host::BodyType::Dynamic);
        }
    }
}

TEST_F(KnifeLevel, APropThatHoldsItsKnivesLetsTheNextGlanceOffAndShowsItIsFull) {
    // Its one knife: stuck and counted, and the rack takes the full colour.
    start("limited");
    gm().CanThrow() = false;
    KnifeLimit& limit = component<KnifeLimit>("Limit");
    // The beam's left edge is 2.5 - 1.5 = 1, and 3.5 is above the see-saw limit of 3, so a knife
    // with room on the rack sticks.
    aim(1.0f, 3.0f, 3.5f);
    ASSERT_TRUE(session->runUntil([&] { return sounds("knife") > 0; }, 5));
    session->runFrames(2);
    EXPECT_TRUE(k().isStuck);
    EXPECT_EQ(gm().CountCheck(), 1);
    EXPECT_EQ(limit.held, 1);
    // The full colour multiplies the rack's own: green 0.5 × 0.5 = 0.25. Replacing it would give
    // 0.5, which is why the rack starts with an uneven colour.
    host::Color c = component<host::SpriteRenderer>("Rack").color;
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    // The knife riding on the rack keeps its own colour.
    ASSERT_EQ(knifeObject()->parent(), &object("Rack/Beam"));
    // The knife is now below the rack in the object tree, so a tint applied to all children would
    // show here.
    EXPECT_FLOAT_EQ(knifeObject()->getComponent<host::SpriteRenderer>()->color.g, 1.0f);

    // Once full, a knife as fast sounds on it but does not stick or count.
    start("limited");
    gm().CanThrow() = false;
    // Equal to the limit of one knife, so the rack counts as full without a first knife having to
    // be thrown.
    component<KnifeLimit>("Limit").held = 1;
    host::Ref<host::GameObject> knifeRef(knifeObject());
    aim(1.0f, 3.0f, 3.5f);
    ASSERT_TRUE(session->runUntil([&] { return sounds("knife") > 0; }, 5));
    session->runFrames(2);
    EXPECT_FALSE(k().isStuck);
    EXPECT_TRUE(k().enabled());
    EXPECT_EQ(gm().CountCheck(), 0);
    EXPECT_NE(knifeRef->getComponent<host::Rigidbody>(), nullptr);
    EXPECT_EQ(knifeRef->parent(), nullptr);
    // A knife that glances off must not raise the count.
    EXPECT_EQ(component<KnifeLimit>("Limit").held, 1);
}

TEST_F(KnifeLevel, UntaggedObjectsNeitherStickNorSound) {
    start();
    gm().CanThrow() = false;
    // The box's left edge is -6 - 0.25 = -6.25. Speed 5 is above both limits, so the missing tag
    // alone keeps the knife from sticking.
    aim(-6.25f, 3.0f, 5.0f);
    // 15 frames are 0.25 s, enough for 1.25 units, while the solid box needs 0.36 to reach the
    // target.
    session->runFrames(15); // it hits the box and bounces off
    EXPECT_LT(body().velocity().x, 0.0f);
    EXPECT_FALSE(k().isStuck);
    EXPECT_EQ(gm().CountCheck(), 0);
    EXPECT_EQ(sounds("knife"), 0);
}

TEST_F(KnifeLevel, CarriedKnifeFollowsThePlankOnItsBodyAndCountsOnce) {
    start();
    gm().CanThrow() = false;
    host::GameObject& plank = object("Plank");
    host::Ref<host::GameObject> knifeRef(knifeObject());
    aim(1.0f, 3.0f, 3.5f);
    ASSERT_TRUE(session->runUntil([&] { return k().isStuck; }, 5));
    // The parent and the body change hands over the next frames, so the pose is measured after
    // them.
    session->runFrames(2);
    ASSERT_EQ(knifeRef->parent(), &plank);
    host::Rigidbody& plankBody = component<host::Rigidbody>("Plank");
    ASSERT_EQ(tipOf(*knifeRef).attachedRigidbody(), &plankBody);
    const host::Vec3 pivot = plank.position();
    // The plank is pinned at its centre, so this offset should turn with the plank and keep its
    // length.
    const host::Vec2 arm = knifeRef->position().xy() - pivot.xy();
    const float plankAt = plank.rotation();
    const float relative = knifeRef->rotation() - plankAt;
    int knifeSounds = sounds("knife");

    // The plank turns counter-clockwise about its pin; the knife's handle sweeps through the
    // "Sweep" circle target 45° on, fast, but it has no body of its own any more.
    plankBody.setAngularVelocity(90.0f);
    // One second at 90 degrees/s is about a quarter turn; the plank has neither gravity nor
    // damping to slow it.
    session->runFrames(60);
    float turned = plank.rotation() - plankAt;
    // More than the 45° needed to bring the knife to the sweep target. The plank itself ends 1.5
    // from the pin and the target begins at 2.0, so only the knife can touch it.
    ASSERT_GT(turned, 60.0f);
    expectNear(plank.position().xy(), pivot.xy(), 1e-3f);
    // The position has to equal the first offset turned by the plank's own angle; a lag or slip of
    // the knife would show as a difference.
    expectNear(knifeRef->position().xy(), pivot.xy() + host::rotate(arm, turned), 1e-3f);
    EXPECT_NEAR(knifeRef->rotation() - plank.rotation(), relative, 1e-3f);
    EXPECT_GT(sounds("knife"), knifeSounds); // the swept target was touched
    // The touch makes a sound, but a knife that is already stuck must not count again.
    EXPECT_EQ(gm().CountCheck(), 1);
}

// Time at rest is added up over separate pieces: moving pieces pause the count without clearing
// it. Spin counts with its sign, so even 720 degrees/s clockwise passes as rest while the same
// speed counter-clockwise does not.
TEST_F(KnifeLevel, RestResetAddsUpPiecesOfRest) {
    struct Piece {
        const char* name;
        host::Vec2 velocity;
        float spin; // degrees/s
        int frames; // 6 frames are 5 steps
        bool counts;
    };
    const Piece pieces[] = {
        {"lying still", {}, 0.0f, 30, true},
        {"sliding", {1.0f, 0.0f}, 0.0f, 24, false},
        {"drifting under the limit", {0.05f, 0.05f}, 0.0f, 18, true},
        {"spinning clockwise fast in place", {}, -720.0f, 24, true},
        {"spinning counter-clockwise", {}, 720.0f, 24, false},
        {"turning counter-clockwise slowly", {}, 0.05f, 12, true},
    };
    start("knives", false); // thrown: rest counts
    // Goes empty when the reset destroys this knife, which is how the end of the wait is noticed.
    host::Ref<host::GameObject> old(knifeObject());
    float counted = 0.0f;
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        body().setVelocity(p.velocity);
        body().setAngularVelocity(p.spin);
        session->runFrames(p.frames);
        // The counting pieces add up to 30 + 18 + 24 + 12 = 84 frames, or 1.4 s.
        if (p.counts) counted += p.frames / 60.0f;
        // One step either way: frames and steps need not line up where a piece starts.
        EXPECT_NEAR(k().stayTime, counted, kStep + 1e-4f);
    }
    // Guards the table: added pieces must not bring the total near the reset, or the knife would
    // be replaced inside the loop.
    ASSERT_LT(k().stayTime, 2.0f);
    EXPECT_EQ(gm().missedAttempts, 0);

    body().setVelocity({});
    body().setAngularVelocity(0.0f);
    // Stops at most 0.03 s short of the limit, to show that nothing is reset before it.
    ASSERT_TRUE(session->runUntil([&] { return k().stayTime > Knife::kRestSeconds - 0.03f; }, 90));
    EXPECT_TRUE(old);
    EXPECT_EQ(gm().missedAttempts, 0);
    // Three frames are 0.05 s, which covers the rest of the wait.
    ASSERT_TRUE(session->runUntil([&] { return !old; }, 3));
    EXPECT_EQ(gm().missedAttempts, 1);
    ASSERT_EQ(gm().GOHolder.size(), 1u);
    EXPECT_NE(knife(), nullptr);
    // k() now gives the new knife, whose rest has to start from zero.
    EXPECT_EQ(k().stayTime, 0.0f);
}

TEST_F(KnifeLevel, ResetsBringBackTheLastBalloonAndAllButRestTheHearts) {
    // The three ways to lose a knife: lying still, entering the end zone, or touching the knife
    // floor.
    enum class Path { Rest, End, KnifeFloor };
    struct Case {
        const char* name;
        Path path;
        bool heartsBack;
    };
    const Case cases[] = {
        {"2.5 s of rest", Path::Rest, false},
        {"end zone", Path::End, true},
        {"knife floor", Path::KnifeFloor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("knives", false);
        host::Ref<host::GameObject> old(knifeObject());
        // The order matters: BalloonB is popped last and is the one expected back.
        for (const char* name : {"HeartA", "HeartB", "BalloonA", "BalloonB"})
            touchWithPoint(object(name).position());
        // A taken heart is switched off as an object. A popped balloon stays active, but its
        // collider turns into a trigger and its picture is hidden.
        EXPECT_FALSE(object("HeartA").activeSelf());
        EXPECT_FALSE(object("HeartB").activeSelf());
        for (const char* name : {"BalloonA", "BalloonB"}) {
            EXPECT_TRUE(component<host::CircleCollider>(name).trigger()) << name;
            EXPECT_FALSE(component<host::SpriteRenderer>(name).enabled()) << name;
        }

        switch (c.path) {
        // Nothing to do: the knife lies still at the last balloon, and its rest adds up to the
        // limit.
        case Path::Rest:
            break;
        case Path::End:
            knifeObject()->setPosition(object("EndZone").position());
            break;
        case Path::KnifeFloor:
            // The solid box reaches 0.07 below the origin, so it starts 0.03 above the floor and
            // lands at once.
            knifeObject()->setPosition({0.0f, kFloorTop + 0.1f, 0.0f});
            body().setVelocity({0.0f, -1.0f});
            break;
        }
        // The limit has to fit the slowest path: 2.5 s of rest are 150 frames.
        ASSERT_TRUE(session->runUntil([&] { return !old; }, 160));
        // The log lines show that the intended path caused the reset and not one of the others.
        EXPECT_EQ(logs("Destory Bottle"), c.path == Path::End ? 1 : 0);
        EXPECT_EQ(logs("Knife..."), c.path == Path::KnifeFloor ? 1 : 0);
        EXPECT_EQ(gm().missedAttempts, 1);
        EXPECT_NE(knife(), nullptr);

        // Solid and visible again, so it can be popped by the next knife.
        EXPECT_FALSE(component<host::CircleCollider>("BalloonB").trigger());
        EXPECT_TRUE(component<host::SpriteRenderer>("BalloonB").enabled());
        // Only the last balloon popped is remembered.
        EXPECT_TRUE(component<host::CircleCollider>("BalloonA").trigger());
        EXPECT_FALSE(component<host::SpriteRenderer>("BalloonA").enabled());
        EXPECT_EQ(object("HeartA").activeSelf(), c.heartsBack);
        EXPECT_EQ(object("HeartB").activeSelf(), c.heartsBack);
    }
}

TEST_F(KnifeLevel, KnifeFloorResetsOneSecondAfterTheFirstTouchOfAnAttempt) {
    // Throwing stays allowed, so rest does not count and the floor is the one cause of the reset.
    start();
    host::Ref<host::GameObject> old(knifeObject());
    // Acts on the current knife, so the same lambda serves the one spawned after the reset. From
    // 0.3 above the floor at speed 2 it lands in about 7 frames.
    auto drop = [&] {
        knifeObject()->setRotation(0.0f);
        knifeObject()->setPosition({0.0f, kFloorTop + 0.3f, 0.0f});
        body().setVelocity({0.0f, -2.0f});
        body().setAngularVelocity(0.0f);
    };
    drop();
    ASSERT_TRUE(session->runUntil([&] { return gm().FloorCheckOnce(); }, 20));
    // The condition is seen after the frame has ended, so the touch belongs to the frame before
    // the current number.
    uint64_t touched = session->frame() - 1;
    EXPECT_TRUE(k().isGrounded);
    EXPECT_EQ(logs("Knife..."), 1);

    session->runFrames(20);
    // Had this touch restarted the wait, the reset would come more than 80 frames after the first
    // one and miss the check below.
    drop(); // a second touch in the same attempt
    ASSERT_TRUE(session->runUntil([&] { return !old; }, 60));
    // One second is 60 frames; one either way allows for steps and frames not lining up.
    EXPECT_NEAR(static_cast<double>(session->frame() - touched), 60.0, 1.0);
    EXPECT_EQ(logs("Knife..."), 1);
    EXPECT_EQ(gm().missedAttempts, 1);
    // Cleared by the reset; if it stayed set, the next knife could land without any effect.
    EXPECT_FALSE(gm().FloorCheckOnce());

    // The reset re-arms the floor for the next knife.
    gm().CanThrow() = true;
    drop();
    ASSERT_TRUE(session->runUntil([&] { return gm().FloorCheckOnce(); }, 20));
    EXPECT_EQ(logs("Knife..."), 2);
}

TEST_F(KnifeLevel, KnifeFloorDoesNothingOnceTheFloorWasAlreadyTouched) {
    start();
    gm().FloorCheckOnce() = true; // as the floor sensor leaves it
    host::Ref<host::GameObject> old(knifeObject());
    knifeObject()->setPosition({0.0f, kFloorTop + 0.3f, 0.0f});
    body().setVelocity({0.0f, -2.0f});
    // 90 frames are 1.5 s, longer than the floor's wait of one second, so a reset would have
    // happened by now.
    session->runFrames(90);
    ASSERT_TRUE(old);
    // The knife started 0.3 above the surface; without this check the test would also pass for one
    // that never came down.
    EXPECT_LT(knifeObject()->position().y, kFloorTop + 0.2f); // it did land
    EXPECT_FALSE(k().isGrounded);
    EXPECT_EQ(logs("Knife..."), 0);
    EXPECT_EQ(gm().missedAttempts, 0);
}

TEST_F(KnifeLevel, AStuckKnifeRidingAPropOntoTheKnifeFloorLeavesTheFloorToTheNextThrowable) {
    start();
    gm().CanThrow() = false;
    // The mailbox's underside is at 3 - 0.35 = 2.65 and the knife's solid box reaches down to 2.69
    // - 0.07 = 2.62, so the knife sticks out below.
    aim(8.05f, 2.69f, 3.5f); // low into the mailbox, which falls with it, the knife first
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 5));
    host::GameObject& box = object("MailBox");
    // Four seconds are allowed for the fall of nearly ten units.
    ASSERT_TRUE(session->runUntil([&] { return box.position().y < kFloorTop + 0.8f; }, 240));
    // Another second, as long as the floor's wait, gives a wrongly started reset time to show.
    session->runFrames(60);
    ASSERT_EQ(knifeObject()->parent(), &box);
    EXPECT_LT(knifeObject()->position().y, kFloorTop + 0.6f); // down on the floor with it
    // The flag has to stay clear: if the riding knife used it up, the floor would ignore the next
    // throwable.
    EXPECT_FALSE(gm().FloorCheckOnce());
    EXPECT_FALSE(k().isGrounded);
    EXPECT_EQ(logs("Knife..."), 0);
    EXPECT_EQ(gm().missedAttempts, 0);
}

TEST_F(KnifeLevel, KnifeNBaconLevelSpawnsTheBaconAfterTheFirstStuckKnife) {
    start("knife_n_bacon");
    gm().CanThrow() = false;
    session->runFrames(10);
    EXPECT_EQ(gm().GOHolder.size(), 1u); // nothing before a check
    // Speed 3 is above the circle's limit of 2.5, so the knife is fixed to the board and counts
    // one check.
    aim(-3.5f, 3.0f, 3.0f);
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 5));
    session->runFrames(2);
    // The bacon is added behind the knife, so knifeObject() still gives the knife at index 0.
    ASSERT_EQ(gm().GOHolder.size(), 2u);
    ASSERT_NE(gm().GOHolder[1].get(), nullptr);
    EXPECT_EQ(gm().GOHolder[1]->name, "Bacon");
    session->runFrames(30);
    // The count stays at one check for these frames, and that check must not bring a second bacon.
    EXPECT_EQ(gm().GOHolder.size(), 2u);
}

// Knife and ball reach the goal as two objects on one body, and together they must count as a
// single entry.
TEST_F(KnifeLevel, WoolenBallCarryingAStuckKnifeIntoTheGoalCountsOneCheck) {
    struct Case {
        const char* name;
        bool fromTheRight; // then the knife rides in front of the ball and enters the goal first
    };
    for (const Case& c : {Case{"knife behind the ball", false}, Case{"knife in front", true}}) {
        SCOPED_TRACE(c.name);
        start();
        gm().CanThrow() = false;
        host::GameObject& ball = object("Ball");
        // The right edge is 11 + 0.42 = 11.42 and the knife flies left; the ball still moves right
        // afterwards, as the wait for x > 16.2 shows.
        if (c.fromTheRight)
            aim(11.42f, 3.0f, 3.5f, 0.0f, true);
        else
            aim(10.58f, 3.0f, 3.5f);
        ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 5));
        // Past the goal (13.5 to 14.5) with the knife, whichever side it is on.
        ASSERT_TRUE(session->runUntil([&] { return ball.position().x > 16.2f; }, 300));
        // The knife reaches about 0.42 + 0.5 + 0.55 = 1.47 from the ball's centre, so even a
        // trailing one is past 14.5 when the ball is at 16.2.
        EXPECT_EQ(knifeObject()->parent(), &ball);
        EXPECT_EQ(logs("Wallenball"), 1);
        EXPECT_EQ(gm().CountCheck(), 2); // the stuck knife and one entry
    }
}

} // namespace
