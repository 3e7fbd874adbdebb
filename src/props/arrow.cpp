/*
 * Drives an arrow with one push and reacts to what it touches: a chain link's parent is attached
 * to it, a wall makes its body static. Without a body it is neither pushed nor stopped, but still
 * picks up chains.
 */
#include "props/arrow.hpp"

#include "host/log.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void Arrow::onCreate() {
    rb = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
    if (!rb) host::log::warning("Arrow on \"" + gameObject().path() + "\" has no rigid body");
}

void Arrow::onFirstFrame() {
    // A body of mass 1 gains 1000 / 1 × 0.02 = 20 units/s.
    if (host::Rigidbody* body = rb.get()) body->addForce(kLaunchForce);
}

void Arrow::onTriggerEnter(host::Collider& other) {
    host::GameObject& hit = other.gameObject();
    if (hit.tag == "rope2D") {
        // The whole chain-link object comes along, and goes when the arrow is destroyed.
        if (host::GameObject* chain = hit.parent()) chain->setParent(&gameObject());
    }
    if (hit.tag == "Wall") {
        if (host::Rigidbody* body = rb.get()) body->setBodyType(host::BodyType::Static);
    }
}

} // namespace tossaro
