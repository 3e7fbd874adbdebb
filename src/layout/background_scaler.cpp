/*
 * Enlarges a background sprite, once on creation, when it is smaller than the camera's view. The
 * view is measured in world units between screen corners, the sprite by its world bounding box,
 * and their ratio drives the new local scale. A missing camera, sprite or sprite size leaves the
 * scale alone.
 */
#include "layout/background_scaler.hpp"

#include <cmath>
#include <optional>

#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "layout/screen_point.hpp"

namespace tossaro {

namespace {

// Width and height (world units) of the axis-aligned box around the sprite as the object's world
// scale and rotation place it; nothing while the sprite's size is not known.
std::optional<host::Vec2> worldBoundsSize(const host::SpriteRenderer& sprite) {
    if (sprite.size.x == 0.0f && sprite.size.y == 0.0f) return std::nullopt;
    const host::GameObject& o = sprite.gameObject();
    host::Vec2 scale = o.lossyScale();
    // A mirrored object has a negative scale, which must not give a negative size.
    float w = std::abs(sprite.size.x * scale.x);
    float h = std::abs(sprite.size.y * scale.y);
    float c = std::abs(std::cos(o.rotation() * host::kDegToRad));
    float s = std::abs(std::sin(o.rotation() * host::kDegToRad));
    // At 90 degrees c is 0 and s is 1, so a sprite of 4 by 2 measures 2 by 4.
    return host::Vec2{w * c + h * s, w * s + h * c};
}

} // namespace

void BackgroundScaler::onCreate() {
    background = host::Ref<host::SpriteRenderer>(gameObject().getComponent<host::SpriteRenderer>());
    const host::Camera* camera = layout::firstEnabledCamera(engine());
    if (!camera) {
        host::log::warning("BackgroundScaler on \"" + gameObject().path() +
                           "\" finds no enabled camera; the background keeps its scale");
        return;
    }
    float right =
        layout::worldAtPixel(engine(), *camera, {static_cast<float>(engine().screenWidth()), 0.0f})
            .x;
    float top =
        layout::worldAtPixel(engine(), *camera, {0.0f, static_cast<float>(engine().screenHeight())})
            .y;
    host::Vec2 origin = layout::worldAtPixel(engine(), *camera, {0.0f, 0.0f});
    // Differences of world points, so the camera's own position drops out of the size.
    sizeInWorld = {right - origin.x, top - origin.y};

    const host::SpriteRenderer* sprite = background.get();
    if (!sprite) {
        host::log::warning("BackgroundScaler on \"" + gameObject().path() +
                           "\" has no SpriteRenderer on its object; nothing is scaled");
        return;
    }
    std::optional<host::Vec2> bounds = worldBoundsSize(*sprite);
    if (!bounds) {
        host::log::warning("BackgroundScaler on \"" + gameObject().path() +
                           "\": the sprite has no size yet; the background keeps its scale");
        return;
    }
    // Height first; a height-driven factor is not compared with the width again.
    float factor;
    // A view 10 high and a sprite 8 high give 10 / 8 + 0.01 = 1.26. A sprite that already reaches
    // the view's size on both axes is not shrunk.
    if (bounds->y < sizeInWorld.y)
        factor = sizeInWorld.y / bounds->y + Offset;
    else if (bounds->x < sizeInWorld.x)
        factor = sizeInWorld.x / bounds->x + Offset;
    else
        return;
    // One factor for all axes keeps the picture's proportions.
    host::Vec3 s = gameObject().localScale();
    gameObject().setLocalScale(s * factor);
}

} // namespace tossaro
