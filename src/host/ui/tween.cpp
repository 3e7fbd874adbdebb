/*
 * Plays sequences of tween steps side by side. play() queues a sequence, and each advance() moves
 * all of them on by the frame's time: begin() records the start value of a step, apply() writes
 * the eased value to the target, and finished sequences are dropped at the end.
 */
#include "host/ui/tween.hpp"

#include "host/hot.hpp"
#include <algorithm>

namespace host {

TweenStep TweenSystem::moveTo(RectWidget* rect, Vec2 target, float duration) {
    TweenStep s;
    s.kind = TweenStep::Kind::AnchoredPosition;
    s.rect = Ref<RectWidget>(rect);
    s.toPosition = target;
    s.duration = duration;
    return s;
}

TweenStep TweenSystem::colorTo(Image* image, Color target, float duration) {
    TweenStep s;
    s.kind = TweenStep::Kind::ImageColor;
    s.image = Ref<Image>(image);
    s.toColor = target;
    s.duration = duration;
    return s;
}

void TweenSystem::play(std::vector<TweenStep> steps) {
    if (steps.empty()) return;
    Running r;
    r.steps = std::move(steps);
    running_.push_back(std::move(r));
}

// Reads the start value only now, so a step continues from wherever earlier steps left its target.
bool TweenSystem::begin(Running& r) {
    TweenStep& s = r.steps[r.index];
    if (s.kind == TweenStep::Kind::AnchoredPosition) {
        if (!s.rect) return false;
        r.fromPosition = s.rect->anchoredPosition;
    } else {
        if (!s.image) return false;
        r.fromColor = s.image->color;
    }
    r.begun = true;
    r.elapsed = 0.0f;
    return true;
}

void TweenSystem::apply(Running& r, float u) {
    TweenStep& s = r.steps[r.index];
    // Fast at first, then slowing: u = 0.5 gives 0.75, and u = 1 gives exactly 1.
    float e = 1.0f - (1.0f - u) * (1.0f - u); // out-quad
    if (s.kind == TweenStep::Kind::AnchoredPosition) {
        if (RectWidget* w = s.rect.get())
            w->anchoredPosition = lerp(r.fromPosition, s.toPosition, e);
    } else {
        if (Image* i = s.image.get()) i->color = lerp(r.fromColor, s.toColor, e);
    }
}

HOST_HOT void TweenSystem::advance(float dt) {
    for (Running& r : running_) {
        float left = dt;
        while (r.index < r.steps.size()) {
            if (!r.begun && !begin(r)) {
                ++r.index; // target gone: skip the step
                continue;
            }
            TweenStep& s = r.steps[r.index];
            // A step of duration 0 needs no time, so it falls through to its end value at once.
            float need = s.duration - r.elapsed;
            if (left < need) {
                r.elapsed += left;
                apply(r, s.duration > 0 ? r.elapsed / s.duration : 1.0f);
                break;
            }
            // Unused time flows into the next step: with steps of 0.2 s and 0.3 s, a dt of 0.25
            // ends the first and puts 0.05 s into the second.
            left -= std::max(need, 0.0f);
            apply(r, 1.0f);
            ++r.index;
            r.begun = false;
        }
    }
    // Removed only after the loop, since erasing inside it would invalidate the iteration.
    std::erase_if(running_, [](const Running& r) { return r.index >= r.steps.size(); });
}

} // namespace host
