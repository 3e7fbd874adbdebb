/*
 * Shows a missed attempt through two components. MissCue::Play() spawns the puffs, starts the
 * platform flash and plays the sound; its update() then fades the flash and switches the component
 * off once no time is left. A Puff runs on its own from creation: it records its children's
 * offsets and colours, derives their look from its age and finally destroys its object.
 */
#include "game/miss_cue.hpp"

#include <algorithm>

#include "host/content/template_asset.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

void MissCue::visit(host::Fields& f) {
    f.field("puff", puff);
    f.field("sound", sound);
    f.field("flashColor", flashColor);
    f.field("flashSeconds", flashSeconds);
    // update() divides by flashSeconds, so zero has to be ruled out here.
    f.require(flashSeconds > 0.0f, "flashSeconds", "must be greater than 0");
}

void MissCue::onCreate() {
    source_ = host::Ref<host::SoundSource>(gameObject().getComponent<host::SoundSource>());
    if (sound && !source_) host::log::warning("MissCue has a sound but no SoundSource beside it");
}

void MissCue::Play(const std::vector<host::Vec3>& lastPositions, bool soundOn) {
    host::Engine& e = engine();
    // The copies go to depth 0, whatever depth the thrown objects had.
    if (puff)
        for (const host::Vec3& p : lastPositions)
            e.instantiate(puff, {p.x, p.y, 0.0f}, 0.0f);

    // The platform is found afresh: it may have been placed or replaced since the last miss.
    host::Component* platform = e.findFirstOfType("Platform");
    host::SpriteRenderer* sprite =
        platform ? platform->gameObject().getComponentInChildren<host::SpriteRenderer>() : nullptr;
    // On a second miss during a flash the sprite holds a mixed colour; stored as the platform's
    // own, it would remain after the flash ends.
    if (sprite) {
        // A flash still running started from the platform's own colour; keep that one.
        if (!(flashLeft_ > 0.0f && platformSprite_.get() == sprite)) platformColor_ = sprite->color;
        platformSprite_ = host::Ref<host::SpriteRenderer>(sprite);
        sprite->color = flashColor;
        flashLeft_ = flashSeconds;
        setEnabled(true); // its update runs the flash
    }

    if (soundOn && sound)
        if (host::SoundSource* s = source_.get()) s->playOneShot(sound);
}

void MissCue::update() {
    // Between flashes it sleeps, off the engine's update list.
    if (flashLeft_ <= 0.0f) {
        setEnabled(false);
        return;
    }
    // The clamp makes the last step land exactly on the platform's own colour, since the blend
    // factor ends at 0. With 0.5 s in total and 0.1 s gone, the factor is 0.8, still close to
    // flashColor. The sleep follows one update later, after that last colour is written.
    flashLeft_ = std::max(0.0f, flashLeft_ - engine().clock().deltaTime());
    if (host::SpriteRenderer* sprite = platformSprite_.get())
        sprite->color = host::lerp(platformColor_, flashColor, flashLeft_ / flashSeconds);
}

void Puff::visit(host::Fields& f) {
    f.field("lifetime", lifetime);
    f.require(lifetime > 0.0f, "lifetime", "must be greater than 0");
    f.field("spread", spread);
}

void Puff::onCreate() {
    // Recorded once, because update() computes each frame from these start values and not from the
    // previous frame, so rounding errors do not build up.
    for (host::GameObject* child : gameObject().children()) {
        host::SpriteRenderer* sprite = child->getComponent<host::SpriteRenderer>();
        clouds_.push_back({host::Ref<host::GameObject>(child), child->localPosition(),
                           sprite ? sprite->color : host::Color{}});
    }
}

void Puff::update() {
    age_ += engine().clock().deltaTime();
    float u = std::min(age_ / lifetime, 1.0f);
    // Halfway through the lifetime u is 0.5 and out is already 0.75.
    float out = 1.0f - (1.0f - u) * (1.0f - u); // fast at first, slowing down
    for (Cloud& c : clouds_) {
        host::GameObject* o = c.object.get();
        if (!o) continue;
        // Multiplies the start offset, so a child at the centre stays there; with a spread of 2.2
        // the others end at 3.2 times their offset.
        o->setLocalPosition(c.start * (1.0f + spread * out));
        // The scale runs from 0.6 to 1.3 and replaces whatever scale the child had.
        float grow = 0.6f + 0.7f * out;
        o->setLocalScale({grow, grow, 1.0f});
        if (host::SpriteRenderer* sprite = o->getComponent<host::SpriteRenderer>()) {
            host::Color fadedColor = c.color;
            // Fades with the square of the time left: a quarter of the alpha remains at half the
            // lifetime.
            fadedColor.a = c.color.a * (1.0f - u) * (1.0f - u);
            sprite->color = fadedColor;
        }
    }
    if (u >= 1.0f) {
        engine().destroy(&gameObject());
        // Switched off as well, so that update() does not ask for the removal again.
        setEnabled(false);
    }
}

} // namespace tossaro
