#include "props/reset_balloon.hpp"

#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void ResetBalloon::onCreate() {
    reset_.subscribe(*this, &ResetBalloon::ResetThis);
}

void ResetBalloon::onDisable() {
    reset_.unsubscribe();
}

void ResetBalloon::ResetThis() {
    // Looked up at every reset: the balloon's parts are not kept.
    if (auto* collider = gameObject().getComponent<host::CircleCollider>())
        collider->setTrigger(false);
    if (auto* sprite = gameObject().getComponent<host::SpriteRenderer>()) sprite->show(true);
    host::log::info("Do it...");
}

} // namespace tossaro
