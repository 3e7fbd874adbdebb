#include "layout/screen_point.hpp"

#include "host/draw/camera.hpp"
#include "host/loop/engine.hpp"

namespace tossaro::layout {

host::Vec2 worldAtPixel(const host::Engine& engine, const host::Camera& camera, host::Vec2 px) {
    return camera.screenToWorld(px, engine.screenWidth(), engine.screenHeight());
}

host::Camera* firstEnabledCamera(const host::Engine& engine) {
    for (auto& object : engine.objects()) {
        if (object->destroyRequested()) continue;
        for (auto& c : object->components())
            if (auto* camera = dynamic_cast<host::Camera*>(c.get());
                camera && camera->isActiveAndEnabled())
                return camera;
    }
    return nullptr;
}

} // namespace tossaro::layout
