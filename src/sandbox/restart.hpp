#pragma once
// Reloads the current scene when its object is pressed, and in every frame in which more than
// two fingers touch the screen.

#include "host/scene/component.hpp"

namespace tossaro {

class Restart final : public host::Component {
public:
    void update() override;

private:
    bool pressedOnSelf() const;
};

} // namespace tossaro
