#pragma once
// A balloon that something else pops (its circle collider made a trigger, its
// sprite hidden) and that every level reset makes whole again.

#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class ResetBalloon final : public host::Component {
public:
    void onCreate() override;
    void onDisable() override;

    /// Reset handler: the own circle collider solid, the own sprite shown; either may be absent.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
