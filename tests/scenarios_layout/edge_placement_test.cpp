// The four placing components on screens of several sizes and camera framings: on their first
// frame each moves its object to a point that the main camera shows at a screen pixel.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/session.hpp"
#include "host/draw/camera.hpp"
#include "host/loop/engine.hpp"
#include "support/content_fixture.hpp"

namespace {

using tossaro::Session;

constexpr float kTolerance = 1e-4f; // world units

struct Screen {
    int width, height;         // pixels
    float cx, cy;              // main camera position
    float h;                   // its orthographic size
    float designAspect = 0.0f; // of the camera's design area; 0: none
    // Edges in world units of the view, or of the design area when the camera has one.
    float halfWidth() const {
        return designAspect > 0.0f ? h * designAspect
                                   : h * static_cast<float>(width) / static_cast<float>(height);
    }
    float left() const { return cx - halfWidth(); }
    float right() const { return cx + halfWidth(); }
    float bottom() const { return cy - h; }
};

// An object of each kind at y 1.5 and z 2, so that what must stay can be seen to stay. The
// launch platform sits under a parent, so its world y (-1.5) differs from its local y; one
// AdjustPosition comes before it in the file and one after.
std::string level(const Screen& s) {
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [)" +
           std::to_string(s.cx) + ", " + std::to_string(s.cy) +
           R"(, -10], "components": [{"type": "Camera", "orthographicSize": )" +
           std::to_string(s.h) + R"(, "designAspect": )" + std::to_string(s.designAspect) +
           R"(}]},
        {"name": "Other Camera", "components": [{"type": "Camera", "orthographicSize": 1}]},
        {"name": "Left", "position": [3, 1.5, 2], "components": [{"type": "BGAuto"}]},
        {"name": "Middle", "position": [3, 1.5, 2], "components": [{"type": "AutoMid"}]},
        {"name": "Right", "position": [3, 1.5, 2], "components": [{"type": "BG2Autp"}]},
        {"name": "Before", "position": [3, 1.5, 2],
         "components": [{"type": "AdjustPosition", "adjustPos": [0.6, 1.2]}]},
        {"name": "Stage", "position": [0, 1], "children": [
            {"name": "Platform", "position": [2, -2.5], "components": [{"type": "Platform"}]}]},
        {"name": "After", "position": [3, 1.5, 2],
         "components": [{"type": "AdjustPosition", "adjustPos": [-0.25, -0.5]}]}]})";
}

class EdgePlacement : public ::testing::Test {
protected:
    std::unique_ptr<testing_support::ContentFixture> content;
    std::unique_ptr<Session> session;

    void open(const Screen& s) {
        session.reset();
        content = std::make_unique<testing_support::ContentFixture>();
        content->scene("level", level(s));
        tossaro::SessionConfig c;
        c.contentDir = content->dir();
        c.width = s.width;
        c.height = s.height;
        session = std::make_unique<Session>(c);
        ASSERT_TRUE(session->openScene("level"));
        session->runFrames(1);
    }
    host::Vec3 at(const std::string& path) {
        host::GameObject* o = session->engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->position() : host::Vec3{};
    }
};

const Screen kScreens[] = {
    {540, 960, 0.0f, -0.39f, 7.96f}, // the level framing
    {1080, 1920, 1.0f, 2.0f, 5.0f},
    {1080, 2340, -0.5f, 0.0f, 12.0f},
    {1440, 1080, 0.0f, 0.0f, 3.0f},
    // With the levels' 9:16 design area: a landscape window, a tall phone, a tablet.
    {1280, 720, 0.0f, -0.39f, 7.96f, 0.5625f},
    {540, 1170, 0.0f, -0.39f, 7.96f, 0.5625f},
    {768, 1024, 1.0f, 2.0f, 5.0f, 0.5625f},
};

TEST_F(EdgePlacement, TheLeftAndRightEdgesAndTenUnitsAboveTheBottom) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " h " +
                     std::to_string(s.h));
        open(s);
        host::Vec3 left = at("Left");
        EXPECT_NEAR(left.x, s.left(), kTolerance);
        EXPECT_EQ(left.y, 1.5f);
        EXPECT_EQ(left.z, 2.0f);
        host::Vec3 right = at("Right");
        EXPECT_NEAR(right.x, s.right(), kTolerance);
        EXPECT_NEAR(right.y, s.bottom() + 10.0f, kTolerance);
        EXPECT_EQ(right.z, 2.0f);
        // The launch platform sits at the same left edge, so the throw is the same everywhere.
        EXPECT_NEAR(at("Stage/Platform").x, s.left(), kTolerance);
    }
}

// Half the width in whole pixels: an odd width drops its remainder, so 1081 pixels use pixel 540,
// which lies half a pixel left of the centre.
TEST_F(EdgePlacement, TheMiddleIsTakenAtTheWholePixelOfHalfTheWidth) {
    struct Case {
        Screen screen;
        float x;
    };
    const Case cases[] = {
        {{1080, 1920, 1.0f, 2.0f, 5.0f}, 1.0f},
        {{1081, 1920, 1.0f, 2.0f, 5.0f},
         1.0f - 5.0f / 1920.0f}, // (540/1081 - 0.5) x 10 x 1081/1920
        {{541, 960, 0.0f, 0.0f, 4.8f}, -4.8f / 960.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width);
        open(c.screen);
        host::Vec3 mid = at("Middle");
        EXPECT_NEAR(mid.x, c.x, 1e-5f);
        EXPECT_EQ(mid.y, 1.5f);
        EXPECT_EQ(mid.z, 2.0f);
    }
}

// x from the left edge, y from the platform's world height, whichever first frame runs first.
TEST_F(EdgePlacement, AdjustPositionFollowsTheLeftEdgeAndThePlatformsHeight) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        open(s);
        host::Vec3 before = at("Before");
        EXPECT_NEAR(before.x, s.left() + 0.6f, kTolerance);
        EXPECT_NEAR(before.y, -1.5f + 1.2f, kTolerance);
        EXPECT_EQ(before.z, 2.0f);
        host::Vec3 after = at("After");
        EXPECT_NEAR(after.x, s.left() - 0.25f, kTolerance);
        EXPECT_NEAR(after.y, -1.5f - 0.5f, kTolerance);
        EXPECT_EQ(after.z, 2.0f);
    }
}

TEST_F(EdgePlacement, NothingFollowsLaterChangesOfTheScreenOrCamera) {
    open(kScreens[0]);
    const char* placed[] = {"Left", "Middle", "Right", "Before", "After"};
    host::Vec3 first[5];
    for (int i = 0; i < 5; ++i)
        first[i] = at(placed[i]);
    host::Engine& e = session->engine();
    e.setScreenSize(1080, 2340);
    e.mainCamera()->orthographicSize = 3.0f;
    e.mainCamera()->gameObject().setPosition({4, 4, -10});
    e.findObject("Stage/Platform")->setPosition({0, 3, 0});
    session->runFrames(30);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(placed[i]), first[i]) << placed[i];
}

} // namespace
