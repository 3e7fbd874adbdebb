#pragma once
// On every small body of a soft-body object (attached by the InputManager): a collision plays
// one of the manager's collision clips, louder the faster the body moves.

#include "host/audio/sound_source.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace tossaro {

class InputManager;

class SoftObjectSoundHelper final : public host::Component {
public:
    host::Ref<tossaro::InputManager> InputManager; // source of the clips; set by the manager
    host::Ref<host::Rigidbody> jointBody;     // whose speed sets the volume; set by the manager
    host::Ref<host::SoundSource> audioSource; // own source, added on the first frame

    static constexpr float MinVelocityForSound = 0.1f;  // units/s a collision must exceed to sound
    static constexpr float MaxVelocityForSound = 30.0f; // units/s at which the volume reaches 1

    void onFirstFrame() override;
    void onCollisionEnter(host::Collision& collision) override;

private:
    bool warned_ = false;
};

} // namespace tossaro
