// Bodies, colliders and joints on scene objects: which body a collider joins, poses both
// ways, and who hears a contact.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/content/fields.hpp"
#include "host/content/type_registry.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"

namespace {

// Loads small scenes from JSON into a real engine, runs frames and compares object poses, probe
// results and recorded contact events. Test components registered by name write what they hear to
// two global lists, heard and triggerLog, which the fixtures clear before each test. Each test
// builds its content first and then calls start(), which loads the scene and runs one frame, so
// bodies exist before the test touches them. The later tests end a trigger overlap by destroying,
// deactivating or disabling one side, and check that the exit is heard once with nothing after it.
std::vector<std::string> heard;

// Records events in the order they are delivered, which the first test compares as it stands.
class Listener final : public host::Component {
public:
    void onTriggerEnter(host::Collider& other) override {
        heard.push_back(gameObject().name + " enter " + other.gameObject().name);
    }
    void onCollisionEnter(host::Collision& c) override {
        // Writes the other side twice: the object of the collision, then the object that owns the
        // collider. They differ when a child's collider belongs to a parent's body, as in
        // "Cart/Wheel".
        heard.push_back(gameObject().name + " hit " + c.gameObject->name + "/" +
                        c.collider->gameObject().name);
    }
};

class PhysicsComponents : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        // Registered before any scene loads, because scenes refer to components by this name.
        host::types().component<Listener>("Listener");
        heard.clear();
    }
    // The content must outlive the engine returned here; the tests declare it first, so it is
    // destroyed last.
    std::unique_ptr<host::Engine> start(testing_support::ContentFixture& content) {
        host::EngineConfig config;
        config.contentDir = content.dir();
        auto e = std::make_unique<host::Engine>(config);
        e->loadScene(0);
        // One frame before handing over, so a test starts from a scene that is already running.
        e->frame(1.0 / 60);
        return e;
    }
};

TEST_F(PhysicsComponents, ChildCollidersJoinTheParentBodyAndContactsReachBothObjects) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Floor", "position": [0, -1], "components": [{"type": "BoxCollider", "size": [20, 1]}, {"type": "Listener"}]},
      {"name": "Cart", "position": [0, 1], "components": [{"type": "Rigidbody", "mass": 2}, {"type": "Listener"}],
       "children": [{"name": "Wheel", "position": [0.5, -0.5], "components": [{"type": "CircleCollider", "radius": 0.2}, {"type": "Listener"}]}]}
    ]})");
    auto e = start(content);
    host::GameObject* wheel = e->findObject("Cart/Wheel");
    host::GameObject* cart = e->findObject("Cart");
    // The wheel has no Rigidbody of its own, so its collider joins the one on its parent; the
    // floor has none above it either and stays without a body.
    EXPECT_EQ(wheel->getComponent<host::CircleCollider>()->attachedRigidbody(),
              cart->getComponent<host::Rigidbody>());
    EXPECT_EQ(e->findObject("Floor")->getComponent<host::BoxCollider>()->attachedRigidbody(),
              nullptr);
    // 1.5 seconds, enough for the cart to fall and come to rest.
    for (int i = 0; i < 90; ++i)
        e->frame(1.0 / 60);
    // The wheel's object and the body's object hear it, naming the other side; the floor
    // hears the cart as the other body and the wheel as the other collider.
    std::vector<std::string> expected = {"Floor hit Cart/Wheel", "Wheel hit Floor/Floor",
                                         "Cart hit Floor/Floor"};
    // Compared in order and in full, so a second hit from a bounce would fail too.
    EXPECT_EQ(heard, expected);
    // The child follows its body: the wheel rests on the floor's top (y = -0.5).
    EXPECT_NEAR(wheel->position().y, -0.3f, 0.02f);
    // The wheel's centre rests 0.2 above the floor's top, at -0.3, and the cart sits 0.5 above its
    // wheel, at 0.2.
    EXPECT_NEAR(cart->position().y, 0.2f, 0.02f);
}

// A body under a turned, scaled and lifted parent: each step puts the object where its body is,
// in world space, and leaves the depths (z) it was given alone.
TEST_F(PhysicsComponents, ABodyUnderATurnedScaledParentIsPlacedInWorldSpaceKeepingItsDepth) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Rig", "position": [1, 2, 3], "rotation": 30, "scale": [2, 0.5], "children": [
        {"name": "Arm", "position": [0.5, 0.25, -1], "rotation": 15, "children": [
          {"name": "Box", "position": [0.5, 1, 0.25], "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [0.2, 0.2]}]}]}]}
    ]})");
    auto e = start(content);
    host::GameObject* box = e->findObject("Rig/Arm/Box");
    host::Rigidbody* rb = box->getComponent<host::Rigidbody>();
    // Moves the body behind the object's back, so only the frame that follows can bring the object
    // to it.
    e->physics().setTransform(rb->body(), {-2.0f, 5.0f}, 70.0f);
    e->frame(1.0 / 60);
    // Read after the frame and used as the reference, so the checks compare object with body and
    // not with the numbers set above.
    const host::Vec2 body = e->physics().position(rb->body());
    EXPECT_NEAR(box->position().x, body.x, 1e-4f);
    EXPECT_NEAR(box->position().y, body.y, 1e-4f);
    EXPECT_NEAR(box->rotation(), e->physics().angleDeg(rb->body()), 1e-3f);
    EXPECT_FLOAT_EQ(box->localPosition().z, 0.25f);
    // Depths simply add up along the parents, 3 - 1 + 0.25 = 2.25; the rig's rotation and flat
    // scale do not touch them.
    EXPECT_FLOAT_EQ(box->position().z, 3.0f - 1.0f + 0.25f);
    // The local pose is the one the parents map back to that world pose.
    host::GameObject* arm = box->parent();
    // The rig's uneven scale above a turned arm skews the space, so adding positions and angles
    // would not do: the local point has to go through the whole parent chain to land on the body.
    const host::Vec2 back = arm->transformPoint(box->localPosition().xy());
    EXPECT_NEAR(back.x, body.x, 1e-4f);
    EXPECT_NEAR(back.y, body.y, 1e-4f);
}

TEST_F(PhysicsComponents, MovingAnObjectByCodeTeleportsItsBodyAndScaleScalesShapes) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Ball", "position": [0, 0], "scale": [2, 2], "components": [{"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider", "radius": 0.5}]},
      {"name": "Wall", "position": [5, 0], "components": [{"type": "BoxCollider", "size": [1, 1], "isTrigger": true}]}
    ]})");
    auto e = start(content);
    host::GameObject* ball = e->findObject("Ball");
    ball->setPosition({3, 4, 0});
    host::Rigidbody* rb = ball->getComponent<host::Rigidbody>();
    // Checked before any frame has run: setting the object's position moves the body at once.
    EXPECT_NEAR(e->physics().position(rb->body()).x, 3.0f, 1e-5);
    e->frame(1.0 / 60);
    e->frame(1.0 / 60);
    // Without gravity the ball should stay put, so a change here would mean that a frame had
    // written an old pose back over the new one.
    EXPECT_NEAR(ball->position().y, 4.0f, 1e-4);
    // Radius 0.5 at scale 2: a point 0.9 from the centre is inside, 1.1 outside.
    EXPECT_EQ(host::overlapPoint(*e, {3.9f, 4}), ball->getComponent<host::CircleCollider>());
    // The scaled radius is 1, so the ball at x = 3 ends at x = 4.
    EXPECT_EQ(host::overlapPoint(*e, {4.1f, 4}), nullptr);
    // Static colliders move with their object too, and probes see triggers.
    host::GameObject* wall = e->findObject("Wall");
    wall->setPosition({-5, 0, 0});
    EXPECT_EQ(host::overlapPoint(*e, {-5, 0}), wall->getComponent<host::BoxCollider>());
    // The circle reaches left to x = -4.6 and the wall's right side is at -4.5, so they overlap by
    // 0.1. The ball at (3, 4) is far out of reach.
    EXPECT_EQ(host::overlapCircle(*e, {-3.3f, 0}, 1.3f).size(), 1u);
    // The ball began here, so a hit would mean its shape had been left behind.
    EXPECT_TRUE(host::overlapPointAll(*e, {0, 0}).empty());
}

TEST_F(PhysicsComponents, LayerMaskFiltersProbes) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "A", "layer": 3, "components": [{"type": "BoxCollider"}]},
      {"name": "B", "layer": 5, "components": [{"type": "BoxCollider"}]}
    ]})");
    auto e = start(content);
    // Both boxes lie at the origin and the default mask lets both layers through.
    EXPECT_EQ(host::overlapPointAll(*e, {0, 0}).size(), 2u);
    // The mask has one bit for each layer number, so 1u << 5 asks for layer 5 and leaves out A on
    // layer 3. No object is on layer 4, so the last probe finds nothing although two boxes are
    // there.
    host::Collider* onlyB = host::overlapPoint(*e, {0, 0}, 1u << 5);
    ASSERT_NE(onlyB, nullptr);
    EXPECT_EQ(onlyB->gameObject().name, "B");
    EXPECT_EQ(host::overlapPoint(*e, {0, 0}, 1u << 4), nullptr);
}

TEST_F(PhysicsComponents, InactiveObjectsLeaveTheSimulationAndComeBack) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Box", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}
    ]})");
    auto e = start(content);
    host::GameObject* box = e->findObject("Box");
    box->setActive(false);
    for (int i = 0; i < 30; ++i)
        e->frame(1.0 / 60);
    EXPECT_FLOAT_EQ(box->position().y, 0.0f); // no gravity while inactive
    // Leaving the simulation also hides the object from probes, not just from gravity.
    EXPECT_EQ(host::overlapPoint(*e, {0, 0}), nullptr);
    box->setActive(true);
    for (int i = 0; i < 30; ++i)
        e->frame(1.0 / 60);
    // Half a second of falling with no floor below takes the box well past 0.1.
    EXPECT_LT(box->position().y, -0.1f);
}

TEST_F(PhysicsComponents, HingedChainHangsFromTheWorld) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Link", "position": [1, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [1, 0.1]},
        {"type": "HingeJoint", "anchor": [-0.5, 0]}]}
    ]})");
    auto e = start(content);
    for (int i = 0; i < 240; ++i)
        e->frame(1.0 / 60);
    // Pinned at (0.5, 0) in the world, the link swings down below its pin.
    host::GameObject* link = e->findObject("Link");
    // The joint names no other body, so it is tied to the world. The anchor is 0.5 left of the
    // link's centre, and that distance holds wherever in its swing the link is after 4 seconds.
    EXPECT_NEAR((link->position().xy() - host::Vec2{0.5f, 0}).length(), 0.5f, 0.02f);
}

// ---------------------------------------------------------------------------
// A trigger pair that ends because one side goes away

std::vector<std::string> triggerLog;

// Writes "<own object> <event> <other object>" for every trigger event it hears.
class TriggerLog final : public host::Component {
public:
    void onTriggerEnter(host::Collider& other) override { note("enter", other); }
    void onTriggerStay(host::Collider& other) override { note("stay", other); }
    void onTriggerExit(host::Collider& other) override { note("exit", other); }

private:
    // The spaces around the event word matter: the tests below look for " stay " and for names at
    // the start of a line.
    void note(const char* kind, host::Collider& other) {
        triggerLog.push_back(gameObject().name + " " + kind + " " + other.gameObject().name);
    }
};

// On its first trigger enter, deactivates the object that entered.
class Repeller final : public host::Component {
public:
    // Acts from inside the callback, while contacts are still being delivered, which is the hard
    // moment for the pair bookkeeping.
    void onTriggerEnter(host::Collider& other) override {
        if (!done) other.gameObject().setActive(false);
        done = true;
    }
    // Stays set for the component's life, so later visitors are left alone.
    bool done = false;
};

// For comparisons where it does not matter which side of a pair hears first. It takes a copy, so
// the log itself keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Stays repeat for as long as the overlap lasts, so their number depends on the frames run;
// dropping them leaves a list that can be compared exactly.
std::vector<std::string> withoutStays(const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const std::string& l : v)
        if (l.find(" stay ") == std::string::npos) out.push_back(l);
    return out;
}

class TriggerRemoval : public PhysicsComponents {
protected:
    void SetUp() override {
        // The base set-up comes first, as it registers the host's own types that the scenes also
        // use.
        PhysicsComponents::SetUp();
        host::types().component<TriggerLog>("TriggerLog");
        host::types().component<Repeller>("Repeller");
        triggerLog.clear();
    }
};

// One way to end the overlap, what is heard of it, and how to bring the pair back.
struct RemovalCase {
    const char* name;
    std::function<void(host::Engine&)> act;
    std::vector<std::string> heard;          // after act, sorted; never a stay
    std::function<void(host::Engine&)> undo; // null: nothing to bring back
};

// Finds the first component with the given registered type name. A wrong type throws with a clear
// message, but the path must name an existing object, since the result of the lookup is used
// directly.
host::Component& componentOf(host::Engine& e, const char* path, const std::string& type) {
    for (auto& c : e.findObject(path)->components())
        if (c->typeName() == type) return *c;
    throw std::runtime_error(std::string("no ") + type + " on " + path);
}

TEST_F(TriggerRemoval, SurvivingSideHearsOneExitAndNoStayAfterIt) {
    using E = host::Engine;
    // An object that is destroyed or deactivated does not hear its own leaving, so just the
    // surviving side logs an exit.
    const std::vector<std::string> ballLeaves = {"Sensor exit Ball"};
    const std::vector<std::string> sensorLeaves = {"Ball exit Sensor"};
    // A switched-off component still hears contacts, so both sides hear the exit.
    const std::vector<std::string> both = {"Ball exit Sensor", "Sensor exit Ball"};
    // These helpers return actions that look the object up when run, because every case gets a new
    // engine. They keep the path as a pointer, which is fine for the string literals passed in.
    auto destroy = [](const char* path) { return [path](E& e) { e.destroy(e.findObject(path)); }; };
    auto activate = [](const char* path, bool on) {
        return [path, on](E& e) { e.findObject(path)->setActive(on); };
    };
    auto enable = [](const char* path, const char* type, bool on) {
        return [path, type, on](E& e) { componentOf(e, path, type).setEnabled(on); };
    };
    // The holder cases act on the parent and expect the same as acting on the ball: a child leaves
    // with its parent. Destroyed objects have no undo.
    const RemovalCase cases[] = {
        {"ball destroyed", destroy("Holder/Ball"), ballLeaves, nullptr},
        {"holder destroyed", destroy("Holder"), ballLeaves, nullptr},
        {"ball deactivated", activate("Holder/Ball", false), ballLeaves,
         activate("Holder/Ball", true)},
        {"holder deactivated", activate("Holder", false), ballLeaves, activate("Holder", true)},
        {"ball collider off", enable("Holder/Ball", "CircleCollider", false), both,
         enable("Holder/Ball", "CircleCollider", true)},
        {"ball body off", enable("Holder/Ball", "Rigidbody", false), both,
         enable("Holder/Ball", "Rigidbody", true)},
        {"sensor destroyed", destroy("Sensor"), sensorLeaves, nullptr},
        {"sensor deactivated", activate("Sensor", false), sensorLeaves, activate("Sensor", true)},
        {"sensor collider off", enable("Sensor", "BoxCollider", false), both,
         enable("Sensor", "BoxCollider", true)},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        triggerLog.clear();
        // New content and a new engine for each case, so no overlap carries over from the one
        // before.
        testing_support::ContentFixture content;
        content.scene("s", R"({"objects": [
          {"name": "Sensor", "components": [{"type": "BoxCollider", "size": [2, 2], "isTrigger": true},
            {"type": "TriggerLog"}]},
          {"name": "Holder", "children": [{"name": "Ball", "position": [0.3, 0], "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider", "radius": 0.25},
            {"type": "TriggerLog"}]}]}
        ]})");
        auto e = start(content);
        // The ball spans x 0.05 to 0.55, well inside the sensor's -1 to 1, so the enter is
        // followed by stays.
        for (int i = 0; i < 5; ++i)
            e->frame(1.0 / 60);
        ASSERT_EQ(sorted(withoutStays(triggerLog)),
                  (std::vector<std::string>{"Ball enter Sensor", "Sensor enter Ball"}));
        // Stays must still be arriving right up to the action; otherwise their absence afterwards
        // would prove nothing.
        ASSERT_NE(triggerLog.back().find(" stay "), std::string::npos);

        // Cleared before the action, so an exit delivered during it would be counted as well.
        triggerLog.clear();
        c.act(*e);
        e->frame(1.0 / 60); // the frame's first flush delivers it, before any step
        // Stays are not filtered out here, so a single late one fails the comparison.
        EXPECT_EQ(sorted(triggerLog), c.heard);
        for (int i = 0; i < 10; ++i)
            e->frame(1.0 / 60);
        EXPECT_EQ(sorted(triggerLog), c.heard) << "nothing after the exit";

        if (!c.undo) continue;
        triggerLog.clear();
        c.undo(*e);
        for (int i = 0; i < 3; ++i)
            e->frame(1.0 / 60);
        // A new enter on both sides shows that the ended pair was forgotten and not resumed.
        EXPECT_EQ(sorted(withoutStays(triggerLog)),
                  (std::vector<std::string>{"Ball enter Sensor", "Sensor enter Ball"}))
            << "back in: the pair begins afresh";
    }
}

TEST_F(TriggerRemoval, ObjectDestroyedByAContactHandlerIsHeardLeavingOnce) {
    // A sensor that removes what enters it: the other sensor the ball sat in hears it leave
    // at once, and nothing of the ball after that.
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Home", "components": [{"type": "BoxCollider", "size": [2, 2], "isTrigger": true},
        {"type": "TriggerLog"}]},
      {"name": "Trap", "position": [6, 0], "components": [
        {"type": "BoxCollider", "size": [2, 2], "isTrigger": true}, {"type": "Repeller"}]},
      {"name": "Ball", "components": [{"type": "Rigidbody", "gravityScale": 0},
        {"type": "CircleCollider", "radius": 0.25}, {"type": "TriggerLog"}]}
    ]})");
    auto e = start(content);
    e->frame(1.0 / 60);
    // The pointer stays good to the end because the trap deactivates the ball and does not destroy
    // it. The ball spans x -0.25 to 0.25 and Home -1 to 1; the trap, moved to 1.1, spans 0.1 to
    // 2.1 and so overlaps the ball by 0.15.
    host::GameObject* ball = e->findObject("Ball");
    // Straddling both sensors: the trap takes it out while the step's contacts are delivered.
    e->findObject("Trap")->setPosition({1.1f, 0, 0});
    triggerLog.clear();
    for (int i = 0; i < 10; ++i)
        e->frame(1.0 / 60);
    EXPECT_FALSE(ball->activeSelf());
    std::vector<std::string> home;
    // rfind from position 0 matches only at the start, which keeps Home's own lines and drops the
    // ball's.
    for (const std::string& l : triggerLog)
        if (l.rfind("Home ", 0) == 0) home.push_back(l);
    ASSERT_FALSE(home.empty());
    // The exit has to be the last line as well as the only exit, which rules out both a later stay
    // and a new enter.
    EXPECT_EQ(home.back(), "Home exit Ball");
    EXPECT_EQ(std::count(home.begin(), home.end(), "Home exit Ball"), 1);
}

TEST_F(TriggerRemoval, PairTakenOutBeforeItsEnterIsDeliveredIsNeverAnnounced) {
    // Two sensors in one place, entered in the same step; the one heard first deactivates the
    // ball. Whichever that is, the other hears either a whole enter and exit or nothing: never
    // an exit without its enter, never a stay after the exit.
    bool sawNothing = false;
    // Creation order may decide which sensor is told first, so both orders are run.
    for (bool repellerFirst : {true, false}) {
        SCOPED_TRACE(repellerFirst ? "repeller created first" : "log created first");
        triggerLog.clear();
        const std::string repeller = R"({"name": "Repeller", "position": [5, 0], "components": [
            {"type": "BoxCollider", "size": [2, 2], "isTrigger": true}, {"type": "Repeller"}]})";
        const std::string log = R"({"name": "Log", "position": [5, 0], "components": [
            {"type": "BoxCollider", "size": [2, 2], "isTrigger": true}, {"type": "TriggerLog"}]})";
        testing_support::ContentFixture content;
        content.scene("s", R"({"objects": [)" +
                               (repellerFirst ? repeller + "," + log : log + "," + repeller) +
                               R"(, {"name": "Ball", "position": [0, 0], "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider", "radius": 0.25}]}
        ]})");
        auto e = start(content);
        // The ball was loaded at the origin, outside both sensors, which span x 4 to 6. Moving it
        // to their centre starts both overlaps in the same step.
        e->findObject("Ball")->setPosition({5, 0, 0});
        for (int i = 0; i < 10; ++i)
            e->frame(1.0 / 60);
        // Without this the repeller might not have acted at all, and an empty log would pass for
        // the wrong reason.
        ASSERT_FALSE(e->findObject("Ball")->activeSelf());
        if (triggerLog.empty()) {
            sawNothing = true;
        } else {
            // The whole list is compared, so a stay, a repeated exit or an exit alone would fail.
            EXPECT_EQ(triggerLog, (std::vector<std::string>{"Log enter Ball", "Log exit Ball"}));
        }
    }
    // At least one order must reach the case the test is about, or it would pass without having
    // tried it.
    EXPECT_TRUE(sawNothing) << "neither order took the ball out before the log's enter";
}

} // namespace
