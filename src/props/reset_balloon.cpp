#include "props/reset_balloon.hpp"

#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

void ResetBalloon::onCreate() {
    DragObject::LevelReset.add(this, [this] { ResetThis(); });
}

void ResetBalloon::onDisable() {
    DragObject::LevelReset.remove(this);
}

// A component switched off in the level data is created without ever being enabled, so it
// never sees onDisable; its handler must still leave with it.
void ResetBalloon::onDestroy() {
    DragObject::LevelReset.remove(this);
}

void ResetBalloon::ResetThis() {
    // Looked up at every reset: the balloon's parts are not kept.
    if (auto* collider = gameObject().getComponent<host::CircleCollider>())
        collider->setTrigger(false);
    if (auto* sprite = gameObject().getComponent<host::SpriteRenderer>()) sprite->show(true);
    host::log::info("Do it...");
}

} // namespace tossaro
