// The swipe-thrown object on small fixture levels. A gravity-free box of mass 2 stands in for the
// bottle: it hangs where the level controller spawns it, so a throw's velocity change (F / m ×
// 0.02 s) and its rest can be read off exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"
#include "throwing/drag_object.hpp"

namespace {

using nlohmann::json;
using tossaro::DragObject;
using tossaro::GameManager;
using tossaro::Session;

constexpr float kMass = 2.0f;  // of the stand-in
constexpr float kWidth = 0.4f; // its box, world units
constexpr float kHeight = 1.0f;
constexpr float kStep = 0.02f;         // seconds per physics step
constexpr host::Vec2 kTap{0.0f, 4.0f}; // the tap that starts the level
constexpr host::Vec2 kPress{-4.0f, -6.0f};
const host::Vec3 kEndZone{3.0f, 3.0f, 0.0f};

std::string levelScene(const std::string& item) {
    // checkCount 5 keeps the win framing (which moves the camera) out of the way, and a Bacon
    // level spawns nothing extra once a check is counted.
    return R"({"objects": [
        {"template": "main_camera"}, {"template": "audio_manager"},
        {"template": "platform"}, {"template": "floor"},
        {"name": "GameManager", "components": [{"type": "GameManager", "item": ")" +
           item + R"(", "checkType": "Bacon", "checkCount": 5, "commonData": "Common"}]},
        {"name": "EndZone", "tag": "End", "position": [3, 3],
         "components": [{"type": "BoxCollider", "size": [1, 1], "isTrigger": true}]}]})";
}

struct Content {
    testing_support::ContentFixture c;
    Content() {
        c.gameTemplate("main_camera").gameTemplate("audio_manager").gameTemplate("platform");
        c.gameTemplate("floor");
        c.gameSounds();
        c.record("Common",
                 R"({"type": "Common", "levels": [false, false, false, false, false, false],
            "soundOn": true, "VibrateOn": true})");
        c.templ("floater", R"({"name": "Floater", "tag": "Bottle", "components": [
            {"type": "Rigidbody", "mass": 2, "gravityScale": 0, "linearDamping": 0, "angularDamping": 0},
            {"type": "BoxCollider", "size": [0.4, 1.0]},
            {"type": "LineRenderer", "points": [[0, 0], [0, 0]]},
            {"type": "DragObject", "rb": ".", "checkRb": "."}]})");
        // A composite: the throw sits on a child, the parent is what a reset removes.
        c.templ("pack", R"({"name": "Pack", "children": [
            {"name": "Link0", "tag": "rope2D", "position": [-0.3, 0], "components": [
                {"type": "Rigidbody", "mass": 0.2, "gravityScale": 0},
                {"type": "BoxCollider", "size": [0.28, 0.16]}]},
            {"name": "Link1", "tag": "rope2D", "components": [
                {"type": "Rigidbody", "mass": 0.2, "gravityScale": 0},
                {"type": "BoxCollider", "size": [0.28, 0.16]},
                {"type": "LineRenderer", "points": [[0, 0], [0, 0]]},
                {"type": "DragObject", "rb": ".", "checkRb": ".", "soundType": "BACON"}]}]})");
        c.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        c.scene("first", R"({"objects": []})"); // build index 1 waits for the hint: not used
        c.scene("lab", levelScene("floater"));
        c.scene("lab_pack", levelScene("pack"));
    }
};

class Throwable : public ::testing::Test {
protected:
    Content content;
    std::unique_ptr<Session> session;

    // Opens a level and starts it with a tap; the controller spawns the item above the platform.
    void start(const std::string& scene = "lab") {
        tossaro::SessionConfig config;
        config.contentDir = content.c.dir();
        session.reset(); // one run at a time: a new engine resets the run-wide state
        session = std::make_unique<Session>(config);
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(1);
        uint64_t f = session->frame();
        session->press(f, kTap);
        session->release(f + 1, kTap);
        session->runFrames(4);
        ASSERT_TRUE(gm().IsStarted());
        ASSERT_EQ(gm().GOHolder.size(), 1u);
        ASSERT_NE(drag(), nullptr);
    }
    GameManager& gm() { return *GameManager::Instance; }
    host::GameObject* throwable() {
        return gm().GOHolder.empty() ? nullptr : gm().GOHolder[0].get();
    }
    DragObject* drag() {
        host::GameObject* o = throwable();
        return o ? o->getComponentInChildren<DragObject>(true) : nullptr;
    }
    DragObject& d() { return *drag(); }
    host::Rigidbody& body() { return *d().rb.get(); }
    host::LineRenderer& line() { return *d().lineRenderer.get(); }

    // Press, drag through `path` (one frame each), release at `to`; runs until the release ran.
    void swipe(host::Vec2 from, const std::vector<host::Vec2>& path, host::Vec2 to) {
        uint64_t f = session->frame();
        session->press(f, from);
        for (size_t i = 0; i < path.size(); ++i)
            session->move(f + 1 + i, path[i]);
        session->release(f + 1 + path.size(), to);
        session->runFrames(static_cast<int>(path.size()) + 2);
    }
    std::vector<json> trace(const std::string& kind) {
        return testing_support::traceLinesOfKind(session->trace().lines(), kind);
    }
    int sounds(const std::string& clipPrefix) {
        int n = 0;
        for (const json& j : trace("sound"))
            n += j["clip"].get<std::string>().rfind(clipPrefix, 0) == 0;
        return n;
    }
    std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (const json& j : trace("log"))
            out.push_back(j["text"]);
        return out;
    }
};

void expectNear(host::Vec3 actual, host::Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
void expectNear(host::Vec2 actual, host::Vec2 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(Throwable, PressBeforeThrowingIsAllowedKeepsTheLineShutAndThrowsNothing) {
    start();
    ASSERT_FALSE(gm().CanThrow()); // the stand-in hangs above the platform's trigger area
    uint64_t f = session->frame();
    session->press(f, kPress);
    session->runFrames(1);
    gm().CanThrow() = true; // allowed in the middle of the hold
    session->move(f + 1, kPress + host::Vec2{2.0f, 1.0f});
    session->move(f + 2, kPress + host::Vec2{3.0f, 2.0f});
    session->runFrames(2);
    EXPECT_FALSE(gm().DoubleCheck());
    host::Vec3 a = d().gripPoint();
    expectNear(line().position(0), a);
    expectNear(line().position(1), a);

    session->release(session->frame(), kPress + host::Vec2{3.0f, 2.0f});
    session->runFrames(3);
    expectNear(body().velocity(), {}, 0.0f);
    EXPECT_FALSE(d().isThrowed);
    EXPECT_TRUE(gm().CanThrow()); // the throw is still to come
    EXPECT_EQ(sounds("swipe"), 0);

    // The next press, begun while allowed, opens the line.
    session->press(session->frame(), kPress);
    session->move(session->frame() + 1, kPress + host::Vec2{1.0f, 0.0f});
    session->runFrames(2);
    EXPECT_TRUE(gm().DoubleCheck());
    expectNear(line().position(1), d().gripPoint() + host::Vec3{1.0f, 0.0f, 0.0f});
}

TEST_F(Throwable, DragLengthIsClampedToLineLengthForTheLineAndTheForce) {
    struct Case {
        const char* name;
        float lineLength;
        float throwForce;
        host::Vec2 drag; // world units from the press
        float shown;     // aim line length
        float force;     // size of the throw
    };
    const Case cases[] = {
        {"defaults, 8 to the right", 5.0f, 0.3f, {8.0f, 0.0f}, 5.0f, 401.5f},
        {"defaults, 6 upward", 5.0f, 0.3f, {0.0f, 6.0f}, 5.0f, 401.5f},
        {"reach 2, drag 5 on a slant", 2.0f, 10.0f, {3.0f, 4.0f}, 2.0f, 420.0f},
        {"reach 2, drag 1.5 stays inside", 2.0f, 10.0f, {0.9f, 1.2f}, 1.5f, 415.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        d().lineLength = c.lineLength;
        d().throwForce = c.throwForce;
        gm().CanThrow() = true;
        host::Vec2 end = kPress + c.drag;
        uint64_t f = session->frame();
        session->press(f, kPress);
        session->move(f + 1, kPress + c.drag * 0.5f);
        session->move(f + 2, end);
        session->release(f + 3, end);
        session->runFrames(3); // the last held frame
        host::Vec2 dir = c.drag.normalized();
        host::Vec3 a = d().gripPoint();
        expectNear(line().position(0), a);
        expectNear(line().position(1), a + host::Vec3(dir * c.shown));

        session->runFrames(4); // the release, then at least one step
        EXPECT_TRUE(d().isThrowed);
        expectNear(body().velocity(), dir * (c.force / kMass * kStep));
    }
}

TEST_F(Throwable, ReleaseAtThePressPointUsesUpTheThrowWithoutForce) {
    struct Case {
        const char* name;
        std::vector<host::Vec2> path;
    };
    const Case cases[] = {
        {"held still", {}},
        // The direction is press to release; a drag out and back still throws nothing.
        {"dragged out and back",
         {kPress + host::Vec2{3.0f, 0.0f}, kPress + host::Vec2{3.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        gm().CanThrow() = true;
        swipe(kPress, c.path, kPress);
        EXPECT_TRUE(d().isThrowed);
        EXPECT_FALSE(gm().CanThrow());
        EXPECT_FALSE(gm().DoubleCheck());
        EXPECT_EQ(sounds("swipe"), 1);
        session->runFrames(4);
        expectNear(body().velocity(), {}, 0.0f);
        EXPECT_EQ(body().angularVelocity(), 0.0f);
        host::Vec3 a = d().gripPoint();
        expectNear(line().position(0), a);
        expectNear(line().position(1), a);
    }
}

TEST_F(Throwable, FloorContactResetsOneSecondLaterAndStopsRestCountingMeanwhile) {
    start();
    host::Ref<host::GameObject> bottle(throwable());
    // Just above the floor (top at y -7.6); rest off the platform is being counted and half a
    // second more would count the check.
    bottle->setPosition({0.0f, -6.9f, 0.0f});
    body().setGravityScale(1.0f);
    gm().CheckWin() = true;
    d().stayTime = 2.0f;
    int resets = 0;
    DragObject::LevelReset.add(&resets, [&] { ++resets; });

    ASSERT_TRUE(session->runUntil([&] { return gm().IsGrounded(); }, 60));
    uint64_t grounded = session->frame() - 1;
    float stayAtContact = d().stayTime;
    bool restedMeanwhile = false;
    while (bottle && session->frame() < grounded + 70) {
        session->runFrames(1);
        if (!bottle) break;
        EXPECT_EQ(d().stayTime, stayAtContact);
        EXPECT_EQ(gm().CountCheck(), 0);
        EXPECT_EQ(resets, 0);
        restedMeanwhile |= body().velocity().length() < 0.1f && body().angularVelocity() < 0.1f;
    }
    EXPECT_TRUE(restedMeanwhile); // lying still on the floor, it would have counted
    ASSERT_FALSE(bottle);
    EXPECT_NEAR(static_cast<double>(session->frame() - grounded), 60.0, 1.0);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(gm().IsGrounded());
    ASSERT_EQ(gm().GOHolder.size(), 1u);
    EXPECT_NE(throwable(), nullptr);
    DragObject::LevelReset.remove(&resets);
}

TEST_F(Throwable, RestPeriodsAddUpAcrossMovement) {
    start();
    gm().CheckWin() = true; // off the platform
    ASSERT_TRUE(session->runUntil([&] { return d().stayTime >= 1.5f - 1e-4f; }, 120));
    EXPECT_NEAR(d().stayTime, 1.5f, 1e-4f);

    body().setVelocity({1.0f, 0.0f});
    session->runFrames(30);
    EXPECT_NEAR(d().stayTime, 1.5f, 1e-4f); // kept, not reset
    EXPECT_EQ(gm().CountCheck(), 0);

    body().setVelocity({});
    uint64_t stopped = session->frame();
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 120));
    // One more second of rest: 50 steps, 60 frames.
    EXPECT_NEAR(static_cast<double>(session->frame() - stopped), 60.0, 1.0);
    EXPECT_NEAR(d().stayTime, 2.5f, 1e-4f);
    EXPECT_TRUE(d().isStaticed);
    EXPECT_FALSE(d().enabled());
    session->runFrames(60);
    EXPECT_EQ(gm().CountCheck(), 1); // counted once
}

TEST_F(Throwable, RestTestIsSignedForTheSpin) {
    struct Case {
        const char* name;
        host::Vec2 velocity;   // units/s
        float angularVelocity; // degrees/s
        bool counted;
    };
    const Case cases[] = {
        {"still", {}, 0.0f, true},
        {"spinning clockwise fast, centre still", {}, -720.0f, true},
        {"spinning counter-clockwise fast", {}, 720.0f, false},
        {"turning counter-clockwise slowly", {}, 0.05f, true},
        {"drifting slowly", {0.05f, 0.05f}, 0.0f, true},
        {"drifting", {0.0f, 0.3f}, 0.0f, false},
        {"spinning clockwise while drifting", {0.3f, 0.0f}, -720.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        gm().CheckWin() = true;
        body().setVelocity(c.velocity);
        body().setAngularVelocity(c.angularVelocity);
        session->runFrames(160); // 2.67 s
        EXPECT_EQ(gm().CountCheck(), c.counted ? 1 : 0);
        if (c.counted)
            EXPECT_NEAR(d().stayTime, 2.5f, 1e-4f);
        else
            EXPECT_EQ(d().stayTime, 0.0f);
    }
}

TEST_F(Throwable, EndZoneResetsAtOnceAndRemovesTheWholeThrowable) {
    struct Case {
        const char* name;
        const char* scene;
        bool countedFirst;
        bool ownCopy; // a copy the controller did not spawn, so only the throwable removes it
        const char* removal; // the log line
        int links;           // rope2D bodies after the reset: the new composite's
    };
    const Case cases[] = {
        {"bottle", "lab", false, false, "Destory Bottle", 0},
        {"bottle counted first", "lab", true, false, "Destory Bottle", 0},
        {"composite", "lab_pack", false, false, "Destory Bacon", 2},
        {"composite counted first", "lab_pack", true, false, "Destory Bacon", 2},
        {"composite of its own", "lab_pack", false, true, "Destory Bacon", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.scene);
        if (c.countedFirst) {
            gm().CheckWin() = true;
            ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 180));
            ASSERT_FALSE(d().enabled());
        }
        host::Ref<host::GameObject> old(throwable());
        if (c.ownCopy) {
            host::Engine& e = session->engine();
            old = host::Ref<host::GameObject>(e.instantiate(e.content().prefab("pack"), {}, 0.0f));
            session->runFrames(1);
        }
        struct Seen {
            int calls = 0;
            bool alive = false;
            int count = -1;
        } seen;
        DragObject::LevelReset.add(&seen, [&] {
            ++seen.calls;
            seen.alive = static_cast<bool>(old);
            seen.count = gm().CountCheck();
        });
        size_t logsBefore = logTexts().size();

        old->setPosition(kEndZone);
        // The next physics step sees the contact; a frame has at most one step.
        ASSERT_TRUE(session->runUntil([&] { return !old; }, 2));
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.alive);
        EXPECT_EQ(seen.count, c.countedFirst ? 1 : 0);
        std::vector<std::string> logs = logTexts();
        logs.erase(logs.begin(), logs.begin() + static_cast<long>(logsBefore));
        EXPECT_EQ(logs, (std::vector<std::string>{"Reset 2", c.removal}));

        ASSERT_EQ(gm().GOHolder.size(), 1u);
        ASSERT_NE(throwable(), nullptr);
        EXPECT_EQ(gm().CountCheck(), 0);
        int links = 0;
        for (auto& o : session->engine().objects())
            links += o->tag == "rope2D" && !o->destroyRequested();
        EXPECT_EQ(links, c.links);
        session->runFrames(3);
        EXPECT_EQ(seen.calls, 1);
        DragObject::LevelReset.remove(&seen);
    }
}

TEST_F(Throwable, GripOffsetSpinsTheThrow) {
    // A box about its centre: I = m (w² + h²) / 12.
    const float inertia = kMass * (kWidth * kWidth + kHeight * kHeight) / 12.0f;
    for (float pos : {0.0f, 0.3f, -0.3f}) {
        SCOPED_TRACE(pos);
        start();
        d().pos = pos;
        gm().CanThrow() = true;
        host::Vec2 end = kPress + host::Vec2{2.0f, 0.0f};
        uint64_t f = session->frame();
        session->press(f, kPress);
        session->move(f + 1, end);
        session->release(f + 2, end);
        session->runFrames(2);
        host::Vec3 centre = throwable()->position();
        expectNear(line().position(0), centre + host::Vec3{0.0f, pos, 0.0f});

        session->runFrames(4);
        float force = 400.0f + 0.3f * 2.0f; // to the right, at height `pos` above the centre
        expectNear(body().velocity(), {force / kMass * kStep, 0.0f});
        float spin = -pos * force / inertia * kStep * host::kRadToDeg; // clockwise for pos > 0
        EXPECT_NEAR(body().angularVelocity(), spin, 0.01f * std::abs(spin) + 1e-3f);
    }
}

} // namespace
