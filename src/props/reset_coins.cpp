#include "props/reset_coins.hpp"

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

void ResetCoins::visit(host::Fields& f) {
    f.field("coinsPos", coinsPos);
    f.field("coin", coin);
    f.require(coin || coinsPos.empty(), "coin", "must be set when coinsPos has points");
}

void ResetCoins::onCreate() {
    DragObject::LevelReset.add(this, [this] { ResetThis(); });
}

void ResetCoins::onFirstFrame() {
    SpawnCoins();
}

void ResetCoins::onDisable() {
    DragObject::LevelReset.remove(this);
}

// A component switched off in the level data never sees onDisable; its handler leaves here.
void ResetCoins::onDestroy() {
    DragObject::LevelReset.remove(this);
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
    coinsList.clear();
    SpawnCoins();
    host::log::info("Do it...");
}

} // namespace tossaro
