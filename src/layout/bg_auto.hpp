#pragma once
// Moves its object, on its first frame, to the left edge of the main camera's
// view; y and z stay.

#include "host/scene/component.hpp"

namespace tossaro {

class BGAuto final : public host::Component {
public:
    void onFirstFrame() override;
};

} // namespace tossaro
