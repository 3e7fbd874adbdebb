#pragma once
// What tap and keyboard aiming (AssistAim) needs of a throwable: where its aim line starts,
// how long a drag counts, its own force for an aim, and the throw itself. The bottle and bacon
// (DragObject) and the knife each keep their own force formula; a swipe and an aim of the same
// direction and length go through the same formula.

#include "host/math.hpp"

namespace tossaro {

class Aimable {
public:
    virtual ~Aimable() = default;

    /// World point where the aim line starts and the force acts.
    virtual host::Vec3 aimOrigin() const = 0;
    /// The longest drag that counts (world units); longer aims are clamped to it.
    virtual float aimReach() const = 0;
    /// The force a swipe in this direction (any length, normalised here) with a drag of
    /// `length` world units (clamped to aimReach) gives.
    virtual host::Vec2 forceFor(host::Vec2 direction, float length) const = 0;
    /// Draws the aim line from aimOrigin along the aim; a zero length collapses it.
    virtual void showAim(host::Vec2 direction, float length) = 0;
    /// Throws as a swipe release would, with this aim. Only while throwing is allowed.
    virtual void throwAimed(host::Vec2 direction, float length) = 0;
    /// Whether this throwable still waits for its throw (not counted, not stuck).
    virtual bool awaitingThrow() const = 0;
};

} // namespace tossaro
