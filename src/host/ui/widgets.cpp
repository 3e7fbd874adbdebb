/*
 * Reads the widgets' fields from content with range checks, and runs a button's handlers when it
 * is clicked.
 */
#include "host/ui/widgets.hpp"

#include <algorithm>
#include <cmath>

#include "host/content/fields.hpp"
#include "host/content/type_registry.hpp"
#include "host/hot.hpp"
#include "host/scene/game_object.hpp"

namespace host {

void RectWidget::visit(Fields& f) {
    // Canvas units (the reference resolution is about 1000 × 2000): far past these the layout
    // sums no longer fit a float.
    f.field("anchoredPosition", anchoredPosition);
    // Written as "within the limit" rather than "not beyond it", so a NaN fails as well.
    f.require(std::abs(anchoredPosition.x) <= 1e6f && std::abs(anchoredPosition.y) <= 1e6f,
              "anchoredPosition", "must lie between -1000000 and 1000000");
    f.field("size", size);
    f.require(size.x >= 0.0f && size.y >= 0.0f && size.x <= 1e6f && size.y <= 1e6f, "size",
              "each side must lie between 0 and 1000000");
    f.field("anchorMin", anchorMin);
    f.field("anchorMax", anchorMax);
    f.field("pivot", pivot);
}

void Image::visit(Fields& f) {
    f.field("sprite", sprite);
    f.field("color", color);
    f.field("fillAmount", fillAmount);
    f.field("raycastTarget", raycastTarget);
    f.require(fillAmount >= 0.0f && fillAmount <= 1.0f, "fillAmount", "must lie in 0..1");
}

HOST_HOT void Image::setFillAmount(float v) {
    fillAmount = std::clamp(v, 0.0f, 1.0f);
}

void Text::visit(Fields& f) {
    f.field("text", text);
    f.field("fontSize", fontSize);
    f.require(fontSize > 0.0f && fontSize <= 1000.0f, "fontSize",
              "must be greater than 0 and at most 1000");
    f.field("color", color);
    f.field("alignment", alignment);
    // The match is exact and case-sensitive, so "Left" does not pass.
    f.require(alignment == "left" || alignment == "center" || alignment == "right", "alignment",
              "expected one of left, center, right");
}

void Button::visit(Fields& f) {
    f.field("onClick", onClick);
    f.field("interactable", interactable);
}

void Button::click() {
    // Tested once, before the first handler; a handler that turns `interactable` off does not stop
    // the ones after it.
    if (!interactable) return;
    // Snapshots: a handler may add or clear handlers, or destroy this button.
    std::vector<std::function<void()>> run = handlers_;
    // From here on only the two local copies are read, no member, because a handler may have
    // destroyed the button by then.
    std::vector<MethodBinding> wired = onClick;
    for (auto& h : run)
        h();
    // The target is resolved just before its call, so one that an earlier handler destroyed is
    // skipped.
    for (MethodBinding& b : wired)
        if (GameObject* target = b.target.get()) types().callMethod(*target, b.method);
}

} // namespace host
