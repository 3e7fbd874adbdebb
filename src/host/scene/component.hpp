#pragma once
// Components: behaviour attached to a scene object. Every hook is optional.
// The engine calls them in the fixed frame order documented in loop/engine.hpp.

#include <string>

#include "host/scene/handle.hpp"

namespace host {

class Collider;
class Engine;
class Fields;
class GameObject;
class Sequence;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Engine& engine() const { return *engine_; }

    /// Switched-on flag. A switched-off component gets no update/fixedUpdate (contacts still
    /// arrive, as long as its object is active).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled and the object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Registered type name, as written in content files.
    const std::string& typeName() const { return typeName_; }

    /// Declares the fields for loading from content and for error messages.
    virtual void visit(Fields&) {}

    // Hooks.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onFirstFrame() {}
    // The engine calls update and fixedUpdate only on components whose class has its own: these
    // base versions tell it that one has none (an override should not call them).
    virtual void update() { lacksUpdate_ = true; }
    virtual void fixedUpdate() { lacksFixedUpdate_ = true; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    // Stays arrive every step of every trigger pair: the engine stops offering them to a class
    // without its own (like update and fixedUpdate above).
    virtual void onTriggerStay(Collider&) { lacksTriggerStay_ = true; }
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(Collision&) {}
    virtual void onPostRender() { lacksPostRender_ = true; }

    /// Starts a timed sequence owned by this component: it runs at once up to its first wait,
    /// and stops when the object is destroyed or deactivated, or on stopAllSequences().
    void startSequence(Sequence&& sequence);
    void stopAllSequences();

    /// Engine-side components (bodies, colliders, joints) attach to the physics world before any
    /// onCreate of their batch runs; pass 0 bodies, 1 colliders, 2 joints.
    virtual void attach(int /*pass*/) {}
    /// Engine-side cleanup when the object goes, whether or not onCreate ever ran.
    virtual void detach() {}

    bool created() const { return created_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneBuilder;
    friend class Rigidbody;
    GameObject* owner_ = nullptr;
    Engine* engine_ = nullptr; // the owner's, set with it
    std::string typeName_;
    bool enabled_ = true;
    bool created_ = false;          // onCreate has run
    bool started_ = false;          // onFirstFrame has run
    bool liveEnabled_ = false;      // onEnable has run without a matching onDisable
    bool dead_ = false;             // destroyed; memory goes at the end of the flush
    bool destroyRequested_ = false; // removal of this component alone is queued
    bool lacksUpdate_ = false;      // the base update ran: the class has none of its own
    bool lacksFixedUpdate_ = false; // the same for fixedUpdate
    bool lacksTriggerStay_ = false; // the same for onTriggerStay
    bool lacksPostRender_ = false;  // the same for onPostRender
    bool inUpdaters_ = false;       // in the engine's list of components to update
    bool inFixedUpdaters_ = false;  // the same for fixedUpdate
    bool isRigidbody_ = false;      // set by Rigidbody, for the engine's per-move lookups
    uint64_t creationOrder_ = 0;
};

} // namespace host
