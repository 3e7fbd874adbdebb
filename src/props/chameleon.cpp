/*
 * Fades a sprite in when a chain link enters and out on a reset, through sequences that wait
 * between steps. Each step blends from the sprite's current colour, not from a remembered start,
 * so fades that overlap add up. A reset stops the running fades first, or they would pull against
 * the fade-out.
 */
#include "props/chameleon.hpp"

#include <algorithm>

#include "host/content/fields.hpp"
#include "host/log.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

namespace {
// Keeps the result between the two colours even for progress outside 0 to 1.
host::Color towards(host::Color from, host::Color to, float progress) {
    return host::lerp(from, to, std::clamp(progress, 0.0f, 1.0f));
}
} // namespace

void Chameleon::visit(host::Fields& f) {
    f.field("duration", duration);
    f.require(duration >= 0.0f, "duration", "must not be negative");
    f.field("smoothness", smoothness);
    // A zero wait with a zero increment would step every frame and never end.
    f.require(smoothness > 0.0f, "smoothness", "must be greater than 0");
}

void Chameleon::onCreate() {
    sr = host::Ref<host::SpriteRenderer>(gameObject().getComponent<host::SpriteRenderer>());
    reset_.subscribe(*this, &Chameleon::ResetThis);
}

void Chameleon::onDisable() {
    reset_.unsubscribe();
}

void Chameleon::onTriggerEnter(host::Collider& other) {
    if (other.gameObject().tag == "rope2D") startSequence(LerpColor());
}

void Chameleon::ResetThis() {
    host::log::info("Called");
    stopAllSequences();
    startSequence(LerpColor2());
}

host::Sequence Chameleon::LerpColor() {
    float progress = 0.0f;
    // Infinite for a zero duration: one unchanged step, then the loop ends.
    const float increment = smoothness / duration;
    // With the default fields progress grows by 0.02 / 10 = 0.002 a step, about 500 steps.
    while (progress < 1.0f) {
        if (host::SpriteRenderer* sprite = sr.get())
            sprite->color = towards(sprite->color, kShown, progress);
        progress += increment;
        co_await host::waitSeconds(smoothness);
    }
}

host::Sequence Chameleon::LerpColor2() {
    float progress = 0.0f;
    while (true) {
        if (host::SpriteRenderer* sprite = sr.get())
            sprite->color = towards(sprite->color, kHidden, progress);
        progress += kFadeOutIncrement;
        co_await host::waitSeconds(smoothness);
        if (progress >= 1.0f) break;
    }
    // Starting from alpha 1, the blends by 0, 0.2, 0.4, 0.6 and 0.8 leave 0.0384, so the exact end
    // colour has to be set here.
    if (host::SpriteRenderer* sprite = sr.get()) sprite->color = kHidden;
}

} // namespace tossaro
