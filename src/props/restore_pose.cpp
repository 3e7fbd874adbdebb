/*
 * Records the object's world pose and body type on creation and writes them back whenever the
 * level controller raises AttemptReset. The handler is added on the first frame and removed only
 * on destruction, so disabling the prop does not unsubscribe it.
 */
#include "props/restore_pose.hpp"

#include "game/game_manager.hpp"
#include "host/log.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void RestorePose::onCreate() {
    startPosition_ = gameObject().position();
    startRotation_ = gameObject().rotation();
    if (const host::Rigidbody* body = gameObject().getComponent<host::Rigidbody>())
        startType_ = body->bodyType;
}

void RestorePose::onFirstFrame() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        host::log::warning("RestorePose on \"" + gameObject().path() +
                           "\" found no level controller to follow");
        return;
    }
    // The handler captures a bare this, so it must not outlive the component; onDestroy removes it
    // by the same key.
    gm->AttemptReset.add(this, [this] { Restore(); });
    subscribed_ = true;
}

void RestorePose::onDestroy() {
    if (!subscribed_) return;
    if (GameManager* gm = GameManager::Instance.get()) gm->AttemptReset.remove(this);
    subscribed_ = false;
}

void RestorePose::Restore() {
    host::Rigidbody* body = gameObject().getComponent<host::Rigidbody>();
    // The body type first, so that the move below is a plain placement.
    if (body) {
        body->setBodyType(startType_);
        // A body that started dynamic would otherwise carry its old speed away from the restored
        // pose.
        body->setVelocity({});
        body->setAngularVelocity(0.0f);
    }
    gameObject().setPosition(startPosition_);
    gameObject().setRotation(startRotation_);
}

} // namespace tossaro
