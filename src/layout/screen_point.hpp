#pragma once
// What the screen-fitting components ask of the camera: the world point that a
// camera shows at a screen pixel (bottom-left origin, depth 0) on the current
// screen, and which camera to ask.

#include "host/math.hpp"

namespace host {
class Camera;
class Engine;
} // namespace host

namespace tossaro::layout {

/// World point (world units) that `camera` shows at pixel `px` of the engine's screen.
host::Vec2 worldAtPixel(const host::Engine& engine, const host::Camera& camera, host::Vec2 px);

/// The first enabled camera on an active object, in creation order; nullptr when none.
host::Camera* firstEnabledCamera(const host::Engine& engine);

} // namespace tossaro::layout
