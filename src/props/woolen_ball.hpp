#pragma once
// The woolen ball of a knife level: a knife that sticks into it asks for one
// push along world +x, given in the next frame; every entry into a goal area
// (tagged "winChecker") counts one check. No reset handler.
//
// An entry is the ball's: a knife stuck in the ball rides on the ball's body, and
// its colliders entering the goal are reported to the ball as well. Only the first
// collider in counts, until all of them have left again.

#include <utility>
#include <vector>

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
    void onTriggerExit(host::Collider& other) override;

private:
    // Per goal area: how many of the colliders on the ball's body are inside it.
    std::vector<std::pair<host::Ref<host::Collider>, int>> inside_;
    int* insideCount(host::Collider& goal, bool add);
};

} // namespace tossaro
