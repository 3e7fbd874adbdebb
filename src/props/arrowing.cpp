/*
 * Spawns an arrow for the first collider that enters, then ignores others until a reset destroys
 * it and clears the flag. The reset subscription lasts from creation until disable.
 */
#include "props/arrowing.hpp"

#include "host/loop/engine.hpp"

namespace tossaro {

void Arrowing::visit(host::Fields& f) {
    f.field("arrow", arrow);
    f.require(arrow != nullptr, "arrow", "an Arrowing needs the arrow to spawn");
}

void Arrowing::onCreate() {
    reset_.subscribe(*this, &Arrowing::OnReset);
}

void Arrowing::onDisable() {
    reset_.unsubscribe();
}

void Arrowing::onTriggerEnter(host::Collider&) {
    if (DoOnce) return;
    go = host::Ref<host::GameObject>(engine().instantiate(arrow, gameObject().position(), 0.0f));
    DoOnce = true;
}

void Arrowing::OnReset() {
    // The reference is empty when nothing was spawned in this attempt.
    if (host::GameObject* spawned = go.get()) engine().destroy(spawned);
    go.reset();
    DoOnce = false;
}

} // namespace tossaro
