#pragma once
// A mark over the level's target for the first levels: a ring on the target's top and an arrow
// bobbing above it. It sits on the first object of `targetNames` that the level has (on its own
// placed position when none is found) and hides for good once the first throw has left the
// platform or the level is won. It has no collider and no body.

#include <string>
#include <vector>

#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class TargetMark final : public host::Component {
public:
    std::vector<std::string> targetNames; // root objects tried in order
    host::Ref<host::GameObject> arrow;    // the bobbing child
    float arrowHeight = 1.3f;             // world units above the target's top
    float bobHeight = 0.18f;              // world units
    float bobSeconds = 0.9f;              // one bob

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
    void update() override;

    /// The target found on the first frame, if any.
    host::GameObject* target() const { return target_.get(); }

private:
    host::Ref<host::GameObject> target_;
    float time_ = 0.0f;
};

} // namespace tossaro
