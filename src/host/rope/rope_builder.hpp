#pragma once
// The rope kit's builder: lays a rope of link copies between two points as a
// timed sequence, fastens its ends, and takes the last rope apart again.
//
// Links come from a stock of inactive copies kept under the scene-level object
// "Available Chains Holder" (shared by every builder of the scene) and go back
// to it on removal. A rope's links lie along their local x axis, centre to
// centre `spacing` apart, spacing being at most 0.95 of the template's rendered
// width: the length is split into ceil(length / (0.95 x width)) equal links.
// Points closer than two such links log a warning and build nothing.
//
// Stability: Box2D's 8 velocity iterations cannot hold 30 hinges under a load
// many times a link's mass, so each link also gets a maximum-length tether
// (a DistanceJoint with maxDistanceOnly) to every held end of its rope, as long
// as its chain lengths. A RopeTethers component on the holder switches a
// link's tether off as soon as the chain between the link and that end is
// broken (a hinge switched off or reconnected), so cut pieces fall freely.

#include <string>
#include <vector>

#include "host/content/fields.hpp"
#include "host/draw/material.hpp"
#include "host/loop/sequence.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace host {

class DistanceJoint;
class GameObject;
class Rigidbody;

/// Keeps the tethers of one rope's links in step with its hinges (see above). On the holder.
class RopeTethers final : public Component {
public:
    struct Link {
        Ref<GameObject> link;
        Ref<DistanceJoint> toStart, toEnd; // empty when that end is not held
    };
    std::vector<Link> links; // in rope order
    /// Every link is laid and the ends are fastened: the laying sequence has ended normally.
    bool laid = false;

    void fixedUpdate() override;
};

class RopeBuilder {
public:
    static constexpr const char* kStockName = "Available Chains Holder";
    static constexpr const char* kFreeLinkName = "availableChain";
    static constexpr float kSpacing = 0.95f;      // of the link's rendered width
    static constexpr float kFastenDistance = 0.01f; // world units, link to end point
    static constexpr float kTetherSlack = 1.01f;  // tether length over the chain length

    /// Makes sure the stock holds at least `count` free copies of `link`.
    void prepareStock(const Prefab& link, int count);

    /// The rope-laying sequence; start it on the owning component. The first step records
    /// `holder` as the last rope. Ends after the last link is fastened, or when the holder (or
    /// with `asLine` its RopeLine) is gone. `width` is the line's width (world units), `delay`
    /// the seconds between two links.
    Sequence buildRope(GameObject* holder, const Prefab& link, GameObject* start, GameObject* end,
                       bool lockFirst, bool lockLast, bool fastenStart, bool fastenEnd,
                       bool hideEnds, bool asLine, MaterialPtr material, float width, float delay);

    /// Takes the last rope apart, when its holder still exists: middle links back to the stock,
    /// the holder with the end links destroyed. Nothing without a new build since.
    void removeLastRope();
    GameObject* lastRope() const { return lastRope_.get(); }

    /// Width along x (world units) of the axis-aligned box of an object's SpriteRenderer, as
    /// its scale and rotation place it; 0 without a renderer or a known size.
    static float renderedWidth(const GameObject& object);
    /// The same for a template, measured on a stock copy (one is made when none is free).
    float templateWidth(const Prefab& link);

private:
    GameObject* stockHolder();
    GameObject* takeLink(const Prefab& link);
    void returnLink(GameObject* link);

    Ref<GameObject> lastRope_;
};

} // namespace host
