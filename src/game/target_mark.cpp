/*
 * Places the mark once, then animates it. The first frame picks a target from targetNames and
 * moves this object to the target's top; update() does not follow the target afterwards and moves
 * just the arrow child. Without a target the bob and the hiding still run.
 */
#include "game/target_mark.hpp"

#include <cmath>

#include "game/game_manager.hpp"
#include "host/content/fields.hpp"
#include "host/draw/renderers.hpp"
#include "host/hot.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

void TargetMark::visit(host::Fields& f) {
    f.field("targetNames", targetNames);
    f.field("arrow", arrow);
    f.field("arrowHeight", arrowHeight);
    f.field("bobHeight", bobHeight);
    f.field("bobSeconds", bobSeconds);
    f.require(bobSeconds > 0.0f, "bobSeconds", "must be greater than 0");
}

void TargetMark::onFirstFrame() {
    for (const std::string& name : targetNames)
        if (host::GameObject* o = engine().findObject(name)) {
            target_ = host::Ref<host::GameObject>(o);
            break;
        }
    host::GameObject* t = target_.get();
    if (!t) {
        host::log::warning("TargetMark found none of its targets: it stays where it was placed");
        return;
    }
    // The top of the target's own picture.
    float halfHeight = 0.0f;
    // Stays 0 without a sprite, so the mark lands on the target's origin; a height of 2 at scale
    // 1.5 lifts it by 1.5.
    if (auto* sprite = t->getComponent<host::SpriteRenderer>())
        halfHeight = sprite->size.y * t->lossyScale().y * 0.5f;
    host::Vec3 p = t->position();
    gameObject().setPosition({p.x, p.y + halfHeight, 0.0f});
}

HOST_HOT void TargetMark::update() {
    if (GameManager* gm = GameManager::Instance.get();
        gm && (gm->CheckWin() || gm->countCheck == gm->checkCount)) {
        gameObject().setActive(false);
        return;
    }
    time_ += engine().clock().deltaTime();
    if (host::GameObject* a = arrow.get()) {
        // With the defaults, time 0.225 is a quarter turn and the arrow stands at 1.3 + 0.18 =
        // 1.48. The division is why visit() requires bobSeconds above 0.
        float bob = bobHeight * std::sin(time_ * 6.2831853f / bobSeconds);
        a->setLocalPosition({0.0f, arrowHeight + bob, 0.0f});
    }
}

} // namespace tossaro
