// The frame loop: which hook sees what, and when.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/content/fields.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"

namespace {

using host::Engine;
using host::GameObject;
using host::Ref;

// Records every hook call as a line of text and checks the order in which the engine makes them.
// Scenes written as JSON carry Recorder components, which append to this shared list, and the
// tests step the engine frame by frame and compare positions in it. The list is global because the
// engine creates the recorders from scene data, so a test cannot hand them one; SetUp empties it
// before each test. The last two tests leave the journal aside and check how the camera maps
// pixels to world points.
std::vector<std::string> journal;

// Writes "<label>:<hook>@<frame>" for every hook; a few switches make it act.
class Recorder final : public host::Component {
public:
    std::string label;
    bool destroySelfInUpdate = false;
    bool loadSceneInUpdate = false;
    int sceneToLoad = 0;
    bool sequenceOnFirstFrame = false;

    // These strings are the keys the scene JSON uses. A new switch has to be listed here too,
    // since the strict loader reports a key it does not know as an error.
    void visit(host::Fields& f) override {
        f.field("label", label);
        f.field("destroySelfInUpdate", destroySelfInUpdate);
        f.field("loadSceneInUpdate", loadSceneInUpdate);
        f.field("sceneToLoad", sceneToLoad);
        f.field("sequenceOnFirstFrame", sequenceOnFirstFrame);
    }
    // Frame numbers start at 0, so the update in the second frame of a recorder labelled ball
    // reads ball:update@1.
    void note(const std::string& hook) {
        journal.push_back(label + ":" + hook + "@" + std::to_string(engine().clock().frameCount()));
    }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onFirstFrame() override {
        note("first");
        // The sequence runs at once up to its first co_await, so seq-start lands in the journal
        // directly after first, before any update.
        if (sequenceOnFirstFrame) startSequence(run());
    }
    void update() override {
        note("update");
        if (destroySelfInUpdate) {
            // destroy marks the object and returns; the removal waits until the update phase is
            // over. That is why the component may still use its members and write after-destroy.
            engine().destroy(&gameObject());
            note("after-destroy");
        }
        if (loadSceneInUpdate) {
            engine().loadScene(sceneToLoad);
            // The request is made once. The scene changes at the start of the next frame, so the
            // rest of this update still belongs to the old scene.
            loadSceneInUpdate = false;
        }
    }
    void fixedUpdate() override { note("fixed"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onCollisionEnter(host::Collision&) override { note("collision"); }
    void onTriggerEnter(host::Collider&) override { note("trigger-enter"); }
    void onPostRender() override { note("post-render"); }

    // The notes mark the three stretches between the waits, so the journal shows in which frame
    // each one resumed.
    host::Sequence run() {
        note("seq-start");
        co_await host::nextFrame();
        note("seq-next-frame");
        co_await host::waitSeconds(0.1f);
        note("seq-after-wait");
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::registerHostTypes();
        // Makes the type name Recorder usable in scene JSON; it must be registered before a scene
        // that names it is loaded.
        host::types().component<Recorder>("Recorder");
        journal.clear();
        host::log::setStderr(false);
    }
    void TearDown() override { host::log::setStderr(true); }

    // Returns an engine whose scene is requested but not yet created: the first frame() call
    // builds the objects, so findObject is useful only after it. Tests declare the content before
    // the engine, so the files are still there when that frame reads them and the engine is
    // destroyed first.
    std::unique_ptr<Engine> start(testing_support::ContentFixture& content, int scene = 0) {
        host::EngineConfig config;
        config.contentDir = content.dir();
        auto e = std::make_unique<Engine>(config);
        e->loadScene(scene);
        return e;
    }
    static constexpr double kFrame = 1.0 / 60.0;
};

// Gives the position of the first matching line, or -1 if there is none. As -1 is below every real
// position, a missing line compares as earlier than everything; where that matters, presence is
// checked separately.
long indexOf(const std::string& line) {
    auto it = std::find(journal.begin(), journal.end(), line);
    return it == journal.end() ? -1 : it - journal.begin();
}

// Camera (with a recorder for the post-render hook), a ball just above a ground box.
const char* kFallScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera"}, {"type": "Recorder", "label": "cam"}]},
  {"name": "Ground", "position": [0, -1],
   "components": [{"type": "BoxCollider", "size": [10, 1]}, {"type": "Recorder", "label": "ground"}]},
  {"name": "Ball", "position": [0, -0.45],
   "components": [{"type": "Rigidbody"}, {"type": "CircleCollider", "radius": 0.05},
                  {"type": "Recorder", "label": "ball", "sequenceOnFirstFrame": true}]}
]})";

TEST_F(EngineTest, FirstFrameRunsCreationThenFirstFrameThenUpdateThenPostRender) {
    testing_support::ContentFixture content;
    content.scene("fall", kFallScene);
    auto e = start(content);
    e->frame(kFrame);

    // Creation and enabling in file order, before any first-frame hook.
    std::vector<std::string> expected = {"cam:create@0",     "cam:enable@0",     "ground:create@0",
                                         "ground:enable@0",  "ball:create@0",    "ball:enable@0",
                                         "cam:first@0",      "ground:first@0",   "ball:first@0",
                                         "ball:seq-start@0", "cam:update@0",     "ground:update@0",
                                         "ball:update@0",    "cam:post-render@0"};
    // Comparing the whole journal also catches surplus hooks. There is no fixed line because one
    // frame of 1/60 s, about 0.0167 s, is shorter than a 0.02 s step.
    EXPECT_EQ(journal, expected);
}

TEST_F(EngineTest, FixedStepsPrecedeUpdatesAndContactsArriveAfterTheStep) {
    testing_support::ContentFixture content;
    content.scene("fall", kFallScene);
    auto e = start(content);
    for (int i = 0; i < 30; ++i)
        e->frame(kFrame);

    // 1/60 s frames and 0.02 s steps: no step in frame 0, one in frame 1.
    EXPECT_EQ(indexOf("ball:fixed@0"), -1);
    // After frame 1 the clock stands at 2/60 s, about 0.033 s: enough for one step, with 0.013 s
    // left over.
    ASSERT_GE(indexOf("ball:fixed@1"), 0);
    EXPECT_LT(indexOf("ball:fixed@1"), indexOf("ball:update@1"));

    // The ball lands: both sides hear of it, after that step's fixedUpdate and before updates.
    auto hit = std::find_if(journal.begin(), journal.end(), [](const std::string& l) {
        // rfind with position 0 tests for a prefix, so the line matches whatever its frame number.
        return l.rfind("ball:collision@", 0) == 0;
    });
    ASSERT_NE(hit, journal.end());
    // Cuts out the frame part, such as @5, to build the names of the other lines expected in the
    // same frame. At this frame rate a frame holds at most one step, so the fixed line found with
    // it is the right one.
    std::string frame = hit->substr(hit->find('@'));
    EXPECT_GE(indexOf("ground:collision" + frame), 0);
    EXPECT_LT(indexOf("ball:fixed" + frame), hit - journal.begin());
    EXPECT_GT(indexOf("ball:update" + frame), hit - journal.begin());
    // Exactly once while it rests.
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(),
                      [](const std::string& l) { return l.rfind("ball:collision@", 0) == 0; }),
        1);
}

// The 500th step falls due exactly at the end of the last frame. A clock that summed rounded frame
// times could end up a hair short there and run 499 steps, which a short test would not show.
TEST_F(EngineTest, FixedStepCountDoesNotDriftOverManyFrames) {
    testing_support::ContentFixture content;
    content.scene("fall", kFallScene);
    auto e = start(content);
    for (int i = 0; i < 600; ++i)
        e->frame(kFrame);
    // 10 s of 1/60 s frames is exactly 500 steps of 0.02 s.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.rfind("ball:fixed@", 0) == 0; }),
              500);
}

TEST_F(EngineTest, SequencesResumeAfterUpdatesAtTheFirstFrameTheirWaitHasPassed) {
    testing_support::ContentFixture content;
    content.scene("fall", kFallScene);
    auto e = start(content);
    for (int i = 0; i < 12; ++i)
        e->frame(kFrame);

    // The sequence began in frame 0, so nextFrame resumes it in frame 1, once the updates of that
    // frame are done.
    EXPECT_LT(indexOf("ball:update@1"), indexOf("ball:seq-next-frame@1"));
    // Game time in frame k is (k + 1) / 60 s; 0.1 s after frame 1 (2/60 s) is 8/60 s: frame 7.
    EXPECT_EQ(indexOf("ball:seq-after-wait@6"), -1);
    EXPECT_GE(indexOf("ball:seq-after-wait@7"), 0);
    EXPECT_LT(indexOf("ball:update@7"), indexOf("ball:seq-after-wait@7"));
}

TEST_F(EngineTest, TimeScaleZeroHoldsWaitsAndPhysics) {
    testing_support::ContentFixture content;
    content.scene("fall", kFallScene);
    auto e = start(content);
    e->frame(kFrame);
    e->frame(kFrame);
    // By now one physics step has run and the sequence has begun its 0.1 s wait. The 30 frames
    // that follow would be ample for both to go on if game time still moved.
    e->clock().setTimeScale(0.0f);
    for (int i = 0; i < 30; ++i)
        e->frame(kFrame);
    // Frame 7 is where the wait ends at normal speed, as the test before this one shows.
    EXPECT_EQ(indexOf("ball:seq-after-wait@7"), -1);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.rfind("ball:fixed@", 0) == 0; }),
              1);
    EXPECT_FLOAT_EQ(e->clock().deltaTime(), 0.0f);
}

TEST_F(EngineTest, DestroyFinishesTheCallbackThenNoMoreHooksAndRefsTurnNull) {
    testing_support::ContentFixture content;
    // A and C stand on either side of B to show that the update phase carries on past an object
    // that destroys itself. The child shows that a whole subtree goes with its parent.
    content.scene("s", R"({"objects": [
      {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
      {"name": "B", "components": [{"type": "Recorder", "label": "b", "destroySelfInUpdate": true}],
       "children": [{"name": "Child", "components": [{"type": "Recorder", "label": "child"}]}]},
      {"name": "C", "components": [{"type": "Recorder", "label": "c"}]}
    ]})");
    auto e = start(content);
    e->frame(kFrame);
    Ref<GameObject> b(e->findObject("B"));
    EXPECT_FALSE(b); // flushed after the update phase
    EXPECT_EQ(e->findObject("B/Child"), nullptr);
    // The rest of the callback ran; the update phase went on to C; disable/destroy followed,
    // the parent before its child.
    EXPECT_LT(indexOf("b:after-destroy@0"), indexOf("c:update@0"));
    EXPECT_LT(indexOf("c:update@0"), indexOf("b:disable@0"));
    EXPECT_LT(indexOf("b:destroy@0"), indexOf("child:disable@0"));
    // The child, created in the same frame, had its update skipped: it was already doomed.
    EXPECT_EQ(indexOf("child:update@0"), -1);
    e->frame(kFrame);
    EXPECT_EQ(indexOf("b:update@1"), -1);
}

TEST_F(EngineTest, DestroyTwiceAndDelayedDestroy) {
    testing_support::ContentFixture content;
    content.scene(
        "s", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
    auto e = start(content);
    e->frame(kFrame);
    GameObject* a = e->findObject("A");
    ASSERT_NE(a, nullptr);
    e->destroy(a, 0.5f);
    // The second request must neither fail nor lead to a second round of hooks.
    e->destroy(a, 0.5f);
    for (int i = 0; i < 29; ++i)
        e->frame(kFrame); // 0.4833 s after the request
    EXPECT_NE(e->findObject("A"), nullptr);
    // The 30th frame reaches 0.5 s exactly. One more frame keeps the result from hanging on
    // rounding at that border.
    e->frame(kFrame);
    e->frame(kFrame);
    EXPECT_EQ(e->findObject("A"), nullptr);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), journal.back()), 1);
    // The check above compares one full line, frame number included; this one counts by prefix and
    // so would also find a second destroy in a later frame.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.rfind("a:destroy@", 0) == 0; }),
              1);
}

TEST_F(EngineTest, SceneChangeHappensAtTheStartOfTheNextFrame) {
    testing_support::ContentFixture content;
    content.scene("one", R"({"objects": [{"name": "A", "components": [
        {"type": "Recorder", "label": "one", "loadSceneInUpdate": true, "sceneToLoad": 1}]}]})");
    content.scene(
        "two",
        R"({"objects": [{"name": "B", "components": [{"type": "Recorder", "label": "two"}]}]})");
    auto e = start(content);
    e->frame(kFrame);
    EXPECT_EQ(e->activeSceneName(), "one");
    EXPECT_EQ(indexOf("one:disable@0"), -1);
    // Frame 1 does the whole change: the old scene's teardown and the new scene's creation both
    // carry @1.
    e->frame(kFrame);
    EXPECT_EQ(e->activeSceneName(), "two");
    EXPECT_EQ(e->activeSceneIndex(), 1);
    // Old scene torn down before the new one is created; its update never ran again.
    EXPECT_LT(indexOf("one:disable@1"), indexOf("one:destroy@1"));
    EXPECT_LT(indexOf("one:destroy@1"), indexOf("two:create@1"));
    EXPECT_EQ(indexOf("one:update@1"), -1);
}

TEST_F(EngineTest, PersistentObjectsSurviveSceneChanges) {
    testing_support::ContentFixture content;
    content.scene(
        "one",
        R"({"objects": [{"name": "Keep", "components": [{"type": "Recorder", "label": "keep"}]}]})");
    content.scene("two", R"({"objects": []})");
    auto e = start(content);
    e->frame(kFrame);
    // Fetched after the first frame, since the object does not exist before it, and marked
    // persistent before the scene change is carried out.
    GameObject* keep = e->findObject("Keep");
    e->dontDestroyOnLoad(keep);
    e->loadScene(1);
    e->frame(kFrame);
    // Scene two is empty, so Keep can only come from scene one, and the equal pointer shows it is
    // the same object and not a copy.
    EXPECT_EQ(e->findObject("Keep"), keep);
    EXPECT_EQ(indexOf("keep:destroy@1"), -1);
    EXPECT_GE(indexOf("keep:update@1"), 0);
}

TEST_F(EngineTest, DeactivationStopsSequencesAndActivationCreatesLateObjects) {
    testing_support::ContentFixture content;
    content.scene("s", R"({"objects": [
      {"name": "Seq", "components": [{"type": "Recorder", "label": "seq", "sequenceOnFirstFrame": true}]},
      {"name": "Late", "active": false, "components": [{"type": "Recorder", "label": "late"}]}
    ]})");
    auto e = start(content);
    e->frame(kFrame);
    EXPECT_EQ(indexOf("late:create@0"), -1); // inactive objects are created when first activated
    // The sequence is suspended in nextFrame here and would resume in frame 1. Deactivating its
    // object must drop it for good.
    e->findObject("Seq")->setActive(false);
    for (int i = 0; i < 10; ++i)
        e->frame(kFrame);
    EXPECT_EQ(indexOf("seq:seq-next-frame@1"), -1);
    e->findObject("Late")->setActive(true);
    // setActive runs both hooks before it returns, outside any frame. Frames 0 to 10 are complete,
    // so the count stands at 11. With enable as the last line, the first-frame hook is shown to be
    // still outstanding.
    EXPECT_EQ(journal[journal.size() - 2], "late:create@11");
    EXPECT_EQ(journal.back(), "late:enable@11");
}

TEST_F(EngineTest, ScreenToWorldFollowsTheCamera) {
    testing_support::ContentFixture content;
    content.scene("s",
                  R"({"objects": [{"name": "Cam", "tag": "MainCamera", "position": [1, -0.39, -10],
        "components": [{"type": "Camera", "orthographicSize": 7.96}]}]})");
    auto e = start(content);
    e->frame(kFrame);
    // 540 x 960: half height 7.96, half width 7.96 * 0.5625.
    host::Vec2 corner = e->screenToWorld({0, 0});
    // Pixel (0, 0) is the lower left corner of the view: x = 1 - 4.4775 = -3.4775 and y = -0.39 -
    // 7.96 = -8.35.
    EXPECT_NEAR(corner.x, 1 - 7.96f * 0.5625f, 1e-4);
    EXPECT_NEAR(corner.y, -0.39f - 7.96f, 1e-4);
    host::Vec2 back = e->worldToScreen(e->screenToWorld({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
}

// A camera with a design area shows it whole on every screen: narrower screens see more height,
// wider ones more width, and the design area's corners land on the pixels designArea names.
TEST_F(EngineTest, ACameraKeepsItsDesignAreaWholeOnEveryScreenShape) {
    testing_support::ContentFixture content;
    content.scene("s",
                  R"({"objects": [{"name": "Cam", "tag": "MainCamera", "position": [1, -0.39, -10],
        "components": [{"type": "Camera", "orthographicSize": 8, "designAspect": 0.5625}]}]})");
    auto e = start(content);
    e->frame(kFrame);
    const host::Camera& cam = *e->mainCamera();
    struct Case {
        int w, h;
        float halfHeight;     // of the view
        host::PixelArea area; // pixels showing the design area
    };
    // The design area is 16 units high and 9 wide. At 720 x 1600 the full width shows it, so its
    // height is 720 / 0.5625 = 1280 pixels, the bands are (1600 - 1280) / 2 = 160 and the half
    // height grows to 4.5 * 1600 / 720 = 10. At 1280 x 720 the height is the limit: 720 * 0.5625 =
    // 405 pixels wide, starting at (1280 - 405) / 2 = 437.5.
    const Case cases[] = {
        {540, 960, 8.0f, {0, 0, 540, 960}},                           // the design shape itself
        {540, 1170, 8.0f * 0.5625f * 1170 / 540, {0, 105, 540, 960}}, // taller: a band
        {720, 1600, 8.0f * 0.5625f * 1600 / 720, {0, 160, 720, 1280}},
        {768, 1024, 8.0f, {96, 0, 576, 1024}}, // wider: a column
        {1280, 720, 8.0f, {437.5f, 0, 405, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_NEAR(cam.viewHalfHeight(c.w, c.h), c.halfHeight, 1e-4);
        host::PixelArea a = cam.designArea(c.w, c.h);
        EXPECT_NEAR(a.x, c.area.x, 1e-3);
        EXPECT_NEAR(a.y, c.area.y, 1e-3);
        EXPECT_NEAR(a.width, c.area.width, 1e-3);
        EXPECT_NEAR(a.height, c.area.height, 1e-3);
        // The design area's corners are the same world points on every screen.
        host::Vec2 low = cam.screenToWorld({a.x, a.y}, c.w, c.h);
        host::Vec2 high = cam.screenToWorld({a.x + a.width, a.y + a.height}, c.w, c.h);
        // The corners come to x = -3.5 and 5.5, y = -8.39 and 7.61, whatever the screen size.
        EXPECT_NEAR(low.x, 1 - 8 * 0.5625f, 1e-4);
        EXPECT_NEAR(high.x, 1 + 8 * 0.5625f, 1e-4);
        EXPECT_NEAR(low.y, -0.39f - 8, 1e-4);
        EXPECT_NEAR(high.y, -0.39f + 8, 1e-4);
    }
    // Without a design aspect the orthographic size is always half the view.
    host::Camera plain;
    // Exact comparison is meant here: without a design aspect the size is passed through with no
    // arithmetic that could round it.
    EXPECT_EQ(plain.viewHalfHeight(540, 1170), plain.orthographicSize);
    host::PixelArea whole = plain.designArea(1280, 720);
    EXPECT_EQ(whole.width, 1280);
    EXPECT_EQ(whole.height, 720);
}

} // namespace
