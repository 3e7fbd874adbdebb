/*
 * Opens on contact and closes on reset by changing the sprite name and the canopy collider
 * together. No flag records the state, so a second link entering just writes the same values
 * again.
 */
#include "props/unbrella.hpp"

#include "host/content/fields.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void Unbrella::visit(host::Fields& f) {
    f.field("unbrellaOn", unbrellaOn);
    f.field("unbrellaOff", unbrellaOff);
    f.field("pc2D", pc2D);
    f.field("turnOff", turnOff);
}

void Unbrella::onCreate() {
    sr = host::Ref<host::SpriteRenderer>(gameObject().getComponent<host::SpriteRenderer>());
    reset_.subscribe(*this, &Unbrella::ResetThis);
}

void Unbrella::onDisable() {
    reset_.unsubscribe();
}

void Unbrella::onTriggerEnter(host::Collider& other) {
    if (turnOff || other.gameObject().tag != "rope2D") return;
    // Sprite and canopy are tested separately, so a missing one does not stop the other from
    // changing.
    if (host::SpriteRenderer* sprite = sr.get()) sprite->sprite = unbrellaOn;
    if (host::PolygonCollider* canopy = pc2D.get()) canopy->setEnabled(true);
}

void Unbrella::ResetThis() {
    if (host::SpriteRenderer* sprite = sr.get()) sprite->sprite = unbrellaOff;
    if (host::PolygonCollider* canopy = pc2D.get()) canopy->setEnabled(false);
}

} // namespace tossaro
