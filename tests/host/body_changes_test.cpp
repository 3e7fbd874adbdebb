// Changing bodies while the scene runs: a body made static, a body removed or added, colliders
// carried along by re-parenting, solid and trigger switched, contacts heard by a switched-off
// component, and repeated destroys.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/content/type_registry.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"

namespace {

// Every test steps the engine by this fixed time, so frame counts turn straight into seconds: 30
// frames are half a second, in which a body at 2 units/s covers 1 unit.
constexpr double kFrame = 1.0 / 60;

// Filled by the components below in the order their hooks run. It lives at file scope because the
// engine builds the components from scene text, which leaves a test no chance to hand them a log
// of its own.
std::vector<std::string> heard;
// Keyed by object name. Reading a name that was never counted yields 0, so a test can ask for a
// count without checking that the entry exists.
std::map<std::string, int> updates, disables, destroys;

// Writes "<own object> <event> <other collider's object>" for every contact it hears, and counts
// its other hooks by object name.
class Ear final : public host::Component {
public:
    void onTriggerEnter(host::Collider& o) override { note("enter", o); }
    void onTriggerStay(host::Collider& o) override { note("stay", o); }
    void onTriggerExit(host::Collider& o) override { note("exit", o); }
    // Only the start of a solid contact is logged, so a ball that rests on a floor for a second
    // leaves one line per side and not sixty.
    void onCollisionEnter(host::Collision& c) override { note("hit", *c.collider); }
    void update() override { ++updates[gameObject().name]; }
    void onDisable() override { ++disables[gameObject().name]; }
    // Counts first, then asks again for the removal of its own object, at once and with a delay.
    // Every test that removes an object with an Ear therefore also tries requests made from inside
    // the removal; a count above 1 would show that one of them had taken effect.
    void onDestroy() override {
        ++destroys[gameObject().name];
        // Destroying what is already going must do nothing.
        engine().destroy(&gameObject());
        engine().destroy(&gameObject(), 0.1f);
    }

private:
    // The single spaces around the event word matter: without() finds events by them, and the
    // tests compare whole lines.
    void note(const char* kind, host::Collider& o) {
        heard.push_back(gameObject().name + " " + kind + " " + o.gameObject().name);
    }
};

// Switches itself off at its first solid contact, as a blade that has stuck does.
class SelfOff final : public host::Component {
public:
    // The line is logged before the switch, so the contact that turns the component off is itself
    // on record.
    void onCollisionEnter(host::Collision& c) override {
        heard.push_back(gameObject().name + " hit " + c.collider->gameObject().name);
        setEnabled(false);
    }
    // There is no check of the enabled state here. A line logged after the switch-off therefore
    // shows that the host still delivered the call.
    void onTriggerEnter(host::Collider& o) override {
        heard.push_back(gameObject().name + " enter " + o.gameObject().name);
    }
    // Must stand still once the component is off, while the contact hooks above go on.
    void update() override { ++updates[gameObject().name]; }
};

// Removes itself from its object in its second update.
class Quitter final : public host::Component {
public:
    // The request comes from inside the component's own callback, so the removal has to wait until
    // this call has returned. The line logged after both requests shows that the callback ran to
    // its end.
    void update() override {
        ++updates[gameObject().name + "/Quitter"];
        // The count goes up before the comparison, so the first update passes by and the second
        // one asks for the removal, twice in a row.
        if (++calls == 2) {
            engine().destroyComponent(this);
            engine().destroyComponent(this);
            heard.push_back("after the request");
        }
    }
    // The suffix keeps these counts apart from those of an Ear on the same object, which uses the
    // bare object name as its key.
    void onDisable() override { ++disables[gameObject().name + "/Quitter"]; }
    void onDestroy() override { ++destroys[gameObject().name + "/Quitter"]; }
    int calls = 0;
};

// Drops the lines whose event is the given word. The word must have a space on both sides, so
// "Zone stay Blade" goes for "stay", while an object name at either end of a line cannot match.
std::vector<std::string> without(const std::vector<std::string>& v, const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& l : v)
        if (l.find(" " + word + " ") == std::string::npos) out.push_back(l);
    return out;
}

// Takes its own copy, so the log keeps its order. Tests sort when it does not matter which side of
// a pair heard the event first.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Counts exact whole lines, not parts of them.
int count(const std::vector<std::string>& v, const std::string& line) {
    return static_cast<int>(std::count(v.begin(), v.end(), line));
}

class BodyChanges : public ::testing::Test {
protected:
    // Scenes name component types by string, so the types must be registered before an engine
    // loads one. The logs outlive a test and are emptied here. The table of destroy cases calls
    // this again for each row, so it has to bear repeating within one test.
    void SetUp() override {
        host::registerHostTypes();
        host::types().component<Ear>("Ear");
        host::types().component<SelfOff>("SelfOff");
        host::types().component<Quitter>("Quitter");
        heard.clear();
        updates.clear();
        disables.clear();
        destroys.clear();
    }
    // Returns an engine that has already run one frame with the scene, and the tests' counts
    // include it: after run(*e, 10) a component has had 11 updates. The content folder belongs to
    // the fixture and so outlives the engine held by the test body.
    std::unique_ptr<host::Engine> start(const std::string& sceneJson) {
        content_.scene("s", sceneJson);
        host::EngineConfig config;
        config.contentDir = content_.dir();
        auto e = std::make_unique<host::Engine>(config);
        e->loadScene(0);
        e->frame(kFrame);
        return e;
    }
    static void run(host::Engine& e, int frames) {
        for (int i = 0; i < frames; ++i)
            e.frame(kFrame);
    }
    // Gives null both for a path that finds no object and for an object without the component.
    // Tests use the second case to see that a removed component is gone.
    template <class T> static T* get(host::Engine& e, const char* path) {
        host::GameObject* o = e.findObject(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    testing_support::ContentFixture content_;
};

// ---------------------------------------------------------------------------
// A body made static while it flies

TEST_F(BodyChanges, BodyMadeStaticStopsWhereItIsAndStillHearsContacts) {
    auto e = start(R"({"objects": [
      {"name": "Knife", "components": [{"type": "Rigidbody", "mass": 0.5, "velocity": [4, 3],
        "angularVelocity": 90}, {"type": "BoxCollider", "size": [0.6, 0.1]}, {"type": "Ear"}]},
      {"name": "Ball", "position": [1.2, 3], "components": [{"type": "Rigidbody", "gravityScale": 0},
        {"type": "CircleCollider", "radius": 0.2}, {"type": "Ear"}]}
    ]})");
    host::GameObject* knife = e->findObject("Knife");
    auto* rb = knife->getComponent<host::Rigidbody>();
    // With the frame from start() this makes 11 frames at 4 units/s, about 0.73 units, so the
    // knife is well under way when it is stopped.
    run(*e, 10);
    ASSERT_GT(knife->position().x, 0.3f);
    rb->setBodyType(host::BodyType::Static);
    EXPECT_EQ(rb->velocity(), (host::Vec2{0, 0}));
    EXPECT_EQ(rb->angularVelocity(), 0.0f);
    // Read after the switch, as the pose that nothing may change from here on. The comparisons
    // below are exact because a static body must not give at all.
    host::Vec3 stuckAt = knife->position();
    float stuckAngle = knife->rotation();

    // The ball is sent down onto the stuck knife: both hear the hit, and the knife does not give.
    host::GameObject* ball = e->findObject("Ball");
    ball->setPosition({stuckAt.x, stuckAt.y + 1.0f, 0});
    // At 3 units/s the ball closes the gap of less than 1 unit in about a third of a second, which
    // leaves the rest of the 60 frames for the bounce.
    get<host::Rigidbody>(*e, "Ball")->setVelocity({0, -3});
    run(*e, 60);
    // The log was not cleared since the start, so this also shows that the two had not touched
    // before the knife was stopped.
    EXPECT_EQ(sorted(heard), (std::vector<std::string>{"Ball hit Knife", "Knife hit Ball"}));
    EXPECT_EQ(knife->position(), stuckAt);
    EXPECT_EQ(knife->rotation(), stuckAngle);
    // The object and the physics world each hold a position, and the two have to agree.
    EXPECT_EQ(e->physics().position(rb->body()), stuckAt.xy());
    EXPECT_GT(ball->position().y, stuckAt.y + 0.1f) << "the ball bounced off, not through";

    // Dynamic again: it falls with the mass it had.
    rb->setBodyType(host::BodyType::Dynamic);
    EXPECT_FLOAT_EQ(e->physics().mass(rb->body()), 0.5f);
    run(*e, 30);
    EXPECT_LT(knife->position().y, stuckAt.y - 0.5f);
}

// ---------------------------------------------------------------------------
// A body removed: its colliders join the next body up, or a static body of their own

TEST_F(BodyChanges, RemovedBodyHandsItsCollidersToTheParentBodyKeepingPoseFlagsAndPairs) {
    auto e = start(R"({"objects": [
      {"name": "Zone", "components": [{"type": "BoxCollider", "size": [40, 40], "isTrigger": true},
        {"type": "Ear"}]},
      {"name": "Holder", "components": [{"type": "Rigidbody", "mass": 2, "gravityScale": 0}],
       "children": [{"name": "Blade", "position": [1, 0.5], "rotation": 90, "components": [
         {"type": "Rigidbody", "gravityScale": 0, "mass": 0.3},
         {"type": "BoxCollider", "size": [1, 0.2], "offset": [0.5, 0]}],
         "children": [{"name": "Tip", "position": [1, 0], "components": [
           {"type": "CircleCollider", "radius": 0.1, "isTrigger": true}]}]}]}
    ]})");
    run(*e, 3);
    auto* holder = get<host::Rigidbody>(*e, "Holder");
    auto* bladeBody = get<host::Rigidbody>(*e, "Holder/Blade");
    auto* blade = get<host::BoxCollider>(*e, "Holder/Blade");
    auto* tip = get<host::CircleCollider>(*e, "Holder/Blade/Tip");
    // Kept to show later that the same shapes changed bodies, instead of being destroyed and built
    // anew, which would end their pairs with the zone.
    host::physics::ShapeId bladeShape = blade->shape(), tipShape = tip->shape();
    ASSERT_EQ(tip->attachedRigidbody(), bladeBody);
    // Blade rotated 90°: its box spans y 0.5..1.5 above x = 1, the tip sits at (1, 1.5).
    auto at = [&](host::Vec2 p) {
        // The zone covers the whole scene and would turn up at every point, so it is left out.
        std::vector<std::string> names;
        for (host::Collider* c : host::overlapPointAll(*e, p))
            if (c->gameObject().name != "Zone") names.push_back(c->gameObject().name);
        return names;
    };
    ASSERT_EQ(at({1, 1.2f}), (std::vector<std::string>{"Blade"}));
    // The blade ends at y = 1.5 and the tip, with radius 0.1, reaches 1.6. At 1.55 only the tip
    // can answer.
    ASSERT_EQ(at({1, 1.55f}), (std::vector<std::string>{"Tip"}));
    // Forgets the first enters, so that any enter or exit found below comes from the change of
    // bodies.
    heard.clear();

    e->destroyComponent(bladeBody);
    e->destroyComponent(bladeBody); // twice is harmless
    EXPECT_NE(get<host::Rigidbody>(*e, "Holder/Blade"), nullptr) << "queued, not gone yet";
    // Requests are carried out during a frame, so one frame is enough to make the component
    // disappear.
    run(*e, 1);
    EXPECT_EQ(get<host::Rigidbody>(*e, "Holder/Blade"), nullptr);
    EXPECT_EQ(blade->attachedRigidbody(), holder);
    // The tip never had a body of its own. It was attached to the blade's body and has to move up
    // to the holder along with the blade.
    EXPECT_EQ(tip->attachedRigidbody(), holder);
    // Same shapes, same flags, same place in the world, now parts of the holder's body.
    EXPECT_EQ(blade->shape(), bladeShape);
    EXPECT_EQ(tip->shape(), tipShape);
    EXPECT_EQ(e->physics().bodyOf(tip->shape()), holder->body());
    EXPECT_TRUE(e->physics().isTrigger(tip->shape()));
    EXPECT_FALSE(e->physics().isTrigger(blade->shape()));
    EXPECT_EQ(at({1, 1.2f}), (std::vector<std::string>{"Blade"}));
    EXPECT_EQ(at({1, 1.55f}), (std::vector<std::string>{"Tip"}));
    // The holder's set mass of 2 holds: neither the blade's 0.3 nor the shapes it gained are added
    // to it.
    EXPECT_FLOAT_EQ(e->physics().mass(holder->body()), 2.0f);

    // They ride on the holder now: half a second at 2 units/s carries them 1 unit right.
    holder->setVelocity({2, 0});
    run(*e, 30);
    host::GameObject* bladeObject = e->findObject("Holder/Blade");
    EXPECT_NEAR(bladeObject->position().x, 2.0f, 0.05f);
    EXPECT_EQ(at({2, 1.2f}), (std::vector<std::string>{"Blade"}));
    EXPECT_EQ(at({2, 1.55f}), (std::vector<std::string>{"Tip"}));
    // The old place is empty, so the shapes really travelled with the holder.
    EXPECT_TRUE(at({1, 1.2f}).empty());
    // The zone's pairs with both colliders went on through the change: no exit, no new enter.
    EXPECT_EQ(without(heard, "stay"), std::vector<std::string>{});
    // 31 frames have passed since the log was cleared, so more than 20 stays means the pair was
    // reported nearly throughout.
    EXPECT_GT(count(heard, "Zone stay Blade"), 20);
    EXPECT_GT(count(heard, "Zone stay Tip"), 20);

    // A body added again takes them back: the holder stops, the blade falls away under gravity.
    host::Rigidbody* again = bladeObject->addComponent<host::Rigidbody>();
    // Adding a body takes effect within the call, unlike removing one: no frame has run before
    // these checks.
    EXPECT_EQ(blade->attachedRigidbody(), again);
    EXPECT_EQ(tip->attachedRigidbody(), again);
    EXPECT_EQ(e->physics().bodyOf(tip->shape()), again->body());
    holder->setVelocity({0, 0});
    run(*e, 30);
    // The blade started at y = 0.5 and the new body has default gravity, so in half a second it
    // sinks below 0. Still attached to the holder, which has no gravity, it would have kept its
    // height.
    EXPECT_LT(bladeObject->position().y, 0.0f);
    EXPECT_NEAR(e->findObject("Holder")->position().x, 1.0f, 0.05f) << "left behind";
}

// Follows one collider through three states: on a dynamic body, on a static one after the removal,
// and on a new dynamic one. The trigger pair with the zone must end and begin again to match.
TEST_F(BodyChanges, RemovedBodyWithNoBodyAboveLeavesStaticCollidersThatCanBeMadeDynamicAgain) {
    auto e = start(R"({"objects": [
      {"name": "Zone", "layer": 1, "position": [0, 0.7], "components": [{"type": "BoxCollider", "size": [4, 2], "isTrigger": true},
        {"type": "Ear"}]},
      {"name": "Prop", "position": [0, 1], "rotation": 30, "components": [{"type": "Rigidbody", "gravityScale": 0},
        {"type": "BoxCollider", "size": [0.5, 0.5], "offset": [1, 0]}, {"type": "Ear"}]}
    ]})");
    run(*e, 2);
    auto* box = get<host::BoxCollider>(*e, "Prop");
    host::GameObject* prop = e->findObject("Prop");
    // The offset (1, 0) turned by 30° from (0, 1) gives about (0.87, 1.5). It is worked out before
    // the removal, so it serves as a fixed point to test against afterwards.
    host::Vec2 centre = prop->transformPoint({1, 0});
    // The mask 1u selects layer 0 only. The zone sits on layer 1 and covers this point too, so
    // without the mask it could be the one returned.
    ASSERT_EQ(host::overlapPoint(*e, centre, 1u), box);
    ASSERT_EQ(sorted(without(heard, "stay")),
              (std::vector<std::string>{"Prop enter Zone", "Zone enter Prop"}));
    heard.clear();

    e->destroyComponent(prop->getComponent<host::Rigidbody>());
    // A full second, so that any drift or fall after the removal would show.
    run(*e, 60);
    // Null is what a collider reports when no Rigidbody stands above it, although its shape is
    // still in the physics world.
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_EQ(host::overlapPoint(*e, centre, 1u), box)
        << "stays where it was, offset and turn kept";
    EXPECT_EQ(prop->position(), (host::Vec3{0, 1, 0}));
    // Static against static touches nothing: the zone's pair ends, heard once on each side.
    EXPECT_EQ(sorted(without(heard, "stay")),
              (std::vector<std::string>{"Prop exit Zone", "Zone exit Prop"}));
    EXPECT_EQ(count(heard, "Zone exit Prop"), 1);

    // Made dynamic afterwards: the collider joins the new body and falls with it, into the zone
    // again (a pair begun afresh).
    heard.clear();
    host::Rigidbody* rb = prop->addComponent<host::Rigidbody>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    run(*e, 30);
    EXPECT_LT(prop->position().y, 0.0f);
    EXPECT_EQ(host::overlapPoint(*e, prop->transformPoint({1, 0}), 1u), box);
    EXPECT_EQ(count(heard, "Zone enter Prop"), 1);
}

// ---------------------------------------------------------------------------
// Re-parenting carries colliders without a body of their own

TEST_F(BodyChanges, ReparentedCollidersRideOnTheNewParentsBodyAndStayBehindWhenTakenOff) {
    auto e = start(R"({"objects": [
      {"name": "Cart", "rotation": 30, "components": [{"type": "Rigidbody", "gravityScale": 0, "mass": 3,
        "angularDamping": 0},
        {"type": "CircleCollider", "radius": 0.3}]},
      {"name": "Other", "position": [-5, 0], "components": [{"type": "Rigidbody", "gravityScale": 0}]},
      {"name": "Rider", "position": [2, 1], "rotation": 10, "scale": [2, 1], "components": [
        {"type": "BoxCollider", "size": [0.5, 0.2], "offset": [0.1, 0], "density": 0}]}
    ]})");
    host::GameObject* rider = e->findObject("Rider");
    host::GameObject* cart = e->findObject("Cart");
    auto* box = rider->getComponent<host::BoxCollider>();
    auto* cartBody = cart->getComponent<host::Rigidbody>();
    // Corners of the rider's box, just inside: the scaled, turned, offset shape must not move.
    // (No density of its own, so the cart keeps turning about its own centre.)
    std::vector<host::Vec2> inside;
    // Along x the box runs from 0.1 - 0.25 = -0.15 to 0.35, along y from -0.1 to 0.1, before the
    // object's scale. These two points lie 0.01 inside opposite corners, so a small error in
    // offset, turn or scale makes one of them miss.
    for (host::Vec2 local : {host::Vec2{0.34f, 0.09f}, host::Vec2{-0.14f, -0.09f}})
        inside.push_back(rider->transformPoint(local));
    auto hits = [&](host::Vec2 p) { return host::overlapPoint(*e, p) == box; };
    for (host::Vec2 p : inside)
        ASSERT_TRUE(hits(p));

    // Re-parenting keeps the world pose, though the cart is turned by 30°. The checks that follow
    // run before any frame, so shape and body must be right as soon as the call returns.
    rider->setParent(cart);
    EXPECT_EQ(box->attachedRigidbody(), cartBody);
    EXPECT_EQ(e->physics().bodyOf(box->shape()), cartBody->body());
    for (host::Vec2 p : inside)
        EXPECT_TRUE(hits(p));
    EXPECT_FLOAT_EQ(e->physics().mass(cartBody->body()), 3.0f);

    // The cart carries it: one unit right and a quarter turn, rider and shape alike.
    cartBody->setVelocity({2, 0});
    // 180 degrees/s for half a second is the quarter turn. The scene sets the cart's angular
    // damping to 0 so that the spin does not fade on the way.
    cartBody->setAngularVelocity(180);
    run(*e, 30);
    cartBody->setVelocity({0, 0});
    cartBody->setAngularVelocity(0);
    EXPECT_NEAR(rider->rotation(), 10.0f + 90.0f, 0.5f);
    EXPECT_NEAR(cart->position().x, 1.0f, 0.02f);
    // The rider sat at (2, 1) from the cart in world terms, so the cart's own 30° does not enter.
    // A quarter turn makes that (-1, 2), and with the cart now at (1, 0) the rider belongs at (0,
    // 2).
    host::Vec2 expectedCentre = host::Vec2{1, 0} + rotate(host::Vec2{2, 1}, 90.0f);
    EXPECT_NEAR((rider->position().xy() - expectedCentre).length(), 0.0f, 0.03f);
    EXPECT_TRUE(hits(rider->transformPoint({0.34f, 0.09f})));
    EXPECT_TRUE(hits(rider->transformPoint({-0.14f, -0.09f})));
    // The first of the old corner points no longer hits, so the shape has left its former place.
    EXPECT_FALSE(hits(inside[0]));

    // Taken off: it stays where it was let go, on a static body of its own.
    host::Vec3 letGo = rider->position();
    rider->setParent(nullptr);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_NE(e->physics().bodyOf(box->shape()), cartBody->body());
    // The cart drives off the other way. If the rider were still tied to it in any way, the exact
    // comparison of positions below would fail.
    cartBody->setVelocity({-2, 0});
    run(*e, 30);
    EXPECT_EQ(rider->position(), letGo);
    EXPECT_TRUE(hits(rider->transformPoint({0.34f, 0.09f})));
    EXPECT_TRUE(hits(rider->transformPoint({-0.14f, -0.09f})));

    // Put on another body, it goes with that one.
    host::GameObject* other = e->findObject("Other");
    rider->setParent(other);
    EXPECT_EQ(box->attachedRigidbody(), other->getComponent<host::Rigidbody>());
    other->getComponent<host::Rigidbody>()->setVelocity({0, 2});
    run(*e, 30);
    EXPECT_NEAR(rider->position().y, letGo.y + 1.0f, 0.03f);
    EXPECT_TRUE(hits(rider->transformPoint({0.34f, 0.09f})));
}

// The body for a collider is looked up from its own object upwards, and the nearest one wins. The
// ball's body therefore keeps both its own collider and the whisker's, even with another body
// above in the cart.
TEST_F(BodyChanges, ReparentingAnObjectWithItsOwnBodyLeavesItsCollidersOnIt) {
    auto e = start(R"({"objects": [
      {"name": "Cart", "components": [{"type": "Rigidbody", "gravityScale": 0}]},
      {"name": "Ball", "position": [3, 0], "components": [{"type": "Rigidbody", "gravityScale": 0},
        {"type": "CircleCollider", "radius": 0.2}],
       "children": [{"name": "Whisker", "position": [0.5, 0], "components": [{"type": "CircleCollider", "radius": 0.1}]}]}
    ]})");
    host::GameObject* ball = e->findObject("Ball");
    auto* own = ball->getComponent<host::Rigidbody>();
    ball->setParent(e->findObject("Cart"));
    EXPECT_EQ(ball->getComponent<host::CircleCollider>()->attachedRigidbody(), own);
    // The path now starts at the cart, which also shows that the child moved along with the ball.
    EXPECT_EQ(e->findObject("Cart/Ball/Whisker")
                  ->getComponent<host::CircleCollider>()
                  ->attachedRigidbody(),
              own);
}

// ---------------------------------------------------------------------------
// Solid and trigger switched while touching

TEST_F(BodyChanges, FloorTurnedTriggerUnderARestingBallLetsItThroughWithEnterStaysAndExit) {
    auto e = start(R"({"objects": [
      {"name": "Floor", "components": [{"type": "BoxCollider", "size": [4, 0.2]}, {"type": "Ear"}]},
      {"name": "Ball", "position": [0, 0.4], "components": [{"type": "Rigidbody"},
        {"type": "CircleCollider", "radius": 0.2}, {"type": "Ear"}]}
    ]})");
    // Long enough for the ball to drop and come to rest. The floor's top is at 0.1 and the ball's
    // radius is 0.2, so its centre settles at 0.3.
    run(*e, 60);
    ASSERT_EQ(sorted(heard), (std::vector<std::string>{"Ball hit Floor", "Floor hit Ball"}));
    host::GameObject* ball = e->findObject("Ball");
    ASSERT_NEAR(ball->position().y, 0.3f, 0.02f);
    heard.clear();

    get<host::BoxCollider>(*e, "Floor")->setTrigger(true);
    // One frame only: the change must be reported in the very next one, before the ball has fallen
    // clear.
    e->frame(kFrame);
    EXPECT_EQ(sorted(without(heard, "stay")),
              (std::vector<std::string>{"Ball enter Floor", "Floor enter Ball"}));
    run(*e, 60);
    // The floor's underside is at -0.1, so a ball of radius 0.2 is clear of it once its centre is
    // below -0.3. At -0.5 the exit must have been heard.
    EXPECT_LT(ball->position().y, -0.5f) << "fell through";
    std::vector<std::string> events = without(heard, "stay");
    EXPECT_EQ(sorted(events), (std::vector<std::string>{"Ball enter Floor", "Ball exit Floor",
                                                        "Floor enter Ball", "Floor exit Ball"}));
    // Stays only between enter and exit.
    auto firstExit = std::find(heard.begin(), heard.end(), "Floor exit Ball");
    // Splits the log at the floor's exit: some stays must come before it and none after it.
    EXPECT_GT(std::count(heard.begin(), firstExit, "Floor stay Ball"), 0);
    EXPECT_EQ(std::count(firstExit, heard.end(), "Floor stay Ball"), 0);
}

TEST_F(BodyChanges, TriggerTurnedSolidAroundABallExitsOnceWithoutAHit) {
    auto e = start(R"({"objects": [
      {"name": "Zone", "components": [{"type": "BoxCollider", "size": [2, 2], "isTrigger": true}, {"type": "Ear"}]},
      {"name": "Ball", "position": [0.3, 0], "components": [{"type": "Rigidbody", "gravityScale": 0},
        {"type": "CircleCollider", "radius": 0.2}, {"type": "Ear"}]}
    ]})");
    run(*e, 5);
    ASSERT_EQ(sorted(without(heard, "stay")),
              (std::vector<std::string>{"Ball enter Zone", "Zone enter Ball"}));
    heard.clear();
    get<host::BoxCollider>(*e, "Zone")->setTrigger(false);
    run(*e, 30);
    // The log is compared unfiltered, so a stay or a hit in any of the 30 frames would fail the
    // test as well.
    EXPECT_EQ(sorted(heard), (std::vector<std::string>{"Ball exit Zone", "Zone exit Ball"}));
    // And back to a trigger: the pair begins afresh if they still touch.
    heard.clear();
    get<host::BoxCollider>(*e, "Zone")->setTrigger(true);
    // The ball spent half a second inside a solid box, which may have pushed it away. Putting it
    // back makes sure that the two overlap again.
    e->findObject("Ball")->setPosition({0.3f, 0, 0});
    run(*e, 3);
    EXPECT_EQ(sorted(without(heard, "stay")),
              (std::vector<std::string>{"Ball enter Zone", "Zone enter Ball"}));
}

// ---------------------------------------------------------------------------
// A switched-off component still hears contacts

TEST_F(BodyChanges, ComponentThatSwitchedItselfOffKeepsHearingContactsButGetsNoUpdates) {
    auto e = start(R"({"objects": [
      {"name": "Wall", "position": [2, 0], "components": [{"type": "BoxCollider", "size": [0.2, 4]}]},
      {"name": "Zone", "position": [-1, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5], "isTrigger": true}]},
      {"name": "Knife", "components": [{"type": "Rigidbody", "gravityScale": 0, "velocity": [4, 0]},
        {"type": "CircleCollider", "radius": 0.1}, {"type": "SelfOff"}]}
    ]})");
    // The knife touches the wall when its centre reaches 1.9 - 0.1 = 1.8, after about 0.45 seconds
    // at 4 units/s, so one second is ample.
    run(*e, 60);
    ASSERT_EQ(heard, (std::vector<std::string>{"Knife hit Wall"}));
    auto* self = get<SelfOff>(*e, "Knife");
    EXPECT_FALSE(self->enabled());
    // Remembered rather than worked out, since the exact frame of the hit does not matter, only
    // that the count never rises again.
    int updatesWhenOff = updates["Knife"];
    // Sent back through the zone, it still hears the trigger.
    get<host::Rigidbody>(*e, "Knife")->setVelocity({-4, 0});
    run(*e, 60);
    // From about x = 1.8 the knife travels some 4 units left in a second and passes right through
    // the zone at -1.
    EXPECT_EQ(heard, (std::vector<std::string>{"Knife hit Wall", "Knife enter Zone"}));
    EXPECT_EQ(updates["Knife"], updatesWhenOff);
}

// ---------------------------------------------------------------------------
// Destroying what is already going

struct DestroyCase {
    const char* name;
    // Makes its requests directly on the engine between two frames, so all of them are pending
    // together when the next frame starts.
    std::function<void(host::Engine&)> act;
};

TEST_F(BodyChanges, DestroyingAnObjectAlreadyDueForRemovalDoesNothingMore) {
    // Returns an action instead of acting, because every case runs on an engine of its own and the
    // path can only be looked up there.
    auto destroy = [](const char* path, float delay) {
        return [=](host::Engine& e) { e.destroy(e.findObject(path), delay); };
    };
    // Runs two requests back to back with no frame in between, which is what makes the second one
    // meet an object already due for removal.
    auto both = [](auto first, auto second) {
        return [=](host::Engine& e) {
            first(e);
            second(e);
        };
    };
    const DestroyCase cases[] = {
        {"delayed, then at once", both(destroy("Box", 0.2f), destroy("Box", 0))},
        {"at once, then delayed", both(destroy("Box", 0), destroy("Box", 0.2f))},
        {"at once twice", both(destroy("Box", 0), destroy("Box", 0))},
        {"delayed twice", both(destroy("Box", 0.2f), destroy("Box", 0.1f))},
        {"parent, then its child", both(destroy("Box", 0), destroy("Box/Child", 0))},
        {"child delayed, then parent", both(destroy("Box/Child", 0.1f), destroy("Box", 0))},
        {"body removed, then object",
         both([](host::Engine& e) { e.destroyComponent(get<host::Rigidbody>(e, "Box")); },
              destroy("Box", 0))},
        {"object, then its body",
         both(destroy("Box", 0),
              [](host::Engine& e) { e.destroyComponent(get<host::Rigidbody>(e, "Box")); })},
    };
    for (const DestroyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the shared logs, so that each case counts from zero.
        SetUp();
        testing_support::ContentFixture content;
        content.scene("s", R"({"objects": [
          {"name": "Zone", "components": [{"type": "BoxCollider", "size": [4, 4], "isTrigger": true}, {"type": "Ear"}]},
          {"name": "Box", "components": [{"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider"}, {"type": "Ear"}],
           "children": [{"name": "Child", "position": [0.5, 0], "components": [{"type": "CircleCollider", "radius": 0.1}, {"type": "Ear"}]}]}
        ]})");
        host::EngineConfig config;
        config.contentDir = content.dir();
        host::Engine e(config);
        e.loadScene(0);
        run(e, 3);
        heard.clear();
        // A Ref turns false once its object is gone. A plain pointer could not be asked that after
        // the removal.
        host::Ref<host::GameObject> box(e.findObject("Box"));
        c.act(e);
        // 30 frames are 0.5 seconds. The longest delay in the table is 0.2, and the Ear asks for
        // 0.1 more from its onDestroy, so even the two in a row are over by then.
        run(e, 30); // past every delay
        EXPECT_FALSE(box);
        EXPECT_EQ(e.findObject("Box"), nullptr);
        // Exactly one, although the case asked twice and the Ear asked twice more while it was
        // going.
        EXPECT_EQ(destroys["Box"], 1);
        EXPECT_EQ(disables["Box"], 1);
        EXPECT_EQ(destroys["Child"], 1);
        EXPECT_EQ(disables["Child"], 1);
        // In the cases that also remove the body, the collider could lose its pair once with the
        // body and once with the object. The zone must still hear a single exit.
        EXPECT_EQ(count(heard, "Zone exit Box"), 1);
        EXPECT_EQ(count(heard, "Zone exit Child"), 1);
        EXPECT_EQ(without(without(heard, "stay"), "exit"), std::vector<std::string>{})
            << "no enter again after the removal";
        EXPECT_EQ(destroys["Zone"], 0);
    }
}

TEST_F(BodyChanges, ComponentRemovedOnItsOwnFinishesItsCallbackThenLeavesItsObject) {
    auto e = start(R"({"objects": [
      {"name": "A", "components": [{"type": "Quitter"}, {"type": "Ear"}]}
    ]})");
    host::GameObject* a = e->findObject("A");
    // Held as a Ref because the component is removed during the run below.
    host::Ref<host::Component> quitter(a->getComponent<Quitter>());
    // Together with the frame in start() the object lives through 11 frames. The Ear is updated in
    // all of them, the Quitter in the first two only.
    run(*e, 10);
    EXPECT_FALSE(quitter);
    EXPECT_EQ(a->getComponent<Quitter>(), nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"after the request"});
    EXPECT_EQ(updates["A/Quitter"], 2);
    EXPECT_EQ(disables["A/Quitter"], 1);
    EXPECT_EQ(destroys["A/Quitter"], 1);
    // The object and its other components go on.
    EXPECT_EQ(updates["A"], 11);
    EXPECT_EQ(destroys["A"], 0);
}

} // namespace
