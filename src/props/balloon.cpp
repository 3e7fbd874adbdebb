/*
 * Moves a balloon a little each frame and wraps it to the bottom once it passes the top. A chain
 * link's touch clears canMove, which holds it still until a reset.
 */
#include "props/balloon.hpp"

#include "host/loop/engine.hpp"
#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void Balloon::onCreate() {
    reset_.subscribe(*this, &Balloon::ResetThis);
}

void Balloon::onDisable() {
    reset_.unsubscribe();
}

// Keeps x and z, so a tilted balloon reappears below wherever its drift has taken it.
void Balloon::moveToBottom() {
    host::Vec3 p = gameObject().position();
    gameObject().setPosition({p.x, kBottomY, p.z});
}

void Balloon::update() {
    host::GameObject& self = gameObject();
    if (canMove) {
        // Scaled by frame time, so a frame of 0.02 s moves it 3.5 × 0.02 = 0.07 units.
        host::Vec2 step =
            host::rotate({0.0f, kRiseSpeed * engine().clock().deltaTime()}, self.rotation());
        self.setPosition(self.position() + host::Vec3(step));
    }
    // Also for a stopped balloon: the height test runs every frame.
    if (self.position().y > kTopY) moveToBottom();
}

void Balloon::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag == "rope2D") canMove = false;
}

void Balloon::ResetThis() {
    canMove = true;
    moveToBottom();
}

} // namespace tossaro
