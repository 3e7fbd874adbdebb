/*
 * Turns physics contacts and an animation event into flags and calls on the level controller. The
 * two floor handlers share the controller's FloorCheckOnce() flag, so whichever contact comes
 * first counts and later ones are ignored while it stays set. The end sensor keeps its own flag
 * and asks for a level reset instead.
 */
#include "game/level_sensors.hpp"

#include "audio/audio_manager.hpp"
#include "game/game_manager.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "props/saw.hpp"

namespace tossaro {

void FloorCheck::onCollisionEnter(host::Collision& collision) {
    if (!collision.gameObject) return;
    const std::string& tag = collision.gameObject->tag;
    if (tag != "rope2D" && tag != "Bottle") return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // The trigger handler tests the same flag, so a bottle that causes both kinds of contact is
    // counted once; the sound plays only if the collision came first.
    if (gm->FloorCheckOnce()) return;
    gm->FloorCheckOnce() = true;
    gm->IsGrounded() = true;
    if (gm->commonData && gm->commonData->soundOn)
        if (AudioManager* audio = AudioManager::Instance()) audio->CollisionSound();
}

void FloorCheck::onTriggerEnter(host::Collider& other) {
    // Ropes count through collisions only; this route takes bottles alone and plays no sound.
    if (other.gameObject().tag != "Bottle") return;
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (gm->FloorCheckOnce()) return;
    host::log::info("lalalalalal");
    gm->FloorCheckOnce() = true;
    gm->IsGrounded() = true;
}

void EndCheck::onTriggerEnter(host::Collider& other) {
    // The object stays in the scene for kRemoveAfterSeconds after landing and may touch the floor
    // again; DoOnce keeps that from resetting the level a second time.
    if (other.gameObject().tag != "Floor" || DoOnce) return;
    Saw::isCollided = false;
    DoOnce = true;
    if (GameManager* gm = GameManager::Instance.get()) gm->LevelReset();
    engine().destroy(&gameObject(), kRemoveAfterSeconds);
}

void AnimationEvent::StartThisShit() {
    host::log::info("Animation Events");
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // Under an open option menu play begins when the menu closes (HideOption), not here.
    if (!gm->optionMenuOpen) gm->IsStarted() = true;
    // Set even while the option menu is open, when IsStarted() is left alone.
    gm->IsTutShowed() = true;
}

} // namespace tossaro
