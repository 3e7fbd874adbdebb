#pragma once
// Replaces the level's coins by a fresh set at every level reset: one coin per
// point, spawned on the first frame and again by each reset. What takes coins
// away during an attempt is not this prop's business.

#include "props/reset_subscription.hpp"
#include <vector>

#include "host/content/fields.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class ResetCoins final : public host::Component {
public:
    /// Level data: one scene object per coin; a coin appears at its world position.
    std::vector<host::Ref<host::GameObject>> coinsPos;
    /// Level data: the coin template. Required when there are points.
    host::Prefab coin;
    /// The coins this prop spawned and has not removed yet (some may be gone already).
    std::vector<host::Ref<host::GameObject>> coinsList;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;
    void onDisable() override;

    /// One copy of `coin` per point, in array order, with no rotation; appended to coinsList.
    void SpawnCoins();
    /// Reset handler: the old coins are destroyed (after the current callback), a new set spawned.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
