// The spawning trap: the first chain link to enter in an attempt spawns one copy at the spawn
// point; a reset removes it (or finds it already gone) and re-arms the trap.

#include "props/berg.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Berg;

const host::Vec3 kTrap{0.0f, 2.0f, 0.0f};

class Bergs : public PropsTest {
protected:
    Bergs() {
        content.c.scene("berg", levelScene(R"(
            {"name": "Berg", "position": [0, 2], "components": [
                {"type": "BoxCollider", "size": [2, 1], "isTrigger": true},
                {"type": "Berg", "berg": "marker", "spawnPos": "SpawnPoint"}]},
            {"name": "SpawnPoint", "position": [3, -1, 0.5], "rotation": 45})"));
    }
    void SetUp() override { open("berg"); }
    Berg& trap() { return component<Berg>("Berg"); }
};

TEST_F(Bergs, OneCopyPerAttemptAtTheSpawnPoint) {
    spawn("probe", kTrap);
    session->runFrames(3);
    EXPECT_EQ(countNamed("Marker"), 0u); // only chain links spring it

    host::GameObject* bacon = spawn("bacon", kTrap); // five links at once
    hang(*bacon);
    session->runFrames(3);
    ASSERT_EQ(countNamed("Marker"), 1u);
    host::GameObject* copy = trap().GO.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), (host::Vec3{3.0f, -1.0f, 0.5f}));
    EXPECT_FLOAT_EQ(copy->rotation(), 0.0f);
    spawn("chain", kTrap + host::Vec3{0.5f, 0.0f, 0.0f});
    session->runFrames(3);
    EXPECT_EQ(countNamed("Marker"), 1u);

    attemptReset();
    EXPECT_FALSE(trap().DoOnce);
    session->runFrames(3);
    EXPECT_EQ(countNamed("Marker"), 0u); // the links still inside do not enter again

    spawn("chain", kTrap);
    session->runFrames(3);
    ASSERT_EQ(countNamed("Marker"), 1u);
    // Gone by other means before the reset: nothing to remove, the trap re-arms all the same.
    engine().destroy(trap().GO.get());
    session->runFrames(1);
    attemptReset();
    EXPECT_FALSE(trap().DoOnce);
    EXPECT_EQ(trap().GO.get(), nullptr);
}

TEST_F(Bergs, SwitchingItOffLogsAndUnsubscribes) {
    ASSERT_EQ(DragObject::LevelReset.size(), 1u);
    trap().gameObject().setActive(false);
    EXPECT_EQ(logs("Dis Called"), 1);
    EXPECT_EQ(DragObject::LevelReset.size(), 0u);
}

} // namespace
