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
    p.x =
        layout::worldAtPixel(engine(), *camera, {static_cast<float>(engine().screenWidth()), 0.0f})
            .x;
    p.y = layout::worldAtPixel(engine(), *camera, {0.0f, 0.0f}).y + kHeightAboveBottom;
    gameObject().setPosition(p);
}

} // namespace tossaro
