#include "props/rotation.hpp"

#include <algorithm>

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/math.hpp"
#include "host/physics/components.hpp"

namespace tossaro {

void Rotation::visit(host::Fields& f) {
    f.field("rotateSpeed", rotateSpeed);
    f.field("duration", duration);
    f.require(duration >= 0.0f, "duration", "must not be negative");
    f.field("smoothness", smoothness);
    // A zero wait with a zero increment would step every frame and never end.
    f.require(smoothness > 0.0f, "smoothness", "must be greater than 0");
}

void Rotation::onCreate() {
    reset_.subscribe(*this, &Rotation::ResetThis);
}

void Rotation::update() {
    host::GameObject& self = gameObject();
    self.setLocalRotation(self.localRotation() + rotateSpeed * engine().clock().deltaTime());
}

void Rotation::onDisable() {
    reset_.unsubscribe();
}

void Rotation::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag == "rope2D") startSequence(LerpSpeed());
}

void Rotation::ResetThis() {
    stopAllSequences();
    rotateSpeed = kResetSpeed;
}

host::Sequence Rotation::LerpSpeed() {
    float progress = 0.0f;
    // Infinite for a zero duration: one unchanged step, then the loop ends.
    const float increment = smoothness / duration;
    while (progress < 1.0f) {
        rotateSpeed = host::lerp(rotateSpeed, 0.0f, std::clamp(progress, 0.0f, 1.0f));
        progress += increment;
        co_await host::waitSeconds(smoothness);
    }
}

} // namespace tossaro
