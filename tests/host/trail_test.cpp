// The trail: which recorded points live (younger than the lifetime), the ribbon it hands the
// renderer (narrowing and fading towards its oldest point), a lifetime of 0, and the pixels the
// renderer draws from it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "host/draw/sdl_renderer.hpp"
#include "host/draw/trail.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "support/content_fixture.hpp"

namespace {

using host::Vec2;
constexpr double kFrame = 1.0 / 60.0;

/// An engine with a camera at the origin (half height 5 on a 200 x 400 screen: 40 pixels per
/// unit) and an object "Mover" with a trail, plus any extra objects.
class TrailTest : public ::testing::Test {
protected:
    testing_support::ContentFixture content;
    std::unique_ptr<host::Engine> engine;
    host::TrailRenderer* trail = nullptr;

    void start(const std::string& trailFields, const std::string& extra = "") {
        host::registerHostTypes();
        content.scene("view", R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#000000"}]},
            {"name": "Mover", "position": [-2, 0], "components": [{"type": "TrailRenderer", )" +
                                  trailFields + "}]}" + extra + "]}");
        host::EngineConfig config;
        config.contentDir = content.dir();
        config.screenWidth = 200;
        config.screenHeight = 400;
        engine = std::make_unique<host::Engine>(config);
        engine->loadScene(0);
        engine->frame(kFrame);
        ASSERT_EQ(engine->lastLoadError(), "");
        trail = engine->findFirst<host::TrailRenderer>();
        ASSERT_NE(trail, nullptr);
    }
    host::GameObject& mover() { return trail->gameObject(); }
    /// Moves the object by `step` every frame for `frames` frames.
    void glide(Vec2 step, int frames) {
        for (int i = 0; i < frames; ++i) {
            mover().setPosition(mover().position() + host::Vec3(step));
            engine->frame(kFrame);
        }
    }
    double now() const { return engine->clock().timePrecise(); }
    static float pairWidth(const std::vector<host::TrailRenderer::Vertex>& r, size_t point) {
        return (r[2 * point].position - r[2 * point + 1].position).length();
    }
};

TEST_F(TrailTest, PointsLiveForTheLifetimeAndTheRibbonNarrowsAndFades) {
    start(R"("time": 0.25, "width": 0.4, "startColor": [1, 0, 0, 1], "endColor": [0, 0, 1, 0])");
    glide({0.1f, 0.0f}, 40);

    const auto& points = trail->points();
    ASSERT_FALSE(points.empty());
    for (const auto& p : points)
        EXPECT_LT(now() - p.time, 0.25) << "a point past its lifetime";
    EXPECT_GE(now() - points.front().time, 0.25 - kFrame - 1e-9) << "a live point was dropped";
    EXPECT_LT(points.front().time, points.back().time) << "oldest first";

    // Head first at the object, full width and the start colour; then narrower, towards the
    // end colour, point by point.
    auto ribbon = trail->ribbon();
    ASSERT_GE(ribbon.size(), 6u);
    ASSERT_EQ(ribbon.size() % 2, 0u);
    Vec2 head = (ribbon[0].position + ribbon[1].position) * 0.5f;
    EXPECT_NEAR(head.x, mover().position().x, 1e-4f);
    EXPECT_NEAR(pairWidth(ribbon, 0), 0.4f, 1e-4f);
    EXPECT_EQ(ribbon[0].color, (host::Color{1, 0, 0, 1}));
    for (size_t i = 1; i < ribbon.size() / 2; ++i) {
        EXPECT_LT(pairWidth(ribbon, i), pairWidth(ribbon, i - 1)) << "point " << i;
        EXPECT_LT(ribbon[2 * i].color.a, ribbon[2 * i - 2].color.a) << "point " << i;
        EXPECT_LT(ribbon[2 * i].position.x, ribbon[2 * i - 2].position.x) << "newest to oldest";
    }
    EXPECT_LT(pairWidth(ribbon, ribbon.size() / 2 - 1), 0.4f * 0.1f) << "the tail ends thin";

    // Standing still, the trail shrinks into the object: nothing to draw.
    glide({0.0f, 0.0f}, 20);
    EXPECT_TRUE(trail->ribbon().empty());
}

TEST_F(TrailTest, ALifetimeOfZeroClearsTheTrailAtOnce) {
    start(R"("time": 0.5, "width": 0.2)");
    glide({0.1f, 0.0f}, 10);
    ASSERT_FALSE(trail->ribbon().empty());

    trail->time = 0.0f;
    EXPECT_TRUE(trail->ribbon().empty()) << "hidden before the next frame";
    glide({0.1f, 0.0f}, 1);
    EXPECT_TRUE(trail->points().empty());
    EXPECT_TRUE(trail->ribbon().empty());

    // Back to a lifetime after a jump: the trail starts afresh, with no streak from before.
    mover().setPosition({0.0f, 3.0f, 0.0f});
    glide({0.1f, 0.0f}, 1);
    trail->time = 0.5f;
    glide({0.1f, 0.0f}, 5);
    auto ribbon = trail->ribbon();
    ASSERT_FALSE(ribbon.empty());
    for (const auto& v : ribbon)
        EXPECT_GT(v.position.y, 2.8f);
}

// The renderer draws the ribbon: a red trail of width 0.5 drawn by the object's path from
// x = -2 to 0 at y = 0; a blue square at (-0.5, 0) under or over it by sorting order.
struct DrawCase {
    const char* label;
    int trailOrder;
    int r, b; // at (-0.5, 0), over the square
};
class TrailDrawing : public TrailTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(TrailDrawing, TheRendererDrawsTheRibbonInSortingOrder) {
    start(R"("time": 1, "width": 0.5, "startColor": [1, 0, 0, 1], "endColor": [1, 0, 0, 1],
             "sortingOrder": )" +
              std::to_string(GetParam().trailOrder),
          R"(, {"name": "Square", "position": [-0.5, 0], "components": [
               {"type": "SpriteRenderer", "size": [0.3, 0.3], "color": [0, 0, 1, 1]}]})");
    glide({0.1f, 0.0f}, 20);
    std::unique_ptr<host::SdlRenderer> renderer = host::SdlRenderer::offscreen();
    renderer->renderScreen(*engine);
    host::RgbImage img;
    ASSERT_TRUE(renderer->readPixels(img));
    auto at = [&](Vec2 world) {
        Vec2 p = engine->worldToScreen(world);
        int row = img.height - 1 - static_cast<int>(std::floor(p.y));
        size_t i = (static_cast<size_t>(row) * static_cast<size_t>(img.width) +
                    static_cast<size_t>(std::floor(p.x))) *
                   3;
        return std::array<int, 3>{img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
    };
    EXPECT_GT(at({-0.2f, 0.0f})[0], 200) << "the trail near its head";
    EXPECT_LT(at({-0.2f, 0.6f})[0], 20) << "beside the trail";
    EXPECT_LT(at({0.5f, 0.0f})[0], 20) << "ahead of the object";
    auto square = at({-0.5f, 0.0f});
    EXPECT_NEAR(square[0], GetParam().r, 8);
    EXPECT_NEAR(square[2], GetParam().b, 8);
}

INSTANTIATE_TEST_SUITE_P(Trail, TrailDrawing,
                         ::testing::Values(DrawCase{"over_a_sprite", 1, 255, 0},
                                           DrawCase{"under_a_sprite", -1, 0, 255}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
