/*
 * Turns a flag set from outside into a single push, and collider contacts into one check per entry
 * of the ball. The enter and exit callbacks share a tally per goal through insideCount.
 */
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

int* WoolenBall::insideCount(host::Collider& goal, bool add) {
    std::erase_if(inside_, [](const auto& e) { return !e.first; });
    for (auto& [ref, count] : inside_)
        if (ref.get() == &goal) return &count;
    if (!add) return nullptr;
    inside_.emplace_back(host::Ref<host::Collider>(&goal), 0);
    // This pointer is good only until the next insideCount call, which may erase entries or move
    // them as the vector grows.
    return &inside_.back().second;
}

void WoolenBall::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag != "winChecker") return;
    int* count = insideCount(other, true);
    // With two colliders, the first takes the tally from 0 to 1 and counts; the second, from 1 to
    // 2, returns here.
    if ((*count)++ > 0) return; // another collider of the ball is already in
    host::log::info("Wallenball");
    // Every entry counts, also the same goal area entered again.
    if (GameManager* gm = GameManager::Instance.get()) gm->CountCheck() += 1;
}

void WoolenBall::onTriggerExit(host::Collider& other) {
    if (other.gameObject().tag != "winChecker") return;
    if (int* count = insideCount(other, false); count && *count > 0) --*count;
}

} // namespace tossaro
