/*
 * Keeps a list of the run's limits and finds the one that governs a hit object by walking up its
 * parents. Knife asks of() and full() before sticking, then took() counts the knife and tints the
 * prop at the last one.
 */
#include "knife/knife_limit.hpp"

#include <vector>

#include "host/content/fields.hpp"
#include "host/draw/renderers.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"
#include "knife/knife.hpp"

namespace tossaro {

namespace {
// Every limit made in this run; a level has one or two. Handles, so that gone ones read null.
std::vector<host::Ref<KnifeLimit>>& limits() {
    // Created on the first call, so it does not depend on the order in which globals are
    // initialised.
    static std::vector<host::Ref<KnifeLimit>> all;
    return all;
}
} // namespace

void KnifeLimit::visit(host::Fields& f) {
    f.field("prop", prop);
    f.require(static_cast<bool>(prop), "prop", "must name the prop");
    f.field("knives", knives);
    f.require(knives >= 1, "knives", "must be at least 1");
    f.field("fullColor", fullColor);
}

void KnifeLimit::onCreate() {
    limits().emplace_back(this);
}

void KnifeLimit::clearAll() {
    limits().clear();
}

KnifeLimit* KnifeLimit::of(const host::GameObject& hit) {
    // Gone limits are removed first, so the loop can use each pointer without a null test. If
    // several match, the one created first wins.
    std::erase_if(limits(), [](const host::Ref<KnifeLimit>& l) { return !l; });
    for (const host::Ref<KnifeLimit>& ref : limits()) {
        KnifeLimit* limit = ref.get();
        const host::GameObject* root = limit->prop.get();
        if (!root || !limit->isActiveAndEnabled()) continue;
        for (const host::GameObject* o = &hit; o; o = o->parent())
            if (o == root) return limit;
    }
    return nullptr;
}

void KnifeLimit::took() {
    ++held;
    // Callers check full() beforehand: a further call would tint again, 0.62 × 0.62 giving about
    // 0.38.
    if (!full()) return;
    host::GameObject* root = prop.get();
    if (!root) return;
    std::vector<host::GameObject*> open{root};
    while (!open.empty()) {
        host::GameObject* o = open.back();
        open.pop_back();
        // Its children are not pushed either, so the whole branch is skipped.
        if (o->getComponent<Knife>()) continue; // a knife riding on it keeps its own colours
        if (auto* sprite = o->getComponent<host::SpriteRenderer>()) {
            host::Color c = sprite->color;
            sprite->color = {c.r * fullColor.r, c.g * fullColor.g, c.b * fullColor.b,
                             c.a * fullColor.a};
        }
        for (host::GameObject* child : o->children())
            open.push_back(child);
    }
}

} // namespace tossaro
