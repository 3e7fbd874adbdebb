/*
 * Makes a popped balloon solid and visible again on a reset. Collider and sprite are looked up
 * once on creation and tested separately, so a missing one does not keep the other from being
 * restored.
 */
#include "props/fire_balloon.hpp"

#include "host/log.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void FireBalloon::onCreate() {
    cc2d = host::Ref<host::CircleCollider>(gameObject().getComponent<host::CircleCollider>());
    sr = host::Ref<host::SpriteRenderer>(gameObject().getComponent<host::SpriteRenderer>());
    reset_.subscribe(*this, &FireBalloon::ResetThis);
}

void FireBalloon::onDisable() {
    reset_.unsubscribe();
}

void FireBalloon::ResetThis() {
    if (host::CircleCollider* c = cc2d.get()) c->setTrigger(false);
    if (host::SpriteRenderer* s = sr.get()) s->show(true);
    host::log::info("Do it...");
}

} // namespace tossaro
