#pragma once
// The arrow that an Arrowing spawns: pushed once along world +x on its first
// frame, it takes a chain-link object that it meets (the bacon) as its child and
// sticks where it meets a wall. It has no reset handler: the Arrowing that
// spawned it destroys it on a reset, together with whatever it carries.

#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class Arrow final : public host::Component {
public:
    /// Its own body, taken on creation.
    host::Ref<host::Rigidbody> rb;

    /// Applied once, for one physics step (Δv = F / m × 0.02 s).
    static constexpr host::Vec2 kLaunchForce{1000.0f, 0.0f};

    void onCreate() override;
    void onFirstFrame() override;
    void onTriggerEnter(host::Collider& other) override;
};

} // namespace tossaro
