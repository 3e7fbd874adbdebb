#pragma once
// Tweens of a widget's anchored position or an image's colour, alone or as a
// sequence played one after the other. Each step starts from the value its
// target has when the step begins; easing is out-quad.

#include <vector>

#include "host/math.hpp"
#include "host/scene/handle.hpp"
#include "host/ui/widgets.hpp"

namespace host {

struct TweenStep {
    enum class Kind { AnchoredPosition, ImageColor } kind = Kind::AnchoredPosition;
    Ref<RectWidget> rect;
    Ref<Image> image;
    Vec2 toPosition;
    Color toColor;
    float duration = 0.0f; // seconds of game time
};

class TweenSystem {
public:
    static TweenStep moveTo(RectWidget* rect, Vec2 target, float duration);
    static TweenStep colorTo(Image* image, Color target, float duration);

    /// Starts one tween or a sequence; a step whose target is gone is skipped.
    void play(TweenStep step) { play(std::vector<TweenStep>{step}); }
    void play(std::vector<TweenStep> steps);
    void advance(float dt);
    size_t running() const { return running_.size(); }
    void clear() { running_.clear(); }

private:
    struct Running {
        std::vector<TweenStep> steps;
        size_t index = 0;
        float elapsed = 0.0f;
        bool begun = false;
        Vec2 fromPosition;
        Color fromColor;
    };
    static bool begin(Running& r);
    static void apply(Running& r, float u);

    std::vector<Running> running_;
};

} // namespace host
