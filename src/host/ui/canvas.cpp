/*
 * Turns the anchors, sizes and pivots of widgets into rectangles in canvas units, and pointer
 * presses into button clicks. A rectangle is worked out on demand, by recursion from the widget up
 * through its ancestors, and is not cached. drawOrder lists the widgets back to front; buttonAt
 * walks that list backwards, so what is drawn last is hit first. The callback added by
 * installDispatch runs buttonAt on a press and again on a release, and keeps the pressed button
 * between frames.
 */
#include "host/ui/canvas.hpp"

#include <algorithm>

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/services/ads.hpp"
#include "host/ui/widgets.hpp"

namespace host {

void Canvas::visit(Fields& f) {
    f.field("referenceResolution", referenceResolution);
    f.require(referenceResolution.x > 0 && referenceResolution.y > 0, "referenceResolution",
              "both sides must be greater than 0");
    // Both sides are divisors in scaleFactor, so a side of 0 must not get through; a NaN fails
    // these comparisons too.
    f.require(referenceResolution.x >= 1.0f && referenceResolution.y >= 1.0f &&
                  referenceResolution.x <= 1e5f && referenceResolution.y <= 1e5f,
              "referenceResolution", "each side must lie between 1 and 100000");
    f.field("sortingOrder", sortingOrder);
}

namespace ui {

// The smaller ratio wins, so the whole reference area fits: a 540 x 1200 window on 1080 x 1920
// gives min(0.5, 0.625) = 0.5.
float scaleFactor(int w, int h, Vec2 ref) {
    return std::min(static_cast<float>(w) / ref.x, static_cast<float>(h) / ref.y);
}

// The side that set the scale keeps its reference length and the other grows: 540 x 1200 at scale
// 0.5 gives 1080 x 2400.
Vec2 canvasSize(int w, int h, Vec2 ref) {
    float s = scaleFactor(w, h, ref);
    return {static_cast<float>(w) / s, static_cast<float>(h) / s};
}

Vec2 screenToCanvas(Vec2 px, int w, int h) {
    return px / scaleFactor(w, h);
}

namespace {

// The whole canvas and its safe part, in canvas units.
Rect wholeCanvas(int w, int h, Vec2 ref) {
    Vec2 size = canvasSize(w, h, ref);
    return {0, 0, size.x, size.y};
}

// Insets are divided by the scale to become canvas units: 60 at the top at scale 0.5 takes 120 off
// the height. Negative insets count as 0, and insets larger than the canvas leave a side of 0, not
// a negative one.
Rect safeCanvas(const GameObject& o, int w, int h, Vec2 ref) {
    const SafeInsets& in = o.engine().safeInsets();
    float s = scaleFactor(w, h, ref);
    Rect whole = wholeCanvas(w, h, ref);
    float left = std::max(0.0f, in.left) / s, bottom = std::max(0.0f, in.bottom) / s;
    float right = std::max(0.0f, in.right) / s, top = std::max(0.0f, in.top) / s;
    return {left, bottom, std::max(0.0f, whole.w - left - right),
            std::max(0.0f, whole.h - bottom - top)};
}

// The pivot is not tested because it cancels out in widgetRect when size and position are 0. The
// comparison is exact, so even a tiny offset makes an ordinary widget.
bool stretchedOverParent(const RectWidget& r) {
    return r.anchorMin.x == 0.0f && r.anchorMin.y == 0.0f && r.anchorMax.x == 1.0f &&
           r.anchorMax.y == 1.0f && r.size.x == 0.0f && r.size.y == 0.0f &&
           r.anchoredPosition.x == 0.0f && r.anchoredPosition.y == 0.0f;
}

// The canvas above an object and the reference resolution; nullptr when none.
const Canvas* canvasOf(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (Canvas* c = p->getComponent<Canvas>()) return c;
    return nullptr;
}

// A backdrop: stretched over the canvas itself or over another backdrop.
bool isBackdrop(const GameObject& o) {
    const RectWidget* r = o.getComponent<RectWidget>();
    if (!r || !stretchedOverParent(*r)) return false;
    // The nearest ancestor with a Canvas or a RectWidget decides; objects with neither are passed
    // over.
    for (const GameObject* p = o.parent(); p; p = p->parent()) {
        if (p->getComponent<Canvas>()) return true;
        if (p->getComponent<RectWidget>()) return isBackdrop(*p);
    }
    return true;
}

// The rectangle the children of `p` lay out in.
Rect childArea(const GameObject& p, int w, int h) {
    const Canvas* c = canvasOf(p);
    Vec2 ref = c ? c->referenceResolution : Vec2{1080.0f, 1920.0f};
    // `p` must have a Canvas or a RectWidget, as parentRect ensures, because the last line
    // dereferences the widget. The recursion through widgetRect ends since each round moves on to
    // an ancestor.
    if (p.getComponent<Canvas>() || isBackdrop(p)) return safeCanvas(p, w, h, ref);
    return widgetRect(*p.getComponent<RectWidget>(), w, h);
}

Rect parentRect(const GameObject& o, int w, int h) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<RectWidget>() || p->getComponent<Canvas>()) return childArea(*p, w, h);
    return safeCanvas(o, w, h, {1080.0f, 1920.0f});
}

void collect(GameObject& o, std::vector<RectWidget*>& out) {
    // An inactive or dying object takes its whole subtree with it.
    if (!o.activeInHierarchy() || o.destroyRequested()) return;
    if (RectWidget* r = o.getComponent<RectWidget>()) out.push_back(r);
    for (GameObject* c : o.children())
        collect(*c, out);
}

} // namespace

Rect widgetRect(const RectWidget& widget, int w, int h) {
    if (isBackdrop(widget.gameObject())) {
        const Canvas* c = canvasOf(widget.gameObject());
        return wholeCanvas(w, h, c ? c->referenceResolution : Vec2{1080.0f, 1920.0f});
    }
    Rect parent = parentRect(widget.gameObject(), w, h);
    float minX = parent.x + parent.w * widget.anchorMin.x;
    float maxX = parent.x + parent.w * widget.anchorMax.x;
    float minY = parent.y + parent.h * widget.anchorMin.y;
    float maxY = parent.y + parent.h * widget.anchorMax.y;
    // With equal anchors the span is 0 and `size` is the whole width. Example: parent x 0 and
    // width 1080, anchors and pivot 0.5, size 200, position 100 give px = 640 and a left edge of
    // 640 - 100 = 540.
    float width = (maxX - minX) + widget.size.x;
    float height = (maxY - minY) + widget.size.y;
    // The pivot sits at the anchor reference point (between the anchors by the pivot) plus the
    // anchored position.
    float px = minX + (maxX - minX) * widget.pivot.x + widget.anchoredPosition.x;
    float py = minY + (maxY - minY) * widget.pivot.y + widget.anchoredPosition.y;
    return {px - width * widget.pivot.x, py - height * widget.pivot.y, width, height};
}

std::vector<RectWidget*> drawOrder(const Engine& engine) {
    std::vector<Canvas*> canvases;
    for (auto& o : engine.objects())
        if (!o->destroyRequested() && o->activeInHierarchy())
            if (Canvas* c = o->getComponent<Canvas>(); c && c->enabled()) canvases.push_back(c);
    // Stable, so canvases with equal sortingOrder keep their order in engine.objects().
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<RectWidget*> out;
    for (Canvas* c : canvases)
        for (GameObject* child : c->gameObject().children())
            collect(*child, out);
    return out;
}

Button* buttonAt(const Engine& engine, Vec2 p) {
    std::vector<RectWidget*> order = drawOrder(engine);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!widgetRect(**it, engine.screenWidth(), engine.screenHeight()).contains(p)) continue;
        GameObject& o = (*it)->gameObject();
        Button* own = o.getComponent<Button>();
        Image* image = o.getComponent<Image>();
        // A button that is enabled but not interactable still catches the click, so nothing
        // beneath it reacts. A widget with neither a button nor a raycast image, such as a bare
        // text, lets the click through.
        bool catches = (own && own->isActiveAndEnabled()) ||
                       (image && image->isActiveAndEnabled() && image->raycastTarget);
        if (!catches) continue;
        // The topmost widget that catches the click decides: its own button, or the button it is
        // part of (an icon on a button); a plain image (a card, a layer) keeps the click.
        for (GameObject* g = &o; g && !g->getComponent<Canvas>(); g = g->parent())
            if (Button* b = g->getComponent<Button>(); b && b->isActiveAndEnabled())
                return b->interactable ? b : nullptr;
        return nullptr;
    }
    return nullptr;
}

void installDispatch(Engine& engine) {
    // Shared with the callback so that it survives from the press to a release in a later frame.
    // The Ref reads as null once the button is gone.
    auto pressed = std::make_shared<Ref<Button>>();
    engine.addUiDispatch([&engine, pressed] {
        Input& in = engine.input();
        if (engine.ads().overlayShown()) {
            engine.ads().handleOverlayInput(in, engine.screenWidth(), engine.screenHeight());
            in.consumePointer();
            // Forgets a press made before the overlay came up, so a release after it closes cannot
            // complete that click.
            pressed->reset();
            return;
        }
        if (!in.pointerPressed() && !in.pointerReleased()) return; // most frames
        Vec2 p = screenToCanvas(in.pointerPosition(), engine.screenWidth(), engine.screenHeight());
        // The press is handled before the release, so both arriving in one frame still make a
        // click.
        if (in.pointerPressed()) *pressed = Ref<Button>(buttonAt(engine, p));
        if (in.pointerReleased()) {
            Button* down = pressed->get();
            // Cleared before click() runs, as its handlers may change the scene.
            pressed->reset();
            if (down && buttonAt(engine, p) == down) down->click();
        }
    });
}

} // namespace ui
} // namespace host
