// The woolen ball: a push asked for (by the knife) is given once, in the next frame, however
// often it was asked; every entry into a goal area counts one check.

#include "props/woolen_ball.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::WoolenBall;

class Wool : public PropsTest {
protected:
    Wool() {
        // Mass 1 and no gravity or damping: the push gives exactly 100 × 0.02 = 2 units/s.
        content.c.scene("wool", levelScene(R"(
            {"name": "Ball", "tag": "woolenBall", "components": [
                {"type": "Rigidbody", "gravityScale": 0, "angularDamping": 0},
                {"type": "CircleCollider", "radius": 0.3}, {"type": "WoolenBall"}]},
            {"name": "Cloud", "position": [1, 0], "components": [
                {"type": "BoxCollider", "size": [0.5, 1], "isTrigger": true}]},
            {"name": "Goal", "tag": "winChecker", "position": [3, 0], "components": [
                {"type": "BoxCollider", "size": [1, 1], "isTrigger": true}]})"));
    }
    void SetUp() override { open("wool"); }
    WoolenBall& ball() { return component<WoolenBall>("Ball"); }
    host::Rigidbody& body() { return *ball().rb; }
};

TEST_F(Wool, PushesOnceInTheNextFrameHoweverOftenItWasAsked) {
    ball().IsTriggered() = true;
    ball().IsTriggered() = true;
    EXPECT_EQ(logs("Add force"), 0); // not at once
    session->runFrames(1);
    EXPECT_EQ(logs("Add force"), 1);
    EXPECT_FALSE(ball().IsTriggered());
    session->runFrames(3);
    EXPECT_NEAR(body().velocity().x, 2.0f, 1e-4f);
    EXPECT_NEAR(body().velocity().y, 0.0f, 1e-4f);
    session->runFrames(10);
    EXPECT_NEAR(body().velocity().x, 2.0f, 1e-4f);
    EXPECT_EQ(logs("Add force"), 1);
}

TEST_F(Wool, EveryEntryIntoTheGoalCountsOneCheck) {
    ball().IsTriggered() = true;
    // It rolls through an untagged area first, which counts nothing.
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 120));
    EXPECT_GT(ball().gameObject().position().x, 2.0f);
    EXPECT_EQ(logs("Wallenball"), 1);

    // Through and out, then back in front of it: the same area counts again.
    ASSERT_TRUE(session->runUntil([&] { return ball().gameObject().position().x > 4.0f; }, 120));
    EXPECT_EQ(gm().CountCheck(), 1);
    ball().gameObject().setPosition({1.8f, 0.0f, 0.0f});
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 2; }, 60));
    EXPECT_EQ(logs("Wallenball"), 2);
}

} // namespace
