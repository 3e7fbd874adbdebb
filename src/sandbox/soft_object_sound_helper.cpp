/*
 * Turns the collisions of one body into sounds: the first frame adds the source, and a collision
 * then passes a row of early returns before a random clip is set, scaled and played.
 */
#include "sandbox/soft_object_sound_helper.hpp"

#include <algorithm>

#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"
#include "sandbox/input_manager.hpp"

namespace tossaro {

void SoftObjectSoundHelper::onFirstFrame() {
    audioSource = host::Ref<host::SoundSource>(gameObject().addComponent<host::SoundSource>());
}

void SoftObjectSoundHelper::onCollisionEnter(host::Collision&) {
    host::SoundSource* source = audioSource.get();
    host::Rigidbody* body = jointBody.get();
    tossaro::InputManager* manager = InputManager.get();
    // A collision before the first frame (the body was just built) finds no source yet.
    if (!source || !body) return;
    // A clip still playing is left to finish, so a burst of contacts does not restart it.
    if (source->isPlaying()) return;
    float speed = body->velocity().length();
    // The negated comparison also returns on a NaN speed.
    if (!(speed > MinVelocityForSound)) return;
    if (!manager || manager->CollideSounds.empty()) {
        if (!warned_)
            host::log::warning("SoftObjectSoundHelper on \"" + gameObject().path() +
                               "\": no collision clips to play");
        warned_ = true;
        return;
    }
    const auto count = static_cast<int>(manager->CollideSounds.size());
    source->setClip(
        manager->CollideSounds[static_cast<size_t>(engine().device().random().range(0, count))]);
    // A speed of 15 gives volume 0.5.
    source->setVolume(std::clamp(speed / MaxVelocityForSound, 0.0f, 1.0f));
    source->play();
}

} // namespace tossaro
