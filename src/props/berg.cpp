/*
 * Spawns a copy of a level-chosen object when a chain link enters, and removes it on a reset.
 * DoOnce blocks further copies within the attempt, while GO remembers the copy that the reset has
 * to destroy.
 */
#include "props/berg.hpp"

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"

namespace tossaro {

void Berg::visit(host::Fields& f) {
    f.field("berg", berg);
    f.require(berg != nullptr, "berg", "a Berg needs the object to spawn");
    f.field("spawnPos", spawnPos);
    f.require(!spawnPos.empty(), "spawnPos", "a Berg needs the point to spawn at");
}

void Berg::onCreate() {
    reset_.subscribe(*this, &Berg::ResetThis);
}

void Berg::onDisable() {
    host::log::info("Dis Called");
    reset_.unsubscribe();
}

void Berg::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag != "rope2D" || DoOnce) return;
    host::GameObject* at = spawnPos.get();
    // The check in visit cannot cover a spawn point that is lost later. Returning before DoOnce is
    // set lets the next link try again.
    if (!at) {
        host::log::warning("Berg on \"" + gameObject().path() + "\" has lost its spawnPos");
        return;
    }
    GO = host::Ref<host::GameObject>(engine().instantiate(berg, at->position(), 0.0f));
    DoOnce = true;
}

void Berg::ResetThis() {
    if (host::GameObject* spawned = GO.get()) engine().destroy(spawned);
    GO.reset();
    DoOnce = false;
}

} // namespace tossaro
