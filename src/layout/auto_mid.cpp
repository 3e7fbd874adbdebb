/*
 * Centres an object in the design area on its first frame by converting one design pixel to a
 * world point and taking only its x: a width of 1080 gives pixel 540.
 */
#include "layout/auto_mid.hpp"

#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "layout/screen_point.hpp"

namespace tossaro {

void AutoMid::onFirstFrame() {
    const host::Camera* camera = engine().mainCamera();
    if (!camera) {
        host::log::warning("AutoMid on \"" + gameObject().path() + "\" finds no camera and stays");
        return;
    }
    // Integer halving of the design screen's width: 1081 gives 540.
    int middlePixel = layout::designScreen(engine(), *camera).width / 2;
    host::Vec3 p = gameObject().position();
    p.x = layout::worldAtDesignPixel(engine(), *camera, {static_cast<float>(middlePixel), 0.0f}).x;
    gameObject().setPosition(p);
}

} // namespace tossaro
