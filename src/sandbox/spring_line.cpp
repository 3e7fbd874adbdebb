/*
 * Looks up the line, the joint and the held body anew in each frame, so a joint or body that goes
 * away needs no notice.
 */
#include "sandbox/spring_line.hpp"

#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void SpringLine::update() {
    host::LineRenderer* line = gameObject().getComponent<host::LineRenderer>();
    if (!line) return;
    const host::SpringJoint* spring = gameObject().getComponent<host::SpringJoint>();
    const host::Rigidbody* held = spring ? spring->connectedBody.get() : nullptr;
    if (!held || !spring->isActiveAndEnabled()) {
        // Without this the points of the last frame would stay drawn after the spring lets go.
        line->setPositionCount(0);
        return;
    }
    line->setPositionCount(2);
    line->setPosition(0, host::Vec3(gameObject().transformPoint(spring->anchor)));
    line->setPosition(1, host::Vec3(held->gameObject().position().xy()));
}

} // namespace tossaro
