/*
 * Keeps a scene object's place in the tree, its transform, its active state and its components.
 * World position, rotation and scale are not stored: they are computed up the parents on each
 * call, and the world setters convert back to local values. The active state is cached instead, so
 * changes to it or to the parent refresh the whole subtree. Once the object is live, moves,
 * activation and new components are also passed to the engine; before that only the object's own
 * data changes.
 */
#include "host/scene/game_object.hpp"

#include <algorithm>

#include "host/content/type_registry.hpp"
#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"

namespace host {

GameObject::GameObject(Engine& engine, std::string name_)
    : name(std::move(name_)), engine_(&engine), id_(0) {}

GameObject::~GameObject() = default;

bool GameObject::activeByWalk() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

// Works from the top down: the own flag is written before the children are visited, because each
// child reads its parent's.
void GameObject::refreshActive() {
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy());
    activeInHierarchy_ = now;
    for (GameObject* c : children_)
        c->refreshActive();
}

void GameObject::changeActive(bool on) {
    bool wasActive = activeInHierarchy();
    activeSelf_ = on;
    refreshActive();
    if (live_ && !destroyRequested_) propagateActive(wasActive);
}

void GameObject::propagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive) return;
    // Snapshot: hooks may add components or children.
    std::vector<Ref<Component>> comps;
    for (auto& c : components_)
        comps.emplace_back(c.get());
    if (now) {
        for (Ref<Component>& r : comps) {
            Component* c = r.get();
            // An earlier hook may have destroyed this component or deactivated the object again,
            // so both are checked for each component, and the active state once more after
            // onCreate.
            if (!c || !activeInHierarchy()) continue;
            if (!c->created_) engine_->createComponent(*c);
            if (c->enabled_ && activeInHierarchy()) engine_->enableComponent(*c);
        }
    } else {
        for (Ref<Component>& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            engine_->stopSequences(*c);
            engine_->disableComponent(*c);
        }
    }
    std::vector<Ref<GameObject>> kids(children_.begin(), children_.end());
    // A child that is itself switched on had the same state as its parent before the change, so
    // wasActive holds for it too; one switched off was inactive and stays so.
    for (Ref<GameObject>& k : kids)
        if (GameObject* child = k.get(); child && child->activeSelf_)
            child->propagateActive(wasActive);
}

void GameObject::setParent(GameObject* newParent) {
    if (newParent == parent_ || newParent == this) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    // The world pose must be read before parent_ changes, since it is computed through the old
    // parent.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec2 worldScale = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        persistent_ = false;
    }
    refreshActive();
    // Under an active parent again, components switched on earlier may now be due a first frame.
    if (live_) engine_->firstFramesPending_ = true;
    // Keep the world pose.
    Vec2 parentScale = parent_ ? parent_->lossyScale() : Vec2{1, 1};
    // A world scale of 2 under a parent scale of 4 becomes 0.5. A parent scale of 0 cannot be
    // divided out, so the world scale is then stored as it is.
    localScale_.x = parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x;
    localScale_.y = parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y;
    localRotation_ = worldRot - (parent_ ? parent_->rotation() : 0.0f);
    if (parent_) {
        Vec2 local = parent_->inverseTransformPoint(worldPos.xy());
        localPosition_ = {local.x, local.y, worldPos.z - parent_->position().z};
    } else {
        localPosition_ = worldPos;
    }
    // Colliders without a body of their own ride on the nearest body above: the new parent's.
    if (live_ && !getComponent<Rigidbody>()) engine_->reattachColliders(*this, nullptr);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

GameObject* GameObject::findChild(const std::string& childName) const {
    for (GameObject* c : children_)
        if (c->name == childName) return c;
    return nullptr;
}

HOST_HOT void GameObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    transformChanged();
}

void GameObject::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    transformChanged();
}

void GameObject::setLocalScale(Vec3 s) {
    localScale_ = s;
}

namespace {

// The world depth: the local depths summed up the parents (no rotation or scale acts on it).
float worldZ(const GameObject* o) {
    float z = 0.0f;
    for (; o; o = o->parent())
        z += o->localPosition().z;
    return z;
}

} // namespace

HOST_HOT Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    Vec2 p = parent_->transformPoint(localPosition_.xy());
    return {p.x, p.y, worldZ(parent_) + localPosition_.z};
}

// Angles are summed without wrapping: 350 under a parent at 20 gives 370.
HOST_HOT float GameObject::rotation() const {
    return parent_ ? parent_->rotation() + localRotation_ : localRotation_;
}

// Multiplies axis by axis and ignores rotation, so a turned child under an unevenly scaled parent
// is not skewed.
Vec2 GameObject::lossyScale() const {
    Vec2 s{localScale_.x, localScale_.y};
    if (parent_) {
        Vec2 ps = parent_->lossyScale();
        s = {s.x * ps.x, s.y * ps.y};
    }
    return s;
}

void GameObject::setPosition(Vec3 world) {
    if (parent_) {
        Vec2 local = parent_->inverseTransformPoint(world.xy());
        localPosition_ = {local.x, local.y, world.z - worldZ(parent_)};
    } else {
        localPosition_ = world;
    }
    transformChanged();
}

void GameObject::setRotation(float worldDegrees) {
    localRotation_ = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
    transformChanged();
}

// Writes both values before the single transformChanged(), so the engine is not told of a
// half-finished pose.
HOST_HOT void GameObject::setPose(Vec2 world, float worldDegrees) {
    if (parent_) {
        Vec2 local = parent_->inverseTransformPoint(world);
        localPosition_.x = local.x;
        localPosition_.y = local.y;
        localRotation_ = worldDegrees - parent_->rotation();
    } else {
        localPosition_.x = world.x;
        localPosition_.y = world.y;
        localRotation_ = worldDegrees;
    }
    transformChanged();
}

// Scales, then turns, then shifts: with the object at (10, 0), turned by 180 degrees and scaled by
// 2, local (1, 0) becomes (2, 0), (-2, 0) and finally (8, 0).
Vec2 GameObject::transformPoint(Vec2 local) const {
    Vec2 s = lossyScale();
    return position().xy() + rotate({local.x * s.x, local.y * s.y}, rotation());
}

// Undoes transformPoint() in reverse order, so (8, 0) in that example leads back to (1, 0). An
// axis with scale 0 has no inverse and is left undivided.
Vec2 GameObject::inverseTransformPoint(Vec2 world) const {
    Vec2 s = lossyScale();
    Vec2 r = rotate(world - position().xy(), -rotation());
    return {s.x != 0 ? r.x / s.x : r.x, s.y != 0 ? r.y / s.y : r.y};
}

Component* GameObject::addComponentInternal(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->engine_ = engine_;
    raw->typeName_ = types().nameOf(std::type_index(typeid(*raw)));
    components_.push_back(std::move(c));
    if (live_) {
        engine_->registerComponent(*raw);
        // Bodies come before colliders and colliders before joints, and all three passes before
        // onCreate, so its hook finds the physics side attached.
        raw->attach(0);
        raw->attach(1);
        raw->attach(2);
        if (activeInHierarchy() && !destroyRequested_) {
            engine_->createComponent(*raw);
            if (raw->enabled_ && activeInHierarchy()) engine_->enableComponent(*raw);
        }
    }
    return raw;
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

void GameObject::transformChanged() {
    // While syncingFromPhysics_ is set, a new pose is stored without telling the engine; otherwise
    // it would be reported back as a teleport.
    if (live_ && !syncingFromPhysics_) engine_->objectMoved(*this);
}

} // namespace host
