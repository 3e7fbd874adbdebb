/*
 * Maps between screen pixels and world units for an orthographic view centred on the camera
 * object's position. Both conversions take their scale from viewHalfHeight, which makes them
 * inverses of each other, while designArea works out the matching pixel rectangle. Enabling and
 * disabling register the camera with the engine, and the target methods keep the size and the last
 * image of an off-screen rendering.
 */
#include "host/draw/camera.hpp"

#include <algorithm>

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"

namespace host {

void Camera::visit(Fields& f) {
    f.field("orthographicSize", orthographicSize);
    f.require(orthographicSize > 0.0f, "orthographicSize", "must be greater than 0");
    // Half the view's height in world units: outside this the screen-to-world mapping is no
    // longer a usable number.
    f.require(orthographicSize >= 1e-3f && orthographicSize <= 1e4f, "orthographicSize",
              "must lie between 0.001 and 10000");
    f.field("designAspect", designAspect);
    f.require(designAspect >= 0.0f && designAspect <= 100.0f, "designAspect",
              "must lie between 0 (none) and 100");
    f.field("backgroundColor", backgroundColor);
}

namespace {
// The half heights a view can have (world units), whatever the sizes set at run time: the
// screen and world conversions stay finite and invertible.
constexpr float kMinHalfHeight = 1e-4f;
constexpr float kMaxHalfHeight = 1e6f;
} // namespace

float Camera::viewHalfHeight(int width, int height) const {
    float h = orthographicSize;
    if (designAspect > 0.0f && width > 0 && height > 0) {
        float a = static_cast<float>(width) / static_cast<float>(height);
        // With size 5 and design aspect 2, a 1000 x 1000 screen has a = 1 and h = 10, so the view
        // is 20 wide, the same as the design area's 2 * 5 * 2.
        if (a < designAspect) h = orthographicSize * designAspect / a;
    }
    if (!(h >= kMinHalfHeight)) return kMinHalfHeight; // not a number too
    return std::min(h, kMaxHalfHeight);
}

PixelArea Camera::designArea(int width, int height) const {
    auto w = static_cast<float>(width), h = static_cast<float>(height);
    if (designAspect <= 0.0f || width <= 0 || height <= 0) return {0.0f, 0.0f, w, h};
    if (w / h > designAspect) {
        // With design aspect 2, a 2000 x 500 screen gives a column 1000 wide starting at x = 500.
        float dw = h * designAspect;
        return {(w - dw) * 0.5f, 0.0f, dw, h};
    }
    float dh = w / designAspect;
    // With design aspect 2, a 1000 x 1000 screen gives a band 500 high starting at y = 250.
    return {0.0f, (h - dh) * 0.5f, w, dh};
}

Vec2 Camera::screenToWorld(Vec2 px, int width, int height) const {
    // A window without any area would otherwise divide by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Vec2 c = gameObject().position().xy();
    float h = viewHalfHeight(width, height);
    float a = static_cast<float>(width) / static_cast<float>(height);
    // On a 200 x 100 screen with h = 5 and the camera at the origin, pixel (150, 50) gives x =
    // 0.25 * 10 * 2 = 5 and y = 0.
    return {c.x + (px.x / static_cast<float>(width) - 0.5f) * 2.0f * h * a,
            c.y + (px.y / static_cast<float>(height) - 0.5f) * 2.0f * h};
}

Vec2 Camera::worldToScreen(Vec2 w, int width, int height) const {
    width = std::max(width, 1);
    height = std::max(height, 1);
    Vec2 c = gameObject().position().xy();
    float h = viewHalfHeight(width, height);
    float a = static_cast<float>(width) / static_cast<float>(height);
    return {((w.x - c.x) / (2.0f * h * a) + 0.5f) * static_cast<float>(width),
            ((w.y - c.y) / (2.0f * h) + 0.5f) * static_cast<float>(height)};
}

} // namespace host

namespace host {

void Camera::onEnable() {
    engine().registerCamera(this);
}
void Camera::onDisable() {
    engine().unregisterCamera(this);
}

void Camera::setTarget(int width, int height) {
    targetWidth_ = width > 0 ? width : 0;
    targetHeight_ = height > 0 ? height : 0;
    // The old image may have another size, so it is dropped and targetPixels() stays empty until
    // the next rendering.
    targetPixels_ = {};
}

void Camera::releaseTarget() {
    // A width of 0 is what makes hasTarget() false.
    targetWidth_ = targetHeight_ = 0;
    targetPixels_ = {};
}

} // namespace host
