#pragma once
// A balloon that rises along its own up direction and wraps from the top of
// the view back to the bottom. A chain link that touches it stops it; a reset
// sets it rising again from the bottom.

#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class Balloon final : public host::Component {
public:
    bool canMove = true; // the balloon rises

    static constexpr float kRiseSpeed = 3.5f; // units/s along its own rotated up direction
    static constexpr float kTopY = 8.0f;      // world y above which it wraps
    static constexpr float kBottomY = -7.1f;  // world y it wraps and resets to

    void onCreate() override;
    void onDisable() override;
    void update() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler, called only through DragObject::LevelReset.
    void ResetThis();

private:
    void moveToBottom();
    ResetSubscription reset_;
};

} // namespace tossaro
