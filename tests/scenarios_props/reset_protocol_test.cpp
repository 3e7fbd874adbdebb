// The reset protocol of the restorable props: one registration per prop, made when it is created
// and removed when it is switched off, so that a raise restores each prop once, in subscription
// order, and never reaches a prop of an unloaded level.

#include <string>
#include <vector>

#include "props/balloon.hpp"
#include "props/berg.hpp"
#include "props/fire_balloon.hpp"
#include "props/stick.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Balloon;
using tossaro::FireBalloon;

const char* kFireBalloon = R"({"name": "Fire", "tag": "fireBalloon", "components": [
    {"type": "CircleCollider", "radius": 0.4}, {"type": "SpriteRenderer", "sprite": "fire_balloon"},
    {"type": "FireBalloon"}]})";

class ResetProtocol : public PropsTest {
protected:
    ResetProtocol() {
        content.c.templ("balloon", R"({"name": "Balloon", "components": [
            {"type": "CircleCollider", "radius": 0.5, "isTrigger": true}, {"type": "Balloon"}]})");
        content.c.templ("fire", kFireBalloon);
        content.c.templ("arrow", R"({"name": "Arrow", "components": [
            {"type": "Rigidbody", "gravityScale": 0},
            {"type": "BoxCollider", "size": [0.8, 0.1], "isTrigger": true}, {"type": "Arrow"}]})");
        content.c.scene("empty", levelScene());
        content.c.scene("fire_only", levelScene(kFireBalloon));
        // One of each restorable prop, and a fire balloon whose component starts switched off.
        content.c.scene("every_prop", levelScene(R"(
            {"name": "Balloon", "position": [-2, 0], "components": [
                {"type": "CircleCollider", "radius": 0.5, "isTrigger": true}, {"type": "Balloon"}]},
            {"name": "Stick", "position": [2, 0], "components": [
                {"type": "BoxCollider", "size": [0.2, 1], "isTrigger": true}, {"type": "Stick"}]},
            {"name": "Fire", "position": [0, 3], "components": [
                {"type": "CircleCollider", "radius": 0.4}, {"type": "SpriteRenderer"},
                {"type": "FireBalloon"}]},
            {"name": "Sleeper", "position": [0, 5], "components": [
                {"type": "CircleCollider", "radius": 0.4}, {"type": "SpriteRenderer"},
                {"type": "FireBalloon", "enabled": false}]},
            {"name": "Berg", "position": [3, 3], "components": [
                {"type": "BoxCollider", "size": [1, 1], "isTrigger": true},
                {"type": "Berg", "berg": "marker", "spawnPos": "Berg"}]},
            {"name": "Arrowing", "position": [-3, 3], "components": [
                {"type": "BoxCollider", "size": [1, 1], "isTrigger": true},
                {"type": "Arrowing", "arrow": "arrow"}]})"));
    }
    static void pop(FireBalloon& fire) {
        fire.cc2d->setTrigger(true);
        fire.sr->show(false);
    }
    static bool popped(const FireBalloon& fire) {
        return fire.cc2d->trigger() && !fire.sr->visible();
    }
};

TEST_F(ResetProtocol, OneRaiseRunsEachHandlerOnceInTheOrderThePropsSubscribed) {
    open("empty");
    ASSERT_EQ(DragObject::LevelReset.size(), 0u);
    Balloon* balloon = nullptr;
    FireBalloon* fire = nullptr;
    std::vector<std::string> seen; // per observer: B/b balloon restored or not, F/f the same
    auto look = [&] {
        seen.push_back(std::string(balloon->canMove ? "B" : "b") + (popped(*fire) ? "f" : "F"));
    };
    // Observers registered before, between and after the two props.
    int before = 0, between = 0, after = 0;
    DragObject::LevelReset.add(&before, look);
    balloon = spawn("balloon", {0.0f, 0.0f, 0.0f})->getComponent<Balloon>();
    DragObject::LevelReset.add(&between, [&] {
        look();
        balloon->canMove = false; // stays so unless the balloon's handler ran again
    });
    fire = spawn("fire", {2.0f, 0.0f, 0.0f})->getComponent<FireBalloon>();
    DragObject::LevelReset.add(&after, look);
    ASSERT_EQ(DragObject::LevelReset.size(), 5u);

    balloon->canMove = false;
    pop(*fire);
    DragObject::LevelReset.raise();
    EXPECT_EQ(seen, (std::vector<std::string>{"bf", "Bf", "bF"}));
    EXPECT_FALSE(balloon->canMove);
    EXPECT_EQ(logs("Do it..."), 1);
    for (int* observer : {&before, &between, &after})
        DragObject::LevelReset.remove(observer);
}

TEST_F(ResetProtocol, HandlersOfAnUnloadedLevelAreNeverCalled) {
    open("every_prop");
    // The switched-off fire balloon was created too, so it subscribed.
    EXPECT_EQ(DragObject::LevelReset.size(), 6u);
    pop(component<FireBalloon>("Sleeper"));
    DragObject::LevelReset.raise();
    EXPECT_FALSE(popped(component<FireBalloon>("Sleeper")));
    EXPECT_EQ(logs("Do it..."), 2);

    change("fire_only");
    // Only the new level's fire balloon is left: also the one that was never switched on (and so
    // never switched off) is gone from the list.
    EXPECT_EQ(DragObject::LevelReset.size(), 1u);
    EXPECT_EQ(logs("Dis Called"), 1); // the Berg, switched off by the unload
    pop(component<FireBalloon>("Fire"));
    DragObject::LevelReset.raise();
    EXPECT_EQ(logs("Do it..."), 3);
    EXPECT_FALSE(popped(component<FireBalloon>("Fire")));

    change("empty");
    EXPECT_EQ(DragObject::LevelReset.size(), 0u);
    DragObject::LevelReset.raise();
    EXPECT_EQ(logs("Do it..."), 3);
}

TEST_F(ResetProtocol, APropSwitchedOffStaysUnsubscribedWhenSwitchedOnAgain) {
    struct Case {
        const char* name;
        void (*off)(FireBalloon&);
        void (*on)(FireBalloon&);
    };
    const Case cases[] = {
        {"object deactivated", [](FireBalloon& f) { f.gameObject().setActive(false); },
         [](FireBalloon& f) { f.gameObject().setActive(true); }},
        {"component disabled", [](FireBalloon& f) { f.setEnabled(false); },
         [](FireBalloon& f) { f.setEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("fire_only");
        FireBalloon& fire = component<FireBalloon>("Fire");
        pop(fire);
        DragObject::LevelReset.raise();
        ASSERT_FALSE(popped(fire)); // restored while on
        ASSERT_EQ(logs("Do it..."), 1);

        c.off(fire);
        EXPECT_EQ(DragObject::LevelReset.size(), 0u);
        pop(fire);
        DragObject::LevelReset.raise();
        EXPECT_TRUE(fire.cc2d->trigger());

        c.on(fire);
        session->runFrames(2);
        EXPECT_EQ(DragObject::LevelReset.size(), 0u);
        DragObject::LevelReset.raise();
        EXPECT_TRUE(popped(fire));
        EXPECT_EQ(logs("Do it..."), 1);

        // Switching it off again removes nothing else.
        int other = 0;
        DragObject::LevelReset.add(&other, [] {});
        c.off(fire);
        EXPECT_EQ(DragObject::LevelReset.size(), 1u);
        DragObject::LevelReset.remove(&other);
    }
}

} // namespace
