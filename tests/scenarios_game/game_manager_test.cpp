// The level controller's frame steps on small levels without physics: the throwables are plain
// tagged objects and the tests drive CountCheck and CanThrow themselves, the way the throwables
// and the launch platform would.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/common.hpp"
#include "game/game_manager.hpp"
#include "host/draw/camera.hpp"
#include "host/loop/engine.hpp"
#include "host/ui/widgets.hpp"
#include "support/content_fixture.hpp"

namespace {

using nlohmann::json;
using tossaro::Common;
using tossaro::GameManager;
using tossaro::Session;

constexpr float kDt = static_cast<float>(Session::kFrameSeconds);
constexpr host::Vec2 kAnywhere{3.0f, 3.0f}; // far from every widget and the platform
// These two repeat finalCameraPosition and finalCameraSize from levelScene and must change
// together with them. They differ from the camera's starting position (0, 0, -10) and size 5, so
// the win test can tell that the camera moved.
const host::Vec3 kFinalCamera{1.5f, 2.5f, -10.0f};
constexpr float kFinalCameraSize = 3.5f;

// A level scene: camera, audio manager with the two win clips, a bare launch platform, the
// controller with both advert controllers, the HUD widgets and a hint whose animation calls
// StartThisShit 0.25 s after it is shown.
std::string levelScene(const std::string& checkType, int checkCount) {
    // Built separately because the controller shares its object with the two advert components,
    // which follow it in the same array below.
    std::string controller = R"({"type": "GameManager", "item": "item", "item2": "item2",
        "checkType": ")" + checkType +
                             R"(", "checkCount": )" + std::to_string(checkCount) +
                             R"(, "commonData": "Common",
        "tutGO": "Hint", "finalCameraPosition": [1.5, 2.5, -10], "finalCameraSize": 3.5})";
    // UIHolder names its widgets by path, and the tests look them up by the same paths, so
    // renaming a Canvas child means changing both.
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 5}]},
        {"name": "AudioManager", "components": [
            {"type": "AudioManager", "SS": "ss", "win": "win", "data": "Common"}]},
        {"name": "Platform", "position": [-4, -2], "components": [{"type": "Platform"}]},
        {"name": "GameManager", "components": [)" +
           controller + R"(,
            {"type": "RewardedVideoAdScene"}, {"type": "InterstitialAdScene"}]},
        {"name": "HUD", "components": [{"type": "UIHolder",
            "StartButton": "Canvas/Start", "BGImage": "Canvas/Background",
            "InitMenu": "Canvas/InitMenu", "FinishMenu": "Canvas/FinishMenu",
            "ProgressUI": "Canvas/Progress", "SettingGO": "Canvas/Setting", "Skip": "Canvas/Skip",
            "formLevel": "Canvas/Progress/From", "toLevel": "Canvas/Progress/To",
            "progressValue": "Canvas/Progress/Bar", "FlashWhite": "Canvas/Flash"}]},
        {"name": "Canvas", "children": [
            {"name": "Background", "components": [{"type": "Image", "color": [0.2, 0.3, 0.4, 1]}]},
            {"name": "InitMenu", "components": [{"type": "RectWidget"}]},
            {"name": "Start", "components": [{"type": "Button"}]},
            {"name": "FinishMenu", "components": [
                {"type": "RectWidget", "anchoredPosition": [0, -2000]}]},
            {"name": "Progress", "active": false, "children": [
                {"name": "Bar", "components": [{"type": "Image", "fillAmount": 0}]},
                {"name": "From", "components": [{"type": "Text"}]},
                {"name": "To", "components": [{"type": "Text"}]}]},
            {"name": "Setting", "active": false},
            {"name": "Skip", "active": false, "components": [{"type": "Button"}]},
            {"name": "Flash", "active": false, "components": [
                {"type": "Image", "color": [1, 1, 1, 0]}]}]},
        {"name": "Hint", "active": false, "components": [
            {"type": "Animation", "clip": "hint_event"}, {"type": "AnimationEvent"}]}]})";
}

// Build index 0 is a stand-in boot scene; build index 1 is the first level, with its own rule
// for the start; the others are later levels.
struct Levels {
    testing_support::ContentFixture content;
    Levels() {
        // Seven entries cover the five level scenes added below. An array shorter than the level
        // scenes would keep a scene from starting, as the content rules tests show.
        content.record("Common", R"({"type": "Common", "levels": [false, false, false, false,
            false, false, false], "soundOn": true, "VibrateOn": true})");
        // The two templates differ in name and rotation, so a test can tell from a spawned object
        // which one it came from.
        content.templ("item", R"({"name": "Item", "tag": "Bottle", "rotation": 15})");
        content.templ("item2", R"({"name": "Item2", "tag": "Knife", "rotation": -30})");
        content.anim("hint_event", R"({"length": 0.5,
            "events": [{"time": 0.25, "method": "StartThisShit"}]})");
        content.sound("ss").sound("win");
        // Build indices follow the order of these calls. The progress labels and the first level's
        // special start depend on them, so new scenes belong at the end.
        content.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        content.scene("first", levelScene("Bottle", 1));
        content.scene("bottle", levelScene("Bottle", 2));
        content.scene("bacon", levelScene("Bacon", 2));
        content.scene("knife", levelScene("KnifeNBacon", 2));
        // Nothing but the controller and an empty HUD record: no hint, no widgets, no adverts.
        content.scene("bare", R"({"objects": [
            {"name": "Platform", "components": [{"type": "Platform"}]},
            {"name": "GameManager", "components": [{"type": "GameManager", "item": "item",
                "checkCount": 1, "commonData": "Common"}]},
            {"name": "HUD", "components": [{"type": "UIHolder"}]}]})");
    }
};

class Level : public ::testing::Test {
protected:
    // Declared before the session, so it is destroyed after it: the content fixture outlives the
    // session that was given its directory.
    Levels levels;
    std::unique_ptr<Session> session;

    // Has to run before any other helper, since they all go through the session. A failed ASSERT
    // leaves only this function, not the calling test.
    void open(const std::string& scene) {
        tossaro::SessionConfig c;
        c.contentDir = levels.content.dir();
        session = std::make_unique<Session>(c);
        ASSERT_TRUE(session->openScene(scene));
        // This loading frame counts toward the controller's clock, so tests that measure time from
        // the opening must add it.
        session->runFrames(1);
        ASSERT_NE(GameManager::Instance.get(), nullptr);
    }
    // Press and release, the release in the frame that runs next but one.
    void tap(host::Vec2 world = kAnywhere) {
        // frame() is the number of the next frame to run. If it is 10, the press lands in frame 10
        // and the release in frame 11, and the two frames run below handle both.
        session->press(session->frame(), world);
        session->release(session->frame() + 1, world);
        session->runFrames(2);
    }
    void start() {
        tap();
        // DoOnce turning false marks the accepted start. IsStarted would not do here, because on
        // the first level it stays false until the hint has played.
        ASSERT_FALSE(gm().DoOnce);
    }
    // Looks the controller up anew on each call and dereferences it unchecked, so it is valid only
    // once open() has succeeded.
    GameManager& gm() { return *GameManager::Instance; }
    Common& common() { return *gm().commonData; }
    // Finds inactive objects too, which the tests need for the hint and the hidden HUD parts.
    host::GameObject* object(const std::string& path) {
        host::GameObject* o = session->engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <class T> T& widget(const std::string& path) {
        return *object(path)->getComponent<T>();
    }
    // Worked out from the platform's current position and the controller's own offset, so the
    // expectations follow if either is changed.
    host::Vec3 spawnPoint() { return object("Platform")->position() + GameManager::kSpawnOffset; }
    std::vector<std::string> spawnedNames() {
        std::vector<std::string> names;
        // A reference whose object has been destroyed tests false. It is listed as "<gone>", so a
        // stale entry shows up as a readable mismatch instead of a null dereference.
        for (auto& ref : gm().GOHolder)
            names.push_back(ref ? ref->name : "<gone>");
        return names;
    }
    // Each trace line is a JSON object with a "kind". The total runs from the start of the
    // session, so an effect that plays again after a reset raises it.
    int count(const std::string& kind) {
        int n = 0;
        for (const std::string& line : session->trace().lines())
            if (json::parse(line)["kind"] == kind) ++n;
        return n;
    }
    // Lists the sounds in the order they were traced, as "source:clip", for example
    // "sfxSource:ss", so a comparison checks order and source as well as number.
    std::vector<std::string> soundClips() {
        std::vector<std::string> clips;
        for (const std::string& line : session->trace().lines()) {
            json j = json::parse(line);
            if (j["kind"] == "sound")
                clips.push_back(j["source"].get<std::string>() + ":" +
                                j["clip"].get<std::string>());
        }
        return clips;
    }
};

TEST_F(Level, FirstReleaseAnywhereStartsTheLevel) {
    open("bottle"); // build index 2
    // The hint was placed next to the platform on the first frame.
    EXPECT_NEAR(object("Hint")->position().x, object("Platform")->position().x + 2.5f, 1e-5);
    EXPECT_NEAR(object("Hint")->position().y, object("Platform")->position().y + 0.5f, 1e-5);

    // Ten frames without input show that the level does not start by itself.
    session->runFrames(10);
    EXPECT_TRUE(gm().DoOnce);
    EXPECT_TRUE(gm().GOHolder.empty());
    // Set by hand so that the check after the release proves that starting clears it, not merely
    // that it was never set.
    gm().CheckWin() = true;

    session->press(session->frame(), kAnywhere);
    session->runFrames(1);
    EXPECT_TRUE(gm().DoOnce) << "a press alone does not start";
    session->release(session->frame(), kAnywhere);
    session->runFrames(1);

    EXPECT_FALSE(gm().DoOnce);
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_FALSE(gm().CheckWin());
    EXPECT_FALSE(object("Canvas/Start")->activeSelf());
    EXPECT_TRUE(object("Canvas/Progress")->activeSelf());
    EXPECT_TRUE(object("Canvas/Setting")->activeSelf());
    // The labels show the build index and the one after it: bottle has index 2, so 2 and 3.
    EXPECT_EQ(widget<host::Text>("Canvas/Progress/From").text, "2");
    EXPECT_EQ(widget<host::Text>("Canvas/Progress/To").text, "3");
    ASSERT_EQ(spawnedNames(), (std::vector<std::string>{"Item"}));
    host::GameObject* item = gm().GOHolder[0].get();
    host::Vec3 p = item->position(), want = spawnPoint();
    EXPECT_NEAR(p.x, want.x, 1e-5);
    EXPECT_NEAR(p.y, want.y, 1e-5);
    EXPECT_FLOAT_EQ(item->rotation(), 15.0f);

    // The start menu fades its background, then slides away: one after the other.
    auto& bg = widget<host::Image>("Canvas/Background");
    auto& menu = widget<host::RectWidget>("Canvas/InitMenu");
    session->runFrames(30); // 0.5 s
    EXPECT_GT(bg.color.a, 0.0f);
    EXPECT_LT(bg.color.a, 1.0f);
    // The menu has not moved while the background is still half faded, which shows that the slide
    // waits for the fade to end.
    EXPECT_EQ(menu.anchoredPosition.x, 0.0f);
    session->runFrames(60); // 1.5 s
    EXPECT_EQ(bg.color, (host::Color{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(menu.anchoredPosition.x, -1200.0f);
    // Gone, not merely moved: a canvas wider than the slide would still show part of it.
    EXPECT_FALSE(menu.gameObject().activeInHierarchy());

    // Later releases start nothing more.
    tap();
    tap();
    EXPECT_EQ(gm().GOHolder.size(), 1u);
}

TEST_F(Level, FirstLevelWaitsForTheHintAnimationBeforePlay) {
    open("first"); // build index 1
    start();
    // start() runs two frames, the second of which handles the release. frame() already points one
    // past it, so subtracting 1 gives the frame in which the level started.
    uint64_t started = session->frame() - 1;
    EXPECT_FALSE(gm().IsStarted());
    EXPECT_EQ(gm().GOHolder.size(), 1u);
    host::GameObject* hint = object("Hint");

    // Shown 1.2 s after the start; play begins with the animation's event 0.25 s later.
    session->runFrames(static_cast<int>(started + 70 - session->frame()));
    EXPECT_FALSE(hint->activeSelf());
    session->runFrames(4);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(gm().IsStarted());
    EXPECT_FALSE(gm().IsTutShowed());
    // 18 frames are 0.3 s, enough for the animation's event at 0.25 s.
    session->runFrames(18);
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_TRUE(gm().IsTutShowed());

    // Once it has played, a touch hides it; on the first level idle time never brings it back.
    gm().CanThrow() = true;
    tap();
    EXPECT_FALSE(hint->activeSelf());
    session->runFrames(8 * 60);
    EXPECT_FALSE(hint->activeSelf());
}

TEST_F(Level, HintReappearsAfterSixIdleSecondsWhileAThrowableWaits) {
    open("bottle");
    start();
    host::GameObject* hint = object("Hint");
    gm().CanThrow() = true;

    // The limit of six seconds is 360 frames. 354 stay below it, and 8 more make 362, just past
    // it.
    session->runFrames(354); // 5.9 s
    EXPECT_FALSE(hint->activeSelf());
    session->runFrames(8);
    EXPECT_TRUE(hint->activeSelf());

    // Held: hidden at once and for as long as the pointer stays down.
    session->press(session->frame(), kAnywhere);
    session->runFrames(1);
    EXPECT_FALSE(hint->activeSelf());
    // Seven seconds is longer than the idle limit, so the time during which the pointer is held
    // does not count as idle.
    session->runFrames(7 * 60);
    EXPECT_FALSE(hint->activeSelf());
    session->release(session->frame(), kAnywhere);
    // The same 354 and 8 frames again: the idle time starts afresh at the release and keeps
    // nothing from before the press.
    session->runFrames(354);
    EXPECT_FALSE(hint->activeSelf());
    session->runFrames(8);
    EXPECT_TRUE(hint->activeSelf());

    // Not while nothing can be thrown, nor while play is paused.
    for (bool paused : {false, true}) {
        // The hint is still showing from the step before, so it is hidden by hand; otherwise the
        // check could not tell staying hidden from coming back.
        hint->setActive(false);
        gm().CanThrow() = paused;
        gm().IsStarted() = !paused;
        session->runFrames(8 * 60);
        EXPECT_FALSE(hint->activeSelf()) << (paused ? "paused" : "nothing to throw");
    }
}

struct SpawnCase {
    const char* scene;
    // The whole of GOHolder after one passed check, the first throwable included, so a single
    // "Item" means that no extra one was spawned.
    std::vector<std::string> afterFirstCheck;
};

void PrintTo(const SpawnCase& c, std::ostream* os) {
    *os << c.scene;
}

// Level already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ExtraThrowable : public Level, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(ExtraThrowable, SpawnsTheFrameAfterTheFirstCheckAndAgainAfterAReset) {
    const SpawnCase& c = GetParam();
    open(c.scene);
    start();
    // The second pass starts from LevelReset instead of a fresh scene. It fails if the reset
    // leaves the extra throwable behind or keeps it from spawning again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(spawnedNames(), (std::vector<std::string>{"Item"})) << "attempt " << attempt;
        gm().CountCheck() = 1;
        session->runFrames(1);
        ASSERT_EQ(spawnedNames(), c.afterFirstCheck) << "attempt " << attempt;
        // CountCheck stays at 1 through these 30 frames, so a spawn that depended on the count
        // alone would add one in each of them.
        session->runFrames(30);
        EXPECT_EQ(spawnedNames(), c.afterFirstCheck) << "only once per attempt";
        if (c.afterFirstCheck.size() > 1) {
            host::GameObject* extra = gm().GOHolder[1].get();
            host::Vec3 p = extra->position(), want = spawnPoint();
            EXPECT_NEAR(p.x, want.x, 1e-5);
            EXPECT_NEAR(p.y, want.y, 1e-5);
            EXPECT_FLOAT_EQ(extra->rotation(), c.afterFirstCheck[1] == "Item2" ? -30.0f : 15.0f);
        }
        gm().LevelReset();
        session->runFrames(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExtraThrowable,
                         ::testing::Values(SpawnCase{"bottle", {"Item", "Item"}},
                                           SpawnCase{"bacon", {"Item"}},
                                           SpawnCase{"knife", {"Item", "Item2"}}),
                         [](const ::testing::TestParamInfo<SpawnCase>& info) {
                             return std::string(info.param.scene);
                         });

TEST_F(Level, LevelResetRemovesTheSpawnedObjectsAndStartsANewAttempt) {
    open("knife");
    start();
    gm().CountCheck() = 1;
    session->runFrames(1);
    ASSERT_EQ(gm().GOHolder.size(), 2u);
    // These references do not keep their objects alive: they turn false once the object is
    // destroyed, which is how the test sees what the reset removed.
    host::Ref<host::GameObject> first = gm().GOHolder[0];
    host::Ref<host::GameObject> second = gm().GOHolder[1];
    // One of them is already gone (a prop removed it): the reset skips it.
    session->engine().destroy(first.get());
    // The destroyed object is checked only after a frame has run, and the reset below then meets a
    // dead entry in GOHolder.
    session->runFrames(1);
    ASSERT_FALSE(first);

    // All three flags are raised so that the reset has something to change. FloorCheckOnce and
    // CheckWin must be cleared, while IsGrounded must keep its value.
    gm().IsGrounded() = true;
    gm().FloorCheckOnce() = true;
    gm().CheckWin() = true;
    float timeBefore = gm().timeRecord;
    gm().LevelReset();
    session->runFrames(1);

    EXPECT_FALSE(second);
    EXPECT_EQ(spawnedNames(), (std::vector<std::string>{"Item"}));
    EXPECT_EQ(gm().CountCheck(), 0);
    EXPECT_FALSE(gm().FloorCheckOnce());
    EXPECT_FALSE(gm().CheckWin());
    EXPECT_FALSE(gm().isSpawned);
    EXPECT_TRUE(gm().IsGrounded());
    EXPECT_TRUE(gm().IsStarted());
    // The reset does not touch the clock, so it moves on by just the one frame run since
    // timeBefore was read.
    EXPECT_NEAR(gm().timeRecord, timeBefore + kDt, 1e-4);
}

TEST_F(Level, TimeRecordCountsFromTheFirstFrameAcrossResets) {
    open("bottle");
    session->runFrames(119); // 2 s on the start menu, the loading frame included
    // The 119 frames and the one that open() ran make 120, or 2 s.
    EXPECT_NEAR(gm().timeRecord, 120 * kDt, 1e-4);
    start();
    gm().LevelReset();
    // start() took two frames, so 120 + 2 + 58 = 180 frames, or 3 s. If the reset had cleared the
    // clock, it would read about 1 s.
    session->runFrames(58);
    EXPECT_NEAR(gm().timeRecord, 180 * kDt, 1e-4);
}

TEST_F(Level, CountThatJumpsPastTheRequiredNumberNeverWins) {
    open("bottle"); // checkCount 2
    start();
    host::Camera* camera = session->engine().mainCamera();
    gm().CountCheck() = 1;
    session->runFrames(1);
    // The count goes from 1 to 3 and no frame ever sees 2. The win needs the exact number, so a
    // count that passes it between two frames brings no win.
    gm().CountCheck() = 3;
    session->runFrames(60);
    EXPECT_EQ(count("vibrate"), 0);
    EXPECT_EQ(count("sound"), 0);
    EXPECT_FALSE(gm().OnceShot);
    EXPECT_EQ(camera->orthographicSize, 5.0f);
    EXPECT_EQ(widget<host::RectWidget>("Canvas/FinishMenu").anchoredPosition.y, -2000.0f);
    EXPECT_TRUE(object("Canvas/Progress")->activeSelf());
}

struct WinSwitches {
    bool vibrateOn;
    bool soundOn;
};

void PrintTo(const WinSwitches& w, std::ostream* os) {
    *os << "VibrateOn " << w.vibrateOn << ", soundOn " << w.soundOn;
}

class WinPresentation : public Level, public ::testing::WithParamInterface<WinSwitches> {};

TEST_P(WinPresentation, VibratesAndPlaysOncePerSceneLoadEvenAfterASecondWin) {
    const WinSwitches& w = GetParam();
    open("bottle");
    start();
    // Switched after the start and before the win, on the record the controller itself holds, so
    // each case uses the same scene.
    common().VibrateOn = w.vibrateOn;
    common().soundOn = w.soundOn;
    host::Camera* camera = session->engine().mainCamera();

    // The trace is never cleared, so the same expected totals in the second round prove that the
    // second win adds no vibration and no sound.
    for (int win = 0; win < 2; ++win) {
        gm().CountCheck() = 1;
        session->runFrames(1);
        // Only the first round can expect zero here, because later the totals include the first
        // win.
        if (win == 0) {
            EXPECT_EQ(count("vibrate") + count("sound"), 0);
        }
        gm().CountCheck() = 2;
        session->runFrames(30); // the win presentation runs every frame while it holds
        EXPECT_EQ(count("vibrate"), w.vibrateOn ? 1 : 0) << "win " << win;
        EXPECT_EQ(session->engine().device().vibrationCount(), w.vibrateOn ? 1 : 0);
        std::vector<std::string> sounds;
        // The order matters: the ss clip on the effects source comes before the win clip on the
        // music source.
        if (w.soundOn) sounds = {"sfxSource:ss", "musicSource2:win"};
        EXPECT_EQ(soundClips(), sounds) << "win " << win;

        host::Vec3 cam = camera->gameObject().position();
        EXPECT_FLOAT_EQ(cam.x, kFinalCamera.x);
        EXPECT_FLOAT_EQ(cam.y, kFinalCamera.y);
        EXPECT_FLOAT_EQ(cam.z, kFinalCamera.z);
        EXPECT_FLOAT_EQ(camera->orthographicSize, kFinalCameraSize);
        // The card starts at -2000 and is allowed to be still moving after 30 frames. It must have
        // arrived exactly by the check after the reset.
        EXPECT_GT(widget<host::RectWidget>("Canvas/FinishMenu").anchoredPosition.y, -100.0f);
        EXPECT_FALSE(object("Canvas/Progress")->activeSelf());
        EXPECT_FALSE(object("Canvas/Setting")->activeSelf());
        EXPECT_TRUE(object("Canvas/Flash")->activeSelf());

        // A reset ends the presentation but undoes nothing of it.
        gm().LevelReset();
        // Puts the camera back by hand. If the presentation were still running, it would move it
        // to the final height of 2.5 again within the next ten frames.
        camera->gameObject().setPosition({0, 0, -10});
        session->runFrames(10);
        EXPECT_EQ(camera->gameObject().position().y, 0.0f);
        EXPECT_FALSE(object("Canvas/Progress")->activeSelf());
        // The card has reached its place although the level was reset, so the reset neither stops
        // its move nor sends it back.
        host::Vec2 menu = widget<host::RectWidget>("Canvas/FinishMenu").anchoredPosition;
        EXPECT_EQ(menu.x, 0.0f);
        EXPECT_EQ(menu.y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, WinPresentation,
                         ::testing::Values(WinSwitches{true, true}, WinSwitches{false, true},
                                           WinSwitches{true, false}, WinSwitches{false, false}),
                         [](const ::testing::TestParamInfo<WinSwitches>& info) {
                             // Names each case after its switches, such as "VibrateSound" or
                             // "StillSilent". The four combinations give four different names, as
                             // GoogleTest requires.
                             return std::string(info.param.vibrateOn ? "Vibrate" : "Still") +
                                    (info.param.soundOn ? "Sound" : "Silent");
                         });

TEST_F(Level, SkipButtonShowsWhileAVideoIsReadyButNotBesideTheWinCard) {
    open("bottle"); // checkCount 2
    start();
    host::GameObject& skip = *object("Canvas/Skip");
    // 90 frames are 1.5 s, half a second more than the video needs to load.
    session->runFrames(90); // the rewarded video loads after a second
    ASSERT_TRUE(gm().rwdAd->IsLoaded());
    EXPECT_TRUE(skip.activeSelf());
    // Going straight from 0 to 2 still wins, since only the exact match with checkCount matters
    // and not the steps toward it.
    gm().CountCheck() = 2;
    session->runFrames(1);
    EXPECT_FALSE(skip.activeSelf()) << "the win card's way on is its finish button";
    gm().LevelReset();
    session->runFrames(1);
    // The reset takes the count back to 0, so the win no longer holds, and the button returns
    // because the video is still ready.
    EXPECT_TRUE(skip.activeSelf());
}

TEST_F(Level, ProgressBarEasesTowardTheShareOfChecksPassed) {
    open("bottle"); // checkCount 2
    start();
    auto& bar = widget<host::Image>("Canvas/Progress/Bar");
    ASSERT_EQ(bar.fillAmount, 0.0f);
    gm().CountCheck() = 1;
    float expected = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        session->runFrames(1);
        // One of two checks passed makes the target 0.5. Each frame closes kDt * 10, a sixth, of
        // the remaining gap: 0.0833, then 0.1528, then 0.2106.
        expected += (0.5f - expected) * (kDt * 10.0f);
        EXPECT_NEAR(bar.fillAmount, expected, 1e-5) << "frame " << frame;
    }
    session->runFrames(120);
    EXPECT_NEAR(bar.fillAmount, 0.5f, 1e-4);
    gm().LevelReset();
    session->runFrames(1);
    // After the reset the target is 0 but the bar does not jump there. Its first step takes a
    // sixth off 0.5, leaving about 0.4167.
    EXPECT_NEAR(bar.fillAmount, 0.5f - 0.5f * kDt * 10.0f, 1e-4);
}

TEST_F(Level, MissingHintWidgetsAndAdvertsAreSkipped) {
    open("bare");
    start();
    EXPECT_TRUE(gm().IsStarted());
    EXPECT_EQ(gm().GOHolder.size(), 1u);
    gm().CanThrow() = true;
    // Long enough to pass the six-second idle limit with a throwable waiting, the point at which a
    // hint would be shown if the scene had one.
    session->runFrames(7 * 60);
    // checkCount is 1 here, so this wins. OnceShot below shows that the win was handled without a
    // camera, audio manager or finish menu in the scene.
    gm().CountCheck() = 1;
    session->runFrames(5);
    EXPECT_TRUE(gm().OnceShot);
    gm().LevelReset();
    session->runFrames(5);
    // The reset still ends with one fresh throwable, so a win without widgets leaves the level
    // playable.
    EXPECT_EQ(gm().GOHolder.size(), 1u);
}

} // namespace
