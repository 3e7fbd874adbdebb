// The road of one throw on the game's own levels, played headless with scripted input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "audio/audio_manager.hpp"
#include "game/game_manager.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/camera.hpp"
#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "support/temp_dir.hpp"
#include "throwing/drag_object.hpp"

namespace {

using tossaro::DragObject;
using tossaro::GameManager;
using tossaro::Session;

constexpr host::Vec2 kCentre{0.0f, 0.0f};
// Where a bottle rests on the platform, and a swipe up and to the right (45°, a drag of 2.5)
// that lands it on the table of level01 (and level03).
constexpr host::Vec2 kGrip{-3.7f, -1.8f};
constexpr host::Vec2 kGoodRelease{-1.932f, -0.032f};
// Up and to the left: off the screen and onto the floor.
constexpr host::Vec2 kCarelessRelease{-5.1f, -0.4f};
constexpr uint64_t kThrowFrame = 240;

struct Level : ::testing::Test {
    testing_support::TempDir data;
    std::unique_ptr<Session> session;

    void open(const std::string& scene) {
        tossaro::SessionConfig c;
        c.dataDir = data.str();
        session = std::make_unique<Session>(c);
        ASSERT_TRUE(session->openScene(scene));
        // The first release anywhere starts the level.
        session->press(5, kCentre);
        session->release(6, kCentre);
    }
    GameManager& gm() { return *GameManager::Instance; }
    host::GameObject* throwable(size_t i = 0) {
        auto& list = gm().GOHolder;
        return i < list.size() ? list[i].get() : nullptr;
    }
    DragObject* drag(size_t i = 0) {
        host::GameObject* o = throwable(i);
        return o ? o->getComponentInChildren<DragObject>(true) : nullptr;
    }
    host::Rigidbody* drag_object_body() {
        DragObject* d = drag();
        return d ? d->rb.get() : nullptr;
    }
    void swipe(uint64_t frame, host::Vec2 from, host::Vec2 to) {
        session->press(frame, from);
        for (int i = 1; i <= 3; ++i)
            session->move(frame + 2 * i, host::lerp(from, to, i / 3.0f));
        session->release(frame + 8, to);
    }
    int countLines(const std::string& needle) {
        const auto& l = session->trace().lines();
        return static_cast<int>(std::count_if(l.begin(), l.end(), [&](const std::string& s) {
            return s.find(needle) != std::string::npos;
        }));
    }
    uint64_t runTo(uint64_t frame) {
        session->runFrames(static_cast<int>(frame - session->frame()));
        return frame;
    }
};

// Added beside the Platform component: sees each trigger event right after the platform did.
class PlatformProbe final : public host::Component {
public:
    std::vector<std::string> seen;
    void note(const char* kind) {
        GameManager& gm = *GameManager::Instance;
        seen.push_back(std::string(kind) + (gm.CanThrow() ? " CanThrow" : " -") +
                       (gm.CheckWin() ? " CheckWin" : " -"));
    }
    void onTriggerEnter(host::Collider&) override { note("enter"); }
    void onTriggerStay(host::Collider&) override { note("stay"); }
    void onTriggerExit(host::Collider&) override { note("exit"); }
};

TEST_F(Level, ThrowableSpawnsAbovePlatformAndCanThrowComesOnlyFromTheStayEvent) {
    open("level01");
    host::types().component<PlatformProbe>("PlatformProbe");
    runTo(6);
    host::GameObject* platform = session->engine().findObject("Platform");
    ASSERT_NE(platform, nullptr);
    auto* probe = platform->addComponent<PlatformProbe>();
    runTo(7); // the release of frame 6 started the level
    ASSERT_NE(throwable(), nullptr);
    // The platform sits on the left screen edge.
    EXPECT_NEAR(platform->position().x, session->engine().screenToWorld({0, 0}).x, 1e-4);
    // The bottle falls from platform + (0.8, 1.6).
    host::Vec3 spawn = platform->position() + GameManager::kSpawnOffset;
    EXPECT_NEAR(throwable()->position().x, spawn.x, 0.01);
    EXPECT_LT(throwable()->position().y, spawn.y + 1e-4);
    EXPECT_GT(throwable()->position().y, spawn.y - 0.1);
    EXPECT_FALSE(gm().CanThrow());

    runTo(120);
    ASSERT_GE(probe->seen.size(), 3u);
    EXPECT_EQ(probe->seen[0], "enter - -");
    EXPECT_EQ(probe->seen[1], "stay CanThrow -");
    EXPECT_TRUE(gm().CanThrow());
    EXPECT_TRUE(gm().ShowLine());

    // The throw: CanThrow off at the release, back on while the bottle is still inside, then
    // the exit turns CheckWin on.
    runTo(kThrowFrame);
    probe->seen.clear();
    swipe(kThrowFrame, kGrip, kGoodRelease);
    runTo(kThrowFrame + 40);
    ASSERT_FALSE(probe->seen.empty());
    EXPECT_EQ(probe->seen.back(), "exit - CheckWin");
    EXPECT_TRUE(gm().CheckWin());
    EXPECT_FALSE(gm().ShowLine());
}

TEST_F(Level, FirstLevelIgnoresThePointerUntilTheHintAnimationStartsPlay) {
    open("level01");
    runTo(60);
    EXPECT_FALSE(gm().IsStarted());
    host::GameObject* hint = session->engine().findObject("Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->activeSelf());
    runTo(6 + 72 + 2); // shown 1.2 s after the start
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(gm().IsStarted());
    runTo(200); // its event at 1.0 s into the clip calls StartThisShit
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_TRUE(gm().IsTutShowed());
    EXPECT_GE(countLines("\"text\":\"Animation Events\""), 1);
    // The hint sits next to the platform.
    host::GameObject* platform = session->engine().findObject("Platform");
    EXPECT_NEAR(hint->position().x, platform->position().x + 2.5f, 1e-4);
}

TEST_F(Level, SwipeThrowsWithTheForceFormulaAndRestCountsOnlyOffThePlatform) {
    open("level01");
    runTo(kThrowFrame);
    ASSERT_TRUE(gm().IsStarted());
    ASSERT_TRUE(gm().CanThrow());
    DragObject* d = drag();
    ASSERT_NE(d, nullptr);
    // Resting on the platform for seconds counts nothing: CheckWin is off there.
    EXPECT_EQ(d->stayTime, 0.0f);
    host::Rigidbody* body = d->rb.get();

    swipe(kThrowFrame, kGrip, kGoodRelease);
    runTo(kThrowFrame + 7);
    EXPECT_TRUE(gm().DoubleCheck());
    // The aim line follows the drag from the grip point, clamped to lineLength.
    host::LineRenderer* line = throwable()->getComponent<host::LineRenderer>();
    ASSERT_NE(line, nullptr);
    host::Vec3 a = d->gripPoint();
    EXPECT_NEAR(line->position(0).x, a.x, 1e-4);
    float dragged = (host::lerp(kGrip, kGoodRelease, 1.0f) - kGrip).length();
    EXPECT_NEAR(d->limitLine, std::min(dragged, d->lineLength), 1e-3);
    EXPECT_NEAR((line->position(1) - line->position(0)).xy().length(), d->limitLine, 1e-3);

    runTo(kThrowFrame + 9); // the release frame has run
    EXPECT_FALSE(gm().DoubleCheck());
    EXPECT_EQ(countLines("\"clip\":\"swipe\""), 1);
    float forceSize = d->throwForce * d->limitLine + d->baseForce;
    // The bottle's level data: 120 for every throw plus 110 per unit of drag.
    EXPECT_NEAR(forceSize, 120.0f + 110.0f * dragged, 1e-2);
    // After the next step the body moves along the swipe at about F / m * 0.02.
    session->runUntil([&] { return body->velocity().length() > 4.0f; }, 3);
    host::Vec2 v = body->velocity();
    EXPECT_NEAR(v.length(), forceSize / body->mass * 0.02f, 0.5f);
    host::Vec2 dir = (kGoodRelease - kGrip).normalized();
    EXPECT_GT(host::dot(v.normalized(), dir), 0.98f);

    // In flight and landed: stayTime grows only off the platform, and the count comes after
    // 2.5 s of rest in total.
    session->runUntil([&] { return gm().CheckWin(); }, 60);
    EXPECT_TRUE(gm().CheckWin());
    EXPECT_FALSE(gm().CanThrow());
    bool counted = session->runUntil([&] { return gm().CountCheck() == 1; }, 600);
    ASSERT_TRUE(counted);
    EXPECT_NEAR(d->stayTime, 2.5f, 0.021f);
    EXPECT_TRUE(d->isStaticed);
    EXPECT_FALSE(d->enabled()); // its own work is off; it stays in the scene
    EXPECT_NE(throwable(0), nullptr);
    host::Vec3 p = throwable(0)->position();
    EXPECT_GT(p.x, 0.5f); // on the table
    EXPECT_GT(p.y, -3.0f);

    // The win: one vibration, the two win sounds, the win framing.
    session->runFrames(2);
    EXPECT_EQ(countLines("\"kind\":\"vibrate\""), 1);
    EXPECT_EQ(countLines("\"clip\":\"ss\""), 1);
    EXPECT_EQ(countLines("\"clip\":\"win\""), 1);
    host::Camera* cam = session->engine().mainCamera();
    EXPECT_FLOAT_EQ(cam->orthographicSize, gm().finalCameraSize);
    EXPECT_EQ(cam->gameObject().position(), gm().finalCameraPosition);
    // A Bottle level spawns a second bottle after the first check.
    EXPECT_NE(throwable(1), nullptr);
}

TEST_F(Level, ALongerDragThrowsClearlyFurther) {
    // Swipes at 50° on level01 that differ only in their drag: where each bottle comes down
    // through y = -2 (below its rest on the platform, above the table top) or leaves the view to
    // the right; a bottle that lands back on the platform is measured where it lies.
    const float drags[] = {0.5f, 1.5f, 2.5f, 4.0f};
    std::vector<float> reach;
    for (float drag : drags) {
        session.reset();
        open("level01");
        runTo(kThrowFrame);
        host::Rigidbody* body = drag_object_body();
        ASSERT_NE(body, nullptr);
        host::Vec2 dir{std::cos(50.0f * host::kDegToRad), std::sin(50.0f * host::kDegToRad)};
        swipe(kThrowFrame, kGrip, kGrip + dir * drag);
        runTo(kThrowFrame + 10);
        host::GameObject& bottle = body->gameObject();
        session->runUntil(
            [&] {
                host::Vec2 p = bottle.position().xy();
                return p.x > 4.48f || (p.y < -2.0f && body->velocity().y < 0.0f);
            },
            240);
        reach.push_back(bottle.position().x);
    }
    // The platform ends at x = -2.58.
    EXPECT_LT(reach[0], -2.0f) << "a short drag barely leaves the platform";
    EXPECT_GT(reach[3], 4.48f) << "a full drag crosses the view";
    for (size_t i = 1; i < reach.size(); ++i)
        EXPECT_GT(reach[i], reach[i - 1] + 1.5f)
            << "drag " << drags[i] << " against " << drags[i - 1];
}

TEST_F(Level, FloorContactResetsOneSecondLaterWithHandlersFirst) {
    open("level01");
    runTo(kThrowFrame);
    swipe(kThrowFrame, kGrip, kCarelessRelease);
    host::Ref<host::GameObject> first(throwable());

    // A reset handler sees the spawned objects and the count as they were.
    struct Seen {
        int calls = 0;
        bool throwableAlive = false;
        size_t spawned = 0;
    } seen;
    DragObject::LevelReset.add(&seen, [&] {
        ++seen.calls;
        seen.throwableAlive = static_cast<bool>(first);
        seen.spawned = GameManager::Instance->GOHolder.size();
    });

    bool grounded = session->runUntil([&] { return gm().IsGrounded(); }, 400);
    ASSERT_TRUE(grounded);
    uint64_t groundedFrame = session->frame();
    EXPECT_TRUE(gm().FloorCheckOnce());
    EXPECT_EQ(countLines("\"clip\":\"collision"), 1);
    // Not at once: during the second the bottle is still there and nothing counts.
    session->runFrames(50);
    EXPECT_TRUE(first);
    EXPECT_EQ(seen.calls, 0);
    session->runUntil([&] { return !first; }, 20);
    EXPECT_FALSE(first);
    EXPECT_NEAR(static_cast<double>(session->frame() - groundedFrame), 60.0, 2.0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.throwableAlive);
    EXPECT_EQ(seen.spawned, 1u);
    // Respawned, flags cleared by the reset.
    ASSERT_EQ(gm().GOHolder.size(), 1u);
    EXPECT_NE(throwable(), nullptr);
    EXPECT_FALSE(gm().IsGrounded());
    EXPECT_FALSE(gm().FloorCheckOnce());
    EXPECT_EQ(gm().CountCheck(), 0);
    DragObject::LevelReset.remove(&seen);
}

TEST_F(Level, TwoCheckLevelWinsOnlyAfterBothBottlesRested) {
    open("level03");
    runTo(kThrowFrame);
    swipe(kThrowFrame, kGrip, kGoodRelease);
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 600));
    // The second bottle comes the next frame; no win yet.
    session->runFrames(1);
    ASSERT_NE(throwable(1), nullptr);
    EXPECT_EQ(countLines("\"kind\":\"vibrate\""), 0);
    uint64_t second = session->frame() + 120;
    runTo(second);
    swipe(second, kGrip, {-1.71f, -0.13f}); // 40°, a drag of 2.6
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 2; }, 600));
    session->runFrames(1);
    EXPECT_EQ(countLines("\"kind\":\"vibrate\""), 1);
    EXPECT_EQ(countLines("\"clip\":\"win\""), 1);
}

TEST_F(Level, BaconResetRemovesTheWholeComposite) {
    open("level02");
    runTo(kThrowFrame);
    auto links = [&] {
        int n = 0;
        for (auto& o : session->engine().objects())
            if (o->tag == "rope2D" && !o->destroyRequested()) ++n;
        return n;
    };
    EXPECT_EQ(links(), 5);
    host::Ref<host::GameObject> bacon(throwable());
    ASSERT_TRUE(bacon);
    EXPECT_EQ(bacon->name, "Bacon");
    // The throw goes through the middle link, a child of the composite.
    swipe(kThrowFrame, {-3.7f, -2.2f}, {-5.0f, -1.2f});
    ASSERT_TRUE(session->runUntil([&] { return !bacon; }, 600));
    session->runFrames(1);
    EXPECT_EQ(links(), 5); // the new bacon, and nothing left of the old one
    ASSERT_NE(throwable(), nullptr);
    EXPECT_EQ(throwable()->name, "Bacon");
}

TEST_F(Level, BaconLevelCanBeWonWithOneSwipe) {
    open("level02");
    runTo(kThrowFrame);
    swipe(kThrowFrame, {-3.7f, -2.2f}, {-1.86f, -0.36f}); // 45°, a drag of 2.6
    ASSERT_TRUE(session->runUntil([&] { return gm().CountCheck() == 1; }, 600));
    session->runFrames(1);
    EXPECT_EQ(countLines("\"kind\":\"vibrate\""), 1);
    EXPECT_EQ(gm().GOHolder.size(), 1u); // a bacon level spawns nothing extra
}

TEST_F(Level, KeyRReloadsTheLevelOnceStarted) {
    open("level02");
    runTo(kThrowFrame);
    session->key(kThrowFrame, host::Key::R);
    runTo(kThrowFrame + 3);
    EXPECT_EQ(countLines("\"kind\":\"scene\""), 2);
    EXPECT_EQ(session->engine().activeSceneName(), "level02");
    EXPECT_TRUE(gm().DoOnce); // a fresh controller
}

} // namespace
