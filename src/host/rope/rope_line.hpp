#pragma once
// The drawn form of a rope: one smooth textured line through the positions of
// the links of its holder, in their order, redrawn every frame. It lives on the
// rope's holder object ("Chains Holder"); when the holder has no children left
// it destroys the holder.

#include <string>
#include <vector>

#include "host/draw/material.hpp"
#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace host {

class RopeLine final : public Component {
public:
    MaterialPtr material; // nullptr draws a plain white line
    float width = 0.1f;   // world units
    int sortingOrder = 0;

    void visit(Fields& f) override;
    void update() override;

    /// Appends a link at the end of the line (the builder adds links as it lays them).
    void addLink(GameObject* link);
    /// The links the line runs through, in order; stale ones are dropped at the next update.
    const std::vector<Ref<GameObject>>& links() const { return links_; }
    /// The drawn curve in world units: a Catmull-Rom spline through the link positions,
    /// subdivided so that no kink shows. Empty before the first update with two links.
    const std::vector<Vec2>& points() const { return points_; }
    /// Points per link stretch of the curve.
    static constexpr int kSubdivisions = 8;

    /// Cuts the rope at the link named `linkName`: the links after it move under a new object
    /// "new part" with a rope line of its own (same width); the named link and the broken links
    /// of that stretch (hinge joint off, unconnected or missing) leave the rope for the shared
    /// "Broken Chains Holder" and become triggers; the links before it stay and this line is
    /// redrawn through them only. With `newMaterialPerPiece` each line gets its own copy of the
    /// material with textureScale.x times its share of the links, so that the texture keeps its
    /// density; otherwise both share this material. A line not drawn yet first collects its
    /// holder's children; a line without links, or a name not among them, does nothing.
    void split(const std::string& linkName, bool newMaterialPerPiece);

private:
    void collectChildren();
    void rebuildPoints();

    std::vector<Ref<GameObject>> links_;
    std::vector<Vec2> points_;
    bool drawn_ = false;
};

} // namespace host
