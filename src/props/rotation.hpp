#pragma once
// An object that turns steadily about its own z axis and slows down to a stop
// while chain links touch it (every entering "rope2D" link starts one more
// slow-down, all acting on the same speed); every level reset sets it turning
// again at a fixed speed.

#include "host/loop/sequence.hpp"
#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class Rotation final : public host::Component {
public:
    /// Level data, changed at run time: current turning speed, degrees per second
    /// (counter-clockwise positive).
    float rotateSpeed = 10.0f;
    /// Level data: nominal slow-down length, seconds (about duration / smoothness steps).
    float duration = 100.0f;
    /// Level data: wait between two slow-down steps, seconds.
    float smoothness = 0.2f;

    /// Speed after every reset, degrees per second, whatever the level data configured.
    static constexpr float kResetSpeed = 30.0f;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void update() override;
    void onDisable() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler: stops every slow-down and sets rotateSpeed to kResetSpeed.
    void ResetThis();
    /// Slow-down: each step scales the speed by (1 - the step's progress).
    host::Sequence LerpSpeed();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
