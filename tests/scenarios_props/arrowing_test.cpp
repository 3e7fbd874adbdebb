// The arrow trap: an Arrowing zone shoots one arrow per attempt along +x; the arrow takes the
// bacon it passes as its child and sticks in a wall; a reset removes the arrow with the bacon,
// before the level controller clears and respawns its throwables.

#include "props/arrow.hpp"
#include "props/arrowing.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Arrow;
using tossaro::Arrowing;

const host::Vec3 kZone{-1.0f, 3.0f, 0.0f};    // the Arrowing area
const host::Vec3 kInPath{1.5f, 3.0f, 0.0f};   // on the arrow's way, before the wall
const host::Vec3 kEndZone{1.5f, -3.0f, 0.0f}; // an "End" area, off the arrow's way

class Arrows : public PropsTest {
protected:
    Arrows() {
        // Mass 1: the launch force gives 1000 × 0.02 = 20 units/s.
        content.c.templ("arrow", R"({"name": "Arrow", "components": [
            {"type": "Rigidbody", "gravityScale": 0},
            {"type": "BoxCollider", "size": [0.8, 0.1], "isTrigger": true}, {"type": "Arrow"}]})");
        content.c.scene("arrows", levelScene(R"(
            {"name": "Arrowing", "position": [-1, 3], "components": [
                {"type": "BoxCollider", "size": [0.6, 0.6], "isTrigger": true},
                {"type": "Arrowing", "arrow": "arrow"}]},
            {"name": "Wall", "tag": "Wall", "position": [4, 3], "components": [
                {"type": "BoxCollider", "size": [0.4, 2]}]},
            {"name": "EndZone", "tag": "End", "position": [1.5, -3], "components": [
                {"type": "BoxCollider", "size": [3, 1], "isTrigger": true}]})"));
    }
    Arrowing& trap() { return component<Arrowing>("Arrowing"); }
    host::GameObject* arrow() { return trap().go.get(); }
    host::Rigidbody& arrowBody() { return *arrow()->getComponent<Arrow>()->rb; }
};

TEST_F(Arrows, OneArrowPerAttemptFlyingRightUntilItSticksInTheWall) {
    open("arrows");
    // Two bodies enter in the same step, a third later: one arrow.
    spawn("probe", kZone);
    spawn("probe", kZone + host::Vec3{0.1f, 0.1f, 0.0f});
    session->runFrames(3);
    ASSERT_EQ(count<Arrow>(), 1u);
    ASSERT_NE(arrow(), nullptr);
    EXPECT_TRUE(trap().DoOnce);
    EXPECT_NEAR(arrowBody().velocity().x, 20.0f, 1e-3f);
    EXPECT_NEAR(arrowBody().velocity().y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(arrow()->rotation(), 0.0f);
    spawn("probe", kZone + host::Vec3{-0.1f, 0.0f, 0.0f});
    session->runFrames(30);
    EXPECT_EQ(count<Arrow>(), 1u);

    // In the wall (x 3.8 to 4.2) it is static and stays.
    ASSERT_EQ(arrowBody().bodyType, host::BodyType::Static);
    float stuckAt = arrow()->position().x;
    EXPECT_GT(stuckAt, 3.0f);
    EXPECT_LT(stuckAt, 4.6f);
    session->runFrames(20);
    EXPECT_FLOAT_EQ(arrow()->position().x, stuckAt);

    // A reset removes it; the bodies still inside the zone do not enter again.
    host::Ref<host::GameObject> first(arrow());
    attemptReset();
    EXPECT_FALSE(trap().DoOnce);
    EXPECT_EQ(trap().go.get(), nullptr);
    session->runFrames(10);
    EXPECT_FALSE(first);
    EXPECT_EQ(count<Arrow>(), 0u);

    // The next entry shoots again, once.
    spawn("probe", kZone);
    spawn("probe", kZone);
    session->runFrames(3);
    EXPECT_EQ(count<Arrow>(), 1u);
}

TEST_F(Arrows, TheArrowCarriesTheBaconAndAResetRemovesBothBeforeTheRespawn) {
    open("arrows");
    host::Ref<host::GameObject> bacon(spawnThrowable());
    hang(*bacon);
    bacon->setPosition(kInPath);
    gm().CountCheck() = 2;
    session->runFrames(1);

    spawn("probe", kZone);
    ASSERT_TRUE(session->runUntil([&] { return arrow() && bacon->parent() == arrow(); }, 30));
    host::Ref<host::GameObject> shot(arrow());
    ASSERT_TRUE(session->runUntil(
        [&] { return shot->getComponent<host::Rigidbody>()->bodyType == host::BodyType::Static; },
        30));
    EXPECT_EQ(bacon->parent(), shot.get()); // still carried

    // What the props' handlers find when the bacon's "End" contact raises the event: the
    // observer is registered after the Arrowing, so the Arrowing has already run.
    struct Seen {
        int calls = 0;
        bool arrowGoing = false;
        bool baconGoing = false;
        bool baconStillHeld = false;
        int countCheck = -1;
    } seen;
    DragObject::LevelReset.add(&seen, [&] {
        ++seen.calls;
        seen.arrowGoing = shot && shot->destroyRequested();
        seen.baconGoing = bacon && bacon->destroyRequested();
        seen.baconStillHeld = gm().GOHolder.size() == 1 && gm().GOHolder[0] == bacon.get();
        seen.countCheck = gm().CountCheck();
    });
    // The links keep their own world poses while the arrow moves, so move the bacon by the
    // offset that puts the link with the throw into the "End" area.
    host::GameObject* gripLink = bacon->findChild("Link2");
    bacon->setPosition(bacon->position() + (kEndZone - gripLink->position()));
    session->runFrames(2);
    DragObject::LevelReset.remove(&seen);

    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.arrowGoing);
    EXPECT_TRUE(seen.baconGoing); // with the arrow that carries it
    EXPECT_TRUE(seen.baconStillHeld);
    EXPECT_EQ(seen.countCheck, 2);
    EXPECT_EQ(logs("Reset 2"), 1);
    EXPECT_EQ(logs("Destory Bacon"), 1);

    EXPECT_FALSE(shot);
    EXPECT_FALSE(bacon);
    EXPECT_EQ(count<Arrow>(), 0u);
    EXPECT_FALSE(trap().DoOnce);
    ASSERT_EQ(gm().GOHolder.size(), 1u);
    host::GameObject* fresh = gm().GOHolder[0].get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->parent(), nullptr);
    EXPECT_EQ(gm().CountCheck(), 0);
}

} // namespace
