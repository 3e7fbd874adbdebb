#include "host/draw/camera.hpp"

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"

namespace host {

void Camera::visit(Fields& f) {
    f.field("orthographicSize", orthographicSize);
    f.require(orthographicSize > 0.0f, "orthographicSize", "must be greater than 0");
    f.field("backgroundColor", backgroundColor);
}

Vec2 Camera::screenToWorld(Vec2 px, int width, int height) const {
    Vec2 c = gameObject().position().xy();
    float h = orthographicSize;
    float a = static_cast<float>(width) / static_cast<float>(height);
    return {c.x + (px.x / static_cast<float>(width) - 0.5f) * 2.0f * h * a,
            c.y + (px.y / static_cast<float>(height) - 0.5f) * 2.0f * h};
}

Vec2 Camera::worldToScreen(Vec2 w, int width, int height) const {
    Vec2 c = gameObject().position().xy();
    float h = orthographicSize;
    float a = static_cast<float>(width) / static_cast<float>(height);
    return {((w.x - c.x) / (2.0f * h * a) + 0.5f) * static_cast<float>(width),
            ((w.y - c.y) / (2.0f * h) + 0.5f) * static_cast<float>(height)};
}

} // namespace host

namespace host {

void Camera::onEnable() { engine().registerCamera(this); }
void Camera::onDisable() { engine().unregisterCamera(this); }

void Camera::setTarget(int width, int height) {
    targetWidth_ = width > 0 ? width : 0;
    targetHeight_ = height > 0 ? height : 0;
    targetPixels_ = {};
}

void Camera::releaseTarget() {
    targetWidth_ = targetHeight_ = 0;
    targetPixels_ = {};
}

} // namespace host
