/*
 * Makes an ice block's body static when a collider tagged "Circle" enters; without a body only the
 * log line is written.
 */
#include "props/ice.hpp"

#include "host/log.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void Ice::onCreate() {
    rb = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
}

void Ice::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag != "Circle") return;
    host::log::info("Static");
    if (host::Rigidbody* body = rb.get()) body->setBodyType(host::BodyType::Static);
}

} // namespace tossaro
