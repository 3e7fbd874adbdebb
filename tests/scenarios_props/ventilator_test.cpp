// The fan: the body of every collider's own object that enters falls upwards from then on; a
// collider whose body sits on a parent object is not blown, and no reset undoes the change.

#include <string>
#include <vector>

#include "props/ventilator.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;

// Both templates start at gravityScale 0.5 and differ only in where the collider sits: "ball" has
// it beside its Rigidbody, while "rider" has its body on the root and its only collider on the
// child Seat. That difference decides whether the fan acts.
class Fans : public PropsTest {
protected:
    Fans() {
        content.c.templ("ball", R"({"name": "Ball", "components": [
            {"type": "Rigidbody", "gravityScale": 0.5}, {"type": "CircleCollider", "radius": 0.2}]})");
        content.c.templ("rider", R"({"name": "Rider", "components": [
            {"type": "Rigidbody", "gravityScale": 0.5}], "children": [
            {"name": "Seat", "components": [{"type": "BoxCollider", "size": [0.3, 0.3]}]}]})");
        // The trigger is 3 by 2 around (0, 2), so it spans x -1.5 to 1.5 and y 1 to 3; objects
        // spawned at (0, 2) start in its middle.
        content.c.scene("fan", levelScene(R"(
            {"name": "Fan", "position": [0, 2], "components": [
                {"type": "BoxCollider", "size": [3, 2], "isTrigger": true},
                {"type": "Ventilator"}]})"));
    }
    // Walks the tree with an explicit stack, root included, and goes on into the children of
    // objects without a body. The pointers are valid only while the spawned object lives.
    static std::vector<host::Rigidbody*> bodies(host::GameObject& root) {
        std::vector<host::Rigidbody*> out;
        std::vector<host::GameObject*> stack{&root};
        while (!stack.empty()) {
            host::GameObject* o = stack.back();
            stack.pop_back();
            if (auto* rb = o->getComponent<host::Rigidbody>()) out.push_back(rb);
            for (host::GameObject* c : o->children())
                stack.push_back(c);
        }
        return out;
    }
};

TEST_F(Fans, BlowsUpEveryBodyWhoseOwnColliderEntersForGood) {
    struct Case {
        const char* name;
        const char* templ;
        float gravityAfter;
    };
    // The rider's 0.5 is the value set on every body before the run, so that row expects no change
    // at all.
    const Case cases[] = {
        {"a body with its own collider", "ball", -1.0f},
        {"every link of the bacon", "bacon", -1.0f},
        {"a collider whose body is on the parent", "rider", 0.5f},
    };
    open("fan");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::GameObject* o = spawn(c.templ, {0.0f, 2.0f, 0.0f});
        std::vector<host::Rigidbody*> rbs = bodies(*o);
        ASSERT_FALSE(rbs.empty());
        // Set before the first frame, so that each case starts from the same scale and a later -1
        // can only have come during the run.
        for (host::Rigidbody* rb : rbs)
            rb->setGravityScale(0.5f);
        session->runFrames(3);
        for (host::Rigidbody* rb : rbs)
            EXPECT_FLOAT_EQ(rb->gravityScale, c.gravityAfter);

        attemptReset();
        session->runFrames(20);
        for (host::Rigidbody* rb : rbs)
            EXPECT_FLOAT_EQ(rb->gravityScale, c.gravityAfter);
        if (c.gravityAfter < 0.0f) {
            for (host::Rigidbody* rb : rbs)
                EXPECT_GT(rb->velocity().y, 0.0f); // it rises
        }
        // Must come after the last use of rbs; it also clears the spot where the next case spawns.
        engine().destroy(o);
        session->runFrames(1);
    }
}

} // namespace
