#pragma once
// Moves its object, on its first frame, to the right edge of the main camera's
// view, kHeightAboveBottom world units above its bottom edge; z stays.

#include "host/scene/component.hpp"

namespace tossaro {

class BG2Autp final : public host::Component {
public:
    static constexpr float kHeightAboveBottom = 10.0f; // world units

    void onFirstFrame() override;
};

} // namespace tossaro
