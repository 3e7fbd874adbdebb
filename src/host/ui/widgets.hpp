#pragma once
// Screen widgets on the canvas (reference resolution 1080 x 1920): rectangles
// with anchors and an anchored position, images with colour and horizontal
// fill, text, and buttons with handlers.

#include <functional>
#include <string>
#include <vector>

#include "host/content/fields.hpp"
#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace host {

class RectWidget final : public Component {
public:
    Vec2 anchoredPosition; // canvas units, from the anchor to the pivot
    Vec2 size{100.0f, 100.0f};
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};

    void visit(Fields& f) override;
};

class Image final : public Component {
public:
    std::string sprite;
    Color color;
    float fillAmount = 1.0f;   // 0..1, horizontal fill from the left
    bool raycastTarget = true; // catches clicks, so buttons beneath it get none

    void visit(Fields& f) override;
    void setFillAmount(float f);
};

class Text final : public Component {
public:
    std::string text; // UTF-8
    float fontSize = 48.0f;
    Color color{0.1f, 0.1f, 0.1f, 1.0f};
    std::string alignment = "center"; // "left", "center", "right"

    void visit(Fields& f) override;
};

class Button final : public Component {
public:
    /// Handlers wired in content: {"target": path, "method": name}, run after the run-time ones.
    std::vector<MethodBinding> onClick;
    bool interactable = true;

    void visit(Fields& f) override;

    /// Handlers added at run time; they run in the order added.
    void addHandler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
    void clearHandlers() { handlers_.clear(); }
    size_t handlerCount() const { return handlers_.size(); }
    /// Runs the handlers (the UI dispatch does this for a completed click).
    void click();

private:
    std::vector<std::function<void()>> handlers_;
};

} // namespace host
