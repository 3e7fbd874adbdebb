#pragma once
// Moves its object, on its first frame, to the horizontal centre of the main
// camera's view, taken at the whole pixel of half the screen width (an odd
// width drops its remainder); y and z stay.

#include "host/scene/component.hpp"

namespace tossaro {

class AutoMid final : public host::Component {
public:
    void onFirstFrame() override;
};

} // namespace tossaro
