#pragma once
// The screen canvas: widgets laid out in canvas units on a reference
// resolution of 1080 x 1920, scaled to the window so that the whole reference
// area fits. Canvas units have (0, 0) at the bottom left, like screen pixels.
//
// A widget's rectangle: its anchors are fractions of the parent rectangle
// (anchorMin..anchorMax); with equal anchors the widget has `size` and its
// pivot sits at the anchor point plus `anchoredPosition`; with stretched
// anchors `size` is added to the stretched span (negative shrinks it).
//
// The engine's safe insets keep widgets clear of notches and system bars: a
// widget directly under the canvas lays out inside the safe area, except a
// backdrop (anchors stretched over the whole canvas with no size change),
// which covers the whole screen while its own children lay out inside the
// safe area again. So dim layers and menu panels fill the screen and every
// button and text stays reachable.

#include <vector>

#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace host {

class Button;
class Engine;
class GameObject;
class RectWidget;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0; // bottom-left corner and size
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

/// Root of a widget tree; its RectWidget children lay out on the whole canvas.
class Canvas final : public Component {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    int sortingOrder = 0; // higher canvases draw on top and get clicks first

    void visit(Fields& f) override;
};

namespace ui {

/// Screen pixels per canvas unit.
float scaleFactor(int screenWidth, int screenHeight, Vec2 reference = {1080.0f, 1920.0f});
/// The canvas area in canvas units (the reference area grown to the window's shape).
Vec2 canvasSize(int screenWidth, int screenHeight, Vec2 reference = {1080.0f, 1920.0f});
Vec2 screenToCanvas(Vec2 pixels, int screenWidth, int screenHeight);

/// The widget's rectangle in canvas units; parents without a RectWidget pass their rectangle on.
Rect widgetRect(const RectWidget& widget, int screenWidth, int screenHeight);

/// Widgets of all active canvases in drawing order (back to front): canvases by sortingOrder,
/// then depth first in hierarchy order.
std::vector<RectWidget*> drawOrder(const Engine& engine);

/// The topmost interactable button under a canvas point, or nullptr.
Button* buttonAt(const Engine& engine, Vec2 canvasPoint);

/// Button clicks: a press and a release inside the same button complete a click. Installed as
/// the engine's UI dispatch (frame phase 4). While an advert overlay is shown it gets the
/// pointer instead, and the game sees no pointer input.
void installDispatch(Engine& engine);

} // namespace ui
} // namespace host
