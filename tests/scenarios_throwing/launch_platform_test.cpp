// The launch platform, the pointer's drag line and the keyboard test thrower on small fixture
// levels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "support/content_fixture.hpp"
#include "throwing/drag_object.hpp"
#include "throwing/platform.hpp"

namespace {

using nlohmann::json;
using tossaro::GameManager;
using tossaro::Session;

// Turns an expected force into an expected speed: one step changes velocity by force / mass *
// kStep.
constexpr float kStep = 0.02f; // seconds per physics step
constexpr float kFrame = static_cast<float>(Session::kFrameSeconds);
// The tests press and release at this same point, so the tap carries no drag.
constexpr host::Vec2 kTap{0.0f, 4.0f};
// Bodies are teleported here to leave the platform's trigger area, so the exit does not depend on
// a flight path.
const host::Vec3 kFarAway{3.0f, 3.0f, 0.0f};
// The centre of the platform's trigger area, from the platform's position.
const host::Vec3 kTriggerCentre{0.8f, 0.5f, 0.0f};

struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("bottle");
        c.gameSounds();
        c.record("Common",
                 R"({"type": "Common", "levels": [false, false, false, false, false, false],
            "soundOn": true, "VibrateOn": true})");
        // Gravity-free and untagged unless a test tags it.
        c.templ("probe", R"({"name": "Probe", "components": [
            {"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider", "size": [0.3, 0.3]}]})");
        // Each link is 0.3 wide and the links sit 0.45 apart, which leaves gaps of 0.15. No joint
        // ties them together, so a test can move one out of the trigger area and leave the others
        // inside.
        const char* link = R"({"type": "Rigidbody", "mass": 0.2, "gravityScale": 0},
            {"type": "BoxCollider", "size": [0.3, 0.16]})";
        c.templ("chain", std::string(R"({"name": "Chain", "children": [
            {"name": "Link0", "tag": "rope2D", "position": [-0.45, 0], "components": [)") +
                             link + R"(]},
            {"name": "Link1", "tag": "rope2D", "components": [)" +
                             link + R"(]},
            {"name": "Link2", "tag": "rope2D", "position": [0.45, 0], "components": [)" +
                             link + R"(]}]})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
        // checkCount 5: no win framing, which would move the camera.
        c.scene("lab", R"({"objects": [
            {"template": "main_camera"}, {"template": "audio_manager"}, {"template": "platform"},
            {"name": "GameManager", "components": [{"type": "GameManager", "item": "bottle",
                "checkCount": 5, "commonData": "Common"}]}]})");
        // There is no platform here, so no trigger event overwrites the CanThrow values the tests
        // set by hand. The line starts with non-zero points so that finding both at the origin
        // proves they were cleared.
        c.scene("line", R"({"objects": [
            {"template": "main_camera"},
            {"name": "GameManager", "components": [{"type": "GameManager", "item": "probe",
                "checkCount": 5, "commonData": "Common"}]},
            {"name": "PointerLine", "components": [
                {"type": "LineRenderer", "points": [[1, 1], [2, 2]]}, {"type": "DragLine"}]}]})");
        // Without gravity and damping the body keeps exactly the velocity the throw gave it, which
        // lets the test compare velocities for equality 35 frames later.
        c.scene("controller", R"({"objects": [
            {"template": "main_camera"},
            {"name": "Thrower", "position": [-3, 0], "components": [
                {"type": "Rigidbody", "mass": 0.5, "gravityScale": 0, "linearDamping": 0,
                 "angularDamping": 0},
                {"type": "BoxCollider", "size": [0.4, 1.0]},
                {"type": "BottleController"}]}]})");
    }
};

// Shared setup for tests that need a running session. The session is declared after the content,
// so it is destroyed first.
class Launch : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<Session> session;

    // May be called again within a test to start a case from a freshly loaded scene. Pointers and
    // references taken from the earlier session must not be used afterwards.
    void open(const std::string& scene) {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time: a new engine resets the run-wide state
        session = std::make_unique<Session>(config);
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(2);
    }
    // Valid only while a scene with a GameManager is open; the controller scene has none.
    GameManager& gm() { return *GameManager::Instance; }
    host::GameObject& object(const std::string& path) {
        host::GameObject* o = session->engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    host::GameObject* spawn(const std::string& templ, host::Vec3 at) {
        return session->engine().instantiate(session->engine().content().prefab(templ), at, 0.0f);
    }
    // Read from the live platform, because its x is set from the camera at run time and the
    // level's value does not hold.
    host::Vec3 triggerCentre() { return object("Platform").position() + kTriggerCentre; }
    // Tests use this to put the flags in the opposite state of what an event would leave, so that
    // an event that did not happen shows up as unchanged flags.
    void flags(bool canThrow, bool checkWin, bool showLine) {
        gm().CanThrow() = canThrow;
        gm().CheckWin() = checkWin;
        gm().ShowLine() = showLine;
    }
    // Counts since the session was created, not since the last call. The kind is compared first,
    // so the clip is looked up on sound lines only.
    int sounds(const std::string& clip) {
        int n = 0;
        for (const std::string& l : session->trace().lines()) {
            json j = json::parse(l);
            n += j["kind"] == "sound" && j["clip"] == clip;
        }
        return n;
    }
};

// A macro rather than a method, so that a failure is reported at the line of the test that used
// it. The do/while wrapper makes it one statement, which the unbraced if/else below relies on.
#define EXPECT_FLAGS(canThrow, checkWin, showLine)                                                 \
    do {                                                                                           \
        EXPECT_EQ(gm().CanThrow(), canThrow);                                                      \
        EXPECT_EQ(gm().CheckWin(), checkWin);                                                      \
        EXPECT_EQ(gm().ShowLine(), showLine);                                                      \
    } while (0)

TEST(PlatformPlacement, LeftScreenEdgeDependsOnlyOnTheCamera) {
    struct Case {
        int width, height; // screen pixels
        float cameraX, cameraY, halfHeight;
        float startX; // the platform's x in the level data
    };
    // The expected edge is camera x minus half height times aspect. The first case gives 0 - 7.96
    // * 0.5625 = -4.4775, which differs from the start x of -4.48 by more than the tolerance, so a
    // platform that never moved would fail. The last case gives 2 - 5 * 0.5625 = -0.8125.
    const Case cases[] = {
        {540, 960, 0.0f, -0.39f, 7.96f, -4.48f},
        {1080, 1920, 0.0f, -0.39f, 7.96f, 2.0f}, // same aspect, more pixels, placed elsewhere
        {1080, 2340, 0.0f, -0.39f, 7.96f, -4.48f},
        {960, 540, 0.0f, -0.39f, 7.96f, -4.48f},
        {540, 960, 2.0f, 1.0f, 5.0f, -4.48f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " camera x " +
                     std::to_string(c.cameraX) + " start x " + std::to_string(c.startX));
        // Camera and start position are part of the scene text, so each case writes its own
        // content. The scene has no GameManager, so the placement must work without one.
        testing_support::ContentFixture fixture;
        fixture.scene("edge",
                      R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [)" +
                          std::to_string(c.cameraX) + ", " + std::to_string(c.cameraY) +
                          R"(, -10], "components": [{"type": "Camera", "orthographicSize": )" +
                          std::to_string(c.halfHeight) + R"(}]},
            {"name": "Platform", "position": [)" +
                          std::to_string(c.startX) +
                          R"(, -2.5, 0.7], "components": [{"type": "Platform"}]}]})");
        tossaro::SessionConfig config;
        config.contentDir = fixture.dir();
        config.width = c.width;
        config.height = c.height;
        Session session(config);
        ASSERT_TRUE(session.openScene("edge"));
        session.runFrames(1);
        host::Vec3 p = session.engine().findObject("Platform")->position();
        float edge =
            c.cameraX - c.halfHeight * static_cast<float>(c.width) / static_cast<float>(c.height);
        EXPECT_NEAR(p.x, edge, 1e-4f);
        // Only x is adapted to the screen; y and z stay as the level has them.
        EXPECT_FLOAT_EQ(p.y, -2.5f);
        EXPECT_FLOAT_EQ(p.z, 0.7f);
    }
}

TEST_F(Launch, PlatformAnswersOnlyToThrowableTags) {
    struct Case {
        const char* tag;
        bool counts;
    };
    // The lower-case "bottle" shows that the comparison is case-sensitive.
    const Case cases[] = {{"Bottle", true}, {"rope2D", true}, {"Knife", true},  {"Untagged", false},
                          {"Floor", false}, {"End", false},   {"bottle", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        open("lab");
        // Each event would change every one of these.
        flags(false, true, false);
        host::Ref<host::GameObject> probe(spawn("probe", triggerCentre()));
        // Set before the next frame runs, so the first trigger event already sees this tag.
        probe->tag = c.tag;
        session->runFrames(10);
        if (c.counts)
            EXPECT_FLAGS(true, false, true);
        else
            EXPECT_FLAGS(false, true, false);

        // The reverse of what leaving produces. It is set for the tags that do not count as well,
        // so their exit must leave it untouched.
        flags(true, false, true);
        probe->setPosition(kFarAway);
        // Three frames last 0.05 s, which is enough for two physics steps of 0.02 s to notice the
        // exit.
        session->runFrames(3);
        if (c.counts)
            EXPECT_FLAGS(false, true, false);
        else
            EXPECT_FLAGS(true, false, true);
    }
}

// The platform has to keep throwing allowed as long as one tagged body is inside, although each
// link that leaves raises its own exit event.
TEST_F(Launch, CompositeSettlesTheFlagsOnlyWhenItsLastBodyHasLeft) {
    open("lab");
    host::GameObject* chain = spawn("chain", triggerCentre());
    session->runFrames(5);
    EXPECT_FLAGS(true, false, true);
    for (const char* name : {"Link0", "Link1"}) {
        SCOPED_TRACE(name);
        chain->findChild(name)->setPosition(kFarAway);
        // A body still inside keeps throwing allowed after every step.
        for (int i = 0; i < 5; ++i) {
            session->runFrames(1);
            EXPECT_FLAGS(true, false, true);
        }
    }
    // One unit to the side, clear of the two links already parked at kFarAway.
    chain->findChild("Link2")->setPosition(kFarAway + host::Vec3{1.0f, 0.0f, 0.0f});
    session->runFrames(3);
    EXPECT_FLAGS(false, true, false);
}

TEST_F(Launch, ThrowableStillOnThePlatformCanBeThrownAgain) {
    open("lab");
    uint64_t f = session->frame();
    session->press(f, kTap);
    session->release(f + 1, kTap);
    // The bottle falls onto the platform; throwing comes with the stay events.
    ASSERT_TRUE(session->runUntil([&] { return gm().CanThrow(); }, 120));
    host::Ref<host::GameObject> bottle(gm().GOHolder.at(0).get());
    auto* drag = bottle->getComponent<tossaro::DragObject>();
    // Half a second for the bottle to come to rest, so that the position read next is still on it
    // when the presses arrive.
    session->runFrames(30);

    // A throw without drag consumes the throw but leaves the bottle where it is.
    host::Vec2 at = bottle->position().xy();
    f = session->frame();
    session->press(f, at);
    session->release(f + 2, at);
    // Frames f to f + 2, so the release has just been handled when the flags are read.
    session->runFrames(3);
    EXPECT_TRUE(drag->isThrowed);
    EXPECT_FALSE(gm().CanThrow());
    EXPECT_EQ(sounds("swipe"), 1);
    // Two frames last 0.033 s and so contain at least one physics step, whose stay event allows
    // throwing again.
    ASSERT_TRUE(session->runUntil([&] { return gm().CanThrow(); }, 2)); // the next step
    // The bottle never left the trigger area, so no exit event has started the win check.
    EXPECT_FALSE(gm().CheckWin());

    // Ready again: a real swipe throws it off.
    f = session->frame();
    session->press(f, at);
    // The swipe goes up and to the right, 1.4 units on each axis, which is enough to carry the
    // bottle out of the trigger area.
    session->move(f + 1, at + host::Vec2{0.7f, 0.7f});
    session->move(f + 2, at + host::Vec2{1.4f, 1.4f});
    session->release(f + 3, at + host::Vec2{1.4f, 1.4f});
    session->runFrames(4); // up to the release
    EXPECT_FALSE(gm().CanThrow());
    host::Rigidbody& body = *drag->rb.get();
    EXPECT_TRUE(session->runUntil([&] { return body.velocity().length() > 2.0f; }, 2));
    // CheckWin is raised by the exit from the platform, not by the release, so it comes some
    // frames after the throw.
    ASSERT_TRUE(session->runUntil([&] { return gm().CheckWin(); }, 60));
    EXPECT_FALSE(gm().CanThrow());
    EXPECT_GT(bottle->position().y, at.y);
}

TEST_F(Launch, ResetRemovingTheWaitingThrowableForbidsThrowingUntilTheNextOneLands) {
    open("lab");
    uint64_t f = session->frame();
    session->press(f, kTap);
    session->release(f + 1, kTap);
    ASSERT_TRUE(session->runUntil([&] { return gm().CanThrow(); }, 120));
    session->runFrames(10);
    // A Ref turns false once its object is destroyed, so the test can ask whether the reset
    // removed it. A plain pointer would be left dangling.
    host::Ref<host::GameObject> waiting(gm().GOHolder.at(0).get());

    // A miss elsewhere (another throwable on the floor) resets the level while this one still
    // lies on the platform: it is removed and the next one spawns above the platform.
    gm().LevelReset();
    session->runFrames(1);
    EXPECT_FALSE(waiting);
    // The removed bottle must not leave throwing allowed behind it, since the next one is still in
    // the air.
    EXPECT_FALSE(gm().CanThrow());
    EXPECT_FALSE(gm().ShowLine());

    // A swipe while the new one is still falling throws nothing.
    host::Ref<host::GameObject> next(gm().GOHolder.at(0).get());
    ASSERT_TRUE(next);
    auto* drag = next->getComponent<tossaro::DragObject>();
    host::Vec2 at = next->position().xy();
    f = session->frame();
    session->press(f, at);
    session->move(f + 1, at + host::Vec2{0.7f, 0.7f});
    session->release(f + 2, at + host::Vec2{1.4f, 1.4f});
    session->runFrames(4);
    EXPECT_FALSE(drag->isThrowed);
    // The first bottle was never swiped either, so the count for the whole session is still zero.
    EXPECT_EQ(sounds("swipe"), 0);
    EXPECT_FALSE(gm().CanThrow());

    // Landing on the platform allows it again.
    ASSERT_TRUE(session->runUntil([&] { return gm().CanThrow(); }, 120));
    // The swipe made in the air was dropped, not stored for the landing.
    EXPECT_FALSE(drag->isThrowed);
}

TEST_F(Launch, DragLineFollowsThePointerWhileThrowingIsAllowed) {
    open("line");
    host::LineRenderer& line = *object("PointerLine").getComponent<host::LineRenderer>();
    EXPECT_EQ(line.position(0), host::Vec3{});
    EXPECT_EQ(line.position(1), host::Vec3{});
    // x and y come from a screen-to-world conversion and get a tolerance; z must be exactly 0.
    auto expectLine = [&](host::Vec2 from, host::Vec2 to) {
        EXPECT_NEAR(line.position(0).x, from.x, 1e-4f);
        EXPECT_NEAR(line.position(0).y, from.y, 1e-4f);
        EXPECT_NEAR(line.position(1).x, to.x, 1e-4f);
        EXPECT_NEAR(line.position(1).y, to.y, 1e-4f);
        EXPECT_EQ(line.position(0).z, 0.0f);
        EXPECT_EQ(line.position(1).z, 0.0f);
    };
    const host::Vec2 p{1.0f, 2.0f}, q{-1.0f, 3.0f}, r{2.0f, -2.0f};
    gm().CanThrow() = true;
    uint64_t f = session->frame();
    session->press(f, p);
    session->runFrames(1);
    // A press puts both ends on the pointer; later moves shift the second end only.
    expectLine(p, p);
    session->move(f + 1, q);
    session->runFrames(1);
    expectLine(p, q);

    gm().CanThrow() = false;
    session->move(f + 2, r);
    // The move to r is delivered while throwing is forbidden, so the line must stay frozen at q.
    session->runFrames(2);
    expectLine(p, q);
    gm().CanThrow() = true; // the held pointer is at r
    // No new move event is queued, so the line has to take the pointer's current position, not
    // wait for a change.
    session->runFrames(1);
    expectLine(p, r);
}

TEST_F(Launch, DragLineCollapsesOnlyOnAReleaseSeenWhileThrowingIsAllowed) {
    const host::Vec2 p{1.0f, 2.0f}, q{-1.0f, 3.0f};
    for (bool allowedAtRelease : {true, false}) {
        SCOPED_TRACE(allowedAtRelease ? "allowed at the release" : "forbidden at the release");
        open("line");
        host::LineRenderer& line = *object("PointerLine").getComponent<host::LineRenderer>();
        gm().CanThrow() = true;
        uint64_t f = session->frame();
        session->press(f, p);
        session->move(f + 1, q);
        session->release(f + 2, q);
        // Plays the press and the move. The release at f + 2 is still queued, so the flag set next
        // decides how it is seen.
        session->runFrames(2);
        gm().CanThrow() = allowedAtRelease; // as a throw earlier in the same frame would leave it
        session->runFrames(1);
        if (allowedAtRelease) {
            EXPECT_EQ(line.position(0), host::Vec3{});
            EXPECT_EQ(line.position(1), host::Vec3{});
            continue;
        }
        EXPECT_NEAR(line.position(0).x, p.x, 1e-4f);
        EXPECT_NEAR(line.position(1).x, q.x, 1e-4f);
        // It stays until a later release seen while allowed.
        session->runFrames(10);
        EXPECT_NEAR(line.position(1).y, q.y, 1e-4f);
        gm().CanThrow() = true;
        f = session->frame();
        session->press(f, q);
        session->release(f + 1, q);
        // Press at f and release at f + 1, both while allowed, so the leftover line collapses now.
        session->runFrames(2);
        EXPECT_EQ(line.position(0), host::Vec3{});
        EXPECT_EQ(line.position(1), host::Vec3{});
    }
}

TEST_F(Launch, TestThrowerChargesWhileSpaceIsHeldAndThrowsOnce) {
    struct Case {
        int heldFrames;
        float power, height;
    };
    // The values fit a charge from power 152 and height 1 that grows by 3 and 0.8 per second. Half
    // a second gives 152 + 1.5 = 153.5 and 1 + 0.4 = 1.4.
    const Case cases[] = {
        {60, 155.0f, 1.8f}, // one second: force (155, 279)
        {30, 153.5f, 1.4f},
        {1, 152.05f, 1.0f + 0.8f * kFrame},
    };
    // Must equal the Thrower's mass in the controller scene.
    const float mass = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldFrames);
        open("controller");
        auto& thrower = *object("Thrower").getComponent<tossaro::BottleController>();
        host::Rigidbody& body = *thrower.rb2d.get();
        uint64_t f = session->frame();
        session->input().add(tossaro::keyAt(f, host::InputEvent::Type::KeyDown, host::Key::Space));
        session->input().add(
            tossaro::keyAt(f + c.heldFrames, host::InputEvent::Type::KeyUp, host::Key::Space));
        // Stops just before the key-up at f + heldFrames is handled, so the charge is complete but
        // nothing has been thrown.
        session->runFrames(c.heldFrames);
        EXPECT_FALSE(thrower.canJump);
        EXPECT_EQ(body.velocity(), host::Vec2{});
        session->runFrames(4); // the release, then a step
        EXPECT_TRUE(thrower.canJump);
        EXPECT_NEAR(thrower.power, c.power, 1e-3f);
        EXPECT_NEAR(thrower.height, c.height, 1e-4f);
        // The force is power * (1, height), applied for one physics step. For the first case 155 /
        // 0.5 * 0.02 = 6.2, so the velocity is (6.2, 11.16).
        host::Vec2 dv = host::Vec2{1.0f, c.height} * (c.power / mass * kStep);
        host::Vec2 v = body.velocity();
        EXPECT_NEAR(v.x, dv.x, 1e-3f);
        EXPECT_NEAR(v.y, dv.y, 1e-3f);

        // Once per life: a second charge neither grows the power nor throws.
        float power = thrower.power;
        f = session->frame();
        session->input().add(tossaro::keyAt(f, host::InputEvent::Type::KeyDown, host::Key::Space));
        session->input().add(
            tossaro::keyAt(f + 30, host::InputEvent::Type::KeyUp, host::Key::Space));
        // Covers the second key-up at f + 30 and the physics steps after it, in which another
        // throw would show.
        session->runFrames(35);
        EXPECT_EQ(thrower.power, power);
        EXPECT_EQ(body.velocity(), v);
    }
}

TEST_F(Launch, TestThrowerKeyROpensTheBootScene) {
    open("controller");
    // Guards the check below: the test has to start away from index 0.
    ASSERT_EQ(session->engine().activeSceneIndex(), 4);
    session->key(session->frame(), host::Key::R);
    session->runFrames(2);
    EXPECT_EQ(session->engine().activeSceneIndex(), 0);
    EXPECT_EQ(session->engine().activeSceneName(), "boot");
}

} // namespace
