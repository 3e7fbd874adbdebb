#pragma once
// Orthographic camera. Screen pixels have (0, 0) at the bottom left:
// pixel (px, py) shows world x = cx + (px / W - 0.5) * 2h * a and
// y = cy + (py / H - 0.5) * 2h (camera at (cx, cy), half view height h, a = W / H).
//
// A camera with a design aspect keeps the area it was designed for (2 * orthographicSize high,
// designAspect times that wide, centred on the camera) whole on every screen: on screens
// narrower than that area the view grows taller so the width stays; on wider ones the height
// stays and more of the world shows at the sides.

#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/services/gallery.hpp"

namespace host {

/// A rectangle of screen pixels (bottom-left corner and size).
struct PixelArea {
    float x = 0, y = 0, width = 0, height = 0;
};

class Camera final : public Component {
public:
    float orthographicSize = 5.0f; // half the design area's height, world units
    /// Width / height of the design area; 0: none (orthographicSize is always half the view).
    float designAspect = 0.0f;
    Color backgroundColor{0.55f, 0.78f, 0.92f, 1.0f};

    void visit(Fields& f) override;
    void onEnable() override;
    void onDisable() override;

    /// Half the visible height (world units) on a screen of this size.
    float viewHalfHeight(int width, int height) const;
    /// The pixels of a screen of this size that show the design area: a centred column on wider
    /// screens, a centred band on narrower ones; the whole screen without a design aspect.
    PixelArea designArea(int width, int height) const;

    Vec2 screenToWorld(Vec2 pixels, int width, int height) const;
    Vec2 worldToScreen(Vec2 world, int width, int height) const;

    /// Renders this camera's next frames into an off-screen target of this size instead of the
    /// screen; after each rendering targetPixels() holds the image (read it in onPostRender).
    void setTarget(int width, int height);
    void releaseTarget();
    bool hasTarget() const { return targetWidth_ > 0; }
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    /// The last rendering into the target (empty before the first one).
    const RgbImage& targetPixels() const { return targetPixels_; }
    /// Set by the renderer.
    void storeTargetPixels(RgbImage image) { targetPixels_ = std::move(image); }

private:
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    RgbImage targetPixels_;
};

} // namespace host
