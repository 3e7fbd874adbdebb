/*
 * Both the first frame and every level reset fill the level through SpawnCoins, and coinsList
 * keeps a reference to each copy so that the next reset can find and destroy it.
 */
#include "props/reset_coins.hpp"

#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace tossaro {

void ResetCoins::visit(host::Fields& f) {
    f.field("coinsPos", coinsPos);
    f.field("coin", coin);
    f.require(coin || coinsPos.empty(), "coin", "must be set when coinsPos has points");
}

void ResetCoins::onCreate() {
    reset_.subscribe(*this, &ResetCoins::ResetThis);
}

void ResetCoins::onFirstFrame() {
    SpawnCoins();
}

void ResetCoins::onDisable() {
    reset_.unsubscribe();
}

void ResetCoins::SpawnCoins() {
    for (const host::Ref<host::GameObject>& point : coinsPos) {
        host::GameObject* at = point.get();
        if (!at) continue; // the point has gone with something else
        if (host::GameObject* copy = engine().instantiate(coin, at->position(), 0.0f))
            coinsList.emplace_back(copy);
    }
}

void ResetCoins::ResetThis() {
    for (const host::Ref<host::GameObject>& old : coinsList)
        if (host::GameObject* o = old.get()) engine().destroy(o);
    // SpawnCoins only appends, so without this clear three points could leave six entries after
    // one reset, half of them for destroyed coins.
    coinsList.clear();
    SpawnCoins();
    host::log::info("Do it...");
}

} // namespace tossaro
