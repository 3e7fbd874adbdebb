/*
 * Places an object relative to the left edge of the design area and the platform's height. The
 * platform is looked up on creation but read on the first frame. The two axes are handled apart,
 * so a missing camera or platform costs only its own axis.
 */
#include "layout/adjust_position.hpp"

#include "host/content/fields.hpp"
#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "layout/screen_point.hpp"

namespace tossaro {

void AdjustPosition::visit(host::Fields& f) {
    f.field("adjustPos", adjustPos);
}

void AdjustPosition::onCreate() {
    platform = host::Ref<host::Component>(engine().findFirstOfType("Platform"));
}

void AdjustPosition::onFirstFrame() {
    // Starts from the current position, so z and an axis without a source are written back
    // unchanged.
    host::Vec3 p = gameObject().position();
    if (const host::Camera* camera = engine().mainCamera())
        p.x = layout::worldAtDesignPixel(engine(), *camera, {0.0f, 0.0f}).x + adjustPos.x;
    else
        host::log::warning("AdjustPosition on \"" + gameObject().path() +
                           "\" finds no camera; x stays");
    // Only the platform's height is read, so its own first-frame move to the edge does not matter.
    if (const host::Component* pl = platform.get())
        p.y = pl->gameObject().position().y + adjustPos.y;
    else
        host::log::warning("AdjustPosition on \"" + gameObject().path() +
                           "\" finds no Platform; y stays");
    gameObject().setPosition(p);
}

} // namespace tossaro
