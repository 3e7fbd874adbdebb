/*
 * Captures one camera frame in two steps. TakeScreenshot() gives the camera a target of the wanted
 * size and raises a flag; onPostRender() sees the flag after rendering, saves the pixels, reports
 * the outcome to the level controller and restores the camera. The static handle lets callers ask
 * for a capture without holding a reference.
 */
#include "game/screenshot_handler.hpp"

#include <optional>
#include <string>

#include "game/game_manager.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"
#include "host/services/gallery.hpp"
#include "host/services/trace.hpp"

namespace tossaro {

host::Ref<ScreenshotHandler> ScreenshotHandler::instance;

void ScreenshotHandler::onCreate() {
    instance = host::Ref<ScreenshotHandler>(this);
    myCamera = host::Ref<host::Camera>(gameObject().getComponent<host::Camera>());
    // Only a warning, because TakeScreenshot() returns early without a camera and no capture is
    // started.
    if (!myCamera) host::log::warning("ScreenshotHandler has no camera on its object");
    index = engine().activeSceneIndex() + 1;
}

void ScreenshotHandler::onDestroy() {
    // Leaves the handle alone when another handler has replaced this one in it.
    if (instance.get() == this) instance.reset();
}

void ScreenshotHandler::TakeScreenshot_Static(int32_t width, int32_t height) {
    if (ScreenshotHandler* handler = instance.get())
        handler->TakeScreenshot(width, height);
    else
        host::log::warning("No ScreenshotHandler in the scene: no screenshot taken");
}

void ScreenshotHandler::TakeScreenshot(int32_t width, int32_t height) {
    host::Camera* camera = myCamera.get();
    if (!camera) return;
    camera->setTarget(width, height);
    takeScreenshotOnNextFrame = true;
}

HOST_HOT void ScreenshotHandler::onPostRender() {
    if (!takeScreenshotOnNextFrame) return;
    // Lowered before the early return and the save, so one request gives one attempt even when it
    // fails.
    takeScreenshotOnNextFrame = false;
    host::Camera* camera = myCamera.get();
    if (!camera) return;

    // Bound by reference, so all use of the pixels has to stay ahead of releaseTarget() further
    // down.
    const host::RgbImage& image = camera->targetPixels();
    bool saved = false;
    if (image.rgb.empty()) {
        host::log::error(
            "Screenshot: the camera rendered no pixels into its target; nothing saved");
    } else if (std::optional<std::string> path =
                   engine().gallery().save(image, kAlbum, kNamePattern)) {
        if (host::Trace* trace = engine().trace()) trace->screenshot(*path);
        saved = true;
    }
    // The player sees the outcome: a flash and a message on the HUD.
    if (GameManager* gm = GameManager::Instance.get()) gm->ScreenshotTaken(saved);

    // Reached after a failed save as well, so the camera does not keep its capture target.
    camera->releaseTarget();
    host::GameObject& o = camera->gameObject();
    host::Vec3 p = o.position();
    // Only the height and the size go back to fixed values; x and z keep what the camera has at
    // this moment.
    o.setPosition({p.x, kRestoredCameraY, p.z});
    camera->orthographicSize = kRestoredCameraSize;
}

} // namespace tossaro
