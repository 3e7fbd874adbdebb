/*
 * Lays a rope between two objects as a chain of hinged link copies, and takes it down again. Links
 * come from a shared stock object, where an inactive child marked with its template counts as
 * free. buildRope() is a coroutine that places one link per wait, so objects can vanish between
 * links and are held by handle. It also ties the links to the held ends with distance joints,
 * recorded in RopeTethers, which drops them once the chain between is broken. removeLastRope()
 * puts the inner links back into the stock before it destroys the holder.
 */
#include "host/rope/rope_builder.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/content/template_asset.hpp"
#include "host/draw/image_cache.hpp"
#include "host/draw/renderers.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/rope/rope_line.hpp"
#include "host/scene/game_object.hpp"

namespace host {

namespace {

// Which template a stock link was copied from, so that builders of different templates can
// share one stock.
class RopeLinkSource final : public Component {
public:
    // Only compared as an address here, to tell templates apart.
    const TemplateAsset* source = nullptr;
};

// Gives null for an object without the mark, so a child of the stock that prepareStock() did not
// make never matches a real template.
const TemplateAsset* sourceOf(const GameObject& link) {
    auto* mark = link.getComponent<RopeLinkSource>();
    return mark ? mark->source : nullptr;
}

// An object whose destruction has been requested already counts as gone, even while its handle
// still resolves.
bool gone(const Ref<GameObject>& o) {
    return !o || o->destroyRequested();
}

// A joint's connection is fixed when Box2D builds it, so a new partner means a rebuild, from
// the objects' current poses.
void connect(Joint& joint, Rigidbody* other) {
    // The old joint has to go before the partner changes, and the new partner must be set before
    // attach() builds from it.
    joint.detach();
    joint.connectedBody = Ref<Rigidbody>(other);
    joint.setEnabled(true);
    joint.attach(2);
}

// The component stays on its object, so connect() can enable it again later with another partner.
void switchOff(Joint& joint) {
    joint.setEnabled(false);
    joint.detach();
}

// Sets the flag both ways on every collider, because a reused link may still carry the setting of
// its place in an earlier rope.
void setTriggers(GameObject& link, bool on) {
    for (auto& c : link.components())
        if (auto* col = dynamic_cast<Collider*>(c.get())) col->setTrigger(on);
}

void showRenderers(GameObject& link, bool on) {
    for (auto& c : link.components())
        if (auto* s = dynamic_cast<SpriteRenderer*>(c.get())) s->show(on);
}

// Size in world units of the sprite's image file, trying .svg before .png; a file that cannot be
// measured falls through to the next. An image 64 pixels wide at 100 pixels per unit gives 0.64.
std::optional<Vec2> naturalSpriteSize(const SpriteRenderer& s) {
    if (s.sprite.empty()) return std::nullopt;
    std::string base = s.engine().content().dir() + "/sprite/" + s.sprite;
    for (const char* ext : {".svg", ".png"}) {
        std::ifstream in(base + ext, std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        std::optional<Vec2> px = std::string(ext) == ".svg" ? ImageCache::svgDeclaredSize(ss.str())
                                                            : ImageCache::pngSize(ss.str());
        if (px) return *px / s.pixelsPerUnit;
    }
    return std::nullopt;
}

} // namespace

void RopeTethers::fixedUpdate() {
    // A link stays tethered to an end while every hinge between them is on and joins the
    // neighbour it was built with.
    auto joined = [&](size_t i) { // link i to link i - 1
        GameObject* a = links[i].link.get();
        GameObject* b = links[i - 1].link.get();
        if (!a || !b) return false;
        auto* hinge = a->getComponent<HingeJoint>();
        // The shared parent matters as well: a link moved elsewhere, for instance back to the
        // stock, no longer belongs to this chain.
        return hinge && hinge->enabled() && a->activeInHierarchy() && b->activeInHierarchy() &&
               a->parent() == b->parent() &&
               hinge->connectedBody.get() == b->getComponent<Rigidbody>();
    };
    size_t n = links.size();
    // Entry i describes the joint between links i - 1 and i; entry 0 has no such joint and stays
    // true.
    std::vector<bool> join(n, true);
    for (size_t i = 1; i < n; ++i)
        join[i] = joined(i);
    auto drop = [](Ref<DistanceJoint>& t) {
        if (DistanceJoint* j = t.get()) {
            switchOff(*j);
            j->engine().destroyComponent(j);
        }
        // With the handle empty, later updates pass over this tether. Nothing here makes it again,
        // even if the hinge is rejoined.
        t.reset();
    };
    // Once a break is met, every link beyond it loses its tether to that end. With five links and
    // the hinge of link 3 broken, this sweep drops toStart of links 3 and 4, and the one below
    // drops toEnd of links 2, 1 and 0.
    bool whole = true;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && !join[i]) whole = false;
        if (!whole) drop(links[i].toStart);
    }
    whole = true;
    // The test comes before the decrement, so the unsigned index stops after 0 without wrapping,
    // and an empty rope runs no pass.
    for (size_t i = n; i-- > 0;) {
        if (i + 1 < n && !join[i + 1]) whole = false;
        if (!whole) drop(links[i].toEnd);
    }
}

// Horizontal extent of the sprite after scale and rotation, that is, the width of its upright
// bounding box. A 2 by 1 sprite turned 90 degrees gives 1. The result is 0 without a
// SpriteRenderer or a measurable size, which buildRope() then refuses as a spacing.
float RopeBuilder::renderedWidth(const GameObject& object) {
    auto* s = object.getComponent<SpriteRenderer>();
    if (!s) return 0.0f;
    Vec2 size = s->size;
    if (size.x == 0.0f && size.y == 0.0f) size = naturalSpriteSize(*s).value_or(Vec2{});
    Vec2 scale = object.lossyScale();
    float w = std::abs(size.x * scale.x), h = std::abs(size.y * scale.y);
    float rad = object.rotation() * kDegToRad;
    return w * std::abs(std::cos(rad)) + h * std::abs(std::sin(rad));
}

GameObject* RopeBuilder::stockHolder() {
    Engine* engine = Engine::current();
    if (GameObject* found = engine->findObject(kStockName)) return found;
    return engine->createObject(kStockName);
}

// Tops the stock up to count free links of this template instead of adding count more: with 3 free
// and a count of 10 it makes 7. Links of other templates are not counted.
void RopeBuilder::prepareStock(const Prefab& link, int count) {
    if (!link) {
        log::warning("Rope link stock: no link template given; nothing prepared");
        return;
    }
    GameObject* stock = stockHolder();
    int free = 0;
    for (GameObject* c : stock->children())
        if (!c->activeSelf() && sourceOf(*c) == link.get()) ++free;
    Engine& engine = stock->engine();
    for (; free < count; ++free) {
        GameObject* copy = engine.instantiate(link);
        copy->addComponent<RopeLinkSource>()->source = link.get();
        // The copy must not hang from anything while it waits; buildRope() connects the hinge once
        // the link has a neighbour.
        if (auto* hinge = copy->getComponent<HingeJoint>()) switchOff(*hinge);
        copy->setActive(false);
        copy->name = kFreeLinkName;
        copy->setParent(stock);
    }
}

// Finds a free link but does not reserve it: the link stays an inactive child of the stock, and a
// second call may return the same one. The caller has to activate or re-parent it before anyone
// else asks.
GameObject* RopeBuilder::takeLink(const Prefab& link) {
    GameObject* stock = stockHolder();
    for (GameObject* c : stock->children())
        if (!c->activeSelf() && !c->destroyRequested() && sourceOf(*c) == link.get()) return c;
    // The stock ran out: it grows by one copy per link taken.
    prepareStock(link, 1);
    for (GameObject* c : stock->children())
        if (!c->activeSelf() && !c->destroyRequested() && sourceOf(*c) == link.get()) return c;
    return nullptr;
}

// Borrows a free link as a sample and leaves it in the stock. The changed rotation does no harm,
// since buildRope() sets the rotation of each link it places.
float RopeBuilder::templateWidth(const Prefab& link) {
    if (!link) return 0.0f;
    GameObject* sample = takeLink(link);
    if (!sample) return 0.0f;
    // Measured as the template places it, not as the last rope left it.
    sample->setRotation(link->rotation);
    return renderedWidth(*sample);
}

// The hinge is kept, switched off, for the next rope. Distance joints are destroyed because
// tethers are added anew for each rope and would otherwise pile up on the link.
void RopeBuilder::returnLink(GameObject* link) {
    if (auto* hinge = link->getComponent<HingeJoint>()) switchOff(*hinge);
    for (auto& c : link->components())
        if (auto* d = dynamic_cast<DistanceJoint*>(c.get())) link->engine().destroyComponent(d);
    link->setActive(false);
    link->name = kFreeLinkName;
    link->setParent(stockHolder());
}

Sequence RopeBuilder::buildRope(GameObject* holderPtr, const Prefab& linkRef, GameObject* startPtr,
                                GameObject* endPtr, bool lockFirst, bool lockLast,
                                bool fastenStart, bool fastenEnd, bool hideEnds, bool asLine,
                                MaterialPtr material, float width, float delay) {
    // Everything the sequence keeps across its waits is held by value or by handle; the
    // caller starts the sequence at once, while `linkRef` and the pointers are still good.
    Ref<GameObject> holder(holderPtr), start(startPtr), end(endPtr);
    Prefab link = linkRef;
    lastRope_ = holder;
    if (gone(holder) || !link || gone(start) || gone(end)) {
        log::warning("Rope: the holder, the link template or an end point is missing; no rope");
        co_return;
    }
    Vec2 a = start->position().xy(), b = end->position().xy();
    Vec2 along = b - a;
    float length = along.length();
    float linkWidth = templateWidth(link);
    float spacing = kSpacing * linkWidth;
    // Written as a negated comparison so that NaN is refused along with zero. The length check
    // guarantees at least two links, so the first and the last are different ones.
    if (!(spacing > 0.0f) || length < 2.0f * spacing) {
        log::warning("Distance from pointA to pointB is very small, increase distance");
        co_return;
    }
    // Rounding up and then dividing again makes the links fit the length exactly, never further
    // apart than spacing. A length of 10 with a spacing of 3 gives 4 links, 2.5 apart.
    int count = static_cast<int>(std::ceil(length / spacing));
    float step = length / static_cast<float>(count);
    Vec2 dir = along / length;
    float angle = std::atan2(dir.y, dir.x) * kRadToDeg;

    Ref<RopeLine> line;
    if (asLine) {
        RopeLine* l = holder->getComponent<RopeLine>();
        if (!l) l = holder->addComponent<RopeLine>();
        l->material = material;
        l->width = width;
        line = l;
    }
    RopeTethers* tethers = holder->getComponent<RopeTethers>();
    if (!tethers) tethers = holder->addComponent<RopeTethers>();
    Ref<RopeTethers> tetherRef(tethers);

    // The bodies that hold the rope's ends, once known, for the tethers.
    Ref<Rigidbody> startAnchor, endAnchor;
    Vec2 startAnchorPoint = a, endAnchorPoint = b;
    Ref<GameObject> previous;

    // Ties an end point to a link and returns the point's body, or null if it has none. The body
    // becomes kinematic so that the rope's pull cannot move it. The distance is set before
    // connect(), which builds the joint from it.
    auto fasten = [&](GameObject& point, GameObject& l) -> Rigidbody* {
        DistanceJoint* free = nullptr;
        for (auto& c : point.components())
            if (auto* d = dynamic_cast<DistanceJoint*>(c.get()); d && !d->connectedBody) {
                free = d;
                break;
            }
        Rigidbody* body = point.getComponent<Rigidbody>();
        if (!body) {
            log::warning("Rope: end point \"" + point.path() +
                         "\" has no body to fasten to; that end is not fastened");
            return nullptr;
        }
        // Ropes laid at the same time from a shared point (a ring of ropes) find its one free
        // joint taken by whichever got there first: the later one gets a joint of its own, so
        // that every end asked to be fastened is.
        if (!free) free = point.addComponent<DistanceJoint>();
        body->setBodyType(BodyType::Kinematic);
        free->autoConfigureDistance = false;
        free->distance = kFastenDistance;
        connect(*free, l.getComponent<Rigidbody>());
        return body;
    };

    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            co_await waitSeconds(delay);
            // Leaving here keeps the links placed so far, and the tethers' laid flag is not set.
            if (gone(holder) || (asLine && !line)) co_return;
        }
        GameObject* l = takeLink(link);
        if (!l) co_return;
        bool first = i == 0, last = i == count - 1;
        l->setParent(nullptr);
        // Links are placed by their centres: with a step of 2.5 the first sits 1.25 from the start
        // and the fourth 8.75.
        l->setPosition(Vec3(a + dir * (step * (static_cast<float>(i) + 0.5f)), 0.0f));
        l->setRotation(angle);
        l->name = "chain " + std::to_string(i + 1);
        l->setParent(holder.get());
        l->setActive(true);
        Rigidbody* body = l->getComponent<Rigidbody>();
        if (body) {
            // A link from the stock may have moved in an earlier rope, so its body type and both
            // velocities start afresh.
            body->setBodyType(BodyType::Dynamic);
            body->setVelocity({});
            body->setAngularVelocity(0.0f);
        }
        setTriggers(*l, first || last);
        showRenderers(*l, !asLine && !((first || last) && hideEnds));

        if (auto* hinge = l->getComponent<HingeJoint>(); hinge && previous) {
            GameObject* prev = previous.get();
            // The seam between this link and the previous one. With a step of 2.5 at unit scale it
            // lies at x = -1.25 in this link's frame, and its mirror image, +1.25, is the previous
            // link's far end, because both are copies of one template.
            hinge->anchor = l->inverseTransformPoint(a + dir * (step * static_cast<float>(i)));
            // The far end of the previous link, in its own frame: it may have sagged while
            // this one waited, and a joint anchored where it hangs now would keep a gap.
            hinge->autoConfigureConnectedAnchor = false;
            hinge->connectedAnchor = Vec2{-hinge->anchor.x, -hinge->anchor.y};
            connect(*hinge, prev ? prev->getComponent<Rigidbody>() : nullptr);
        } else if (hinge) {
            switchOff(*hinge);
        }

        if (first) {
            // Fastening takes precedence over locking. A locked link becomes the anchor itself,
            // measured from its centre; with neither, the anchor stays empty and no tethers lead
            // to this end.
            if (fastenStart) {
                startAnchor = fasten(*start, *l);
            } else if (lockFirst && body) {
                body->setBodyType(BodyType::Kinematic);
                startAnchor = body;
                startAnchorPoint = l->position().xy();
            }
        }
        if (last) {
            if (fastenEnd) {
                endAnchor = fasten(*end, *l);
            } else if (lockLast && body) {
                body->setBodyType(BodyType::Kinematic);
                endAnchor = body;
                endAnchorPoint = l->position().xy();
            }
        }

        RopeTethers::Link entry{Ref<GameObject>(l), {}, {}};
        // Adds a rope-like joint that caps the link's distance from a held end while letting it
        // come closer. It returns an empty handle when there is no anchor, when the link has no
        // body, or when the link is the anchor.
        auto tether = [&](const Ref<Rigidbody>& anchor, Vec2 point, float chain) {
            Rigidbody* to = anchor.get();
            if (!to || to == body || !body) return Ref<DistanceJoint>();
            auto* t = l->addComponent<DistanceJoint>();
            t->maxDistanceOnly = true;
            t->autoConfigureDistance = false;
            t->distance = chain * kTetherSlack;
            t->autoConfigureConnectedAnchor = false;
            t->connectedAnchor = to->gameObject().inverseTransformPoint(point);
            connect(*t, to);
            return Ref<DistanceJoint>(t);
        };
        float fromStart = step * (static_cast<float>(i) + 0.5f);
        // A locked anchor is the first link's centre, half a step along, so that half is taken
        // off. With a step of 2.5, the third link is 6.25 from a fastened start but 5 from a
        // locked one.
        entry.toStart = tether(startAnchor, startAnchorPoint, fromStart - (fastenStart ? 0.0f : 0.5f * step));
        // The entry is stored even without a tether, since RopeTethers finds a link's neighbours
        // by their place in the list.
        if (RopeTethers* t = tetherRef.get()) t->links.push_back(entry);
        if (last && endAnchor) {
            // The end is held only now: tether every link back to it.
            if (RopeTethers* t = tetherRef.get())
                for (size_t k = 0; k < t->links.size(); ++k) {
                    GameObject* lk = t->links[k].link.get();
                    if (!lk) continue;
                    Rigidbody* kb = lk->getComponent<Rigidbody>();
                    if (!kb || kb == endAnchor.get()) continue;
                    // The length of chain left to the end: for the second of four links over 10
                    // units, 10 - 3.75 = 6.25, or 5 when the last link is locked and serves as the
                    // anchor at its own centre.
                    float chain = length - step * (static_cast<float>(k) + 0.5f) -
                                  (fastenEnd ? 0.0f : 0.5f * step);
                    auto* d = lk->addComponent<DistanceJoint>();
                    d->maxDistanceOnly = true;
                    d->autoConfigureDistance = false;
                    d->distance = chain * kTetherSlack;
                    d->autoConfigureConnectedAnchor = false;
                    d->connectedAnchor = endAnchor->gameObject().inverseTransformPoint(endAnchorPoint);
                    connect(*d, endAnchor.get());
                    t->links[k].toEnd = Ref<DistanceJoint>(d);
                }
        }
        if (RopeLine* rl = line.get()) rl->addLink(l);
        previous = Ref<GameObject>(l);
    }
    if (RopeTethers* t = tetherRef.get()) t->laid = true;
}

// Only the inner children are saved: of five, numbers 1 to 3 go back to the stock, while the first
// and last stay under the holder that is then destroyed. The handle is cleared first, so a second
// call does nothing.
void RopeBuilder::removeLastRope() {
    GameObject* holder = lastRope_.get();
    lastRope_.reset();
    if (!holder || holder->destroyRequested()) return;
    std::vector<GameObject*> links = holder->children(); // a copy: returning re-parents
    for (size_t i = 1; i + 1 < links.size(); ++i)
        returnLink(links[i]);
    holder->engine().destroy(holder);
}

} // namespace host
