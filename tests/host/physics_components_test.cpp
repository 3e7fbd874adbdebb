// Bodies, colliders and joints on scene objects: which body a collider joins, poses both
// ways, and who hears a contact.

#include <gtest/gtest.h>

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

std::vector<std::string> heard;

class Listener final : public host::Component {
public:
    void onTriggerEnter(host::Collider& other) override {
        heard.push_back(gameObject().name + " enter " + other.gameObject().name);
    }
    void onCollisionEnter(host::Collision& c) override {
        heard.push_back(gameObject().name + " hit " + c.gameObject->name + "/" +
                        c.collider->gameObject().name);
    }
};

class PhysicsComponents : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        host::types().component<Listener>("Listener");
        heard.clear();
    }
    std::unique_ptr<host::Engine> start(testing_support::ContentFixture& content) {
        host::EngineConfig config;
        config.contentDir = content.dir();
        auto e = std::make_unique<host::Engine>(config);
        e->loadScene(0);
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
    EXPECT_EQ(wheel->getComponent<host::CircleCollider>()->attachedRigidbody(),
              cart->getComponent<host::Rigidbody>());
    EXPECT_EQ(e->findObject("Floor")->getComponent<host::BoxCollider>()->attachedRigidbody(),
              nullptr);
    for (int i = 0; i < 90; ++i)
        e->frame(1.0 / 60);
    // The wheel's object and the body's object hear it, naming the other side; the floor
    // hears the cart as the other body and the wheel as the other collider.
    std::vector<std::string> expected = {"Floor hit Cart/Wheel", "Wheel hit Floor/Floor",
                                         "Cart hit Floor/Floor"};
    EXPECT_EQ(heard, expected);
    // The child follows its body: the wheel rests on the floor's top (y = -0.5).
    EXPECT_NEAR(wheel->position().y, -0.3f, 0.02f);
    EXPECT_NEAR(cart->position().y, 0.2f, 0.02f);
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
    EXPECT_NEAR(e->physics().position(rb->body()).x, 3.0f, 1e-5);
    e->frame(1.0 / 60);
    e->frame(1.0 / 60);
    EXPECT_NEAR(ball->position().y, 4.0f, 1e-4);
    // Radius 0.5 at scale 2: a point 0.9 from the centre is inside, 1.1 outside.
    EXPECT_EQ(host::overlapPoint(*e, {3.9f, 4}), ball->getComponent<host::CircleCollider>());
    EXPECT_EQ(host::overlapPoint(*e, {4.1f, 4}), nullptr);
    // Static colliders move with their object too, and probes see triggers.
    host::GameObject* wall = e->findObject("Wall");
    wall->setPosition({-5, 0, 0});
    EXPECT_EQ(host::overlapPoint(*e, {-5, 0}), wall->getComponent<host::BoxCollider>());
    EXPECT_EQ(host::overlapCircle(*e, {-3.3f, 0}, 1.3f).size(), 1u);
    EXPECT_TRUE(host::overlapPointAll(*e, {0, 0}).empty());
}

TEST_F(PhysicsComponents, LayerMaskFiltersProbes) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "A", "layer": 3, "components": [{"type": "BoxCollider"}]},
      {"name": "B", "layer": 5, "components": [{"type": "BoxCollider"}]}
    ]})");
    auto e = start(content);
    EXPECT_EQ(host::overlapPointAll(*e, {0, 0}).size(), 2u);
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
    EXPECT_EQ(host::overlapPoint(*e, {0, 0}), nullptr);
    box->setActive(true);
    for (int i = 0; i < 30; ++i)
        e->frame(1.0 / 60);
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
    EXPECT_NEAR((link->position().xy() - host::Vec2{0.5f, 0}).length(), 0.5f, 0.02f);
}

} // namespace
