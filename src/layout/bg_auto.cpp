/*
 * Aligns an object with the left edge of the design area on its first frame, replacing its x with
 * that of design pixel 0; without a camera it stays put.
 */
#include "layout/bg_auto.hpp"

#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "layout/screen_point.hpp"

namespace tossaro {

void BGAuto::onFirstFrame() {
    const host::Camera* camera = engine().mainCamera();
    if (!camera) {
        host::log::warning("BGAuto on \"" + gameObject().path() + "\" finds no camera and stays");
        return;
    }
    host::Vec3 p = gameObject().position();
    p.x = layout::worldAtDesignPixel(engine(), *camera, {0.0f, 0.0f}).x;
    gameObject().setPosition(p);
}

} // namespace tossaro
