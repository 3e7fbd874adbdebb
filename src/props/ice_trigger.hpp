#pragma once
// A trigger area that releases an ice block: anything that enters gives the
// block's body normal gravity, and it falls from then on. No reset handler.

#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class IceTrigger final : public host::Component {
public:
    host::Ref<host::GameObject> ice;      // level data; no behaviour reads it
    host::Ref<host::GameObject> resetPos; // level data; no behaviour reads it
    host::Ref<host::Rigidbody> rb;        // level data: the body of the ice block to release

    static constexpr float kReleasedGravityScale = 1.0f;

    void visit(host::Fields& f) override;
    void onTriggerEnter(host::Collider& other) override;
};

} // namespace tossaro
