#pragma once
// Scales a background sprite once, when its object is created, so that it
// covers the view of the first enabled camera on the current screen.

#include "host/draw/renderers.hpp"
#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class BackgroundScaler final : public host::Component {
public:
    /// Margin added to the scale ratio (not multiplied with it), so no seam shows at the edges.
    static constexpr float Offset = 0.01f;

    void onCreate() override;

private:
    host::Ref<host::SpriteRenderer> background; // on the same object
    host::Vec2 sizeInWorld;                     // the camera's view at creation, world units
};

} // namespace tossaro
