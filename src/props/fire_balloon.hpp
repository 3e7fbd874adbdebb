#pragma once
// A balloon that the knife pops (its circle collider becomes a trigger, its
// sprite hides); it has no contact handling of its own. A reset makes it solid
// and visible again.

#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class FireBalloon final : public host::Component {
public:
    host::Ref<host::CircleCollider> cc2d; // its own, taken on creation
    host::Ref<host::SpriteRenderer> sr;   // its own, taken on creation

    void onCreate() override;
    void onDisable() override;

    /// Reset handler, called only through DragObject::LevelReset.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
