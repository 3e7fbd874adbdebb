#pragma once
// A sprite that fades in to opaque white while chain links touch it (every
// entering "rope2D" link starts one more fade-in, all acting on the same
// colour) and fades out to transparent white on every level reset.

#include "host/draw/renderers.hpp"
#include "host/loop/sequence.hpp"
#include "host/scene/component.hpp"
#include "props/reset_subscription.hpp"

namespace tossaro {

class Chameleon final : public host::Component {
public:
    /// Its own sprite, taken on creation.
    host::Ref<host::SpriteRenderer> sr;
    /// Level data: nominal fade-in length, seconds (about duration / smoothness steps).
    float duration = 10.0f;
    /// Level data: wait between two fade steps, seconds.
    float smoothness = 0.02f;

    static constexpr host::Color kShown{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr host::Color kHidden{1.0f, 1.0f, 1.0f, 0.0f};
    /// Progress added per fade-out step: five steps, whatever the fields say.
    static constexpr float kFadeOutIncrement = 0.2f;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onDisable() override;
    void onTriggerEnter(host::Collider& other) override;

    /// Reset handler: stops every fade of this prop and starts one fade-out.
    void ResetThis();
    /// Fade-in: each step moves the colour towards kShown by the step's progress.
    host::Sequence LerpColor();
    /// Fade-out: five steps towards kHidden, then exactly kHidden.
    host::Sequence LerpColor2();

private:
    ResetSubscription reset_;
};

} // namespace tossaro
