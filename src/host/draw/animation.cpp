/*
 * Moves a clip's time forward and writes the sampled position, scale and alpha to the component's
 * own object. Enabling registers the component with the engine, which then drives advance each
 * frame; advance fires the events passed on the way first and applies the pose last. Event methods
 * are arbitrary code that may stop, disable or destroy this component, so a Ref to itself is
 * checked after they run.
 */
#include "host/draw/animation.hpp"

#include <cmath>

#include "host/content/fields.hpp"
#include "host/content/type_registry.hpp"
#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"

namespace host {

namespace {
// Linear interpolation between keys; before the first key the first value holds.
bool sample(const std::vector<AnimationKey>& keys, float t, float out[2]) {
    // False means the clip has no such track, and the caller then leaves that property alone.
    if (keys.empty()) return false;
    if (t <= keys.front().time) {
        out[0] = keys.front().values[0];
        out[1] = keys.front().values[1];
        return true;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const AnimationKey& a = keys[i - 1];
            const AnimationKey& b = keys[i];
            float span = b.time - a.time;
            // Keys at 1 and 3 with t = 2 give u = 0.5. Two keys at the same time make a jump: at
            // exactly that time the earlier value holds, just after it the later one.
            float u = span > 0 ? (t - a.time) / span : 1.0f;
            out[0] = lerp(a.values[0], b.values[0], u);
            out[1] = lerp(a.values[1], b.values[1], u);
            return true;
        }
    }
    out[0] = keys.back().values[0];
    out[1] = keys.back().values[1];
    return true;
}
} // namespace

void Animation::visit(Fields& f) {
    f.field("clip", clip);
    f.field("playOnEnable", playOnEnable);
    f.field("speed", speed);
    static_assert(kMaxSpeed == 1000.0f, "the message below names the limit");
    f.require(speed >= 0.0f && speed <= kMaxSpeed, "speed", "must lie between 0 and 1000");
}

void Animation::onEnable() {
    engine().registerAnimation(this);
    if (playOnEnable) play();
}

void Animation::onDisable() {
    engine().unregisterAnimation(this);
    // Enabling again does not resume the clip: it restarts through playOnEnable or waits for
    // play().
    playing_ = false;
}

void Animation::play() {
    time_ = 0.0f;
    playing_ = clip != nullptr;
    // The first pose is applied at once, but events at time 0 wait for the next advance, which
    // sees this flag and includes them.
    fresh_ = true;
    if (playing_) apply();
}

void Animation::advance(float dt) {
    if (!playing_ || !clip || !isActiveAndEnabled()) return;
    Ref<Animation> self(this);
    float from = time_;
    float to = time_ + dt * speed;
    bool includeFrom = fresh_;
    fresh_ = false;
    if (clip->loop) {
        // Every pass over the clip fires its events once; a frame long enough for more passes
        // than kMaxPassesPerFrame (a short clip played fast) skips the rest of them.
        int passes = 0;
        while (to >= clip->length && self && playing_) {
            if (++passes > kMaxPassesPerFrame) {
                to = std::fmod(to, clip->length);
                break;
            }
            // With length 1, going from 0.9 to 2.3 fires 0.9 to 1, then 0 to 1, and after the loop
            // 0 to 0.3. The later passes start at 0 inclusive, so an event at time 0 fires on each
            // of them.
            fireEvents(from, clip->length, includeFrom);
            to -= clip->length;
            from = 0.0f;
            includeFrom = true;
        }
        if (!self || !playing_) return;
        fireEvents(from, to, includeFrom);
        time_ = to;
    } else {
        if (to >= clip->length) {
            // Stopping exactly at the end lets events placed there fire and leaves the object in
            // the clip's last pose.
            to = clip->length;
            fireEvents(from, to, includeFrom);
            if (!self) return;
            playing_ = false;
        } else {
            fireEvents(from, to, includeFrom);
        }
        time_ = to;
    }
    if (self && isActiveAndEnabled()) apply();
}

void Animation::fireEvents(float from, float to, bool includeFrom) {
    Ref<Animation> self(this);
    AnimationClipPtr c = clip; // an event may change the clip
    for (const AnimationEventKey& e : c->events) {
        // The start is exclusive and the end inclusive, so an event at 0.5 fires in the step 0.4
        // to 0.5 and not again in 0.5 to 0.6.
        bool due = (e.time > from || (includeFrom && e.time >= from)) && e.time <= to;
        if (!due) continue;
        if (!self || !isActiveAndEnabled()) return;
        if (types().callMethod(gameObject(), e.method) == 0)
            log::warning("Animation event \"" + e.method + "\" found no receiver on \"" +
                         gameObject().path() + "\"");
    }
}

void Animation::apply() {
    float v[2];
    GameObject& o = gameObject();
    // Clips move and scale in the plane only; z keeps its current value.
    if (sample(clip->position, time_, v)) o.setLocalPosition({v[0], v[1], o.localPosition().z});
    if (sample(clip->scale, time_, v)) o.setLocalScale({v[0], v[1], o.localScale().z});
    if (sample(clip->alpha, time_, v))
        if (SpriteRenderer* sr = o.getComponent<SpriteRenderer>()) sr->color.a = v[0];
}

} // namespace host
