// The background scaler on screens of several shapes: it measures the view of the first enabled
// camera when its object is created and scales the object so that the sprite covers it, height
// first, with 0.01 added to the ratio.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "support/content_fixture.hpp"

namespace {

using tossaro::Session;

// An absolute tolerance, a thousand times smaller than the 0.01 offset, so a factor without the
// offset fails the checks.
constexpr float kTolerance = 1e-5f;

// Writes the vector as a JSON array, so that it can be spliced into the scene text: {2, 2, 3}
// becomes [2, 2, 3].
std::string vec(host::Vec3 v) {
    std::ostringstream s;
    s << "[" << v.x << ", " << v.y << ", " << v.z << "]";
    return s.str();
}

class BackgroundScaler : public ::testing::Test {
protected:
    // Declared before the session, so it is destroyed after it: members go in reverse order, and
    // the content fixture outlives the session that was given its directory.
    std::unique_ptr<testing_support::ContentFixture> content;
    std::unique_ptr<Session> session;

    // A fresh run on a screen of this size with one scene of these objects.
    void open(const std::string& objectsJson, int width, int height) {
        // A test may call this several times. The old session must go first, because the next line
        // destroys the content fixture it was opened on.
        session.reset();
        content = std::make_unique<testing_support::ContentFixture>();
        content->scene("level", R"({"objects": [)" + objectsJson + "]}");
        tossaro::SessionConfig c;
        c.contentDir = content->dir();
        c.width = width;
        c.height = height;
        session = std::make_unique<Session>(c);
        // A failed ASSERT leaves only this function; the calling test carries on after open().
        ASSERT_TRUE(session->openScene("level"));
        session->runFrames(1);
    }
    host::GameObject& object(const std::string& path) {
        host::GameObject* o = session->engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
};

// The level camera's framing: half height 5, so the view is 10 units high and 10 x W / H wide
// (5.625 on 540 x 960, 4.615 on 1080 x 2340, 10 on 1080 x 1080).
constexpr const char* kCamera = R"({"name": "Main Camera", "tag": "MainCamera",
    "position": [0, -0.39, -10], "components": [{"type": "Camera", "orthographicSize": 5}]})";

// Builds the JSON of one object with a sprite and the scaler. The result has no trailing comma, so
// callers add the separators. The position is off centre on purpose, which lets a test see whether
// scaling moves the object.
std::string background(host::Vec2 size, host::Vec3 scale, float rotation = 0.0f) {
    return R"({"name": "Background", "position": [0.5, 0.25, 5], "rotation": )" +
           std::to_string(rotation) + R"(, "scale": )" + vec(scale) +
           R"(, "components": [{"type": "SpriteRenderer", "size": [)" + std::to_string(size.x) +
           ", " + std::to_string(size.y) + R"(]}, {"type": "BackgroundScaler"}]})";
}

TEST_F(BackgroundScaler, CoversTheViewHeightFirstAndAddsTheOffsetToTheRatio) {
    struct Case {
        const char* what;
        int width, height;
        host::Vec2 size; // sprite, world units
        host::Vec3 scale;
        float rotation; // degrees
        float factor;   // expected; 1 keeps the scale
    };
    // With a 5.625 x 10 view, a 4 x 8 sprite gets 10 / 8 + 0.01 = 1.26 and ends 5.04 wide, still
    // narrower than the view: once the height has decided, the width is not corrected. A 4 x 12
    // sprite is high enough, so the width gives 5.625 / 4 + 0.01 = 1.41625. A sprite that equals
    // the view counts as covering it and gets no offset.
    const Case cases[] = {
        {"tall and wide enough", 540, 960, {6, 12}, {1, 1, 1}, 0, 1.0f},
        {"exactly the view", 540, 960, {5.625f, 10}, {1, 1, 1}, 0, 1.0f},
        {"too short and too narrow: height decides, stays narrower",
         540,
         960,
         {4, 8},
         {1, 1, 1},
         0,
         10.0f / 8.0f + 0.01f},
        {"too short but wide enough: height decides",
         540,
         960,
         {8, 8},
         {1, 1, 1},
         0,
         10.0f / 8.0f + 0.01f},
        {"tall enough but too narrow: width decides",
         540,
         960,
         {4, 12},
         {1, 1, 1},
         0,
         5.625f / 4.0f + 0.01f},
        {"the object's scale counts, all three parts are multiplied",
         540,
         960,
         {2, 4},
         {2, 2, 3},
         0,
         10.0f / 8.0f + 0.01f},
        {"rotated a quarter turn: the bounds are 4 wide and 12 high",
         540,
         960,
         {12, 4},
         {1, 1, 1},
         90,
         5.625f / 4.0f + 0.01f},
        {"narrower screen, too narrow",
         1080,
         2340,
         {4, 12},
         {1, 1, 1},
         0,
         (10.0f * 1080.0f / 2340.0f) / 4.0f + 0.01f},
        {"narrower screen, too short", 1080, 2340, {5, 8}, {1, 1, 1}, 0, 10.0f / 8.0f + 0.01f},
        {"square screen, too narrow", 1080, 1080, {8, 12}, {1, 1, 1}, 0, 10.0f / 8.0f + 0.01f},
        {"square screen, large enough", 1080, 1080, {10, 10}, {1, 1, 1}, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new session, since the scaler acts only when its object is created.
        open(std::string(kCamera) + ", " + background(c.size, c.scale, c.rotation), c.width,
             c.height);
        // This reference belongs to the current session and must not be kept past the next open().
        host::GameObject& bg = object("Background");
        host::Vec3 s = bg.localScale();
        EXPECT_NEAR(s.x, c.scale.x * c.factor, kTolerance);
        EXPECT_NEAR(s.y, c.scale.y * c.factor, kTolerance);
        EXPECT_NEAR(s.z, c.scale.z * c.factor, kTolerance);
        // Exact comparison works here because 0.5, 0.25 and 5 have exact binary forms.
        EXPECT_EQ(bg.position(), host::Vec3(0.5f, 0.25f, 5.0f)); // not moved
    }
}

TEST_F(BackgroundScaler, ScalesByTheWorldBoundsUnderAScaledParent) {
    open(std::string(kCamera) + R"(, {"name": "Parent", "scale": [2, 2], "children": [)" +
             background({2, 4}, {1, 1, 1}) + "]}",
         540, 960);
    // Bounds 4 x 8: the height decides; the parent keeps its own scale.
    host::Vec3 s = object("Parent/Background").localScale();
    // Measured by its own 2 x 4 size, the sprite would get 10 / 4 + 0.01 = 2.51 instead of 1.26.
    EXPECT_NEAR(s.x, 10.0f / 8.0f + 0.01f, kTolerance);
    EXPECT_NEAR(s.y, 10.0f / 8.0f + 0.01f, kTolerance);
    EXPECT_EQ(object("Parent").localScale(), host::Vec3(2, 2, 1));
}

// The first enabled camera on an active object measures the view, not the main camera.
TEST_F(BackgroundScaler, MeasuresWithTheFirstEnabledCamera) {
    open(
        R"({"name": "Off", "components": [{"type": "Camera", "enabled": false, "orthographicSize": 20}]},
            {"name": "Hidden", "active": false, "components": [{"type": "Camera", "orthographicSize": 30}]},
            {"name": "First", "components": [{"type": "Camera", "orthographicSize": 4}]},
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 8}]}, )" +
            background({4, 6}, {1, 1, 1}),
        540, 960);
    // Size 4 gives a view 8 high, hence about 1.343; the main camera's 16 would give about 2.677.
    EXPECT_NEAR(object("Background").localScale().y, 8.0f / 6.0f + 0.01f, kTolerance);
}

TEST_F(BackgroundScaler, WorksOnceWhenCreated) {
    open(std::string(kCamera) + ", " + background({4, 8}, {1, 1, 1}), 540, 960);
    host::Vec3 once = object("Background").localScale();
    // After these changes the view is 18 high and the scaled sprite only 8 x 1.26 = 10.08, so a
    // second measurement would alter the scale and fail the test.
    session->engine().setScreenSize(1080, 2340);
    session->engine().findObject("Main Camera")->getComponent<host::Camera>()->orthographicSize = 9;
    session->runFrames(30);
    EXPECT_EQ(object("Background").localScale(), once);
}

TEST_F(BackgroundScaler, AnUnknownSpriteSizeKeepsTheScaleWithAWarning) {
    // Capturing starts before open(), which creates the object and runs the first frame, so that a
    // warning from either is recorded.
    host::log::Capture log;
    open(std::string(kCamera) + ", " + background({0, 0}, {1.5f, 1.5f, 1}), 540, 960);
    // The starting scale of 1.5 tells a kept scale from one reset to 1.
    EXPECT_EQ(object("Background").localScale(), host::Vec3(1.5f, 1.5f, 1));
    bool warned = false;
    // Level and object name must match in the same line; other log output is ignored.
    for (const host::LogLine& l : log.lines())
        warned = warned || (l.level == host::LogLevel::Warning &&
                            l.text.find("Background") != std::string::npos);
    EXPECT_TRUE(warned);
}

} // namespace
