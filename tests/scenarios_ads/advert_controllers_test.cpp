// The two advert controllers on the level controller's object, against the house-advert
// service: what each notification logs and does to IsLoaded and DidClose, the interstitial's
// pacing clock, the rewarded close that opens the next level, answers of replaced adverts, and
// the level controller's keep-alive. Frames are 1/60 s; the service answers a load in the
// notification phase of the first frame after its latency.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/advert_controllers.hpp"
#include "app/session.hpp"
#include "audio/audio_manager.hpp"
#include "game/game_manager.hpp"
#include "host/content/type_registry.hpp"
#include "host/loop/engine.hpp"
#include "host/services/ads.hpp"
#include "support/content_fixture.hpp"
#include "support/trace_lines.hpp"

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tossaro::AudioManager;
using tossaro::InterstitialAdScene;
using tossaro::RewardedVideoAdScene;
using tossaro::Session;

constexpr int kFramesPerSecond = 60;

// A level as the game builds it, reduced to what the adverts touch: the configured audio manager
// (its pacing clock survives scene changes), the level controller with both advert controllers
// on its object, and the HUD's skip button.
constexpr const char* kLevel = R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "AudioManager", "components": [{"type": "AudioManager", "data": "Common"}]},
    {"name": "Platform", "position": [-2, -3], "components": [{"type": "Platform"}]},
    {"name": "GameManager", "components": [
        {"type": "GameManager", "item": "item", "checkCount": 1, "commonData": "Common"},
        {"type": "RewardedVideoAdScene"}, {"type": "InterstitialAdScene"}]},
    {"name": "HUD", "components": [{"type": "UIHolder", "Skip": "Canvas/Skip"}]},
    {"name": "Canvas", "children": [
        {"name": "Skip", "active": false, "components": [{"type": "Button"}]}]}]})";

// Build index 0 boot, 1 to 3 levels, then the two scenes the controllers' NextScene open by name
// and a menu with one bare controller of each kind (no level controller asks them to load).
struct AdContent {
    testing_support::ContentFixture content;
    AdContent() {
        content.record("Common", R"({"type": "Common", "levels": [false, false, false]})");
        content.templ("item", R"({"name": "Item", "tag": "Bottle"})");
        content.scene("boot", R"({"objects": [{"name": "Boot"}]})");
        content.scene("level1", kLevel);
        content.scene("level2", kLevel);
        content.scene("level3", kLevel);
        content.scene("AdViewScene", R"({"objects": [{"name": "Ad view"}]})");
        content.scene("InterstitialAdScene", R"({"objects": [{"name": "Ad test"}]})");
        content.scene("menu", R"({"objects": [
            {"name": "Interstitial", "components": [{"type": "InterstitialAdScene"}]},
            {"name": "Rewarded", "components": [{"type": "RewardedVideoAdScene"}]}]})");
    }
};

// Loads answer after half a second; rewarded videos can be closed at once.
host::AdSettings quickAds() {
    host::AdSettings s;
    s.interstitialPlacement = "test_interstitial";
    s.rewardedPlacement = "test_rewarded";
    s.loadLatency = 0.5f;
    s.rewardedCountdown = 0.0f;
    return s;
}

class Adverts : public ::testing::Test {
protected:
    AdContent levels;
    std::unique_ptr<Session> session;

    // A new run with these advert settings; no scene open yet.
    void start(const host::AdSettings& ads = quickAds()) {
        session.reset(); // one engine at a time
        tossaro::SessionConfig c;
        c.contentDir = levels.content.dir();
        session = std::make_unique<Session>(c);
        engine().ads().configure(ads);
    }
    // A new run that opens a scene and runs its first frame.
    void open(const std::string& scene, const host::AdSettings& ads = quickAds()) {
        start(ads);
        ASSERT_TRUE(session->openScene(scene));
        session->runFrames(1);
    }
    host::Engine& engine() { return session->engine(); }
    host::AdService& ads() { return engine().ads(); }
    InterstitialAdScene& interstitial() { return *engine().findFirst<InterstitialAdScene>(); }
    RewardedVideoAdScene& rewarded() { return *engine().findFirst<RewardedVideoAdScene>(); }
    AudioManager& audio() { return *AudioManager::Instance(); }
    void runSeconds(float seconds) {
        session->runFrames(static_cast<int>(seconds * kFramesPerSecond + 0.5f));
    }
    bool runUntil(const std::function<bool()>& pred, float maxSeconds = 5.0f) {
        return session->runUntil(pred, static_cast<int>(maxSeconds * kFramesPerSecond));
    }
    void loadBoth() {
        ASSERT_TRUE(runUntil([&] { return interstitial().IsLoaded() && rewarded().IsLoaded(); }));
    }

    size_t mark() const { return session->trace().lines().size(); }
    std::vector<json> linesSince(size_t from, const std::string& kind) const {
        return testing_support::traceLinesOfKind(session->trace().lines(), kind, from);
    }
    std::vector<std::string> logsSince(size_t from) const {
        std::vector<std::string> out;
        for (const json& j : linesSince(from, "log"))
            out.push_back(j["text"]);
        return out;
    }
    // Log lines that start with one of the prefixes, in order.
    std::vector<std::string> logsSince(size_t from, std::vector<std::string> prefixes) const {
        std::vector<std::string> out;
        for (const std::string& t : logsSince(from))
            if (std::any_of(prefixes.begin(), prefixes.end(),
                            [&](const std::string& p) { return t.rfind(p, 0) == 0; }))
                out.push_back(t);
        return out;
    }
    std::vector<std::string> notesSince(size_t from, const std::string& placement) const {
        std::vector<std::string> out;
        for (const json& j : linesSince(from, "ad"))
            if (j["placement"] == placement) out.push_back(j["notification"]);
        return out;
    }
    std::vector<uint64_t> noteFrames(size_t from, const std::string& placement,
                                     const std::string& notification) const {
        std::vector<uint64_t> out;
        for (const json& j : linesSince(from, "ad"))
            if (j["placement"] == placement && j["notification"] == notification)
                out.push_back(j["frame"]);
        return out;
    }
};

// --- what the two controllers share: one notification, one log line ---

struct Kind {
    const char* name;
    bool rewarded;
    const char* prefix; // of every line the controller writes but "Game should resume..."
    const char* loaded;
    const char* failed;
    std::vector<std::string> impressionClickClose; // rewarded: the server's answer before the close
    std::vector<std::string> destroyedWithoutClose;
    const char* destroyed;
};

void PrintTo(const Kind& kind, std::ostream* os) {
    *os << kind.name;
}

const Kind kInterstitial{
    "Interstitial",
    false,
    "Interstitial",
    "Interstitial ad loaded.",
    "Interstitial ad failed to load with error: No fill",
    {"Interstitial ad logged impression.", "Interstitial ad clicked.",
     "Interstitial ad did close."},
    {"Interstitial activity destroyed without being closed first.", "Game should resume."},
    "InterstitialAdTest was destroyed!"};
const Kind kRewarded{"Rewarded",
                     true,
                     "Rewarded",
                     "RewardedVideo ad loaded.",
                     "RewardedVideo ad failed to load with error: No fill",
                     {"RewardedVideo ad logged impression.", "RewardedVideo ad clicked.",
                      "Rewarded video ad validated by server", "Rewarded video ad did close."},
                     {"Rewarded video activity destroyed without being closed first.",
                      "Game should resume. User should not get a reward."},
                     "RewardedVideoAdTest was destroyed!"};

class EachController : public Adverts, public ::testing::WithParamInterface<Kind> {
protected:
    const Kind& kind() const { return GetParam(); }
    bool isLoaded() { return kind().rewarded ? rewarded().IsLoaded() : interstitial().IsLoaded(); }
    bool didClose() { return kind().rewarded ? rewarded().DidClose() : interstitial().DidClose(); }
    void setFlags(bool loaded, bool closed) {
        if (kind().rewarded) {
            rewarded().SetIsLoaded(loaded);
            rewarded().SetDidClose(closed);
        } else {
            interstitial().SetIsLoaded(loaded);
            interstitial().SetDidClose(closed);
        }
    }
    const std::string& placement() {
        return kind().rewarded ? ads().settings().rewardedPlacement
                               : ads().settings().interstitialPlacement;
    }
    // Shows the loaded advert the way the level controller does; the pacing clock allows it.
    void show() {
        if (kind().rewarded) {
            rewarded().ShowRewardedVideo();
        } else {
            audio().SetAdInterval(121.0f);
            interstitial().ShowInterstitial();
        }
        ASSERT_TRUE(ads().overlayShown());
        ASSERT_FALSE(isLoaded());
    }
};

INSTANTIATE_TEST_SUITE_P(Both, EachController, ::testing::Values(kInterstitial, kRewarded),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EachController, StartsEmptyAndTheLoadedAnswerSetsTheFlags) {
    start();
    EXPECT_FALSE(ads().isInitialized());
    ASSERT_TRUE(session->openScene("level1"));
    session->runFrames(1);
    EXPECT_TRUE(ads().isInitialized());
    EXPECT_FALSE(isLoaded());
    EXPECT_FALSE(didClose());

    setFlags(false, true); // a closed advert from before: the new one clears it
    size_t from = mark();
    ASSERT_TRUE(runUntil([&] { return isLoaded(); }));
    EXPECT_FALSE(didClose());
    EXPECT_THAT(logsSince(from, {kind().prefix}), ElementsAre(kind().loaded));
    EXPECT_THAT(notesSince(from, placement()), ElementsAre("loaded"));
}

TEST_P(EachController, AFailedLoadOnlyLogsTheError) {
    host::AdSettings none = quickAds();
    none.fillRate = 0.0f;
    open("level1", none);
    setFlags(true, true); // the level controller asks for no new load while IsLoaded holds
    size_t from = mark();
    ASSERT_TRUE(runUntil([&] { return !notesSince(from, placement()).empty(); }));
    EXPECT_THAT(notesSince(from, placement()), ElementsAre("failed_to_load"));
    EXPECT_THAT(logsSince(from, {kind().prefix}), ElementsAre(kind().failed));
    EXPECT_TRUE(isLoaded());
    EXPECT_TRUE(didClose());
}

TEST_P(EachController, ImpressionClickAndCloseLogInOrderAndTheFollowingActivityEndIsSilent) {
    open("level1");
    loadBoth();
    show();
    size_t from = mark();
    session->runFrames(1);
    ads().clickOverlay();
    session->runFrames(1);
    ads().closeOverlay();
    session->runFrames(1);

    EXPECT_EQ(logsSince(from, {kind().prefix}), kind().impressionClickClose);
    EXPECT_THAT(logsSince(from, kind().destroyedWithoutClose), IsEmpty());
    // The service did send the end of the display after the close.
    std::vector<std::string> notes = notesSince(from, placement());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "activity_destroyed");
    EXPECT_TRUE(didClose());
    EXPECT_FALSE(isLoaded());
}

TEST_P(EachController, TheDisplayEndingWithoutACloseWritesTwoLinesAndTheLevelGoesOn) {
    open("level2");
    loadBoth();
    show();
    session->runFrames(1);
    size_t from = mark();
    ads().destroyOverlayActivity();
    runSeconds(1.0f);

    EXPECT_EQ(logsSince(from, {kind().prefix, "Game should resume"}), kind().destroyedWithoutClose);
    EXPECT_FALSE(didClose());
    EXPECT_EQ(engine().activeSceneIndex(), 2);
    EXPECT_FALSE(ads().overlayShown());
}

TEST_P(EachController, EveryLevelBringsItsOwnControllerAndLeavingFreesTheAdverts) {
    open("level1");
    loadBoth();
    size_t from = mark();
    session->openScene(2);
    session->runFrames(1);
    EXPECT_THAT(logsSince(from, {kind().destroyed}), ElementsAre(kind().destroyed));
    // Nothing is carried over: the new level's controller waits for its own first answer.
    EXPECT_FALSE(isLoaded());
    ASSERT_TRUE(runUntil([&] { return isLoaded(); }));

    session->openScene("boot");
    session->runFrames(2);
    EXPECT_EQ(ads().liveAdverts(), 0u);
}

// --- the interstitial: pacing ---

TEST_F(Adverts, TheInterstitialShowsOnlyOnceThePacingClockIsPastTheInterval) {
    struct Case {
        float adInterval;
        bool shows;
    };
    for (Case c : {Case{0.0f, false}, Case{119.99f, false}, Case{120.0f, false},
                   Case{120.01f, true}, Case{600.0f, true}}) {
        SCOPED_TRACE(c.adInterval);
        open("level1");
        loadBoth();
        audio().SetAdInterval(c.adInterval);
        size_t from = mark();
        interstitial().ShowInterstitial();

        EXPECT_EQ(ads().overlayShown(), c.shows);
        EXPECT_EQ(interstitial().IsLoaded(), !c.shows);
        // Only a shown advert resets the clock.
        EXPECT_EQ(audio().AdInterval(), c.shows ? 0.0f : c.adInterval);
        if (c.shows)
            EXPECT_THAT(logsSince(from), ElementsAre("Player adddddddddddddddd"));
        else
            EXPECT_THAT(logsSince(from), IsEmpty());
    }
}

TEST_F(Adverts, ShowingAnInterstitialWithNothingLoadedChangesNothing) {
    host::AdSettings none = quickAds();
    none.fillRate = 0.0f;
    open("level1", none);
    runSeconds(1.0f);
    audio().SetAdInterval(500.0f);
    size_t from = mark();
    interstitial().ShowInterstitial();
    EXPECT_FALSE(ads().overlayShown());
    EXPECT_EQ(audio().AdInterval(), 500.0f);
    EXPECT_THAT(logsSince(from), IsEmpty());
}

// Finishing levels as the level controller does (ShowInterstitial, then the next level): the
// clock counts running time from the audio manager's creation, through every scene change, and
// only a shown advert resets it.
TEST_F(Adverts, ThePacingClockCountsAcrossLevelsAndOnlyAShownAdvertResetsIt) {
    open("level1");
    auto tryShow = [&] {
        interstitial().ShowInterstitial();
        return ads().overlayShown();
    };
    for (int f = 0; f < 60 * kFramesPerSecond; ++f) {
        ASSERT_FALSE(tryShow()) << "frame " << f;
        session->runFrames(1);
    }
    // Counted from the manager's creation in the level's first frame.
    EXPECT_NEAR(audio().AdInterval(), static_cast<float>(session->frame()) / kFramesPerSecond,
                0.01f);

    session->openScene(2);
    session->runFrames(1);
    float before = 0.0f;
    bool shown = false;
    for (int f = 0; f < 70 * kFramesPerSecond && !shown; ++f) {
        before = audio().AdInterval();
        shown = interstitial().IsLoaded() && tryShow();
        if (!shown) {
            ASSERT_LE(before, 120.0f);
            session->runFrames(1);
        }
    }
    ASSERT_TRUE(shown);
    EXPECT_GT(before, 120.0f);
    EXPECT_LT(before, 120.0f + 2.0f / kFramesPerSecond);
    EXPECT_EQ(audio().AdInterval(), 0.0f);
    uint64_t shownBefore = session->frame();
    ads().closeOverlay();

    // The next level finished within 120 s of the shown advert gets none.
    session->openScene(3);
    session->runFrames(1);
    for (int f = 0; f < 100 * kFramesPerSecond; ++f) {
        ASSERT_FALSE(tryShow()) << "frame " << f;
        session->runFrames(1);
    }
    EXPECT_NEAR(audio().AdInterval(),
                static_cast<float>(session->frame() - shownBefore) / kFramesPerSecond, 0.01f);
}

// --- answers of replaced adverts act on the controller and its advert of now ---

// A load requested while the previous one is still out: the previous one answers first, while
// the advert held now is not loaded yet. The interstitial takes the answer as it is; the
// rewarded controller asks the advert held now, but clears DidClose all the same.
TEST_F(Adverts, ALateAnswerOfAReplacedAdvertActsOnTheControllerOfNow) {
    host::AdSettings slow = quickAds();
    slow.loadLatency = 1.0f;
    open("level1", slow);
    runSeconds(0.5f);
    interstitial().LoadInterstitial();
    rewarded().LoadRewardedVideo();
    interstitial().SetDidClose(true);
    rewarded().SetDidClose(true);
    size_t from = mark();
    ASSERT_TRUE(runUntil([&] {
        return logsSince(from, {"RewardedVideo ad loaded."}).size() == 1 &&
               logsSince(from, {"Interstitial ad loaded."}).size() == 1;
    }));
    EXPECT_TRUE(interstitial().IsLoaded());
    EXPECT_FALSE(interstitial().DidClose());
    EXPECT_FALSE(rewarded().IsLoaded());
    EXPECT_FALSE(rewarded().DidClose());

    // The interstitial shows without asking: the held advert cannot show yet, but the flags and
    // the clock go as for a shown one.
    audio().SetAdInterval(121.0f);
    size_t showFrom = mark();
    interstitial().ShowInterstitial();
    EXPECT_FALSE(ads().overlayShown());
    EXPECT_FALSE(interstitial().IsLoaded());
    EXPECT_EQ(audio().AdInterval(), 0.0f);
    EXPECT_THAT(logsSince(showFrom), ElementsAre("Player adddddddddddddddd"));

    // The advert held now answers: the rewarded controller is ready.
    ASSERT_TRUE(runUntil([&] { return rewarded().IsLoaded(); }, 1.0f));
}

// The close releases the advert held at that moment: here the newer one, requested while the
// first was on screen, which therefore never answers.
TEST_F(Adverts, TheCloseReleasesTheAdvertHeldNowEvenWhenANewerOneWasRequested) {
    host::AdSettings slow = quickAds();
    slow.loadLatency = 1.0f;
    open("level1", slow);
    loadBoth();
    audio().SetAdInterval(121.0f);
    interstitial().ShowInterstitial();
    ASSERT_TRUE(ads().overlayShown());
    interstitial().LoadInterstitial();
    size_t from = mark();
    ads().closeOverlay();
    session->runFrames(2);
    // Held: the rewarded video only; the replaced interstitial went with its last notification.
    EXPECT_EQ(ads().liveAdverts(), 1u);

    runSeconds(1.5f); // past the newer one's answer time
    EXPECT_THAT(notesSince(from, ads().settings().interstitialPlacement),
                ElementsAre("impression", "closed", "activity_destroyed"));
    EXPECT_FALSE(interstitial().IsLoaded());
    EXPECT_TRUE(interstitial().DidClose());
}

// --- the rewarded video: skipping the level ---

TEST_F(Adverts, ClosingTheRewardedVideoOpensTheSceneAfterTheControllersOwn) {
    struct Case {
        const char* scene;
        bool validates;
        int next;
        const char* validation;
    };
    for (Case c :
         {Case{"level1", true, 2, "Rewarded video ad validated by server"},
          Case{"level2", false, 3, // closed without a validated reward: the level is skipped too
               "Rewarded video ad not validated, or no response from server"}}) {
        SCOPED_TRACE(c.scene);
        host::AdSettings s = quickAds();
        s.rewardValidates = c.validates;
        open(c.scene, s);
        int own = engine().activeSceneIndex();
        loadBoth();
        rewarded().ShowRewardedVideo();
        ASSERT_TRUE(ads().overlayShown());
        EXPECT_FALSE(rewarded().IsLoaded());
        session->runFrames(1);
        size_t from = mark();
        ads().closeOverlay();
        session->runFrames(1);
        EXPECT_EQ(engine().activeSceneIndex(), own);
        EXPECT_THAT(logsSince(from, {"Rewarded"}),
                    ElementsAre(c.validation, "Rewarded video ad did close."));
        EXPECT_TRUE(rewarded().DidClose());
        session->runFrames(1);
        EXPECT_EQ(engine().activeSceneIndex(), c.next);
    }
}

TEST_F(Adverts, ARewardedVideoThatNoLongerReportsValidIsNotShown) {
    open("level1");
    loadBoth();
    // A newer request replaces the loaded video; IsLoaded is left as it was.
    rewarded().LoadRewardedVideo();
    ASSERT_TRUE(rewarded().IsLoaded());
    rewarded().ShowRewardedVideo();
    EXPECT_FALSE(ads().overlayShown());
    EXPECT_TRUE(rewarded().IsLoaded());

    const std::string& placement = ads().settings().rewardedPlacement;
    ASSERT_TRUE(runUntil([&] { return noteFrames(0, placement, "loaded").size() == 2; }));
    rewarded().ShowRewardedVideo();
    EXPECT_TRUE(ads().overlayShown());
    EXPECT_FALSE(rewarded().IsLoaded());
}

TEST_F(Adverts, ShowingARewardedVideoWithNothingLoadedDoesNothing) {
    host::AdSettings none = quickAds();
    none.fillRate = 0.0f;
    open("level1", none);
    runSeconds(1.0f);
    rewarded().ShowRewardedVideo();
    EXPECT_FALSE(ads().overlayShown());
    EXPECT_FALSE(rewarded().IsLoaded());
}

// --- the level controller keeps both loaded ---

TEST_F(Adverts, TheLevelControllerAsksAgainEveryTwoSecondsWhileNothingIsLoaded) {
    host::AdSettings none = quickAds();
    none.loadLatency = 0.1f;
    none.fillRate = 0.0f;
    size_t from = 0;
    open("level1", none);
    host::GameObject* skip = engine().findObject("Canvas/Skip");
    ASSERT_NE(skip, nullptr);
    for (int f = 0; f < 7 * kFramesPerSecond; ++f) {
        session->runFrames(1);
        ASSERT_FALSE(skip->activeSelf()) << "frame " << f;
    }
    for (const std::string& placement :
         {ads().settings().interstitialPlacement, ads().settings().rewardedPlacement}) {
        SCOPED_TRACE(placement);
        std::vector<uint64_t> failures = noteFrames(from, placement, "failed_to_load");
        ASSERT_EQ(failures.size(), 4u); // at about 0, 2, 4 and 6 s
        for (size_t i = 1; i < failures.size(); ++i) {
            EXPECT_GE(failures[i] - failures[i - 1], 120u);
            EXPECT_LE(failures[i] - failures[i - 1], 122u);
        }
    }
    // Every replaced advert was freed once answered: only the two held ones remain.
    EXPECT_EQ(ads().liveAdverts(), 2u);

    // Once a load succeeds, the requests stop and the skip button shows.
    host::AdSettings some = none;
    some.fillRate = 1.0f;
    ads().configure(some);
    ASSERT_TRUE(runUntil([&] { return rewarded().IsLoaded() && interstitial().IsLoaded(); }, 2.5f));
    session->runFrames(1);
    EXPECT_TRUE(skip->activeSelf());
    size_t loadedAt = mark();
    runSeconds(6.0f);
    EXPECT_THAT(notesSince(loadedAt, ads().settings().rewardedPlacement), IsEmpty());
    EXPECT_THAT(notesSince(loadedAt, ads().settings().interstitialPlacement), IsEmpty());
    EXPECT_TRUE(skip->activeSelf());
}

// The skip button follows IsLoaded frame by frame; a shown video is followed at once by a new
// request, which can be ready while the first is still on screen.
TEST_F(Adverts, TheSkipButtonShowsExactlyWhileAVideoIsReady) {
    host::AdSettings s = quickAds();
    s.rewardedCountdown = 5.0f;
    open("level1", s);
    host::GameObject* skip = engine().findObject("Canvas/Skip");
    ASSERT_NE(skip, nullptr);
    for (int f = 0; f < 3 * kFramesPerSecond; ++f) {
        bool ready = rewarded().IsLoaded(); // as the level controller reads it in this frame
        session->runFrames(1);
        ASSERT_EQ(skip->activeSelf(), ready) << "frame " << f;
    }
    ASSERT_TRUE(skip->activeSelf());

    rewarded().ShowRewardedVideo();
    uint64_t shownAt = session->frame();
    size_t from = mark();
    session->runFrames(1);
    EXPECT_FALSE(skip->activeSelf());
    ASSERT_TRUE(runUntil([&] { return rewarded().IsLoaded(); }, 1.0f));
    std::vector<uint64_t> loaded = noteFrames(from, ads().settings().rewardedPlacement, "loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_LE(loaded[0] - shownAt,
              32u); // the latency of 30 frames, and no pause before the request
    EXPECT_TRUE(ads().overlayShown());
    session->runFrames(1);
    EXPECT_TRUE(skip->activeSelf());
}

// A level with answers slower than the keep-alive pause: adverts pile up only until answered.
TEST_F(Adverts, ReplacedAdvertsStillWaitingForTheirAnswerAreFreedAfterIt) {
    host::AdSettings slow = quickAds();
    slow.loadLatency = 3.0f;
    slow.fillRate = 0.0f;
    open("level1", slow);
    size_t most = 0;
    for (int f = 0; f < 12 * kFramesPerSecond; ++f) {
        session->runFrames(1);
        most = std::max(most, ads().liveAdverts());
    }
    EXPECT_LE(most, 4u); // per controller: the held advert and the one it replaced
    session->openScene("boot");
    runSeconds(3.5f);
    EXPECT_EQ(ads().liveAdverts(), 0u);
}

// --- content-callable NextScene ---

TEST_F(Adverts, NextSceneIsCallableFromContentAndOpensItsSceneByName) {
    struct Case {
        const char* object;
        const char* type;
        const char* opens;
    };
    for (Case c : {Case{"Interstitial", "InterstitialAdScene", "AdViewScene"},
                   Case{"Rewarded", "RewardedVideoAdScene", "InterstitialAdScene"}}) {
        SCOPED_TRACE(c.type);
        open("menu");
        EXPECT_TRUE(host::types().hasMethod(c.type, "NextScene"));
        host::GameObject* o = engine().findObject(c.object);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(host::types().callMethod(*o, "NextScene"), 1);
        session->runFrames(1);
        EXPECT_EQ(engine().activeSceneName(), c.opens);
    }
}

} // namespace
