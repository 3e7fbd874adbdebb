#pragma once
// The sandbox drag tool, on a camera: while the right mouse button is held (or, for touch
// screens, while a finger is down) a body tagged "tack" or "candy" under the pointer hangs on a
// spring from a helper object that follows the pointer; a "tack" without a body is moved
// directly. At the end of the press a "tack" is fixed again, a "candy" stays free.

#include <cstdint>

#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace tossaro {

class Drag final : public host::Component {
public:
    // Level data.
    bool forTouchScreen = false;         // the first touch instead of the right mouse button
    host::Ref<host::GameObject> dragger; // follows the pointer, carries the spring; made if absent
    uint32_t layerMask = 0;              // layers the pointer probe hits (bit n = layer n)

    // Run-time state.
    host::Ref<host::SpringJoint> springJoint; // on `dragger`, found on the first frame
    host::Ref<host::Rigidbody> connectedRB;   // the body last grabbed
    bool dragging = false;                    // a body hangs on the spring
    host::Ref<host::GameObject> hitObject;    // first object under the pointer this press
    bool movingTransform = false;             // a pin is being moved directly

    /// Depth the dragger and a moved pin are put at.
    static constexpr float kPointerDepth = -1.0f;

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
    void update() override;

private:
    bool pointerActive() const;
    void grab(host::Collider& hit, host::Rigidbody& body, host::Vec2 point);
    void letGo();
    bool warnedNoCamera_ = false;
    bool warnedNoSpring_ = false;
};

} // namespace tossaro
