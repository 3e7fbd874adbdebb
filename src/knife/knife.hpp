#pragma once
// The throwable knife of knife levels. Thrown with the same swipe and aim line
// as the bottle, but with a force of its own (swipeForce × drag + 100, for one
// physics step). In flight it sticks into what it hits fast enough: fixed in
// place in a circle target or a chain link, carried by a see-saw, a wind gust,
// a mailbox or a woolen ball. Every stuck knife counts one check. On its way it
// pops fire balloons and hides hearts, and brings them back when it resets the
// level (knife floor after 1 s, an "End" zone at once, or 2.5 s of rest).

#include <vector>

#include "host/draw/renderers.hpp"
#include "host/loop/event.hpp"
#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "knife/knife_limit.hpp"
#include "throwing/aimable.hpp"

namespace tossaro {

class Knife final : public host::Component, public Aimable {
public:
    // --- fields, in declaration order ---
    host::Ref<host::Rigidbody> rb; // its own body; gone once the knife rides on a prop
    host::Vec2 startSwipe;         // screen pixels
    host::Vec2 endSwipe;           // screen pixels
    float swipeForce = 0.0f;       // force per world unit of drag
    float stayTime = 0.0f;         // rest after the throw, never cleared
    float pos = 0.0f;              // vertical grip offset, -0.5..0.5
    host::Ref<host::LineRenderer> lineRenderer;
    host::Vec2 mouseDownPos; // world
    host::Vec2 mouseHoldPos; // world
    host::Vec2 direction;
    float lineLength = 500.0f;
    /// Nothing raises it and nothing listens: knife resets restore props themselves.
    static host::Event KnifeLevelReset;
    float limitLine = 0.0f;
    float timeRecord = 0.0f; // since the knife floor was touched
    bool KnifeOnce = false;
    bool isGrounded = false; // touched the knife floor; the reset follows 1 s later
    bool onBalloon = false;
    host::Ref<host::GameObject> balloon; // the last fire balloon popped
    bool onHeart = false;
    std::vector<host::Ref<host::GameObject>> hearts; // every heart touched, never emptied

    /// Stuck into a target (counted); not level data.
    bool isStuck = false;

    static constexpr float kBaseForce = 100.0f;
    static constexpr float kRestSeconds = 2.5f;
    static constexpr float kRestSpeed = 0.08f;    // units/s and degrees/s
    static constexpr float kGroundedDelay = 1.0f; // seconds from knife-floor contact to reset
    // Stick thresholds: speed in units/s, spin in degrees/s (signed), both strict.
    static constexpr float kTargetSpeed = 2.5f, kTargetSpin = 0.2f;
    static constexpr float kCarrierSpeed = 3.0f, kCarrierSpin = 1.0f;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(host::Collider& other) override;
    void onCollisionEnter(host::Collision& collision) override;

    /// The object's world position with `pos` added to y.
    host::Vec3 gripPoint() const;

    // Aimable: tap and keyboard aiming throw with the swipe's own formula.
    host::Vec3 aimOrigin() const override { return gripPoint(); }
    float aimReach() const override { return lineLength; }
    /// direction (normalised) × (swipeForce × length clamped to [0, lineLength] + 100).
    host::Vec2 forceFor(host::Vec2 direction, float length) const override;
    void showAim(host::Vec2 direction, float length) override;
    void throwAimed(host::Vec2 direction, float length) override;
    bool awaitingThrow() const override { return enabled() && !isStuck; }

private:
    // The limit of the prop being stuck into (the trigger enter that sticks sets it).
    host::Ref<KnifeLimit> limit_;

    void Swipe();
    /// The force at the grip point for the next physics step; throwing is no longer allowed.
    void launch(host::Vec2 force);
    /// After a throw: the aim line collapsed, the swipe sound, DoubleCheck cleared.
    void afterThrow();
    void setLine(int index, host::Vec3 p);
    void bringBalloonBack();
    void bringHeartsBack();
    void resetLevel();
    bool fastEnough(float speed, float spin) const;
    void stick();
    void rideOn(host::GameObject& carrier);
    void removeOwnBody();
    void playKnifeSound() const;
};

} // namespace tossaro
