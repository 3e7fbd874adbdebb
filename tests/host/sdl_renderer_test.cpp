// The SDL renderer, checked pixel by pixel on the software renderer: where the world, the canvas
// and the advert overlay land on the screen, and what a camera target receives.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/draw/camera.hpp"
#include "host/draw/renderers.hpp"
#include "host/draw/sdl_renderer.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "host/services/ads.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "support/content_fixture.hpp"

namespace {

using host::Vec2;

struct Rgb {
    int r, g, b;
};

constexpr Rgb kBackground{16, 32, 48}; // #102030
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0};

bool near(Rgb a, Rgb b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string str(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

/// Pixel at column x and row y counted from the bottom (the engine's screen convention).
Rgb pixel(const host::RgbImage& img, int x, int yUp) {
    int row = img.height - 1 - yUp;
    size_t i =
        (static_cast<size_t>(row) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

// 100 x 50 px; its quadrants tell orientation and flips apart.
const char* kQuadrants = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
  <rect x="0" y="0" width="50" height="25" fill="#ff0000"/>
  <rect x="50" y="0" width="50" height="25" fill="#0000ff"/>
  <rect x="0" y="25" width="50" height="25" fill="#00ff00"/>
  <rect x="50" y="25" width="50" height="25" fill="#ffff00"/>
</svg>)";

/// An engine on a one-scene fixture: a camera at the origin with half height 5 on a 200 x 400
/// screen (40 pixels per world unit, 5 x 10 units visible), plus the given objects.
class RendererTest : public ::testing::Test {
protected:
    testing_support::ContentFixture content;
    std::unique_ptr<host::Engine> engine;
    std::unique_ptr<host::SdlRenderer> renderer = host::SdlRenderer::offscreen();

    void start(const std::string& objects, int width = 200, int height = 400) {
        host::registerHostTypes();
        std::filesystem::create_directories(content.dir() + "/sprite");
        std::ofstream(content.dir() + "/sprite/quadrants.svg") << kQuadrants;
        content.scene("view", R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#102030"}]})" +
                                  std::string(objects.empty() ? "" : ", ") + objects + "]}");
        host::EngineConfig config;
        config.contentDir = content.dir();
        config.screenWidth = width;
        config.screenHeight = height;
        engine = std::make_unique<host::Engine>(config);
        engine->loadScene(0);
        engine->frame(1.0 / 60.0);
        ASSERT_EQ(engine->lastLoadError(), "");
    }

    host::RgbImage screen() {
        renderer->renderScreen(*engine);
        host::RgbImage img;
        EXPECT_TRUE(renderer->readPixels(img));
        EXPECT_EQ(img.width, engine->screenWidth());
        EXPECT_EQ(img.height, engine->screenHeight());
        return img;
    }

    /// The screen pixel that shows a world point.
    Rgb atWorld(const host::RgbImage& img, Vec2 world) {
        Vec2 p = engine->worldToScreen(world);
        return pixel(img, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
};

struct Probe {
    Vec2 world;
    Rgb expected;
};

struct SpriteCase {
    const char* label;
    const char* objects;
    std::vector<Probe> probes;
};

// The quadrant sprite is 2 x 1 units around (1, 2) unless a case moves it.
const SpriteCase kSpriteCases[] = {
    {"placed at its position",
     R"({"name": "S", "position": [1, 2], "components": [
         {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1]}]})",
     {{{0.5f, 2.25f}, kRed},
      {{1.5f, 2.25f}, kBlue},
      {{0.5f, 1.75f}, kGreen},
      {{1.5f, 1.75f}, kYellow},
      {{1.0f, 2.7f}, kBackground},
      {{-0.2f, 2.0f}, kBackground},
      {{2.2f, 2.0f}, kBackground}}},
    {"rotated 90 degrees counter-clockwise",
     R"({"name": "S", "position": [1, 2], "rotation": 90, "components": [
         {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1]}]})",
     // The image's left half turns to the bottom, its top half to the left.
     {{{0.75f, 1.5f}, kRed},
      {{0.75f, 2.5f}, kBlue},
      {{1.25f, 1.5f}, kGreen},
      {{1.25f, 2.5f}, kYellow},
      {{0.0f, 2.0f}, kBackground},
      {{2.0f, 2.0f}, kBackground}}},
    {"flipped on both axes",
     R"({"name": "S", "position": [1, 2], "components": [
         {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1], "flipX": true, "flipY": true}]})",
     {{{0.5f, 2.25f}, kYellow},
      {{1.5f, 2.25f}, kGreen},
      {{0.5f, 1.75f}, kBlue},
      {{1.5f, 1.75f}, kRed}}},
    {"pivot at the bottom left",
     R"({"name": "S", "position": [1, 2], "components": [
         {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1], "pivot": [0, 0]}]})",
     {{{1.5f, 2.75f}, kRed}, {{2.4f, 2.25f}, kYellow}, {{0.5f, 2.25f}, kBackground}}},
    {"scaled by its parent, natural size from pixels per unit",
     R"({"name": "P", "position": [-1, -2], "scale": [2, 2], "children": [
         {"name": "S", "components": [{"type": "SpriteRenderer", "sprite": "quadrants", "pixelsPerUnit": 100}]}]})",
     // 100 x 50 px at 100 px per unit is 1 x 0.5 units, doubled to 2 x 1 around (-1, -2).
     {{{-1.5f, -1.75f}, kRed},
      {{-0.5f, -2.25f}, kYellow},
      {{-2.2f, -2.0f}, kBackground},
      {{-1.0f, -1.4f}, kBackground}}},
    {"hidden when switched off or inactive",
     R"({"name": "Off", "position": [1, 2], "components": [
         {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1], "enabled": false}]},
        {"name": "Inactive", "active": false, "position": [-1, -2], "components": [
         {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1]}]})",
     {{{0.5f, 2.25f}, kBackground}, {{-1.5f, -1.75f}, kBackground}}},
    {"sorting order first, then creation order",
     R"({"name": "Top", "position": [0, 0], "components": [
         {"type": "SpriteRenderer", "size": [2, 2], "color": [1, 0, 0, 1], "sortingOrder": 3}]},
        {"name": "Below", "position": [1, 0], "components": [
         {"type": "SpriteRenderer", "size": [2, 2], "color": [0, 0, 1, 1], "sortingOrder": 1}]},
        {"name": "Later", "position": [-1, 0], "components": [
         {"type": "SpriteRenderer", "size": [2, 2], "color": [0, 1, 0, 1], "sortingOrder": 3}]})",
     {{{0.5f, 0.0f}, kRed},
      {{1.5f, 0.0f}, kBlue},
      {{-0.5f, 0.0f}, kGreen},
      {{-1.5f, 0.0f}, kGreen}}},
    {"tint with alpha blends over the background",
     R"({"name": "S", "components": [
         {"type": "SpriteRenderer", "size": [1, 1], "color": [1, 1, 1, 0.5]}]})",
     {{{0.0f, 0.0f}, {136, 144, 152}}}},
    {"a line through world points, coloured from start to end",
     R"({"name": "L", "components": [{"type": "LineRenderer", "points": [[-2, -3], [0, -3], [0, -1]],
         "width": 0.5, "startColor": [1, 0, 0, 1], "endColor": [0, 0, 1, 1]}]})",
     {{{-1.9f, -3.0f}, {249, 0, 6}},
      {{0.0f, -3.0f}, {128, 0, 128}},
      {{0.0f, -1.1f}, {6, 0, 249}},
      {{-1.0f, -2.6f}, kBackground},
      {{0.4f, -2.0f}, kBackground},
      {{-1.0f, -1.5f}, kBackground}}},
    // 0.5 wide with 0.25 of outline on each side: the core, the border beside it and past its
    // ends, then the background.
    {"an outlined line: the border beside the line and past its ends",
     R"({"name": "L", "components": [{"type": "LineRenderer", "points": [[-1, 0], [1, 0]],
         "width": 0.5, "startColor": [1, 1, 0, 1], "endColor": [1, 1, 0, 1],
         "outlineWidth": 0.25, "outlineColor": [1, 0, 0, 1]}]})",
     {{{0.0f, 0.0f}, kYellow},
      {{0.0f, 0.2f}, kYellow},
      {{0.0f, 0.37f}, kRed},
      {{0.0f, -0.37f}, kRed},
      {{1.12f, 0.0f}, kRed},
      {{-1.12f, 0.0f}, kRed},
      {{0.0f, 0.6f}, kBackground},
      {{1.4f, 0.0f}, kBackground}}},
    // The border runs from x = -2.25 (opaque) to 2.25 (clear): red over the background at
    // 92 %, 50 % and 8 %.
    {"an outline fades with its line's alpha",
     R"({"name": "L", "components": [{"type": "LineRenderer", "points": [[-2, 0], [2, 0]],
         "width": 0.5, "startColor": [1, 1, 0, 1], "endColor": [1, 1, 0, 0],
         "outlineWidth": 0.25, "outlineColor": [1, 0, 0, 1]}]})",
     {{{-1.9f, 0.37f}, {236, 2, 4}},
      {{0.0f, 0.37f}, {136, 16, 24}},
      {{1.9f, 0.37f}, {35, 30, 44}}}},
};

class SpriteCases : public RendererTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpriteCases, PixelsShowTheWorldThroughTheCamera) {
    start(GetParam().objects);
    host::RgbImage img = screen();
    for (const Probe& p : GetParam().probes) {
        Rgb got = atWorld(img, p.world);
        EXPECT_TRUE(near(got, p.expected, 8))
            << "at world (" << p.world.x << ", " << p.world.y << "): " << str(got) << " expected "
            << str(p.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(World, SpriteCases, ::testing::ValuesIn(kSpriteCases),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) {
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(RendererTest, AMissingImageIsATintedRectangleWithOneWarningPerName) {
    host::log::Capture log;
    start(R"({"name": "A", "position": [-1, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "nowhere", "size": [1, 1], "color": [0, 1, 0, 1]}]},
             {"name": "B", "position": [1, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "nowhere", "size": [1, 1], "color": [0, 0, 1, 1]}]})");
    host::RgbImage img = screen();
    screen();
    EXPECT_TRUE(near(atWorld(img, {-1, 0}), kGreen));
    EXPECT_TRUE(near(atWorld(img, {1, 0}), kBlue));
    EXPECT_TRUE(near(atWorld(img, {0, 0}), kBackground));
    int warnings = 0;
    for (const host::LogLine& line : log.lines())
        warnings += line.text.find("Sprite \"nowhere\"") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(RendererTest, TheScreenFollowsTheEngineScreenSize) {
    start(
        R"({"name": "S", "components": [{"type": "SpriteRenderer", "size": [1, 1], "color": [1, 0, 0, 1]}]})");
    screen();
    engine->setScreenSize(300, 150); // landscape: the camera still shows 10 units of height
    host::RgbImage img = screen();
    // 15 px per unit now, in both directions: the unit square spans pixels 142.5..157.5.
    EXPECT_TRUE(near(pixel(img, 150, 75), kRed));
    EXPECT_TRUE(near(pixel(img, 156, 81), kRed));
    EXPECT_TRUE(near(pixel(img, 160, 75), kBackground));
    EXPECT_TRUE(near(pixel(img, 150, 85), kBackground));
}

TEST_F(RendererTest, ACameraTargetReceivesItsOwnSizeAndTheHeadlessScreenIsNotDrawn) {
    start(R"({"name": "S", "position": [1, 2], "components": [
                {"type": "SpriteRenderer", "sprite": "quadrants", "size": [2, 1]}]})",
          540, 960);
    engine->setRendererFactory([] { return host::SdlRenderer::offscreen(); });
    host::Camera* cam = engine->mainCamera();
    ASSERT_NE(cam, nullptr);
    cam->setTarget(200, 400);
    engine->frame(1.0 / 60.0);

    const host::RgbImage& t = cam->targetPixels();
    ASSERT_EQ(t.width, 200);
    ASSERT_EQ(t.height, 400);
    ASSERT_EQ(t.rgb.size(), 200u * 400u * 3u);
    // The target has its own aspect: at 40 px per unit, world (0.5, 2.25) is pixel (120, 290).
    EXPECT_TRUE(near(pixel(t, 120, 290), kRed)) << str(pixel(t, 120, 290));
    EXPECT_TRUE(near(pixel(t, 170, 270), kYellow));
    EXPECT_TRUE(near(pixel(t, 20, 20), kBackground));

    // Nobody asked for the screen, so none was drawn.
    host::RgbImage screenPixels;
    ASSERT_NE(engine->renderer(), nullptr);
    EXPECT_FALSE(engine->renderer()->readPixels(screenPixels));
}

// Canvas tests use a 270 x 480 screen: exactly a quarter of the 1080 x 1920 reference.
const char* kCanvasScene = R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Half", "components": [
        {"type": "RectWidget", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 200], "size": [400, 200]},
        {"type": "Image", "color": [0, 1, 0, 1], "fillAmount": 0.5}]},
      {"name": "Faded", "components": [
        {"type": "RectWidget", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
         "anchoredPosition": [-40, -40], "size": [200, 200]},
        {"type": "Image", "color": [1, 1, 1, 0.5]}]},
      {"name": "Label", "components": [
        {"type": "RectWidget", "anchoredPosition": [0, 0], "size": [800, 200]},
        {"type": "Image", "color": [0, 0, 1, 1]},
        {"type": "Text", "text": "Tossaro 你好", "fontSize": 80, "color": [1, 1, 1, 1]}]}]})";

TEST_F(RendererTest, ImagesSitAtTheirCanvasRectanglesAndFillFromTheLeft) {
    start(kCanvasScene, 270, 480);
    host::RgbImage img = screen();
    // "Half": canvas x 100..500, y 200..400 are pixels x 25..125, y 50..100; filled to x 75.
    EXPECT_TRUE(near(pixel(img, 27, 52), kGreen));
    EXPECT_TRUE(near(pixel(img, 72, 97), kGreen));
    EXPECT_TRUE(near(pixel(img, 80, 75), kBackground));
    EXPECT_TRUE(near(pixel(img, 120, 75), kBackground));
    EXPECT_TRUE(near(pixel(img, 50, 47), kBackground));
    // "Faded": half-transparent white in the top right corner, 40 units in.
    EXPECT_TRUE(near(pixel(img, 270 - 10 - 25, 480 - 10 - 25), {136, 144, 152}));
    EXPECT_TRUE(near(pixel(img, 270 - 5, 480 - 5), kBackground));
}

TEST_F(RendererTest, TextIsDrawnOverItsImageAndOnlyInsideItsRectangle) {
    start(kCanvasScene, 270, 480);
    host::RgbImage img = screen();
    // "Label": 800 x 200 canvas units around the centre: pixels x 35..235, y 215..265.
    int white = 0, outside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb c = pixel(img, x, y);
            bool inside = x >= 35 && x < 235 && y >= 215 && y < 265;
            if (inside && c.r > 200 && c.g > 200) ++white;
            // Between the other widgets ("Half" lies below, "Faded" above).
            if (!inside && y > 120 && y < 400 && !near(c, kBackground)) ++outside;
        }
    EXPECT_GT(white, 150) << "the text is drawn on top of its own image";
    EXPECT_EQ(outside, 0);
}

// Panels wait off the screen for their turn; what is not seen gets no texture made (a missing
// sprite's warning tells when one was asked for), while a text that spills out of a box just
// off the screen is still drawn.
TEST_F(RendererTest, WidgetsOffTheScreenAreNotDrawnButTextSpillingIntoItIs) {
    host::log::Capture log;
    start(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Parked", "components": [
        {"type": "RectWidget", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
         "anchoredPosition": [0, -2000], "size": [400, 200]},
        {"type": "Image", "sprite": "nowhere", "color": [0, 1, 0, 1]}]},
      {"name": "Spill", "components": [
        {"type": "RectWidget", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
         "anchoredPosition": [0, -50], "size": [1000, 20]},
        {"type": "Text", "text": "Tossaro\nTossaro", "fontSize": 200, "color": [1, 1, 1, 1]}]}]})",
          270, 480);
    auto warnings = [&] {
        int n = 0;
        for (const host::LogLine& line : log.lines())
            n += line.text.find("Sprite \"nowhere\"") != std::string::npos;
        return n;
    };
    host::RgbImage img = screen();
    EXPECT_EQ(warnings(), 0) << "no texture is asked for a widget below the screen";
    int white = 0; // the spilt lines reach about 45 px up from the bottom
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < img.width; ++x)
            white += pixel(img, x, y).r > 200 && pixel(img, x, y).g > 200;
    EXPECT_GT(white, 20);

    host::GameObject* parked = engine->findObject("Canvas/Parked");
    ASSERT_NE(parked, nullptr);
    parked->getComponent<host::RectWidget>()->anchoredPosition = {0, 240}; // slides in
    img = screen();
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(near(pixel(img, 135, 60), kGreen)) << str(pixel(img, 135, 60));
}

TEST_F(RendererTest, WithoutItsFontTheCanvasStillDrawsAndWarnsOnce) {
    host::log::Capture log;
    start(kCanvasScene, 270, 480);
    renderer->setFontPath("/nonexistent/font.ttc");
    host::RgbImage img = screen();
    screen();
    EXPECT_TRUE(near(pixel(img, 50, 240), kBlue)) << "the label's image without its text";
    EXPECT_TRUE(near(pixel(img, 27, 52), kGreen));
    int warnings = 0;
    for (const host::LogLine& line : log.lines())
        warnings += line.text.find("/nonexistent/font.ttc") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

struct AlignCase {
    const char* alignment;
    float minCentroid, maxCentroid; // pixels, of the ink's x centre
};

class TextAlignment : public RendererTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, InkSitsWhereTheAlignmentSays) {
    start(std::string(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "T", "components": [{"type": "RectWidget", "size": [1000, 300]},
          {"type": "Text", "text": "Hi", "fontSize": 100, "color": [1, 1, 1, 1], "alignment": ")") +
              GetParam().alignment + R"("}]}]})",
          270, 480);
    host::RgbImage img = screen();
    double sumX = 0, sumY = 0;
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (!near(pixel(img, x, y), kBackground, 30)) {
                sumX += x;
                sumY += y;
                ++n;
            }
    ASSERT_GT(n, 50);
    EXPECT_GE(sumX / n, GetParam().minCentroid);
    EXPECT_LE(sumX / n, GetParam().maxCentroid);
    EXPECT_NEAR(sumY / n, 240.0, 6.0) << "vertically centred";
}

// The rectangle spans pixels 10..260; "Hi" at 25 px is about 25 px wide.
INSTANTIATE_TEST_SUITE_P(Canvas, TextAlignment,
                         ::testing::Values(AlignCase{"left", 10, 40}, AlignCase{"center", 125, 145},
                                           AlignCase{"right", 230, 260}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) {
                             return std::string(info.param.alignment);
                         });

TEST_F(RendererTest, AnAdvertOverlayDimsTheScreenAndCountsDownARewardedVideo) {
    start(
        R"({"name": "S", "components": [{"type": "SpriteRenderer", "size": [5, 10], "color": [1, 1, 1, 1]}]})",
        270, 480);
    host::AdSettings settings;
    settings.loadLatency = 0.0f;
    settings.rewardedCountdown = 2.0f;
    engine->ads().configure(settings);
    auto ad = engine->ads().createRewarded("placement");
    ad->load();
    engine->frame(1.0 / 60.0);
    ASSERT_TRUE(ad->isValid());
    ASSERT_TRUE(ad->show());
    engine->frame(1.0 / 60.0);

    host::AdService::OverlayLayout l = host::AdService::overlayLayout(270, 480);
    float s = host::ui::scaleFactor(270, 480);
    host::RgbImage counting = screen();
    // Outside the card the white world is dimmed; the card itself is light.
    Rgb dimmed = pixel(counting, 2, 2);
    EXPECT_LT(dimmed.r, 120);
    EXPECT_GT(
        pixel(counting, static_cast<int>((l.x + 40) * s), static_cast<int>((l.y + l.h * 0.5f) * s))
            .r,
        200);

    auto button = [&](const host::RgbImage& img) {
        std::vector<int> v;
        for (int y = static_cast<int>(l.closeY * s);
             y < static_cast<int>((l.closeY + l.closeH) * s); ++y)
            for (int x = static_cast<int>(l.closeX * s);
                 x < static_cast<int>((l.closeX + l.closeW) * s); ++x)
                v.push_back(pixel(img, x, y).r);
        return v;
    };
    std::vector<int> before = button(counting);
    engine->frame(1.0 / 60.0); // still counting: the same whole second is shown
    EXPECT_EQ(button(screen()), before);
    for (int i = 0; i < 130; ++i)
        engine->frame(1.0 / 60.0);
    ASSERT_EQ(engine->ads().closeCountdown(), 0.0f);
    EXPECT_NE(button(screen()), before) << "the close mark replaces the countdown";
}

// --ads countdown takes any finite number of seconds; the overlay shows it without converting it
// to a number of seconds an int cannot hold.
TEST_F(RendererTest, ACountdownOfAnyLengthIsDrawn) {
    start("", 270, 480);
    host::AdSettings settings;
    settings.loadLatency = 0.0f;
    settings.rewardedCountdown = 1e30f;
    engine->ads().configure(settings);
    auto ad = engine->ads().createRewarded("placement");
    ad->load();
    engine->frame(1.0 / 60.0);
    ASSERT_TRUE(ad->show());
    engine->frame(1.0 / 60.0);
    EXPECT_GT(engine->ads().closeCountdown(), 1e29f);
    EXPECT_LT(pixel(screen(), 2, 2).r, 16) << "the overlay dims the screen";
}

// --- values no frame can draw as given ---

template <class T> T& only(host::Engine& engine, const std::string& object) {
    host::GameObject* o = engine.findObject(object);
    EXPECT_NE(o, nullptr) << object;
    return *o->getComponent<T>();
}

// Sizes, scales and camera sizes that are not numbers or reach far past any screen (set while
// running, past what content may say): what can be drawn is, the rest is skipped, and nothing
// is converted to a pixel that cannot hold it (the clang build checks that with UBSan).
TEST_F(RendererTest, NonFiniteAndHugeGeometryDrawsWhatItCan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    start(R"({"name": "Back", "components": [
                {"type": "SpriteRenderer", "size": [1, 1], "color": [1, 0, 0, 1], "sortingOrder": -1}]},
             {"name": "Odd", "position": [-1, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "quadrants", "size": [1, 1]}]},
             {"name": "Kept", "position": [1, -3], "components": [
                {"type": "SpriteRenderer", "size": [1, 1], "color": [0, 0, 1, 1]}]},
             {"name": "Line", "components": [{"type": "LineRenderer", "points": [[-2, 3], [2, 3]],
                "width": 0.5, "startColor": [0, 1, 0, 1], "endColor": [0, 1, 0, 1]}]},
             {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Label", "components": [
                  {"type": "RectWidget", "size": [400, 200]},
                  {"type": "Text", "text": "Tossaro", "fontSize": 80}]}]})");
    host::SpriteRenderer& back = only<host::SpriteRenderer>(*engine, "Back");
    host::SpriteRenderer& odd = only<host::SpriteRenderer>(*engine, "Odd");
    host::LineRenderer& line = only<host::LineRenderer>(*engine, "Line");
    host::Text& text = only<host::Text>(*engine, "Canvas/Label");
    host::Camera& camera = *engine->mainCamera();

    // A background scaled far past the screen, as a scaler dividing by a size of 0 leaves it,
    // still covers the screen; a line reaching far out on both sides still shows between.
    back.gameObject().setLocalScale({1e7f, 1e7f, 1});
    line.positions = {{-1e9f, 3, 0}, {1e9f, 3, 0}};
    host::RgbImage img = screen();
    EXPECT_TRUE(near(atWorld(img, {-2.4f, 4.5f}), kRed)) << str(atWorld(img, {-2.4f, 4.5f}));
    EXPECT_TRUE(near(atWorld(img, {2.4f, -4.5f}), kRed));
    EXPECT_TRUE(near(atWorld(img, {-2.4f, 3.0f}), kGreen)) << str(atWorld(img, {-2.4f, 3.0f}));
    EXPECT_TRUE(near(atWorld(img, {2.4f, 3.0f}), kGreen));
    EXPECT_TRUE(near(atWorld(img, {1.0f, -3.0f}), kBlue));
    // Turned, it still covers every corner.
    back.gameObject().setLocalRotation(30.0f);
    img = screen();
    for (Vec2 corner : {Vec2{-2.4f, 4.9f}, Vec2{2.4f, 4.9f}, Vec2{-2.4f, -4.9f}, Vec2{2.4f, -4.9f}})
        EXPECT_TRUE(near(atWorld(img, corner), kRed)) << str(atWorld(img, corner));

    struct Case {
        const char* label;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"sprite size not a number",
         [&] {
             odd.size = {nan, 1};
         }},
        {"sprite size past any float",
         [&] {
             odd.size = {3e38f, 3e38f};
         }},
        {"sprite scale endless",
         [&] {
             odd.gameObject().setLocalScale({inf, inf, 1});
         }},
        {"natural size with no pixels per unit",
         [&] {
             odd.size = {0, 0};
             odd.pixelsPerUnit = 0;
         }},
        {"sprite position not a number",
         [&] {
             odd.gameObject().setPosition({nan, 0, 0});
         }},
        {"background of size 0 scaled without end",
         [&] {
             back.size = {0, 1};
             back.gameObject().setLocalScale({inf, inf, 1});
         }},
        {"line through a point that is not a number",
         [&] {
             line.positions = {{-2, 3, 0}, {nan, nan, 0}, {2, 3, 0}};
         }},
        {"line width endless", [&] { line.width = inf; }},
        {"line outline past any float", [&] { line.outlineWidth = 3e38f; }},
        {"colour not a number",
         [&] {
             odd.color = {nan, nan, nan, nan};
         }},
        {"text size past an int", [&] { text.fontSize = 1e30f; }},
        {"text size not a number", [&] { text.fontSize = nan; }},
        {"camera size near float's largest", [&] { camera.orthographicSize = 3e38f; }},
        {"camera size near zero", [&] { camera.orthographicSize = 1e-30f; }},
        {"camera size not a number", [&] { camera.orthographicSize = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.set();
        host::RgbImage drawn = screen();
        EXPECT_EQ(drawn.width, 200);
    }
    // Through all that, the screen still converts both ways.
    Vec2 p = engine->worldToScreen({1.0f, 2.0f});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace
