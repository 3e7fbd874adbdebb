// The house-advert service: when loads answer, which notifications reach the controller and in
// what order, the overlay taking the pointer and its words in both languages, and the settings
// text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "host/services/ads.hpp"
#include "host/services/trace.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "support/content_fixture.hpp"

namespace {

using host::AdSettings;
using host::Advert;
using host::Engine;
using host::GameObject;

// Tests step the clock by this amount themselves, so a latency of 0.5 s is 30 frames however fast
// the machine is.
constexpr double kFrame = 1.0 / 60.0;

// Writes "<phase>@<frame>" from its update, so tests can see notifications come after updates.
class PhaseProbe final : public host::Component {
public:
    // While this is null the probe only counts. Pointed at the fixture's journal, it puts updates
    // and notifications in one list, where their order shows.
    std::vector<std::string>* journal = nullptr;
    int presses = 0, releases = 0;
    void update() override {
        if (journal) journal->push_back("update@" + std::to_string(engine().clock().frameCount()));
        presses += engine().input().pointerPressed() ? 1 : 0;
        releases += engine().input().pointerReleased() ? 1 : 0;
    }
};

// Pointer events for given frames, in screen pixels.
class ScriptedPointer final : public host::InputSource {
public:
    // Events of one frame are applied in the order they were added. The frame must not have been
    // polled yet, or the event is never delivered.
    void at(uint64_t frame, host::InputEvent::Type type, host::Vec2 position) {
        host::InputEvent e;
        e.type = type;
        e.position = position;
        events_.push_back({frame, e});
    }
    // Only an exact match of the frame number delivers an event; nothing is removed from the list
    // afterwards.
    void poll(Engine&, uint64_t frame, host::Input& input) override {
        for (auto& [f, e] : events_)
            if (f == frame) input.apply(e);
    }

private:
    std::vector<std::pair<uint64_t, host::InputEvent>> events_;
};

// Each test gets a fresh engine with its own trace. Adverts are created through the engine's ad
// service, watch() turns their callbacks into journal lines, and frames() moves time on until
// those callbacks come. Tests then compare the journal, and sometimes the trace, with the exact
// frames they expect.
class AdsTest : public ::testing::Test {
protected:
    // Begins with default settings; a test that needs others calls start() again, which replaces
    // the engine.
    void SetUp() override {
        host::registerHostTypes();
        host::log::setStderr(false);
        start({});
    }
    void TearDown() override {
        engine.reset();
        host::log::setStderr(true);
    }

    // The old engine goes first because it was given a plain pointer to the trace replaced below.
    // Objects and adverts taken from it do not belong to the new one, and the frame count begins
    // at 0 again.
    void start(const AdSettings& settings, uint64_t seed = 1) {
        engine.reset();
        host::EngineConfig config;
        config.contentDir = content.dir();
        config.seed = seed;
        engine = std::make_unique<Engine>(config);
        trace = std::make_unique<host::Trace>();
        engine->setTrace(trace.get());
        engine->ads().configure(settings);
        // Clearing happens only here or in a test, so after a run the journal still holds its
        // lines until the next start().
        journal.clear();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(kFrame);
    }
    // During a frame this is that frame's own number, from 0; between frames it is the number of
    // the next one. After frames(3) it is 3, and a notification in the following frame is marked
    // @3.
    uint64_t frameNumber() const { return engine->clock().frameCount(); }

    // Every notification of the advert goes into the journal as "<name>:<notification>@<frame>".
    // The handlers hold no reference to the advert, so dropping it really lets it go.
    void watch(Advert& ad, const std::string& name) {
        // The name is copied because callers pass temporaries. Each handler gets its own copy of
        // the lambda, which refers back to the fixture for the journal and the clock.
        auto note = [this, name](const std::string& what) {
            journal.push_back(name + ":" + what + "@" + std::to_string(frameNumber()));
        };
        ad.onLoaded = [note] { note("loaded"); };
        ad.onFailedToLoad = [note](const std::string& error) { note("failed(" + error + ")"); };
        ad.onImpression = [note] { note("impression"); };
        ad.onClicked = [note] { note("clicked"); };
        ad.onRewardValidated = [note] { note("reward_validated"); };
        ad.onRewardNotValidated = [note] { note("reward_not_validated"); };
        ad.onClosed = [note] { note("closed"); };
        ad.onActivityDestroyed = [note] { note("activity_destroyed"); };
    }

    // One frame more than the latency: with latency 0 the answer still needs a frame to arrive in,
    // and the default of 1 s gives 61 frames. The journal already holds "i:loaded" on return, so
    // tests of later notifications clear it. A failed load is reported here, but the advert is
    // still returned.
    std::shared_ptr<Advert> loadedInterstitial(const std::string& name = "i") {
        auto ad = engine->ads().createInterstitial(name);
        watch(*ad, name);
        ad->load();
        frames(static_cast<int>(engine->ads().settings().loadLatency * 60) + 1);
        EXPECT_TRUE(ad->isValid());
        return ad;
    }
    // Waits as loadedInterstitial does. The close countdown plays no part yet, since it concerns
    // an advert being shown.
    std::shared_ptr<Advert> loadedRewarded(const std::string& name = "r") {
        auto ad = engine->ads().createRewarded(name);
        watch(*ad, name);
        ad->load();
        frames(static_cast<int>(engine->ads().settings().loadLatency * 60) + 1);
        EXPECT_TRUE(ad->isValid());
        return ad;
    }

    // Matches the text of the line, so it relies on the trace writing its JSON without spaces
    // after the colons.
    std::vector<std::string> adTraceLines() const {
        std::vector<std::string> out;
        for (const std::string& l : trace->lines())
            if (l.find(R"("kind":"ad")") != std::string::npos) out.push_back(l);
        return out;
    }

    // Settings the text does not name keep their defaults, so "latency=0" still has a fill rate of
    // 1 and a countdown of 5.
    static AdSettings settings(const std::string& text) {
        AdSettings s;
        std::string error;
        EXPECT_TRUE(s.parse(text, error)) << error;
        return s;
    }

    testing_support::ContentFixture content;
    std::unique_ptr<Engine> engine;
    // Members are destroyed in reverse order, which would free the trace before the engine that
    // was given it; TearDown drops the engine explicitly, ahead of that.
    std::unique_ptr<host::Trace> trace;
    std::vector<std::string> journal;
};

TEST_F(AdsTest, LoadAnswersAfterTheLatencyInTheNotificationPhase) {
    // The probe writes "update@" lines to the same journal, so the advert's own lines are picked
    // out by their prefix.
    auto fromAdvert = [](const std::string& s) { return s.starts_with("i:"); };
    start(settings("latency=0.5"));
    GameObject* o = engine->createObject("Probe");
    o->addComponent<PhaseProbe>()->journal = &journal;
    frames(1); // time 1/60
    auto ad = engine->ads().createInterstitial("i");
    watch(*ad, "i");
    ad->load();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), fromAdvert), 0)
        << "nothing answers inside load()";
    EXPECT_FALSE(ad->isValid());

    // Asked at 1/60 s, due at 31/60 s: the end of frame 30.
    frames(29);
    EXPECT_FALSE(ad->isValid());
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), fromAdvert), 0);
    // Emptied so that the comparison below covers frame 30 alone: the update has to come first and
    // the answer after it.
    journal.clear();
    frames(1);
    EXPECT_TRUE(ad->isValid());
    EXPECT_EQ(journal, (std::vector<std::string>{"update@30", "i:loaded@30"}));
    journal.clear();
    frames(10);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), fromAdvert), 0) << "one answer a load";
}

TEST_F(AdsTest, FillRateDecidesTheAnswerAndTheSeedMakesItRepeatable) {
    // All 24 adverts share a placement and are told apart by the index in the journal. A new
    // engine for each call starts the random sequence again from the seed, and the result has one
    // letter for each advert: L for loaded, F for failed.
    auto outcomes = [this](const std::string& text, uint64_t seed) {
        start(settings(text), seed);
        std::vector<std::shared_ptr<Advert>> ads;
        for (int i = 0; i < 24; ++i) {
            ads.push_back(engine->ads().createInterstitial("p"));
            watch(*ads.back(), std::to_string(i));
            ads.back()->load();
        }
        // The first frame brings the answers; the second would reveal an advert that answers
        // twice, as the journal would then be longer than the list.
        frames(2);
        std::string result;
        for (auto& ad : ads)
            result += ad->isValid() ? 'L' : 'F';
        EXPECT_EQ(journal.size(), ads.size()) << "every load answers exactly once";
        return result;
    };
    EXPECT_EQ(outcomes("fill=1,latency=0", 1), std::string(24, 'L'));
    EXPECT_EQ(outcomes("fill=0,latency=0", 1), std::string(24, 'F'));
    // The journal still belongs to the run with fill=0, whose first advert is number 0 and was
    // answered in frame 0.
    EXPECT_EQ(journal.front(), "0:failed(No fill)@0");

    // At even odds, 24 equal answers would come up about once in eight million seeds, so a mix is
    // expected. The last check needs seeds 7 and 8 to differ, which depends on how the service
    // draws its numbers.
    std::string half = outcomes("fill=0.5,latency=0", 7);
    EXPECT_NE(half.find('L'), std::string::npos);
    EXPECT_NE(half.find('F'), std::string::npos);
    EXPECT_EQ(outcomes("fill=0.5,latency=0", 7), half);
    EXPECT_NE(outcomes("fill=0.5,latency=0", 8), half);
}

TEST_F(AdsTest, NoNotificationReachesADestroyedHost) {
    start(settings("latency=0.1"));
    GameObject* host = engine->createObject("Controller");
    auto ad = engine->ads().createInterstitial("i");
    watch(*ad, "i");
    ad->setHost(host);
    ad->load();
    engine->destroy(host);
    // The answer is due after 6 frames, so 20 leave ample room for a wrong one. The trace is
    // checked too: a notification that is held back must not be recorded as sent.
    frames(20);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(adTraceLines().empty());
}

TEST_F(AdsTest, AHostDestroyedByOneNotificationGetsNoneOfTheRest) {
    GameObject* host = engine->createObject("Controller");
    auto ad = loadedInterstitial();
    ad->setHost(host);
    // Replaces the handler watch() installed, so this line has no name or frame. Destroying the
    // host here comes between two notifications of one closing: "activity_destroyed" would
    // normally follow.
    ad->onClosed = [this, host] {
        journal.push_back("closed");
        engine->destroy(host);
    };
    journal.clear();
    ASSERT_TRUE(ad->show());
    frames(1);
    // Called between frames; what it causes is delivered by the frames that follow.
    engine->ads().closeOverlay();
    frames(2);
    // Three frames have run since show(), the impression in the first of them, hence the 3 taken
    // off.
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "i:impression@" + std::to_string(frameNumber() - 3), "closed"}));
}

TEST_F(AdsTest, AReplacedAdvertStillAnswersAndIsFreedAfterwards) {
    start(settings("latency=0.2"));
    auto first = engine->ads().createInterstitial("first");
    watch(*first, "first");
    first->load();
    frames(3);
    // The controller replaces its advert before the first load has answered.
    auto second = engine->ads().createInterstitial("second");
    watch(*second, "second");
    second->load();
    // A weak pointer watches the advert without keeping it alive, so once the test's own reference
    // is dropped, only the service can be holding it.
    std::weak_ptr<Advert> dropped = first;
    first.reset();
    EXPECT_EQ(engine->ads().liveAdverts(), 2u) << "the service still waits on the first load";

    frames(20);
    // A latency of 0.2 s is 12 frames. The first load is asked at 0 and due at 12/60 s, the end of
    // frame 11; the second is asked at 3/60 s and due at 15/60 s, the end of frame 14.
    EXPECT_EQ(journal, (std::vector<std::string>{"first:loaded@11", "second:loaded@14"}));
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(engine->ads().liveAdverts(), 1u);
    second.reset();
    EXPECT_EQ(engine->ads().liveAdverts(), 0u);
}

TEST_F(AdsTest, DisposedAdvertsGetNoAnswerAndAreLetGo) {
    start(settings("latency=0.1"));
    auto ad = engine->ads().createInterstitial("i");
    watch(*ad, "i");
    ad->load();
    // Disposed before its answer is due, and twice, since a second call has to be harmless.
    ad->dispose();
    ad->dispose();
    std::weak_ptr<Advert> weak = ad;
    ad.reset();
    frames(20);
    EXPECT_TRUE(journal.empty());
    // Looked at only after the latency has passed, so this shows that the advert is let go, not at
    // which moment.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(engine->ads().liveAdverts(), 0u);
}

TEST_F(AdsTest, ShowOnlyWhenValid) {
    start(settings("latency=0"));
    auto notLoaded = engine->ads().createInterstitial("n");
    EXPECT_FALSE(notLoaded->show());

    // This advert did load, so it is the disposal alone that takes its validity away.
    auto disposed = loadedInterstitial("d");
    disposed->dispose();
    EXPECT_FALSE(disposed->isValid());
    EXPECT_FALSE(disposed->show());

    auto ad = loadedInterstitial("a");
    auto other = loadedInterstitial("o");
    EXPECT_TRUE(ad->show());
    EXPECT_FALSE(ad->isValid());
    EXPECT_FALSE(ad->show()) << "shown once";
    // Being refused does not use up the other advert: it stays valid and could be shown later.
    EXPECT_FALSE(other->show()) << "one overlay at a time";
    EXPECT_TRUE(other->isValid());
    EXPECT_EQ(engine->ads().showingAdvert(), ad.get());

    // No frame has run since show(), so an interstitial can be closed at once; the countdown of 5
    // s in these settings does not hold it.
    engine->ads().closeOverlay();
    EXPECT_FALSE(engine->ads().overlayShown());
    EXPECT_FALSE(ad->show());
    // Loaded again, the same advert can be shown again.
    ad->load();
    frames(1);
    EXPECT_TRUE(ad->isValid());
    EXPECT_TRUE(ad->show());
}

TEST_F(AdsTest, TheOverlayTakesThePointer) {
    host::ui::installDispatch(*engine);
    ScriptedPointer pointer;
    engine->setInputSource(&pointer);
    int buttonClicks = 0;
    GameObject* canvas = engine->createObject("Canvas");
    canvas->addComponent<host::Canvas>();
    GameObject* full = engine->createObject("Everywhere");
    full->setParent(canvas);
    auto* rect = full->addComponent<host::RectWidget>();
    // Anchors at opposite corners and no extra size stretch the button over the whole canvas, so
    // each point pressed below would hit it if the overlay let the press through.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->size = {0, 0};
    full->addComponent<host::Button>()->addHandler([&] { ++buttonClicks; });
    auto* probe = engine->createObject("Game")->addComponent<PhaseProbe>();

    auto ad = loadedInterstitial();
    ASSERT_TRUE(ad->show());
    journal.clear();

    using T = host::InputEvent::Type;
    // The layout is in canvas units while pointer events are in screen pixels, so both points are
    // multiplied by the scale factor.
    auto layout = host::AdService::overlayLayout(engine->screenWidth(), engine->screenHeight());
    float px = host::ui::scaleFactor(engine->screenWidth(), engine->screenHeight());
    // A point 30% in from the card's left and top edges, where a press counts as a click on the
    // advert. The second point is the middle of the close button.
    host::Vec2 card{(layout.x + layout.w * 0.3f) * px, (layout.y + layout.h * 0.3f) * px};
    host::Vec2 close{(layout.closeX + layout.closeW * 0.5f) * px,
                     (layout.closeY + layout.closeH * 0.5f) * px};
    // Presses and releases in different frames, as a player makes them.
    uint64_t f = frameNumber();
    pointer.at(f, T::Press, card);
    pointer.at(f + 1, T::Release, card);
    pointer.at(f + 2, T::Press, close);
    pointer.at(f + 3, T::Release, close);
    // With the overlay gone the same place reaches the button and the game again.
    pointer.at(f + 4, T::Press, card);
    pointer.at(f + 5, T::Release, card);
    // Runs f to f+3, the two presses on the overlay with their releases, and stops before the
    // press at f+4 that the game should get.
    frames(4);
    EXPECT_EQ(buttonClicks, 0);
    EXPECT_EQ(probe->presses, 0);
    EXPECT_EQ(probe->releases, 0) << "the release of the closing press stays with the overlay";
    EXPECT_FALSE(engine->ads().overlayShown());
    // The overlay acts on the press: the click is reported in frame f and not at the release in
    // f+1, and closing comes in f+2.
    EXPECT_EQ(journal, (std::vector<std::string>{"i:impression@" + std::to_string(f),
                                                 "i:clicked@" + std::to_string(f),
                                                 "i:closed@" + std::to_string(f + 2),
                                                 "i:activity_destroyed@" + std::to_string(f + 2)}));
    frames(2);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(probe->releases, 1);
}

// Loading is finished before show(), so the second counted here starts with the overlay and not
// with the load.
TEST_F(AdsTest, RewardedCountdownBlocksClosingUntilItEnds) {
    start(settings("latency=0,countdown=1"));
    auto ad = loadedRewarded();
    ASSERT_TRUE(ad->show());
    frames(59);
    EXPECT_GT(engine->ads().closeCountdown(), 0.0f);
    // While the countdown runs this call has no effect; it is not remembered either, as the
    // overlay has to be closed again below.
    engine->ads().closeOverlay();
    EXPECT_TRUE(engine->ads().overlayShown()) << "59 frames are less than a second";
    frames(1);
    // Compared exactly: the countdown has to stop at zero, not near it or below it.
    EXPECT_EQ(engine->ads().closeCountdown(), 0.0f);
    engine->ads().closeOverlay();
    EXPECT_FALSE(engine->ads().overlayShown());
}

TEST_F(AdsTest, ClosingARewardedAdvertReportsTheRewardThenCloses) {
    for (bool validates : {true, false}) {
        SCOPED_TRACE(validates);
        start(settings(std::string("latency=0,countdown=0,validate=") + (validates ? "1" : "0")));
        // The placement differs from the name given to watch(), so the journal lines begin with
        // "r" while the trace lines carry "100_200".
        auto ad = engine->ads().createRewarded("100_200");
        watch(*ad, "r");
        ad->load();
        frames(1);
        ASSERT_TRUE(ad->show());
        frames(1);
        engine->ads().closeOverlay();
        frames(1);
        std::string reward = validates ? "reward_validated" : "reward_not_validated";
        // Load, show and close each come just before a frame of their own, which gives frames 0, 1
        // and 2. The reward is reported before the closing, and all three final notifications
        // share frame 2.
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"r:loaded@0", "r:impression@1", "r:" + reward + "@2",
                                            "r:closed@2", "r:activity_destroyed@2"}));
        // Builds the whole trace line, so the order and the spelling of its fields are checked as
        // well.
        auto line = [](int frame, const std::string& n) {
            return R"({"frame":)" + std::to_string(frame) +
                   R"(,"kind":"ad","placement":"100_200","notification":")" + n + "\"}";
        };
        EXPECT_EQ(adTraceLines(), (std::vector<std::string>{
                                      line(0, "loaded"), line(1, "impression"), line(2, reward),
                                      line(2, "closed"), line(2, "activity_destroyed")}));
    }
}

TEST_F(AdsTest, DestroyedOverlayActivitySendsOnlyThat) {
    start(settings("latency=0,countdown=5"));
    auto ad = loadedRewarded();
    ASSERT_TRUE(ad->show());
    frames(1);
    journal.clear();
    // Works although most of the 5 s countdown is left, unlike closeOverlay(). Neither a reward
    // result nor "closed" is reported, only the end of the activity.
    engine->ads().destroyOverlayActivity();
    frames(1);
    EXPECT_FALSE(engine->ads().overlayShown());
    EXPECT_EQ(journal, (std::vector<std::string>{"r:activity_destroyed@" +
                                                 std::to_string(frameNumber() - 1)}));
}

TEST_F(AdsTest, AdvertsOutlivingTheServiceAreInert) {
    auto ad = loadedInterstitial();
    // Takes the ad service away while the test still owns the advert. The calls below must then do
    // nothing; TearDown's reset of an already empty pointer is harmless.
    engine.reset();
    ad->load();
    EXPECT_FALSE(ad->show());
    ad->dispose();
}

// The accepted rows show that spaces around names and values and a trailing comma are allowed, and
// that an empty text leaves the defaults. The numbers compare exactly because each is a binary
// fraction a float can hold.
TEST(AdSettingsTest, ParseAcceptsKnownSettingsAndRejectsTheRest) {
    struct Accepted {
        const char* text;
        float fill, latency, countdown;
        bool validates;
        const char* rewarded;
    };
    const Accepted accepted[] = {
        {"", 1.0f, 1.0f, 5.0f, true, ""},
        {"fill=0.5,latency=2,countdown=3,validate=0", 0.5f, 2.0f, 3.0f, false, ""},
        {"latency=0", 1.0f, 0.0f, 5.0f, true, ""},
        {" fill = 0 , countdown=0.25,", 0.0f, 1.0f, 0.25f, true, ""},
        {"rewarded=abc_def,validate=1", 1.0f, 1.0f, 5.0f, true, "abc_def"},
    };
    for (const Accepted& a : accepted) {
        SCOPED_TRACE(a.text);
        AdSettings s;
        std::string error;
        ASSERT_TRUE(s.parse(a.text, error)) << error;
        EXPECT_EQ(s.fillRate, a.fill);
        EXPECT_EQ(s.loadLatency, a.latency);
        EXPECT_EQ(s.rewardedCountdown, a.countdown);
        EXPECT_EQ(s.rewardValidates, a.validates);
        EXPECT_EQ(s.rewardedPlacement, a.rewarded);
    }

    // Covers a missing or empty value, numbers out of range or followed by other characters,
    // values that are not finite, and an unknown name. A semicolon does not separate items, so the
    // last one is a bad number.
    const char* rejected[] = {"fill",       "fill=1.5",          "fill=-0.1",  "fill=half",
                              "latency=-1", "countdown=x",       "validate=2", "speed=3",
                              "fill=0.5x",  "latency=",          "fill=nan",   "latency=inf",
                              "rewarded=",  "fill=0.5;latency=1"};
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        AdSettings s;
        // A value other than the default, so that a parser that resets the settings before it
        // fails would be noticed.
        s.fillRate = 0.25f;
        std::string error;
        // The leading latency=3 is good by itself. The load latency must still be 1 afterwards, so
        // nothing may be stored until the whole text has been accepted.
        EXPECT_FALSE(s.parse(std::string("latency=3,") + text, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(s.fillRate, 0.25f) << "a rejected text changes nothing";
        EXPECT_EQ(s.loadLatency, 1.0f) << "a rejected text changes nothing";
    }
}

TEST(AdOverlayTexts, TheHouseAdvertSpeaksTheDeviceLanguage) {
    for (bool rewarded : {false, true}) {
        SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
        host::AdService::OverlayTexts zh = host::AdService::overlayTexts(rewarded, true);
        // The title is left out of this loop because it is in Latin letters in both languages.
        for (const std::string& text : {zh.header, zh.tagline, zh.action}) {
            EXPECT_FALSE(text.empty());
            EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
                // The cast is needed because the bytes of UTF-8 text can be negative as char,
                // which isalpha does not accept.
                return std::isalpha(static_cast<unsigned char>(c));
            })) << text;
        }
        EXPECT_EQ(zh.title, "Tossaro") << "the game's name in both languages";
        host::AdService::OverlayTexts en = host::AdService::overlayTexts(rewarded, false);
        EXPECT_EQ(en.title, "Tossaro");
        EXPECT_EQ(en.action, "Play free");
        EXPECT_NE(zh.header, en.header);
    }
    EXPECT_NE(host::AdService::overlayTexts(true, true).header,
              host::AdService::overlayTexts(false, true).header)
        << "a rewarded video says so";
}

} // namespace
