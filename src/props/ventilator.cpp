#include "props/ventilator.hpp"

#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void Ventilator::onTriggerEnter(host::Collider& other) {
    // The body of the collider's own object only: a collider whose body sits on a parent is not
    // blown.
    if (host::Rigidbody* body = other.gameObject().getComponent<host::Rigidbody>())
        body->setGravityScale(kBlownGravityScale);
}

} // namespace tossaro
