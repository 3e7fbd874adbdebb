#pragma once
// Moves its object, on its first frame, to the left edge of the main camera's
// view and to the height of the launch platform, each plus adjustPos; z stays.

#include "host/math.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class AdjustPosition final : public host::Component {
public:
    /// World units: x from the left edge of the view, y from the platform's world y.
    host::Vec2 adjustPos;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;

private:
    // The launch platform lives in a library above this one: found by its registered type name.
    host::Ref<host::Component> platform;
};

} // namespace tossaro
