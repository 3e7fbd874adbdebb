#include "props/reset_mailbox.hpp"

#include "host/log.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void ResetMailbox::onCreate() {
    rb = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
    reset_.subscribe(*this, &ResetMailbox::ResetThis);
    defaultPos = gameObject().position();
}

void ResetMailbox::onDisable() {
    reset_.unsubscribe();
}

void ResetMailbox::ResetThis() {
    // Static first, so that the move below is a plain placement and no velocity survives it.
    if (host::Rigidbody* body = rb.get()) body->setBodyType(host::BodyType::Static);
    gameObject().setPosition(defaultPos);
    gameObject().setRotation(0.0f);
    host::log::info("Do it...");
}

} // namespace tossaro
