// The saws and their run-wide flag: the first link to enter a saw replaces the whole bacon with
// one copy of the cut pieces; after that no saw of any level cuts until an end sensor lands on
// the floor. Attempt resets and scene changes leave the flag alone; a new run starts armed.

#include "props/saw.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Saw;

const host::Vec3 kSawA{-2.0f, 2.0f, 0.0f};
const host::Vec3 kSawB{2.0f, 2.0f, 0.0f};
const host::Vec3 kClear{0.0f, 5.0f, 0.0f}; // away from both saws

class Saws : public PropsTest {
protected:
    Saws() {
        content.c.templ("cut", R"({"name": "CutBacon"})");
        // An object with an end sensor: a solid box to land with, a trigger box to meet the floor.
        content.c.templ("faller", R"({"name": "Faller", "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [0.5, 0.5]},
            {"type": "BoxCollider", "size": [0.6, 0.6], "isTrigger": true}, {"type": "EndCheck"}]})");
        const char* saws = R"(
            {"name": "SawA", "position": [-2, 2], "components": [
                {"type": "CircleCollider", "radius": 0.5, "isTrigger": true},
                {"type": "Saw", "cutBacon": "cut"}]},
            {"name": "SawB", "position": [2, 2], "components": [
                {"type": "CircleCollider", "radius": 0.5, "isTrigger": true},
                {"type": "Saw", "cutBacon": "cut", "cutPos": "SawB"}]})";
        content.c.scene("saws", levelScene(saws));
        content.c.scene("saws_again", levelScene(saws));
    }
    /// The game's bacon, hanging at `at`.
    host::Ref<host::GameObject> bacon(host::Vec3 at) {
        host::GameObject* b = spawn("bacon", at);
        hang(*b);
        return host::Ref<host::GameObject>(b);
    }
    host::GameObject* cutCopy() {
        for (auto& o : engine().objects())
            if (o->name == "CutBacon" && !o->destroyRequested()) return o.get();
        return nullptr;
    }
};

TEST_F(Saws, TheFirstCutDisarmsEverySawUntilTheEndSensorLands) {
    open("saws");
    EXPECT_FALSE(Saw::isCollided);

    // All five links enter in the same step: one cut.
    auto first = bacon(kSawA);
    session->runFrames(3);
    EXPECT_TRUE(Saw::isCollided);
    EXPECT_FALSE(first);
    ASSERT_EQ(countNamed("CutBacon"), 1u);
    host::GameObject* pieces = cutCopy();
    EXPECT_NEAR(pieces->position().y, kSawA.y, 0.01f); // where a link was
    EXPECT_NEAR(pieces->position().x, kSawA.x, 0.7f);
    EXPECT_FLOAT_EQ(pieces->rotation(), 0.0f);

    // The other saw does not cut, nor does an attempt reset re-arm it.
    auto second = bacon(kSawB);
    session->runFrames(3);
    EXPECT_TRUE(second);
    attemptReset();
    EXPECT_TRUE(Saw::isCollided);

    // Nor does another level.
    change("saws_again");
    EXPECT_TRUE(Saw::isCollided);
    auto third = bacon(kSawA);
    session->runFrames(3);
    EXPECT_TRUE(third);
    EXPECT_EQ(countNamed("CutBacon"), 0u);

    // The end sensor re-arms every saw.
    host::Ref<host::GameObject> faller(spawn("faller", {0.0f, -6.5f, 0.0f}));
    ASSERT_TRUE(session->runUntil([] { return !Saw::isCollided; }, 120));
    third->setPosition(kClear);
    session->runFrames(2);
    third->setPosition(kSawB);
    session->runFrames(3);
    EXPECT_FALSE(third);
    EXPECT_TRUE(Saw::isCollided);
    EXPECT_EQ(countNamed("CutBacon"), 1u);
}

TEST_F(Saws, OnlyChainLinksAreCutAndANewRunStartsArmed) {
    open("saws");
    host::Ref<host::GameObject> probe(spawn("probe", kSawA));
    session->runFrames(3);
    EXPECT_TRUE(probe);
    EXPECT_FALSE(Saw::isCollided);

    bacon(kSawA);
    session->runFrames(3);
    ASSERT_TRUE(Saw::isCollided);
    open("saws"); // a new run
    EXPECT_FALSE(Saw::isCollided);
}

} // namespace
