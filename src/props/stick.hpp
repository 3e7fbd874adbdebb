#pragma once
// A bar that swings along world x between 2.0 and 2.5 on a triangle wave of the
// game time; a chain link that touches it stops it, and a reset sets it
// swinging again at the wave's position for the current time.

#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class Stick final : public host::Component {
public:
    float moveSpeed = 0.0f; // level data; no behaviour reads it
    bool canMove = true;    // the bar oscillates

    static constexpr float kLeftX = 2.0f;    // world x at the start of the wave
    static constexpr float kSwing = 0.5f;    // world units from kLeftX to the far end
    static constexpr float kWaveRate = 1.5f; // wave argument per second of game time

    /// World x of the bar at a game time in seconds: kLeftX plus a triangle wave that rises from
    /// 0 to kSwing and back every 2 × kSwing / kWaveRate seconds (2/3 s).
    static float waveX(float timeSeconds);

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onDisable() override;
    void fixedUpdate() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler, called only through DragObject::LevelReset.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
