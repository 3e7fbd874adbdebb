#pragma once
// Scene objects: name, tag, layer, active flag, a transform relative to the
// parent, ordered children and components. The engine owns every object;
// everything else holds Ref<GameObject>.

#include <memory>
#include <string>
#include <vector>

#include "host/math.hpp"
#include "host/physics/physics_world.hpp"
#include "host/scene/component.hpp"

namespace host {

class Engine;
class Rigidbody;

class GameObject final : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0; // 0..31

    /// Identity number, unique within the run.
    uint64_t id() const { return id_; }
    Engine& engine() const { return *engine_; }

    // --- active state ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return live_ ? activeInHierarchy_ : activeByWalk(); }
    /// Activation runs onCreate (first time) and onEnable; deactivation onDisable and stops
    /// the sequences of its components. Applies to the whole subtree.
    // Inline: HUD code sets the state it wants every frame, and it is nearly always the same.
    void setActive(bool on) {
        if (activeSelf_ != on) changeActive(on);
    }
    /// Destroy requested; the object still exists until the engine flushes its queue.
    bool destroyRequested() const { return destroyRequested_; }

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    /// Re-parents, keeping the world pose. nullptr makes it a root of its scene.
    void setParent(GameObject* parent);
    GameObject* root();
    GameObject* findChild(const std::string& childName) const;

    // --- transform (position in world units, rotation in degrees about z) ---
    Vec3 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(float degrees);
    void setLocalScale(Vec3 s);

    Vec3 position() const;   // world
    float rotation() const;  // world, degrees
    Vec2 lossyScale() const; // world scale (x, y)
    void setPosition(Vec3 world);
    void setRotation(float worldDegrees);
    /// Places the object at a world point and angle in one go, keeping its depth (local z).
    void setPose(Vec2 world, float worldDegrees);
    /// World point of a local point, and back.
    Vec2 transformPoint(Vec2 local) const;
    Vec2 inverseTransformPoint(Vec2 world) const;

    // --- components ---
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    /// Searches this object and its descendants, depth first; inactive ones only if asked.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (GameObject* c : children_)
            if (T* t = c->template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    /// Adds a component at run time; it is created (and enabled) at once when the object is active.
    template <class T> T* addComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        addComponentInternal(std::move(c));
        return raw;
    }
    Component* addComponentInternal(std::unique_ptr<Component> c);

    /// Path from the scene root, "A/B/C" (for messages and the trace).
    std::string path() const;

private:
    friend class Engine;
    friend class Component;
    friend class Rigidbody;
    friend class SceneBuilder;
    void transformChanged(); // teleports bodies below this object
    void changeActive(bool on);
    void propagateActive(bool wasActive);
    bool activeByWalk() const;
    /// Recomputes the kept active-in-hierarchy flag of this object and everything below it.
    void refreshActive();

    Engine* engine_;
    uint64_t id_;
    bool activeSelf_ = true;
    bool destroyRequested_ = false;
    bool dead_ = false;
    bool persistent_ = false;
    bool live_ = false; // created into the engine (not a staging copy)
    // activeInHierarchy of a live object, kept up to date by setActive, setParent and going live;
    // a staging copy walks up its parents instead.
    bool activeInHierarchy_ = true;
    int sceneGeneration_ = 0;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_;
    float localRotation_ = 0.0f;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    bool syncingFromPhysics_ = false;

public:
    /// Body owned by this object for colliders that have no rigid body above them.
    physics::BodyId staticBody;
};

} // namespace host
