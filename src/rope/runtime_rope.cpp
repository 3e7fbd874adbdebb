/*
 * Lays ropes of hinged links between points and, for level ropes, lays them again after every
 * attempt reset. Both the first frame and key C go through buildRequested, which checks the setup
 * and calls Create once per pair of points. Create makes a holder object and starts the laying as
 * a sequence, so a rope may still be growing when the call returns. The list built_ ties the
 * halves together: Create adds each level rope's holder to it, and Relay uses it to find what has
 * to go before it builds anew.
 */
#include "rope/runtime_rope.hpp"

#include "game/game_manager.hpp"
#include "host/content/template_asset.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"

namespace tossaro {

namespace {

// A development aid: a configuration fault worth stopping for. Release builds go on.
void requestDebugPause(const char* why) {
#ifndef NDEBUG
    host::log::info(std::string("Debug pause requested: ") + why);
#else
    (void)why;
#endif
}

// Reads the template's own data, so no copy has to be made for the test. Only components of the
// root object count; a hinge on a child does not, and a missing or malformed list means no hinge.
bool templateHasHinge(const host::Prefab& p) {
    const auto& root = p->root;
    auto comps = root.find("components");
    if (comps == root.end() || !comps->is_array()) return false;
    for (const auto& c : *comps)
        if (c.is_object() && c.value("type", std::string()) == "HingeJoint") return true;
    return false;
}

} // namespace

void RuntimeRope::visit(host::Fields& f) {
    f.field("chainObject", chainObject);
    f.field("pointsHolder", pointsHolder);
    f.field("connectEndPoints", connectEndPoints);
    f.field("pointA", pointA);
    f.field("pointB", pointB);
    f.field("lockFirstChain", lockFirstChain);
    f.field("lockLastChain", lockLastChain);
    f.field("connectToA", connectToA);
    f.field("connectToB", connectToB);
    f.field("hideEndChains", hideEndChains);
    f.field("useLineRenderer", useLineRenderer);
    f.field("ropeMat", ropeMat);
    f.field("delay", delay);
    // Both bounds are allowed. A NaN fails the comparisons and is therefore refused too.
    f.require(delay >= 0.0f && delay <= 60.0f, "delay", "must lie between 0 and 60 seconds");
    f.field("ropeWidth", ropeWidth);
    // There is no lower bound because zero and negative widths are valid: they ask Create to
    // measure the template.
    f.require(ropeWidth <= 1e4f, "ropeWidth", "must be at most 10000");
    f.field("buildOnStart", buildOnStart);
    f.field("rebuildOnReset", rebuildOnReset);
    f.field("hangBody", hangBody);
    f.field("hangAnchor", hangAnchor);
}

void RuntimeRope::onFirstFrame() {
    if (chainObject) {
        // Every copy starts with its hinge off: the kit switches each link's copy off as it
        // enters the stock and on as it joins the rope, so the shared template stays untouched.
        if (!templateHasHinge(chainObject)) {
            // Reported but not refused: the stock is still prepared and the build below still goes
            // ahead.
            host::log::error("RuntimeRope on \"" + gameObject().path() + "\": the chain object \"" +
                             chainObject->name + "\" has no HingeJoint component attached");
            requestDebugPause("chain object without a hinge joint");
        }
        rope.prepareStock(chainObject, kStockCount);
    }
    if (!buildOnStart) return;
    // The result is not needed here. After a refused build the component still subscribes, so the
    // next attempt reset tries again.
    buildRequested();
    if (!rebuildOnReset) return;
    if (GameManager* gm = GameManager::Instance.get()) {
        gm->AttemptReset.add(this, [this] { Relay(); });
        subscribed_ = true;
    }
}

// The handler holds a bare pointer to this component, so it must be taken off the manager before
// the component is gone.
void RuntimeRope::onDestroy() {
    if (!subscribed_) return;
    if (GameManager* gm = GameManager::Instance.get()) gm->AttemptReset.remove(this);
    subscribed_ = false;
}

void RuntimeRope::Relay() {
    // The hinge sits on hangBody, which outlives the rope, so destroying the holders would not
    // remove it. HangWhenLaid adds a new one after the next laying.
    if (host::HingeJoint* h = hanger_.get()) engine().destroyComponent(h);
    hanger_ = {};
    // What cuts left of this component's ropes: their far pieces, and their broken links in the
    // holder of broken links that every rope shares. Another rope's pieces stay: it may be one
    // that is not laid again.
    std::vector<host::GameObject*> leftovers, brokenHolders;
    for (host::Ref<host::GameObject>& holder : built_) {
        host::GameObject* h = holder.get();
        if (!h) continue;
        leftovers.push_back(h);
        const auto* tethers = h->getComponent<host::RopeTethers>();
        if (!tethers) continue;
        for (const host::RopeTethers::Link& entry : tethers->links) {
            host::GameObject* link = entry.link.get();
            host::GameObject* piece = link ? link->parent() : nullptr;
            // A link still under its holder goes with the holder. Cut pieces are top-level
            // objects, so a parent that has a parent itself is not one of them.
            if (!piece || piece == h || piece->parent()) continue;
            if (piece->name == "new part") {
                // Several links can share one piece: three links under it list it three times. The
                // destroyRequested test below keeps it from being destroyed again.
                leftovers.push_back(piece);
            } else if (piece->name == "Broken Chains Holder") {
                // Only the link is listed, as the shared holder may contain links of other ropes.
                leftovers.push_back(link);
                brokenHolders.push_back(piece);
            }
        }
    }
    // Emptied before the rebuild, because Create appends the new holders to the same list.
    built_.clear();
    host::Engine& e = engine();
    for (host::GameObject* o : leftovers)
        if (!o->destroyRequested()) e.destroy(o);
    for (host::GameObject* broken : brokenHolders) {
        if (broken->destroyRequested()) continue;
        // Children already marked for destruction count as gone. With three broken links of which
        // two are this rope's, the third keeps the shared holder alive.
        bool empty = true;
        for (host::GameObject* c : broken->children())
            empty = empty && c->destroyRequested();
        if (empty) e.destroy(broken);
    }
    buildRequested();
}

// The holder is passed as a handle and by value, since the coroutine runs on over later frames, in
// which the object may disappear.
host::Sequence RuntimeRope::HangWhenLaid(host::Ref<host::GameObject> holder) {
    for (;;) {
        co_await host::nextFrame();
        host::GameObject* h = holder.get();
        // A reset during the laying destroys the holder. Ending here leaves the hanging to the
        // sequence started for the new rope.
        if (!h || h->destroyRequested()) co_return;
        const host::RopeTethers* tethers = h->getComponent<host::RopeTethers>();
        if (tethers && tethers->laid) break;
    }
    host::GameObject* h = holder.get();
    host::GameObject* hanging = hangBody.get();
    if (!h || h->children().empty() || !hanging) co_return;
    // The last child is taken as the rope's free end, so the holder's children must stay in laying
    // order.
    host::GameObject* last = h->children().back();
    auto* lastBody = last->getComponent<host::Rigidbody>();
    if (!lastBody || !hanging->getComponent<host::Rigidbody>()) {
        host::log::warning("RuntimeRope on \"" + gameObject().path() + "\": hangBody \"" +
                           hanging->path() + "\" or the rope's last link has no body to join");
        co_return;
    }
    // A joint is made as it is added: joined to the world until it is attached again.
    auto* hinge = hanging->addComponent<host::HingeJoint>();
    // Anchor and partner are set while detached, because the physics joint is made from them on
    // attach.
    hinge->detach();
    hinge->anchor = hangAnchor;
    hinge->connectedBody = host::Ref<host::Rigidbody>(lastBody);
    hinge->autoConfigureConnectedAnchor = true;
    hinge->attach(2);
    hanger_ = host::Ref<host::HingeJoint>(hinge);
}

void RuntimeRope::update() {
    // Level ropes do not answer the development keys.
    if (buildOnStart) return;
    const host::Input& in = engine().input();
    if (in.keyPressed(host::Key::C) && !buildRequested()) return;
    if (in.keyPressed(host::Key::R)) rope.removeLastRope();
}

bool RuntimeRope::buildRequested() {
    if (!pointA && !pointsHolder) {
        host::log::warning("PointA Isn't Assigned");
        return false;
    }
    if (!pointB && !pointsHolder) {
        host::log::warning("PointB Isn't Assigned");
        return false;
    }
    if (!chainObject) {
        host::log::warning("Chain Object Isn't Assigned");
        return false;
    }
    if (pointA && pointB && pointA->id() == pointB->id()) {
        host::log::warning("Same Object Is Assigned For Both PointA and PointB");
        return false;
    }
    if (host::GameObject* holder = pointsHolder.get()) {
        pointsHolderArray.clear();
        for (host::GameObject* c : holder->children())
            pointsHolderArray.emplace_back(c);
        size_t n = pointsHolderArray.size();
        // Neighbours are paired: four children give ropes 0-1, 1-2 and 2-3, and connectEndPoints
        // adds 3-0. The points used last stay in pointA and pointB.
        for (size_t i = 1; i < n; ++i) {
            pointA = pointsHolderArray[i - 1];
            pointB = pointsHolderArray[i];
            Create();
        }
        // The test on n keeps n - 1 from wrapping around when the holder has no children.
        if (connectEndPoints && n > 0) {
            pointA = pointsHolderArray[n - 1];
            pointB = pointsHolderArray[0];
            Create();
        }
    } else {
        Create();
    }
    return true;
}

void RuntimeRope::Create() {
    if (ropeWidth <= 0.0f) ropeWidth = rope.templateWidth(chainObject);
    // Each fastened end needs a distance joint that no rope uses yet.
    auto prepare = [&](host::GameObject* point) {
        if (!point) return;
        host::DistanceJoint* first = point->getComponent<host::DistanceJoint>();
        // A joint without a partner is free and is used as it is, leaving the point's body
        // unchanged.
        if (first && !first->connectedBody) return;
        auto* body = point->getComponent<host::Rigidbody>();
        if (!body) body = point->addComponent<host::Rigidbody>();
        // Kinematic even if the point already had a body, so the rope's weight cannot pull the
        // point away.
        body->setBodyType(host::BodyType::Kinematic);
        point->addComponent<host::DistanceJoint>();
    };
    if (connectToA) prepare(pointA.get());
    if (connectToB) prepare(pointB.get());
    host::GameObject* holder = engine().createObject("Chains Holder");
    chainsHolder = holder;
    // Only level ropes are recorded, so Relay leaves key-C ropes alone.
    if (buildOnStart) {
        built_.emplace_back(holder);
        if (hangBody) startSequence(HangWhenLaid(host::Ref<host::GameObject>(holder)));
    }
    startSequence(rope.buildRope(holder, chainObject, pointA.get(), pointB.get(), lockFirstChain,
                                 lockLastChain, connectToA, connectToB, hideEndChains,
                                 useLineRenderer, ropeMat, ropeWidth, delay));
}

} // namespace tossaro
