// The rising balloon: 3.5 units/s along its own up direction, wrapping from above y = 8 to
// y = −7.1 in the same frame (also while stopped); a chain link stops it, a reset sets it rising
// from the bottom and keeps x, z and rotation.

#include <cmath>

#include "props/balloon.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Balloon;

// About 0.0583 units. The expected positions below hold only while runFrames(1) advances the game
// by 1/60 s.
constexpr float kFrameRise = 3.5f / 60.0f; // one headless frame

// The tolerance is far below one frame's rise, so a skipped or doubled step fails the comparison.
void expectNear(host::Vec3 actual, host::Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class Balloons : public PropsTest {
protected:
    Balloons() {
        content.c.templ("balloon", R"({"name": "Balloon", "components": [
            {"type": "CircleCollider", "radius": 0.5, "isTrigger": true}, {"type": "Balloon"}]})");
        content.c.scene("sky", levelScene());
    }
    // No frame runs in here, so rotation and canMove are both set before the caller's first step
    // moves the balloon.
    Balloon& place(host::Vec3 at, float rotation, bool moving) {
        host::GameObject* o = spawn("balloon", at);
        o->setRotation(rotation);
        Balloon& b = *o->getComponent<Balloon>();
        b.canMove = moving;
        return b;
    }
};

TEST_F(Balloons, RisesAlongItsOwnUpAndWrapsFromTheTopInTheSameFrame) {
    struct Case {
        const char* name;
        host::Vec3 start;
        float rotation; // degrees
        bool moving;
        host::Vec3 after; // one frame later
    };
    // One step takes 7.9 to about 7.958, still under 8, but 7.99 to about 8.048, which wraps to
    // exactly −7.1: the overshoot is not carried over. Positive rotation turns counterclockwise,
    // so at 90 degrees the balloon's up is −x.
    const Case cases[] = {
        {"rising below the top", {0.5f, 7.9f, 0.3f}, 0.0f, true, {0.5f, 7.9f + kFrameRise, 0.3f}},
        {"rising past the top", {0.5f, 7.99f, 0.3f}, 0.0f, true, {0.5f, -7.1f, 0.3f}},
        {"stopped above the top", {-1.0f, 9.0f, 0.3f}, 0.0f, false, {-1.0f, -7.1f, 0.3f}},
        {"stopped below the top", {-1.0f, 5.0f, 0.0f}, 0.0f, false, {-1.0f, 5.0f, 0.0f}},
        {"tilted a quarter turn left", {0.0f, 0.0f, 0.0f}, 90.0f, true, {-kFrameRise, 0.0f, 0.0f}},
        {"upside down", {2.0f, 0.0f, 0.0f}, 180.0f, true, {2.0f, -kFrameRise, 0.0f}},
    };
    open("sky");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Balloon& b = place(c.start, c.rotation, c.moving);
        session->runFrames(1);
        expectNear(b.gameObject().position(), c.after);
        EXPECT_EQ(b.canMove, c.moving);
        // Each case removes its balloon and runs a frame before the next is placed; b must not be
        // used after this.
        engine().destroy(&b.gameObject());
        session->runFrames(1);
    }
}

TEST_F(Balloons, ALinkStopsItAndAResetSendsItRisingFromTheBottom) {
    open("sky");
    Balloon& b = place({1.0f, 0.0f, 0.2f}, 20.0f, true);
    host::GameObject& self = b.gameObject();
    // Anything else passes without stopping it.
    spawn("probe", self.position());
    session->runFrames(5);
    EXPECT_TRUE(b.canMove);

    // The position is read afresh because the balloon has risen for five frames; the link has to
    // appear where it is now.
    spawn("chain", self.position());
    session->runFrames(3);
    ASSERT_FALSE(b.canMove);
    host::Vec3 stopped = self.position();
    session->runFrames(20);
    expectNear(self.position(), stopped);

    // No frame runs between the reset and these checks, so they see the bottom position before any
    // new rise.
    attemptReset();
    EXPECT_TRUE(b.canMove);
    expectNear(self.position(), {stopped.x, -7.1f, stopped.z});
    EXPECT_FLOAT_EQ(self.rotation(), 20.0f);
    session->runFrames(1);
    // At 20 degrees up is (−sin, cos), so one frame moves the balloon about −0.020 in x and +0.055
    // in y.
    float a = 20.0f * host::kDegToRad;
    expectNear(self.position(),
               {stopped.x - kFrameRise * std::sin(a), -7.1f + kFrameRise * std::cos(a), stopped.z});
}

} // namespace
