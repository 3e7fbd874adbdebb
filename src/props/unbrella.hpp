#pragma once
// An umbrella that opens when a chain link ("rope2D") enters its trigger area:
// its sprite shows the open image and its canopy collider is switched on.
// Every level reset closes it. With turnOff set it never opens.

#include "props/reset_subscription.hpp"
#include <string>

#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

class Unbrella final : public host::Component {
public:
    /// Level data: sprite names of the open and the closed umbrella.
    std::string unbrellaOn;
    std::string unbrellaOff;
    /// Level data: the open canopy's collision shape; the level data should start it switched off.
    host::Ref<host::PolygonCollider> pc2D;
    /// Level data: when set, contacts never open the umbrella (resets still close it).
    bool turnOff = false;
    /// Its own sprite, taken on creation.
    host::Ref<host::SpriteRenderer> sr;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onDisable() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler: the closed image, the canopy collider off.
    void ResetThis();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
