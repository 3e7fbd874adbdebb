#include "props/reset_mailbox.hpp"

#include "host/log.hpp"
#include "host/scene/game_object.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

void ResetMailbox::onCreate() {
    rb = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
    DragObject::LevelReset.add(this, [this] { ResetThis(); });
    defaultPos = gameObject().position();
}

void ResetMailbox::onDisable() {
    DragObject::LevelReset.remove(this);
}

// A component switched off in the level data never sees onDisable; its handler leaves here.
void ResetMailbox::onDestroy() {
    DragObject::LevelReset.remove(this);
}

void ResetMailbox::ResetThis() {
    // Static first, so that the move below is a plain placement and no velocity survives it.
    if (host::Rigidbody* body = rb.get()) body->setBodyType(host::BodyType::Static);
    gameObject().setPosition(defaultPos);
    gameObject().setRotation(0.0f);
    host::log::info("Do it...");
}

} // namespace tossaro
