#include "rope/rope_cutter.hpp"

#include "game/game_manager.hpp"

#include <string>

#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/rope/rope_line.hpp"

namespace tossaro {

void RopeCutter::visit(host::Fields& f) {
    f.field("useTouch", useTouch);
    f.field("cutSound", cutSound);
    f.field("cutFX", cutFX);
    f.field("limitCutCount", limitCutCount);
    f.field("maxCutCount", maxCutCount);
    f.field("limitCutPerObject", limitCutPerObject);
    f.field("maxCutPerObject", maxCutPerObject);
    f.field("newMatPerChunk", newMatPerChunk);
}

void RopeCutter::onFirstFrame() {
    host::GameObject& self = gameObject();
    tr = &self;
    cam = engine().mainCamera();
    audioSrc = self.getComponent<host::SoundSource>();
    trailRend = self.getComponent<host::TrailRenderer>();
    // Without them the cutter still follows and cuts; it is only silent or without a streak.
    if (!audioSrc) host::log::warning("RopeCutter on \"" + self.path() + "\" has no SoundSource");
    if (!trailRend)
        host::log::warning("RopeCutter on \"" + self.path() + "\" has no TrailRenderer");
    if (!cam) host::log::warning("RopeCutter on \"" + self.path() + "\" found no main camera");

    if (host::TrailRenderer* trail = trailRend.get()) trailRendTime = trail->time;
    if (!limitCutCount) maxCutCount = cutCount + 1;
    // With a cutter in the level, a throw must begin on the throwable.
    if (GameManager* gm = GameManager::Instance.get()) gm->cutterPresent = true;
    park();
}

void RopeCutter::park() {
    // Out of every rope's way: the trigger area leaves what it was on while not cutting, so a
    // link it was released on is not cut when the next press moves it elsewhere.
    if (host::GameObject* self = tr.get()) self->setPosition({kParkX, kParkY, kDepth});
}

void RopeCutter::update() {
    host::Engine& e = engine();
    host::Input& in = e.input();
    float now = e.clock().time();
    host::TrailRenderer* trail = trailRend.get();

    // With no touch down, the primary pointer is the left mouse button.
    bool pressed = useTouch ? in.touchCount() > 0 : in.touches().empty() && in.pointerHeld();
    if (!pressed) {
        if (cutting) park();
        cutting = false;
        throwPress_ = false;
        if (trail) trail->time = 0.0f;
        dragEndTime = now;
        return;
    }

    host::Vec2 screen = in.mousePosition();
    if (useTouch)
        for (const host::Touch& t : in.touches())
            if (!t.ended) {
                screen = t.position;
                break;
            }
    // Without a camera, pixels stand for world units (as the engine's own conversion does).
    host::Camera* camera = cam.get();
    host::Vec2 world =
        camera ? camera->screenToWorld(screen, e.screenWidth(), e.screenHeight()) : screen;
    // A press that begins on the waiting throwable throws it, and while tap aiming holds the
    // throwable every press aims: the cutter sits those out.
    if (in.pointerPressed())
        if (GameManager* gm = GameManager::Instance.get())
            throwPress_ = gm->PressBelongsToThrow(world);
    if (throwPress_) {
        if (trail) trail->time = 0.0f;
        return;
    }
    if (host::GameObject* self = tr.get()) self->setPosition({world.x, world.y, kDepth});
    cutting = true;

    // The trail comes back a little after the press, so that it draws no streak from where the
    // cutter was left.
    if (now > dragEndTime + kTrailDelay && trail) trail->time = trailRendTime;
}

void RopeCutter::onTriggerExit(host::Collider& other) {
    float now = engine().clock().time();
    host::GameObject& link = other.gameObject();
    host::GameObject* rope = link.parent();
    if (!(now > lastCutTime + kCutSpacing) || other.trigger() || !(cutCount < maxCutCount) ||
        !cutting || !rope || link.tag != "rope2D")
        return;
    host::HingeJoint* hinge = link.getComponent<host::HingeJoint>();
    if (!hinge) return;

    if (limitCutPerObject) {
        auto key = static_cast<int32_t>(rope->id());
        auto it = ropeHash.find(key);
        if (it == ropeHash.end()) {
            ropeHash.emplace(key, 0);
            cut = true;
        } else if (it->second < maxCutPerObject - 1) {
            cut = true;
            it->second += 1;
        } else {
            cut = false;
        }
        if (!cut) {
            lastCutTime = now;
            return;
        }
    }

    if (host::SoundSource* sound = audioSrc.get(); sound && !sound->isPlaying()) {
        sound->setClip(cutSound);
        sound->play();
    }

    hinge->setEnabled(false);
    other.setTrigger(true);
    if (host::SpriteRenderer* look = link.getComponent<host::SpriteRenderer>()) look->show(false);

    if (cutFX) {
        host::Engine& e = engine();
        if (host::GameObject* fx = e.instantiate(cutFX, link.position(), 0.0f))
            e.destroy(fx, kFxSeconds);
    }

    // The split moves links about: it gets its own copy of the name.
    if (host::RopeLine* line = rope->getComponent<host::RopeLine>())
        line->split(std::string(link.name), newMatPerChunk);

    if (limitCutCount) cutCount += 1;
    lastCutTime = now;
}

} // namespace tossaro
