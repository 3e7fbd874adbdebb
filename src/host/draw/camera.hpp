#pragma once
// Orthographic camera. Screen pixels have (0, 0) at the bottom left:
// pixel (px, py) shows world x = cx + (px / W - 0.5) * 2h * a and
// y = cy + (py / H - 0.5) * 2h (camera at (cx, cy), half height h, a = W / H).

#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/services/gallery.hpp"

namespace host {

class Camera final : public Component {
public:
    float orthographicSize = 5.0f; // half the visible height, world units
    Color backgroundColor{0.55f, 0.78f, 0.92f, 1.0f};

    void visit(Fields& f) override;
    void onEnable() override;
    void onDisable() override;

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
