#pragma once
// On the main camera's object: saves the camera's next rendering after a
// request, at a given size, to the photo gallery, then restores the level
// camera framing.

#include <cstdint>

#include "host/draw/camera.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace tossaro {

class ScreenshotHandler final : public host::Component {
public:
    /// The single handler (set on creation); empty when the scene has none.
    static host::Ref<ScreenshotHandler> instance;

    host::Ref<host::Camera> myCamera; // the camera on this handler's own object
    bool takeScreenshotOnNextFrame = false;
    int32_t index = 0; // the scene's build index + 1; no behaviour reads it

    static constexpr const char* kAlbum = "GalleryTest";
    static constexpr const char* kNamePattern = "My img {0}.png";
    /// The level framing the camera returns to after a capture (world units).
    static constexpr float kRestoredCameraY = -0.39f;
    static constexpr float kRestoredCameraSize = 7.96f;

    /// Forwards to the single handler; logs a warning when there is none.
    static void TakeScreenshot_Static(int32_t width, int32_t height);
    /// Sizes in pixels. The capture is the camera's first rendering after this call.
    void TakeScreenshot(int32_t width, int32_t height);

    void onCreate() override;
    void onDestroy() override;
    void onPostRender() override;
};

} // namespace tossaro
