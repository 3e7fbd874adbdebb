#pragma once
// Puts its object back as the level began it at every attempt reset: world position
// and rotation, body type, no velocity. For props that nothing else restores, such as
// a woolen ball pushed into its goal, in levels that must stay winnable after a miss.

#include "host/math.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class RestorePose final : public host::Component {
public:
    void onCreate() override;
    void onFirstFrame() override;
    void onDestroy() override;

    /// The attempt-reset handler.
    void Restore();

private:
    host::Vec3 startPosition_;
    float startRotation_ = 0.0f;
    host::BodyType startType_ = host::BodyType::Static;
    bool subscribed_ = false;
};

} // namespace tossaro
