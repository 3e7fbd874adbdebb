// Tap aiming in the game's own levels, played through the session and the scripted input a
// player's taps take: every level is won with taps alone (its recorded swipes turned into a tap
// on the throwable, a tap where the swipe ended and a tap on the throw button), the switch is
// stored and comes back at the next boot, and the throw button shows only while it can throw.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/store/settings_store.hpp"
#include "real_game.hpp"
#include "support/scene_list.hpp"
#include "support/temp_dir.hpp"
#include "throwing/aimable.hpp"
#include "throwing/assist_aim.hpp"

namespace {

using host::InputEvent;
using nlohmann::json;
using real::RealGame;
using tossaro::GameManager;
using tossaro::ScriptedEvent;

class TapAiming : public RealGame {
protected:
    tossaro::AssistAim& aim() { return *engine().findFirst<tossaro::AssistAim>(); }
    host::Button& throwButton() { return *aim().throwButton; }
    bool throwButtonShown() { return throwButton().gameObject().activeInHierarchy(); }
    /// The centre of the throw button in screen pixels, where a player taps it.
    host::Vec2 throwButtonAt() {
        host::Engine& e = engine();
        auto* rect = throwButton().gameObject().getComponent<host::RectWidget>();
        host::Vec2 c = host::ui::widgetRect(*rect, e.screenWidth(), e.screenHeight()).centre();
        return c * host::ui::scaleFactor(e.screenWidth(), e.screenHeight());
    }
    tossaro::Aimable& waiting() {
        return *gm().GOHolder.back()->getComponentInChildren<tossaro::Aimable>();
    }
    void tapAt(host::Vec2 world) {
        uint64_t f = session->frame();
        session->input().add(tossaro::pointerAt(f, InputEvent::Type::Press, world));
        session->input().add(tossaro::pointerAt(f + 1, InputEvent::Type::Release, world));
        session->runFrames(2);
    }
    void runTo(uint64_t frame) {
        while (session->frame() < frame)
            session->runFrames(1);
    }
};

class EveryLevel : public TapAiming, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryLevel, IsWonWithTapsAlone) {
    const std::string& level = GetParam();
    std::vector<ScriptedEvent> events =
        tossaro::loadInputScript(std::string(TOSSARO_CONTENT_DIR) + "/solution/" + level + ".json");
    open(level);
    gm().commonData->assistOn = true; // as the option menu's switch leaves it

    // The recorded input as gestures, each from a press to its release.
    std::vector<std::vector<ScriptedEvent>> gestures;
    for (const ScriptedEvent& e : events) {
        if (e.event.type == InputEvent::Type::Press || gestures.empty()) gestures.emplace_back();
        gestures.back().push_back(e);
    }
    int throws = 0;
    for (const std::vector<ScriptedEvent>& g : gestures) {
        const ScriptedEvent& press = g.front();
        const ScriptedEvent& release = g.back();
        runTo(press.frame);
        // A swipe that begins on the waiting throwable throws it; any other gesture (the tap
        // that starts the level, a cut) is played as recorded.
        bool isThrow = press.event.type == InputEvent::Type::Press && press.world &&
                       release.event.type == InputEvent::Type::Release && release.world &&
                       GameManager::Instance && gm().CanThrow() &&
                       gm().PointerOnThrowable(*press.world);
        if (!isThrow) {
            for (const ScriptedEvent& e : g)
                session->input().add(e);
            continue;
        }
        ++throws;
        SCOPED_TRACE("throw " + std::to_string(throws));
        const host::Vec2 swipe = *release.world - *press.world;
        // The swipe's release throws in the updates of its frame, the button's click in the
        // next frame's button phase: both before the same physics step.
        ASSERT_GE(release.frame, press.frame + 4) << "too short a swipe to tap out";
        tapAt(*press.world); // takes the throwable
        ASSERT_TRUE(aim().aiming());
        tapAt(waiting().aimOrigin().xy() + swipe);
        ASSERT_TRUE(aim().aimReady());
        ASSERT_TRUE(gm().CanThrow()) << "aiming threw";
        host::Vec2 button = throwButtonAt();
        session->input().add(
            tossaro::pointerAtScreen(release.frame, InputEvent::Type::Press, button));
        session->input().add(
            tossaro::pointerAtScreen(release.frame + 1, InputEvent::Type::Release, button));
    }
    EXPECT_TRUE(session->runUntil([&] { return gm().CountCheck() == gm().checkCount; }, 60 * 60))
        << level << " is not won with taps";
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(testing_support::shippedLevelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

TEST_F(TapAiming, TheSwitchIsStoredAndComesBackAtTheNextBoot) {
    testing_support::TempDir data;
    open("boot", "en", data.path().string());
    session->runFrames(2);
    ASSERT_EQ(engine().activeSceneName(), "level01");
    EXPECT_FALSE(gm().commonData->assistOn);
    EXPECT_EQ(ui().Assist->gameObject().getComponent<host::Image>()->sprite, ui().AssistOff);

    startAndWaitForPlay();
    click(*ui().SettingButton);
    session->runFrames(20);
    click(*ui().Assist);
    session->runFrames(1); // the picture follows a frame after the press
    EXPECT_TRUE(gm().commonData->assistOn);
    EXPECT_EQ(engine().settings().get("Assist"), 1);
    EXPECT_EQ(ui().Message->text, "Tap to aim, then THROW") << "a line says how to aim now";
    EXPECT_EQ(ui().Assist->gameObject().getComponent<host::Image>()->sprite, ui().AssistOn);
    std::vector<json> writes = lines("setting");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back()["key"], "Assist");
    session.reset();

    open("boot", "zh-CN", data.path().string());
    session->runFrames(2);
    ASSERT_EQ(engine().activeSceneName(), "level01");
    EXPECT_TRUE(gm().commonData->assistOn) << "restored from the store";
    session->runFrames(1);
    EXPECT_EQ(ui().Assist->gameObject().getComponent<host::Image>()->sprite, ui().AssistOn);
    startAndWaitForPlay();
    click(*ui().SettingButton);
    session->runFrames(20);
    click(*ui().Assist);
    EXPECT_FALSE(gm().commonData->assistOn);
    EXPECT_EQ(engine().settings().get("Assist"), 0);
    EXPECT_EQ(ui().Message->text, "滑动投掷");
}

TEST_F(TapAiming, TheThrowButtonShowsOnlyInTapAimingWhileAnAimIsReady) {
    open("level03");
    startAndWaitForPlay();
    host::Vec2 at = waiting().aimOrigin().xy();

    // Keyboard aiming without the switch: the aim line, no button.
    pressKey(host::Key::Right);
    ASSERT_TRUE(aim().aimReady());
    EXPECT_FALSE(throwButtonShown());
    host::GameObject* first = gm().GOHolder.back().get();
    pressKey(host::Key::Enter);
    ASSERT_EQ(count(clips(), "swipe"), 1) << "Enter threw";
    EXPECT_FALSE(aim().aiming());
    // Counted or missed, another throwable comes to wait on the platform.
    ASSERT_TRUE(session->runUntil(
        [&] { return gm().GOHolder.back().get() != first && gm().CanThrow(); }, 60 * 20));
    session->runFrames(30);

    gm().commonData->assistOn = true;
    at = waiting().aimOrigin().xy();
    EXPECT_FALSE(throwButtonShown());
    tapAt(at);
    ASSERT_TRUE(aim().aimReady()) << "the last aim comes back";
    EXPECT_TRUE(throwButtonShown());
    tapAt(at); // let go
    EXPECT_FALSE(throwButtonShown());
    tapAt(at);
    tapAt(at + host::Vec2{2.5f, 1.0f});
    EXPECT_TRUE(throwButtonShown());

    // The option menu covers the level: no button under it, and it is back afterwards.
    click(*ui().SettingButton);
    session->runFrames(20);
    EXPECT_FALSE(throwButtonShown());
    click(*ui().Confirm);
    session->runFrames(20);
    EXPECT_TRUE(throwButtonShown());

    click(throwButton());
    EXPECT_EQ(count(clips(), "swipe"), 2) << "the button threw";
    EXPECT_FALSE(throwButtonShown());
    EXPECT_FALSE(aim().aiming());
}

} // namespace
