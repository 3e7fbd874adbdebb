#include "props/woolen_ball.hpp"

#include "game/game_manager.hpp"
#include "host/log.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void WoolenBall::onCreate() {
    rb = host::Ref<host::Rigidbody>(gameObject().getComponent<host::Rigidbody>());
}

void WoolenBall::update() {
    if (!isTriggered) return;
    host::log::info("Add force");
    if (host::Rigidbody* body = rb.get()) body->addForce(kPushForce);
    isTriggered = false;
}

void WoolenBall::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag != "winChecker") return;
    host::log::info("Wallenball");
    // Every entry counts, also the same goal area entered again.
    if (GameManager* gm = GameManager::Instance.get()) gm->CountCheck() += 1;
}

} // namespace tossaro
