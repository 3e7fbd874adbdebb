/*
 * Sets the ice body's gravity scale to 1 when anything enters; a second entry sets the same value
 * again.
 */
#include "props/ice_trigger.hpp"

#include "host/content/fields.hpp"

namespace tossaro {

void IceTrigger::visit(host::Fields& f) {
    f.field("ice", ice);
    f.field("resetPos", resetPos);
    f.field("rb", rb);
    // Only rb is required, being the one reference the trigger uses.
    f.require(!rb.empty(), "rb", "an IceTrigger needs the body of the ice block to release");
}

void IceTrigger::onTriggerEnter(host::Collider&) {
    if (host::Rigidbody* body = rb.get()) body->setGravityScale(kReleasedGravityScale);
}

} // namespace tossaro
