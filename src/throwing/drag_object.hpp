#pragma once
// The swipe-thrown object (bottle, bacon): one press-drag-release throws it with
// a force that grows with the drag length; it counts a check after 2.5 s of rest
// off the platform; touching the floor (after 1 s) or an "End" zone (at once)
// resets the attempt. Owns the static LevelReset event that props subscribe to.

#include "host/draw/renderers.hpp"
#include "host/loop/event.hpp"
#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "throwing/aimable.hpp"

namespace tossaro {

class DragObject final : public host::Component, public Aimable {
public:
    enum class SoundType : int32_t { BOTTLE = 0, BACON = 1 };

    /// Raised at the start of every reset, while the spawned objects still exist. Outlives scenes.
    static host::Event LevelReset;

    host::Vec2 startPos; // screen pixels
    host::Vec2 endPos;   // screen pixels
    host::Vec2 direction;
    float touchTimeStart = 0.0f;
    float touchTimeFinish = 0.0f;
    float timeInterval = 0.0f;
    float throwForce = 0.3f;
    float baseForce = 400.0f;
    host::Ref<host::Rigidbody> rb;
    host::Ref<host::Rigidbody> checkRb;
    float pos = 0.0f; // vertical grip offset, -0.5..0.5
    bool canJump = false;
    float stayTime = 0.0f;
    bool isThrowed = false;
    bool isStaticed = false;
    host::Vec2 prePos;
    host::Vec2 curPos;
    float checkTime = 0.0f;
    host::Ref<host::LineRenderer> lineRenderer;
    host::Vec2 mouseDownPos; // world
    host::Vec2 mouseHoldPos; // world
    host::Vec2 lineDirection;
    float lineLength = 5.0f;
    float limitLine = 0.0f;
    SoundType soundType = SoundType::BOTTLE;
    bool isShow = false;
    bool PlayOnce = false;
    float timeRecord = 0.0f;

    static constexpr float kRestSeconds = 2.5f;   // rest needed to count a check
    static constexpr float kRestSpeed = 0.1f;     // units/s and degrees/s
    static constexpr float kGroundedDelay = 1.0f; // seconds from floor contact to reset

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(host::Collider& other) override;

    /// The object's world position with `pos` added to y.
    host::Vec3 gripPoint() const;

    // Aimable: tap and keyboard aiming throw with the swipe's own formula.
    host::Vec3 aimOrigin() const override { return gripPoint(); }
    float aimReach() const override { return lineLength; }
    /// direction (normalised) × (throwForce × length clamped to [0, lineLength] + baseForce).
    host::Vec2 forceFor(host::Vec2 direction, float length) const override;
    void showAim(host::Vec2 direction, float length) override;
    void throwAimed(host::Vec2 direction, float length) override;
    bool awaitingThrow() const override { return enabled(); }

private:
    /// The release of a throw: the force at the grip point, the flags and the sound.
    void launch(host::Vec2 force);
    void setLine(int index, host::Vec3 p);
    void removeThrowable();
};

} // namespace tossaro
