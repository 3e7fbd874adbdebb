#pragma once
// Plays a keyframed clip on its own object: local position, scale and the
// alpha of its SpriteRenderer, once or looping, with events that call a
// public method of the components on the same object by name.

#include "host/content/content_library.hpp"
#include "host/scene/component.hpp"

namespace host {

class Animation final : public Component {
public:
    AnimationClipPtr clip;
    bool playOnEnable = true; // restarts from 0 each time the object is switched on
    float speed = 1.0f;       // clip seconds per game second, 0..kMaxSpeed
    static constexpr float kMaxSpeed = 1000.0f;
    static constexpr int kMaxPassesPerFrame = 64;

    void visit(Fields& f) override;
    void onEnable() override;
    void onDisable() override;

    void play();
    void stop() { playing_ = false; }
    bool playing() const { return playing_; }
    float time() const { return time_; }

    /// Called by the engine in the animation phase of the frame.
    void advance(float dt);

private:
    void fireEvents(float from, float to, bool includeFrom);
    void apply();

    float time_ = 0.0f;
    bool playing_ = false;
    bool fresh_ = false; // events at time 0 are still due
};

} // namespace host
