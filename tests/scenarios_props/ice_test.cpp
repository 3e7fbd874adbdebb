// The ice block and its release: anything entering the release area gives the hanging block
// normal gravity; the block freezes where it meets a "Circle" target (and only there), and
// resets change neither.

#include "props/ice.hpp"
#include "props/ice_trigger.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;

class IceBlocks : public PropsTest {
protected:
    IceBlocks() {
        content.c.scene("ice", levelScene(R"(
            {"name": "IceBlock", "position": [0, 3], "components": [
                {"type": "Rigidbody", "gravityScale": 0},
                {"type": "BoxCollider", "size": [0.6, 0.6]}, {"type": "Ice"}]},
            {"name": "Release", "position": [-3, 3], "components": [
                {"type": "BoxCollider", "size": [0.6, 0.6], "isTrigger": true},
                {"type": "IceTrigger", "rb": "IceBlock", "ice": "IceBlock", "resetPos": "Release"}]},
            {"name": "Mist", "position": [0, 1], "components": [
                {"type": "BoxCollider", "size": [2, 0.4], "isTrigger": true}]},
            {"name": "Target", "tag": "Circle", "position": [0, -2], "components": [
                {"type": "CircleCollider", "radius": 0.5, "isTrigger": true}]})"));
    }
    void SetUp() override { open("ice"); }
    host::Rigidbody& block() { return component<host::Rigidbody>("IceBlock"); }
    float height() { return object("IceBlock").position().y; }
};

TEST_F(IceBlocks, FallsOnceReleasedAndFreezesOnACircleThroughResets) {
    session->runFrames(30);
    EXPECT_FLOAT_EQ(height(), 3.0f); // hangs until released

    spawn("probe", {-3.0f, 3.0f, 0.0f});
    session->runFrames(2);
    EXPECT_FLOAT_EQ(block().gravityScale, 1.0f);
    // Through the untagged area without stopping.
    ASSERT_TRUE(session->runUntil([&] { return height() < 0.5f; }, 120));
    EXPECT_EQ(block().bodyType, host::BodyType::Dynamic);
    EXPECT_EQ(logs("Static"), 0);

    ASSERT_TRUE(session->runUntil([&] { return block().bodyType == host::BodyType::Static; }, 120));
    EXPECT_EQ(logs("Static"), 1);
    float frozenAt = height();
    EXPECT_NEAR(frozenAt, -2.0f, 0.9f); // overlapping the target

    attemptReset();
    session->runFrames(30);
    EXPECT_EQ(block().bodyType, host::BodyType::Static);
    EXPECT_FLOAT_EQ(block().gravityScale, 1.0f);
    EXPECT_FLOAT_EQ(height(), frozenAt);
}

} // namespace
