#pragma once
// A trigger area that, when a chain link first enters it in an attempt, spawns
// a copy of `berg` at `spawnPos`. A reset destroys the copy and re-arms it.

#include "host/content/fields.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class Berg final : public host::Component {
public:
    host::Prefab berg;                    // level data: the object to spawn
    host::Ref<host::GameObject> spawnPos; // level data: where the copy is placed (world position)
    host::Ref<host::GameObject> GO;       // the spawned copy
    bool DoOnce = false;                  // a copy has been spawned in this attempt

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onDisable() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler, called only through DragObject::LevelReset.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
