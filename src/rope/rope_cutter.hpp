#pragma once
// Cuts ropes with a swipe. While the pointer is pressed the cutter (a small trigger area with a
// trail) follows it; when its area leaves a rope link (a solid "rope2D" collider under a holder,
// with a hinge joint) and the limits allow, the link's joint is switched off, the link stops
// colliding and is hidden, the cut sound and effect play, and a rope drawn as one line is split
// there into two. Cuts are at least 0.2 s apart and may be limited in total and per rope.

#include <cstdint>
#include <unordered_map>

#include "host/audio/sound_source.hpp"
#include "host/content/fields.hpp"
#include "host/draw/camera.hpp"
#include "host/draw/trail.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class RopeCutter final : public host::Component {
public:
    /// Follow the first touch; otherwise follow the mouse while its left button is held.
    bool useTouch = false;
    host::SoundClipPtr cutSound;
    host::Prefab cutFX; // optional, spawned at the cut link and removed after kFxSeconds
    bool limitCutCount = false;
    int32_t maxCutCount = 5; // without limitCutCount it is raised on the first frame to never bind
    bool limitCutPerObject = false;
    int32_t maxCutPerObject = 2;
    bool newMatPerChunk = true; // a split rope line gives each piece its own material copy
    bool cutting = false;       // the pointer is pressed and the cutter follows it
    bool cut = true;            // outcome of the per-rope test for the current contact
    int32_t cutCount = 0;       // counted only while limitCutCount is set
    float lastCutTime = 0.0f;   // game time of the last cut, or of the last refused by ropeHash
    float trailRendTime = 0.0f; // the trail's configured lifetime, seconds
    float dragEndTime = 0.0f;   // game time of the latest frame without a press
    host::Ref<host::GameObject> tr;
    host::Ref<host::Camera> cam;
    host::Ref<host::SoundSource> audioSrc;
    host::Ref<host::TrailRenderer> trailRend;
    /// Rope holder identity -> cuts on that rope after its first one. Never cleared.
    std::unordered_map<int32_t, int32_t> ropeHash;

    static constexpr float kCutSpacing = 0.2f;  // seconds between two cuts
    static constexpr float kTrailDelay = 0.05f; // seconds after a press before the trail shows
    static constexpr float kFxSeconds = 1.0f;   // lifetime of a spawned effect copy
    static constexpr float kDepth = -1.0f;      // z of the cutter while it follows the pointer
    // Where the cutter waits between swipes: far below the level, out of every rope's way.
    static constexpr float kParkX = 0.0f, kParkY = -1000.0f;

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
    void update() override;
    void onTriggerExit(host::Collider& other) override;

private:
    void park();
    bool throwPress_ = false; // the press being held began on the throwable: it is a throw
};

} // namespace tossaro
