// The swinging bar: in every physics step its x follows a triangle wave of the game time between
// 2.0 and 2.5 (one swing in 2/3 s); a chain link stops it, and after a reset it resumes where
// the wave is at that time, not where it stopped.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "props/stick.hpp"
#include "props_fixture.hpp"

namespace {

using namespace props_test;
using tossaro::Stick;

// The game time of the latest physics step, and of every step with the bar's x in it (made after
// the bar, it runs after it in each step).
class StepClock final : public host::Component {
public:
    float lastStep = -1.0f;
    std::vector<std::pair<float, float>> steps; // time, bar x
    void fixedUpdate() override {
        lastStep = engine().clock().time();
        if (host::GameObject* bar = engine().findObject("Stick"))
            steps.emplace_back(lastStep, bar->position().x);
    }
};

// Written out here rather than taken from the bar, so that a wrong wave shows.
float expectedX(float t) {
    float s = std::fmod(t * 1.5f, 1.0f);
    return 2.0f + 0.5f - std::fabs(s - 0.5f);
}

class Bars : public PropsTest {
protected:
    Bars() {
        content.c.scene("bar", levelScene(R"(
            {"name": "Stick", "position": [2, -1, 0.4], "components": [
                {"type": "BoxCollider", "size": [0.2, 1], "isTrigger": true},
                {"type": "Stick", "moveSpeed": 3}]})"));
    }
    void SetUp() override {
        open("bar");
        clock = engine().createObject("Clock")->addComponent<StepClock>();
    }
    Stick& bar() { return component<Stick>("Stick"); }
    host::Vec3 at() { return bar().gameObject().position(); }
    StepClock* clock = nullptr;
};

TEST_F(Bars, FollowsTheWaveOfTheGameTimeAlongX) {
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i < 45; ++i) { // 0.75 s: more than one swing
        session->runFrames(1);
        ASSERT_GE(clock->lastStep, 0.0f);
        EXPECT_NEAR(at().x, expectedX(clock->lastStep), 1e-4f) << "frame " << i;
        EXPECT_FLOAT_EQ(at().y, -1.0f);
        EXPECT_FLOAT_EQ(at().z, 0.4f);
        lowest = std::min(lowest, at().x);
        highest = std::max(highest, at().x);
    }
    EXPECT_LT(lowest, 2.05f);
    EXPECT_GT(highest, 2.45f);
}

TEST_F(Bars, EachOfTheStepsOfASlowFrameHasItsOwnTimeAndPlace) {
    session->runFrames(10);
    clock->steps.clear();
    engine().frame(1.0 / 20.0); // a slow window: 0.05 s, two or three steps in one frame
    ASSERT_GE(clock->steps.size(), 2u);
    for (size_t i = 1; i < clock->steps.size(); ++i)
        EXPECT_NEAR(clock->steps[i].first - clock->steps[i - 1].first, 0.02f, 1e-4f);
    for (const auto& [t, x] : clock->steps)
        EXPECT_NEAR(x, expectedX(t), 1e-4f) << "step at " << t;
    EXPECT_NE(clock->steps.front().second, clock->steps.back().second);
    // Outside the steps the clock reads the frame's time again, at or past the last step.
    EXPECT_GE(engine().clock().time(), clock->steps.back().first);
}

TEST_F(Bars, ALinkStopsItAndAResetResumesAtTheWavePositionOfThatTime) {
    // Anything else does not stop it.
    host::GameObject* probe = spawn("probe", at());
    session->runFrames(3);
    EXPECT_TRUE(bar().canMove);
    engine().destroy(probe);

    host::GameObject* chain = spawn("chain", at());
    session->runFrames(2);
    ASSERT_FALSE(bar().canMove);
    float stoppedX = at().x;
    // Wait until the wave has moved well away from where the bar stopped.
    ASSERT_TRUE(session->runUntil(
        [&] { return std::fabs(expectedX(engine().clock().time()) - stoppedX) > 0.15f; }, 60));
    EXPECT_FLOAT_EQ(at().x, stoppedX);

    // The reset removes the bacon, as a real one would.
    engine().destroy(chain);
    attemptReset();
    EXPECT_TRUE(bar().canMove);
    float resetAt = clock->lastStep;
    ASSERT_TRUE(session->runUntil([&] { return clock->lastStep > resetAt; }, 3));
    EXPECT_NEAR(at().x, expectedX(clock->lastStep), 1e-4f);
    EXPECT_GT(std::fabs(at().x - stoppedX), 0.1f);
}

} // namespace
