#pragma once
// An ice block that freezes in place (its body becomes static) when it meets a
// circle target. It has no reset handler: a frozen block stays frozen.

#include "host/physics/components.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class Ice final : public host::Component {
public:
    host::Ref<host::Rigidbody> rb; // its own body, taken on creation

    void onCreate() override;
    void onTriggerEnter(host::Collider& other) override;
};

} // namespace tossaro
