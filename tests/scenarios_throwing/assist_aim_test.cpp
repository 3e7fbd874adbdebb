// Tap and keyboard aiming on small fixture levels. Gravity-free stand-ins hang where the level
// controller spawns them, so a throw's velocity change (F / m × 0.02 s) reads off the force
// exactly: the same aim must give what the same swipe gives, for every kind of throwable.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "knife/knife.hpp"
#include "support/content_fixture.hpp"
#include "throwing/aimable.hpp"
#include "throwing/assist_aim.hpp"
#include "throwing/drag_object.hpp"

namespace {

using tossaro::Aimable;
using tossaro::AssistAim;
using tossaro::GameManager;
using tossaro::Session;

constexpr float kStep = 0.02f;         // seconds per physics step
constexpr host::Vec2 kTap{0.0f, 4.0f}; // the tap that starts the level
constexpr float kReach = 4.0f;         // lineLength of every stand-in

std::string levelScene(const std::string& item) {
    // checkCount 5 keeps the win card (a modal) away; a Bacon level spawns nothing extra.
    return R"({"objects": [
        {"template": "main_camera"}, {"template": "audio_manager"},
        {"template": "platform"}, {"template": "floor"},
        {"name": "GameManager", "components": [{"type": "GameManager", "item": ")" +
           item + R"(", "checkType": "Bacon", "checkCount": 5, "commonData": "Common"}]},
        {"name": "Aim", "components": [{"type": "AssistAim"}]}]})";
}

struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("floor");
        c.gameSounds();
        c.record("Common", R"({"type": "Common", "levels": [false, false, false, false, false],
            "soundOn": true, "VibrateOn": true})");
        // The bottle's and bacon's formula: throwForce × drag + baseForce.
        c.templ("bottle", R"({"name": "Bottle", "tag": "Bottle", "components": [
            {"type": "Rigidbody", "mass": 2, "gravityScale": 0, "linearDamping": 0, "angularDamping": 0},
            {"type": "BoxCollider", "size": [0.4, 1.0]},
            {"type": "LineRenderer", "points": [[0, 0], [0, 0]]},
            {"type": "DragObject", "rb": ".", "checkRb": ".", "throwForce": 110, "baseForce": 120,
             "lineLength": 4}]})");
        // A composite: the throw sits on a child link.
        c.templ("bacon", R"({"name": "Bacon", "children": [
            {"name": "Link0", "tag": "rope2D", "position": [-0.3, 0], "components": [
                {"type": "Rigidbody", "mass": 0.5, "gravityScale": 0},
                {"type": "BoxCollider", "size": [0.28, 0.16]}]},
            {"name": "Link1", "tag": "rope2D", "components": [
                {"type": "Rigidbody", "mass": 0.5, "gravityScale": 0, "linearDamping": 0},
                {"type": "BoxCollider", "size": [0.28, 0.16]},
                {"type": "LineRenderer", "points": [[0, 0], [0, 0]]},
                {"type": "DragObject", "rb": ".", "checkRb": ".", "soundType": "BACON",
                 "throwForce": 110, "baseForce": 120, "lineLength": 4}]}]})");
        // The knife's own formula: swipeForce × drag + 100.
        c.templ("knife", R"({"name": "Knife", "tag": "Knife", "components": [
            {"type": "Rigidbody", "mass": 0.5, "gravityScale": 0, "linearDamping": 0, "angularDamping": 0},
            {"type": "BoxCollider", "size": [0.7, 0.14]},
            {"type": "LineRenderer", "points": [[0, 0], [0, 0]]},
            {"type": "Knife", "swipeForce": 60, "lineLength": 4}]})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
        c.scene("bottle", levelScene("bottle"));
        c.scene("bacon", levelScene("bacon"));
        c.scene("knife", levelScene("knife"));
    }
};

struct Kind {
    const char* name; // also the scene
    float mass;       // of the body that takes the throw
    float perUnit;    // force per world unit of drag
    float base;       // force of every throw
};
const Kind kKinds[] = {
    {"bottle", 2.0f, 110.0f, 120.0f},
    {"bacon", 0.5f, 110.0f, 120.0f},
    {"knife", 0.5f, 60.0f, 100.0f},
};

class Aiming : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<Session> session;

    // Opens a level and starts it; the stand-in hangs above the platform's trigger area, so
    // throwing is allowed by hand.
    void start(const std::string& scene, bool assist) {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time: a new engine resets the run-wide state
        session = std::make_unique<Session>(config);
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(1);
        ASSERT_EQ(session->engine().activeSceneName(), scene) << session->engine().lastLoadError();
        uint64_t f = session->frame();
        session->press(f, kTap);
        session->release(f + 1, kTap);
        session->runFrames(4);
        ASSERT_TRUE(gm().IsStarted());
        ASSERT_NE(throwable(), nullptr);
        gm().commonData->assistOn = assist;
        gm().CanThrow() = true;
    }
    GameManager& gm() { return *GameManager::Instance; }
    AssistAim& aim() { return *session->engine().findFirst<AssistAim>(); }
    Aimable* throwable() {
        if (gm().GOHolder.empty() || !gm().GOHolder.back()) return nullptr;
        return gm().GOHolder.back()->getComponentInChildren<Aimable>(true);
    }
    host::Component& component() { return dynamic_cast<host::Component&>(*throwable()); }
    host::Rigidbody& body() { return *component().gameObject().getComponent<host::Rigidbody>(); }
    host::LineRenderer& line() {
        return *component().gameObject().getComponent<host::LineRenderer>();
    }
    host::Vec2 grip() { return throwable()->aimOrigin().xy(); }

    void tap(host::Vec2 world) {
        uint64_t f = session->frame();
        session->press(f, world);
        session->release(f + 1, world);
        session->runFrames(2);
    }
    void key(host::Key k) {
        session->key(session->frame(), k);
        session->runFrames(2);
    }
    // The velocity after the throw's physics step.
    host::Vec2 velocityAfterThrow() {
        session->runFrames(3);
        return body().velocity();
    }
    // The velocity a force F gives the body in one step.
    static host::Vec2 expected(const Kind& k, host::Vec2 drag) {
        float length = std::min(drag.length(), kReach);
        return drag.normalized() * ((k.perUnit * length + k.base) / k.mass * kStep);
    }
};

void expectNear(host::Vec2 actual, host::Vec2 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(Aiming, TheSameVectorThrowsWithTheSwipesForceForEveryKindOfThrowable) {
    const host::Vec2 drags[] = {{2.5f, 1.5f}, {0.6f, 2.2f}, {5.0f, -1.0f} /* past the reach */};
    for (const Kind& k : kKinds)
        for (host::Vec2 drag : drags) {
            SCOPED_TRACE(std::string(k.name) + " drag " + std::to_string(drag.x) + ", " +
                         std::to_string(drag.y));
            start(k.name, false);
            host::Vec2 from = grip();
            session->swipe(session->frame(), from, from + drag, 4);
            session->runFrames(6);
            ASSERT_FALSE(gm().CanThrow()) << "the swipe threw";
            host::Vec2 swiped = velocityAfterThrow();
            expectNear(swiped, expected(k, drag), 1e-3f);

            start(k.name, true);
            tap(grip()); // takes the throwable
            ASSERT_TRUE(aim().aiming());
            tap(grip() + drag);
            ASSERT_TRUE(aim().aimReady());
            EXPECT_TRUE(gm().CanThrow()) << "aiming throws nothing";
            expectNear(body().velocity(), {}, 0.0f);
            aim().Throw(); // the throw button's handler
            EXPECT_FALSE(gm().CanThrow());
            host::Vec2 tapped = velocityAfterThrow();
            expectNear(tapped, swiped, 1e-4f);
        }
}

TEST_F(Aiming, TapsShowTheAimAndOnlyTheThrowButtonThrows) {
    start("bottle", true);
    host::Vec2 g = grip();
    // A swipe that begins on the throwable takes it and throws nothing.
    session->swipe(session->frame(), g, g + host::Vec2{3.0f, 2.0f}, 4);
    session->runFrames(6);
    EXPECT_TRUE(gm().CanThrow());
    expectNear(body().velocity(), {}, 0.0f);
    ASSERT_TRUE(aim().aiming());
    EXPECT_FALSE(aim().aimReady()) << "no aim before a tap sets one";

    // A drag sets the aim as it goes; the line shows it, clamped to the reach.
    uint64_t f = session->frame();
    session->press(f, g + host::Vec2{1.5f, 0.0f}); // beyond the grab radius
    session->move(f + 1, g + host::Vec2{6.0f, 8.0f});
    session->runFrames(2);
    ASSERT_TRUE(aim().aimReady());
    expectNear(line().position(1).xy(), g + host::Vec2{0.6f, 0.8f} * kReach, 1e-3f);
    session->release(session->frame(), g + host::Vec2{6.0f, 8.0f});
    session->runFrames(2);
    {
        SCOPED_TRACE("the aim stays drawn after the release");
        expectNear(line().position(1).xy(), g + host::Vec2{0.6f, 0.8f} * kReach, 1e-3f);
    }
    EXPECT_NEAR(aim().aimLength(), kReach, 1e-4f);

    // Tapping the throwable again lets it go: the line collapses and nothing is thrown.
    tap(g);
    EXPECT_FALSE(aim().aiming());
    expectNear(line().position(1).xy(), grip(), 1e-4f);
    aim().Throw();
    EXPECT_TRUE(gm().CanThrow());

    // Taken again, it keeps no aim from before a throw; after a throw the aim is kept for the
    // next attempt's throwable.
    tap(g);
    tap(g + host::Vec2{2.0f, 2.0f});
    aim().Throw();
    EXPECT_FALSE(gm().CanThrow());
    EXPECT_FALSE(aim().aiming());
    gm().LevelReset(); // a miss: the next throwable waits
    session->runFrames(2);
    gm().CanThrow() = true;
    tap(grip());
    ASSERT_TRUE(aim().aimReady()) << "the last aim is ready at once";
    EXPECT_NEAR(aim().aimLength(), std::sqrt(8.0f), 1e-4f);
}

TEST_F(Aiming, SwitchedOffTheOldSwipeThrowsAgain) {
    start("bottle", true);
    host::Vec2 g = grip();
    tap(g);
    ASSERT_TRUE(aim().aiming());
    gm().commonData->assistOn = false;
    // A swipe takes over from the aim.
    session->swipe(session->frame(), g, g + host::Vec2{2.0f, 1.0f}, 4);
    session->runFrames(6);
    EXPECT_FALSE(aim().aiming());
    EXPECT_FALSE(gm().CanThrow());
}

TEST_F(Aiming, KeysTakeAimAndThrowWithOrWithoutTapAiming) {
    for (bool assist : {false, true}) {
        SCOPED_TRACE(assist ? "tap aiming on" : "tap aiming off");
        start("bacon", assist);
        const Kind& k = kKinds[1];
        // An arrow takes the throwable with the first aim: 45° and half the reach (at most 2),
        // here one length step longer.
        key(host::Key::Right);
        ASSERT_TRUE(aim().aimReady());
        EXPECT_TRUE(gm().assistAiming);
        EXPECT_NEAR(aim().aimLength(), 2.0f + AssistAim::kLengthStep, 1e-5f);
        key(host::Key::Left);
        key(host::Key::Left);
        key(host::Key::Up);
        key(host::Key::Up);
        key(host::Key::Up);
        key(host::Key::Down);
        float degrees = 45.0f + 2.0f * AssistAim::kTurnStepDegrees;
        float length = 2.0f - AssistAim::kLengthStep;
        float r = degrees * std::numbers::pi_v<float> / 180.0f;
        host::Vec2 want{std::cos(r), std::sin(r)};
        expectNear(aim().aimDirection(), want, 1e-5f);
        EXPECT_NEAR(aim().aimLength(), length, 1e-5f);
        expectNear(line().position(1).xy(), grip() + want * length, 1e-3f);
        EXPECT_TRUE(gm().CanThrow()) << "aiming throws nothing";

        key(host::Key::Enter);
        EXPECT_FALSE(gm().CanThrow());
        expectNear(velocityAfterThrow(), expected(k, want * length), 1e-3f);
    }
}

TEST_F(Aiming, AHeldKeyTurnsSteadilyAfterAShortDelay) {
    start("bottle", false);
    key(host::Key::Enter); // Enter takes the throwable with the first aim
    ASSERT_TRUE(aim().aimReady());
    ASSERT_TRUE(gm().CanThrow()) << "taking is not throwing";
    uint64_t f = session->frame();
    session->input().add(tossaro::keyAt(f, host::InputEvent::Type::KeyDown, host::Key::Down));
    session->input().add(tossaro::keyAt(f + 60, host::InputEvent::Type::KeyUp, host::Key::Down));
    session->runFrames(61);
    // One step, then 0.7 s of the held rate (60 frames of 1/60 s, less the delay).
    float turned = AssistAim::kTurnStepDegrees +
                   AssistAim::kTurnDegreesPerSecond * (59.0f / 60.0f - AssistAim::kRepeatDelay);
    float angle = std::atan2(aim().aimDirection().y, aim().aimDirection().x) * 180.0f /
                  std::numbers::pi_v<float>;
    EXPECT_NEAR(angle, 45.0f - turned, 0.6f);
    EXPECT_TRUE(gm().CanThrow());
}

} // namespace
