/*
 * Anchors an object near the bottom right of the design area on its first frame. Each axis is
 * converted from its own design pixel, and only y gets a fixed world offset. Without a camera the
 * object does not move.
 */
#include "layout/bg2_autp.hpp"

#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "layout/screen_point.hpp"

namespace tossaro {

void BG2Autp::onFirstFrame() {
    const host::Camera* camera = engine().mainCamera();
    if (!camera) {
        host::log::warning("BG2Autp on \"" + gameObject().path() + "\" finds no camera and stays");
        return;
    }
    host::Vec3 p = gameObject().position();
    layout::DesignScreen design = layout::designScreen(engine(), *camera);
    // Pixel `width`, not `width - 1`: it maps to the exact right edge.
    p.x = layout::worldAtDesignPixel(engine(), *camera, {static_cast<float>(design.width), 0.0f}).x;
    p.y = layout::worldAtDesignPixel(engine(), *camera, {0.0f, 0.0f}).y + kHeightAboveBottom;
    gameObject().setPosition(p);
}

} // namespace tossaro
