// A prop with RestorePose is back where the level began it after every attempt reset, however
// the attempt moved it, whichever throwable's reset it was.

#include "props/restore_pose.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;

class Restore : public PropsTest {
protected:
    Restore() {
        // Static until something makes it dynamic, as the knife does to a woolen ball.
        content.c.scene("restore", levelScene(R"(
            {"name": "Ball", "position": [1, 2], "rotation": 30, "components": [
                {"type": "Rigidbody", "bodyType": "Static"},
                {"type": "CircleCollider", "radius": 0.3}, {"type": "RestorePose"}]})"));
    }
    void SetUp() override { open("restore"); }
    host::GameObject& ball() { return object("Ball"); }
    host::Rigidbody& body() { return *ball().getComponent<host::Rigidbody>(); }
    void knock() {
        body().setBodyType(host::BodyType::Dynamic);
        body().setVelocity({3.0f, 1.0f});
        body().setAngularVelocity(200.0f);
        session->runFrames(30);
        ASSERT_GT(ball().position().x, 1.5f);
    }
    void expectAtStart() {
        EXPECT_NEAR(ball().position().x, 1.0f, 1e-4f);
        EXPECT_NEAR(ball().position().y, 2.0f, 1e-4f);
        EXPECT_NEAR(ball().rotation(), 30.0f, 1e-3f);
        EXPECT_EQ(body().bodyType, host::BodyType::Static);
        EXPECT_EQ(body().velocity().length(), 0.0f);
    }
};

TEST_F(Restore, EveryLevelResetPutsItBackStaticWhereTheLevelBeganIt) {
    knock();
    gm().LevelReset(); // as a knife's reset does: no throwable reset event
    expectAtStart();
    session->runFrames(30); // and it stays: static again, nothing pushes it
    expectAtStart();

    knock();
    attemptReset(); // a bottle's or bacon's reset
    expectAtStart();
}

TEST_F(Restore, WithoutALevelResetNothingMovesIt) {
    knock();
    float x = ball().position().x;
    DragObject::LevelReset.raise(); // the props' event alone is not an attempt reset
    session->runFrames(1);
    EXPECT_GE(ball().position().x, x);
}

} // namespace
