#include "props/stick.hpp"

#include <cmath>

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

namespace {
/// L − |(s mod 2L) − L|: 0 at s = 0, L at s = L, 0 again at s = 2L.
float pingPong(float s, float length) {
    float m = std::fmod(s, 2.0f * length);
    if (m < 0.0f) m += 2.0f * length;
    return length - std::fabs(m - length);
}
} // namespace

float Stick::waveX(float timeSeconds) {
    return kLeftX + pingPong(timeSeconds * kWaveRate, kSwing);
}

void Stick::visit(host::Fields& f) {
    f.field("moveSpeed", moveSpeed);
}

void Stick::onCreate() {
    reset_.subscribe(*this, &Stick::ResetThis);
}

void Stick::onDisable() {
    reset_.unsubscribe();
}

void Stick::fixedUpdate() {
    if (!canMove) return;
    host::Vec3 p = gameObject().position();
    gameObject().setPosition({waveX(engine().clock().time()), p.y, p.z});
}

void Stick::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag == "rope2D") canMove = false;
}

// The next physics step puts the bar where the wave is now, not where it stopped.
void Stick::ResetThis() {
    canMove = true;
}

} // namespace tossaro
