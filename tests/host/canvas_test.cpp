// Canvas layout and which button a click reaches.

#include <gtest/gtest.h>

#include "host/loop/engine.hpp"
#include "host/register.hpp"
#include "host/ui/canvas.hpp"
#include "host/ui/widgets.hpp"
#include "support/content_fixture.hpp"

namespace {

// Builds small scenes from JSON, runs an engine on them and checks where widgets land and which
// button a point or a click reaches. Each test writes its scene to the content fixture first,
// since start loads scene 0 and runs one frame before handing the engine over. The tests then
// either query widgetRect and buttonAt directly, in canvas units with y growing upward, or feed
// scripted presses and releases through the frame loop.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { host::registerHostTypes(); }
    std::unique_ptr<host::Engine> start(testing_support::ContentFixture& content, int w = 540,
                                        int h = 960) {
        host::EngineConfig config;
        config.contentDir = content.dir();
        config.screenWidth = w;
        config.screenHeight = h;
        auto e = std::make_unique<host::Engine>(config);
        e->loadScene(0);
        e->frame(1.0 / 60);
        return e;
    }
};

// Later siblings lie over earlier ones: Card covers the whole of Hidden, which has the same
// position, and takes its clicks without having a button. Glass spans the canvas above both, but
// raycastTarget false lets clicks through. Three tests depend on these sizes, positions and
// sibling order.
const char* kScene =
    R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
  {"name": "Play", "components": [{"type": "RectWidget", "anchoredPosition": [0, -300], "size": [400, 160]},
                                   {"type": "Image"}, {"type": "Button"}],
   "children": [{"name": "Icon", "components": [{"type": "RectWidget", "size": [80, 80]}, {"type": "Image"}]}]},
  {"name": "Hidden", "components": [{"type": "RectWidget", "anchoredPosition": [0, 300], "size": [400, 160]},
                                     {"type": "Image"}, {"type": "Button"}]},
  {"name": "Card", "components": [{"type": "RectWidget", "anchoredPosition": [0, 300], "size": [600, 400]}, {"type": "Image"}]},
  {"name": "Glass", "components": [{"type": "RectWidget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                                    {"type": "Image", "raycastTarget": false}]},
  {"name": "Corner", "components": [{"type": "RectWidget", "anchorMin": [1, 1], "anchorMax": [1, 1],
                                      "pivot": [1, 1], "anchoredPosition": [-20, -30], "size": [100, 50]}]}
]}]})";

TEST_F(CanvasTest, AnchorsPivotAndStretchPlaceWidgetsInCanvasUnits) {
    testing_support::ContentFixture content;
    content.scene("s", kScene);
    auto e = start(content);
    // Takes the window size in pixels and gives canvas units. The path must name an object with a
    // RectWidget, as the component is dereferenced at once.
    auto rectOf = [&](const char* path) {
        return host::ui::widgetRect(*e->findObject(path)->getComponent<host::RectWidget>(), 540,
                                    960);
    };
    // 540 x 960 is the reference shape: the canvas is exactly 1080 x 1920.
    host::Rect play = rectOf("UI/Play");
    // Play is laid out around the canvas centre, 540, 960: half its width of 400 puts the left
    // edge at 340, and 300 down plus half its height of 160 puts the lower edge at 580.
    EXPECT_FLOAT_EQ(play.x, 540 - 200);
    EXPECT_FLOAT_EQ(play.y, 960 - 300 - 80);
    host::Rect glass = rectOf("UI/Glass");
    EXPECT_FLOAT_EQ(glass.w, 1080);
    EXPECT_FLOAT_EQ(glass.h, 1920);
    host::Rect corner = rectOf("UI/Corner");
    // Anchor and pivot are both 1, 1, so anchoredPosition runs from the canvas's upper right
    // corner to the widget's own, which lands at 1060, 1890.
    EXPECT_FLOAT_EQ(corner.x + corner.w, 1080 - 20);
    EXPECT_FLOAT_EQ(corner.y + corner.h, 1920 - 30);
    // A child is laid out in its parent's rectangle.
    host::Rect icon = rectOf("UI/Play/Icon");
    EXPECT_FLOAT_EQ(icon.centre().x, play.centre().x);
    EXPECT_FLOAT_EQ(icon.centre().y, play.centre().y);
    // A wider window grows the canvas sideways; the reference height still fits.
    EXPECT_FLOAT_EQ(host::ui::canvasSize(1080, 960).x, 2160);
    // Height sets the scale here: 960 / 1920 = 0.5, where the width alone would allow 1. The 1080
    // px width divided by 0.5 gives the 2160 above.
    EXPECT_FLOAT_EQ(host::ui::scaleFactor(1080, 960), 0.5f);
}

// A notch of 60 px at the top and a bar of 40 px at the bottom (540 x 960: 2 canvas units a
// pixel): widgets keep clear of them, backdrops still fill the screen, and a button on a backdrop
// keeps clear too.
TEST_F(CanvasTest, SafeInsetsKeepWidgetsClearWhileBackdropsFillTheScreen) {
    testing_support::ContentFixture content;
    content.scene("s",
                  R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
  {"name": "Corner", "components": [{"type": "RectWidget", "anchorMin": [1, 1], "anchorMax": [1, 1],
                                      "pivot": [1, 1], "anchoredPosition": [-20, -30], "size": [100, 50]}]},
  {"name": "Dim", "components": [{"type": "RectWidget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image"}],
   "children": [
     {"name": "Shade", "components": [{"type": "RectWidget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}]},
     {"name": "Close", "components": [{"type": "RectWidget", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                       "pivot": [0, 1], "size": [100, 100]}, {"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Strip", "components": [{"type": "RectWidget", "anchorMin": [0, 0], "anchorMax": [1, 0],
                                     "pivot": [0.5, 0], "size": [0, 120]}]}
]}]})");
    auto e = start(content);
    // The order is left, bottom, right, top: 10, 40, 0 and 60 px become 20, 80, 0 and 120 canvas
    // units. No frame runs afterwards, so the queries below must pick the insets up when called.
    e->setSafeInsets({10, 40, 0, 60});
    auto rectOf = [&](const char* path) {
        return host::ui::widgetRect(*e->findObject(path)->getComponent<host::RectWidget>(), 540,
                                    960);
    };
    host::Rect corner = rectOf("UI/Corner");
    EXPECT_FLOAT_EQ(corner.y + corner.h, 1920 - 120 - 30);
    EXPECT_FLOAT_EQ(corner.x + corner.w, 1080 - 20);
    for (const char* backdrop : {"UI/Dim", "UI/Dim/Shade"}) {
        host::Rect r = rectOf(backdrop);
        EXPECT_FLOAT_EQ(r.x, 0) << backdrop;
        EXPECT_FLOAT_EQ(r.y, 0) << backdrop;
        EXPECT_FLOAT_EQ(r.w, 1080) << backdrop;
        EXPECT_FLOAT_EQ(r.h, 1920) << backdrop;
    }
    host::Rect close = rectOf("UI/Dim/Close");
    // The parent fills the screen, yet Close hangs from the safe area's upper left corner: x is 20
    // and the top edge 1800, not 0 and 1920.
    EXPECT_FLOAT_EQ(close.x, 20);
    EXPECT_FLOAT_EQ(close.y + close.h, 1920 - 120);
    // Stretched along one side only: it lays out inside the safe area, above the bottom bar.
    host::Rect strip = rectOf("UI/Strip");
    EXPECT_FLOAT_EQ(strip.x, 20);
    EXPECT_FLOAT_EQ(strip.y, 80);
    EXPECT_FLOAT_EQ(strip.w, 1060);
    // Clicks follow the laid-out rectangles.
    EXPECT_EQ(host::ui::buttonAt(*e, {70, 1750}),
              e->findObject("UI/Dim/Close")->getComponent<host::Button>());
    // Without insets Close would span y 1820 to 1920 and contain this point; with them the point
    // meets the backdrop, which has no button.
    EXPECT_EQ(host::ui::buttonAt(*e, {70, 1870}), nullptr);
}

TEST_F(CanvasTest, ClicksReachTheTopmostCatcherAndBubbleFromIcons) {
    testing_support::ContentFixture content;
    content.scene("s", kScene);
    auto e = start(content);
    host::Button* play = e->findObject("UI/Play")->getComponent<host::Button>();
    // On the icon: the button it belongs to; through a layer that does not catch clicks.
    EXPECT_EQ(host::ui::buttonAt(*e, {540, 580}), play);
    // Under the card: the card keeps the click from the button beneath it.
    EXPECT_EQ(host::ui::buttonAt(*e, {540, 1260}), nullptr);
    EXPECT_EQ(host::ui::buttonAt(*e, {10, 10}), nullptr);
    // Play still lies under the point, so the null below comes from this flag, which buttonAt must
    // read without a frame in between.
    play->interactable = false;
    EXPECT_EQ(host::ui::buttonAt(*e, {540, 580}), nullptr);
}

TEST_F(CanvasTest, AClickIsAPressAndAReleaseOnTheSameButton) {
    testing_support::ContentFixture content;
    content.scene("s", kScene);
    auto e = start(content);
    host::ui::installDispatch(*e);
    int clicks = 0;
    e->findObject("UI/Play")->getComponent<host::Button>()->addHandler([&] { ++clicks; });
    struct Script : host::InputSource {
        std::vector<std::pair<uint64_t, host::InputEvent>> events;
        void poll(host::Engine&, uint64_t frame, host::Input& in) override {
            for (auto& [f, ev] : events)
                if (f == frame) in.apply(ev);
        }
    } script;
    auto at = [](host::InputEvent::Type t, float x, float y) {
        host::InputEvent ev;
        ev.type = t;
        ev.position = {x, y};
        return ev;
    };
    using T = host::InputEvent::Type;
    // start has already run a frame, so the script counts from the present frame number, not from
    // 0.
    uint64_t f = e->clock().frameCount();
    // Positions are window pixels: 270, 290 becomes 540, 580 in canvas units, on Play, and 20, 20
    // becomes 40, 40, clear of both buttons.
    script.events = {
        {f, at(T::Press, 270, 290)},     {f + 1, at(T::Release, 272, 292)},  // a click
        {f + 3, at(T::Press, 270, 290)}, {f + 4, at(T::Release, 20, 20)},    // dragged off
        {f + 6, at(T::Press, 20, 20)},   {f + 7, at(T::Release, 270, 290)}}; // dragged on
    e->setInputSource(&script);
    // Nine frames run from f to f + 8, one past the last scripted event.
    for (int i = 0; i < 9; ++i)
        e->frame(1.0 / 60);
    EXPECT_EQ(clicks, 1);
}

} // namespace
