// Restart: a press on its object reloads the scene; three fingers reload it in every frame they
// stay, two never do.

#include "sandbox_fixture.hpp"

namespace sandbox_test {
namespace {

constexpr Vec2 kButtonAt{0.0f, 2.0f};

json restartButton() {
    return objectAt(
        "Again", kButtonAt,
        json::array({{{"type", "BoxCollider"}, {"size", {1, 1}}}, {{"type", "Restart"}}}));
}

class RestartTest : public SandboxTest {};

TEST_F(RestartTest, PressOnItsObjectReloadsTheScene) {
    open({restartButton()});
    size_t loads = sceneLoads();
    event(InputEvent::Type::Press, {2.0f, -2.0f}, 2); // elsewhere
    event(InputEvent::Type::Release, {2.0f, -2.0f}, 2);
    EXPECT_EQ(sceneLoads(), loads);
    event(InputEvent::Type::Press, kButtonAt + Vec2{0.3f, -0.3f}, 2);
    EXPECT_EQ(sceneLoads(), loads + 1);
    EXPECT_EQ(engine().activeSceneName(), "lab");
    EXPECT_EQ(engine().activeSceneIndex(), 1);
}

TEST_F(RestartTest, ThreeFingersReloadInEveryFrameTheyStayTwoDoNot) {
    for (int fingers : {2, 3}) {
        SCOPED_TRACE(fingers);
        open({restartButton()});
        size_t loads = sceneLoads();
        // Away from the button, so that only the count matters.
        for (int id = 0; id < fingers; ++id)
            session->input().add([&] {
                tossaro::ScriptedEvent e =
                    tossaro::pointerAt(now(), InputEvent::Type::TouchDown, {-2.0f + id, -3.0f});
                e.event.touchId = id;
                return e;
            }());
        session->runFrames(4);
        for (int id = 0; id < fingers; ++id) {
            tossaro::ScriptedEvent e =
                tossaro::pointerAt(now(), InputEvent::Type::TouchUp, {-2.0f + id, -3.0f});
            e.event.touchId = id;
            session->input().add(e);
        }
        session->runFrames(3);
        EXPECT_EQ(sceneLoads() - loads, fingers == 3 ? 4u : 0u);
        EXPECT_EQ(engine().activeSceneName(), "lab");
    }
}

} // namespace
} // namespace sandbox_test
