#pragma once
// A mailbox that something else knocks over (the knife makes its body
// dynamic); every level reset puts it back, static, where it was created and
// with no rotation.

#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class ResetMailbox final : public host::Component {
public:
    /// Its own body, taken on creation.
    host::Ref<host::Rigidbody> rb;
    /// World position at creation (world units); where every reset puts it back.
    host::Vec3 defaultPos;

    void onCreate() override;
    void onDisable() override;

    /// Reset handler: static (velocities zero), at defaultPos, world rotation 0.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
