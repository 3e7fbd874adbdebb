/*
 * Compares each collider found under a fresh press with its own object, so another collider lying
 * over it does not block the press, and answers a hit by loading the active scene again.
 */
#include "sandbox/restart.hpp"

#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

bool Restart::pressedOnSelf() const {
    const host::Input& in = engine().input();
    if (!in.pointerPressed()) return false;
    host::Vec2 w = engine().screenToWorld(in.pointerPosition());
    for (host::Collider* c : host::overlapPointAll(engine(), w))
        if (&c->gameObject() == &gameObject()) return true;
    return false;
}

void Restart::update() {
    if (pressedOnSelf() || engine().input().touchCount() > 2)
        engine().loadScene(engine().activeSceneIndex());
}

} // namespace tossaro
