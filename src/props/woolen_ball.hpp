#pragma once
// The woolen ball of a knife level: a knife that sticks into it asks for one
// push along world +x, given in the next frame; every entry into a goal area
// (tagged "winChecker") counts one check. No reset handler.

#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class WoolenBall final : public host::Component {
public:
    bool isTriggered = false;      // a push is due in the next frame (set by the knife)
    host::Ref<host::Rigidbody> rb; // its own body, taken on creation

    /// Applied once, for one physics step (Δv = F / m × 0.02 s).
    static constexpr host::Vec2 kPushForce{100.0f, 0.0f};

    /// Read/write over isTriggered; the knife sets it when it sticks into the ball.
    bool& IsTriggered() { return isTriggered; }

    void onCreate() override;
    void update() override;
    void onTriggerEnter(host::Collider& other) override;
};

} // namespace tossaro
