/*
 * Turns the positions of a rope's links into a curve and cuts ropes in two. The link list is
 * filled by addLink(), or from the holder's children when nothing was added before the first
 * update or split. Each update drops links that were destroyed or moved to another parent, then
 * computes the points anew from those left. A cut re-parents links and gives the far piece a line
 * of its own, which follows the same cycle.
 */
#include "host/rope/rope_line.hpp"

#include <algorithm>

#include "host/content/fields.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace host {

namespace {

constexpr const char* kBrokenHolderName = "Broken Chains Holder";
constexpr const char* kNewPartName = "new part";

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes there, so neighbouring
// stretches join without a kink.
Vec2 catmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

} // namespace

void RopeLine::visit(Fields& f) {
    f.field("material", material);
    f.field("width", width);
    f.require(width >= 0.0f && width <= 1e4f, "width", "must lie between 0 and 10000");
    f.field("sortingOrder", sortingOrder);
}

// Even a null link sets drawn_, so update() will not replace the list with the holder's children.
void RopeLine::addLink(GameObject* link) {
    if (link) links_.emplace_back(link);
    drawn_ = true;
}

void RopeLine::collectChildren() {
    links_.clear();
    for (GameObject* c : gameObject().children())
        links_.emplace_back(c);
    drawn_ = true;
}

void RopeLine::update() {
    GameObject& holder = gameObject();
    if (holder.children().empty()) {
        engine().destroy(&holder);
        return;
    }
    if (!drawn_) collectChildren();
    std::erase_if(links_, [&](const Ref<GameObject>& l) {
        return !l || l->destroyRequested() || l->parent() != &holder;
    });
    rebuildPoints();
}

void RopeLine::rebuildPoints() {
    points_.clear();
    std::vector<Vec2> at;
    at.reserve(links_.size());
    for (const Ref<GameObject>& l : links_)
        if (GameObject* o = l.get()) at.push_back(o->position().xy());
    size_t n = at.size();
    if (n < 2) return;
    // Three links give 2 x 8 + 1 = 17 points: each stretch leaves out its end, which is the next
    // one's start, and the last link is added after the loop.
    points_.reserve((n - 1) * kSubdivisions + 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        // The ends repeat their own point, so the curve starts and stops at the end links.
        Vec2 p0 = at[i == 0 ? 0 : i - 1], p1 = at[i], p2 = at[i + 1];
        Vec2 p3 = at[std::min(i + 2, n - 1)];
        for (int k = 0; k < kSubdivisions; ++k)
            points_.push_back(
                catmullRom(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(kSubdivisions)));
    }
    points_.push_back(at.back());
}

void RopeLine::split(const std::string& linkName, bool newMaterialPerPiece) {
    if (links_.empty()) collectChildren();
    std::erase_if(links_, [](const Ref<GameObject>& l) { return !l || l->destroyRequested(); });
    if (links_.empty()) return;
    auto cut = std::find_if(links_.begin(), links_.end(), [&](const Ref<GameObject>& l) {
        return l->name == linkName;
    });
    if (cut == links_.end()) {
        log::warning("RopeLine on \"" + gameObject().path() + "\": no link named \"" + linkName +
                     "\" to split at");
        return;
    }
    size_t before = links_.size();
    size_t at = static_cast<size_t>(cut - links_.begin());

    Engine& eng = engine();
    GameObject* broken = eng.findObject(kBrokenHolderName);
    if (!broken) broken = eng.createObject(kBrokenHolderName);
    GameObject* part = eng.createObject(kNewPartName);
    auto* partLine = part->addComponent<RopeLine>();
    partLine->width = width;
    partLine->sortingOrder = sortingOrder;
    partLine->material = material;

    for (size_t i = at; i < before; ++i) {
        GameObject* l = links_[i].get();
        auto* hinge = l->getComponent<HingeJoint>();
        // The loop starts at the cut, so in effect this is the last link: without a hinge it still
        // counts as joined, whereas a middle link without one is broken.
        bool endLink = i == 0 || i + 1 == before;
        bool joined = hinge ? hinge->enabled() && hinge->connectedBody.get() != nullptr : endLink;
        if (i != at && joined) {
            l->setParent(part);
            partLine->addLink(l);
        } else {
            l->setParent(broken);
            for (auto& c : l->components())
                if (auto* col = dynamic_cast<Collider*>(c.get())) col->setTrigger(true);
        }
    }
    links_.resize(at);

    if (newMaterialPerPiece && material) {
        auto share = [&](size_t count) {
            auto copy = std::make_shared<Material>(*material);
            copy->name.clear();
            copy->textureScale.x *= static_cast<float>(count) / static_cast<float>(before);
            return MaterialPtr(copy);
        };
        partLine->material = share(partLine->links().size());
        material = share(at);
    }
    rebuildPoints();
    partLine->rebuildPoints();
}

} // namespace host
