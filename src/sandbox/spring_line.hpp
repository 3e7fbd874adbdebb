#pragma once
// Draws the spring of its object's SpringJoint as a line from the joint's anchor
// to the body it hangs on, every frame, so a candy is seen hanging from its pin.
// Needs a LineRenderer on the same object; draws nothing while the spring holds
// no body.

#include "host/scene/component.hpp"

namespace tossaro {

class SpringLine final : public host::Component {
public:
    void update() override;
};

} // namespace tossaro
