#pragma once
// Small components that a level's content places on scene objects and that
// talk to the level controller: the floor sensor, the end sensor of a falling
// prop, and the receiver of the hint animation's event.

#include "host/scene/component.hpp"

namespace tossaro {

/// On the floor: registers the first floor contact of a throwable in an attempt.
class FloorCheck final : public host::Component {
public:
    void onCollisionEnter(host::Collision& collision) override;
    void onTriggerEnter(host::Collider& other) override;
};

/// On a falling object: when it lands on the floor, re-arms the saws and resets the attempt.
class EndCheck final : public host::Component {
public:
    bool DoOnce = false;
    void onTriggerEnter(host::Collider& other) override;
    static constexpr float kRemoveAfterSeconds = 2.0f;
};

/// On the hint animation: its event lets play begin.
class AnimationEvent final : public host::Component {
public:
    void StartThisShit();
};

} // namespace tossaro
