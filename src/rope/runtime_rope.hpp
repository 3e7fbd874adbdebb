#pragma once
// Builds ropes of hinge-jointed links while the game runs: key C lays a rope
// from pointA to pointB (or one between each pair of neighbouring children of
// pointsHolder, closing the ring with connectEndPoints); key R takes the last
// rope apart. The rope kit (host/rope/) does the laying.
//
// Level ropes: with buildOnStart set in the level data, the component lays
// its rope(s) on its first frame, exactly as a key C would, so a rope that is
// present when a level starts and a key-C rope are the same thing. A level rope
// does not answer the development keys; with rebuildOnReset it is laid again at
// every attempt reset of the level, so a rope cut in a failed attempt is whole
// for the next. hangBody names an object whose body hangs from the rope's last
// link (joined by a hinge at hangAnchor, in its own space) once the rope is laid:
// a prop on a rope, as opposed to the kinematic points the rope is fastened to.

#include <vector>

#include "host/content/fields.hpp"
#include "host/draw/material.hpp"
#include "host/physics/components.hpp"
#include "host/rope/rope_builder.hpp"
#include "host/scene/component.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

class RuntimeRope final : public host::Component {
public:
    static constexpr int kStockCount = 50; // link copies prepared on the first frame

    host::Prefab chainObject;
    host::Ref<host::GameObject> pointsHolder;
    bool connectEndPoints = true;
    host::Ref<host::GameObject> pointA;
    host::Ref<host::GameObject> pointB;
    bool lockFirstChain = false;
    bool lockLastChain = false;
    bool connectToA = true;
    bool connectToB = true;
    bool hideEndChains = true;
    bool useLineRenderer = false;
    host::MaterialPtr ropeMat;
    float delay = 0.01f;    // seconds between two links
    float ropeWidth = 0.0f; // world units; <= 0: the template's width, taken at the first build
    /// Level data: lay the rope(s) on the first frame, as key C does.
    bool buildOnStart = false;
    /// Level data: with buildOnStart, lay the rope(s) again at every attempt reset.
    bool rebuildOnReset = true;
    /// Level data: an object whose body is hinged to the last link once the rope is laid.
    host::Ref<host::GameObject> hangBody;
    host::Vec2 hangAnchor; // in hangBody's own space

    // Run-time state.
    host::Ref<host::GameObject> chainsHolder;                // holder of the rope started last
    std::vector<host::Ref<host::GameObject>> pointsHolderArray; // points of the last build
    host::RopeBuilder rope;

    void visit(host::Fields& f) override;
    void onFirstFrame() override;
    void update() override;
    void onDestroy() override;

    /// The attempt-reset handler of a level rope: takes its ropes away and lays them again.
    void Relay();

private:
    host::Sequence HangWhenLaid(host::Ref<host::GameObject> holder);
    std::vector<host::Ref<host::GameObject>> built_; // holders of the level ropes laid
    host::Ref<host::HingeJoint> hanger_;             // on hangBody, to the last link
    bool subscribed_ = false;

    /// Key C: validates, then builds; false when a check failed (key R then waits a frame).
    bool buildRequested();
    void Create();
};

} // namespace tossaro
