#pragma once
// What the screen-fitting components ask of the camera: the world point that a
// camera shows at a screen pixel (bottom-left origin, depth 0) on the current
// screen, and which camera to ask.
//
// Objects placed "at the screen's edge" use the edges of the camera's design
// area (the part of the screen the levels are made for), so that a level plays
// the same on every screen shape; covering the view uses the whole screen.

#include "host/math.hpp"

namespace host {
class Camera;
class Engine;
} // namespace host

namespace tossaro::layout {

/// World point (world units) that `camera` shows at pixel `px` of the engine's screen.
host::Vec2 worldAtPixel(const host::Engine& engine, const host::Camera& camera, host::Vec2 px);

/// The design area as a screen of its own: whole pixels, (0, 0) at its bottom-left corner.
struct DesignScreen {
    host::Vec2 origin; // its bottom-left corner in screen pixels
    int width = 0;
    int height = 0;
};
DesignScreen designScreen(const host::Engine& engine, const host::Camera& camera);

/// World point that `camera` shows at pixel `px` of its design screen.
host::Vec2 worldAtDesignPixel(const host::Engine& engine, const host::Camera& camera,
                              host::Vec2 px);

/// The first enabled camera on an active object, in creation order; nullptr when none.
host::Camera* firstEnabledCamera(const host::Engine& engine);

} // namespace tossaro::layout
