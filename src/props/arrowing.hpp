#pragma once
// A trigger area that shoots one arrow per attempt: the first collider of any
// kind that enters spawns a copy of `arrow` at the area's own position. A reset
// destroys that arrow (with the bacon it may carry) and re-arms the area.

#include "host/content/fields.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class Arrowing final : public host::Component {
public:
    host::Prefab arrow;             // level data: the arrow to spawn
    bool DoOnce = false;            // an arrow has been spawned in this attempt
    host::Ref<host::GameObject> go; // the spawned arrow

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onDisable() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler, called only through DragObject::LevelReset.
    void OnReset();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
