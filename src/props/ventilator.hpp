#pragma once
// A fan: every body that enters its trigger area falls upwards from then on
// (gravity scale −1). The fan never undoes it and has no reset handler.

#include "host/scene/component.hpp"

namespace tossaro {

class Ventilator final : public host::Component {
public:
    static constexpr float kBlownGravityScale = -1.0f;

    void onTriggerEnter(host::Collider& other) override;
};

} // namespace tossaro
