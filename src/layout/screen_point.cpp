/*
 * Converts pixels to world points for the layout components, counted either on the whole screen or
 * within the camera's design area. Design pixels are first scaled and shifted into screen pixels,
 * then go through the same camera conversion. Nothing is cached, so each call uses the engine's
 * screen size at that moment.
 */
#include "layout/screen_point.hpp"

#include <cmath>

#include "host/draw/camera.hpp"
#include "host/loop/engine.hpp"

namespace tossaro::layout {

host::Vec2 worldAtPixel(const host::Engine& engine, const host::Camera& camera, host::Vec2 px) {
    return camera.screenToWorld(px, engine.screenWidth(), engine.screenHeight());
}

// Rounds the size to whole pixels but leaves the origin as it is: an area 607.5 wide becomes 608.
DesignScreen designScreen(const host::Engine& engine, const host::Camera& camera) {
    host::PixelArea area = camera.designArea(engine.screenWidth(), engine.screenHeight());
    return {{area.x, area.y},
            static_cast<int>(std::lround(area.width)),
            static_cast<int>(std::lround(area.height))};
}

host::Vec2 worldAtDesignPixel(const host::Engine& engine, const host::Camera& camera,
                              host::Vec2 px) {
    DesignScreen design = designScreen(engine, camera);
    // Scaled so that pixel (width, height) of the design screen is its exact far corner even
    // when the area is not a whole number of pixels.
    host::PixelArea area = camera.designArea(engine.screenWidth(), engine.screenHeight());
    // For that area the scale is 607.5 / 608, so design pixel 608 lands 607.5 screen pixels from
    // the origin. A size rounded to 0 takes 1 instead, which avoids a division by zero.
    host::Vec2 scale{design.width > 0 ? area.width / static_cast<float>(design.width) : 1.0f,
                     design.height > 0 ? area.height / static_cast<float>(design.height) : 1.0f};
    return worldAtPixel(engine, camera,
                        {design.origin.x + px.x * scale.x, design.origin.y + px.y * scale.y});
}

host::Camera* firstEnabledCamera(const host::Engine& engine) {
    for (auto& object : engine.objects()) {
        // An object marked for destruction can still be in the list and must not supply the
        // camera.
        if (object->destroyRequested()) continue;
        for (auto& c : object->components())
            if (auto* camera = dynamic_cast<host::Camera*>(c.get());
                camera && camera->isActiveAndEnabled())
                return camera;
    }
    return nullptr;
}

} // namespace tossaro::layout
