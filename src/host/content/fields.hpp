#pragma once
// Field declarations shared by loading and inspection. A component lists its
// fields once in visit(Fields&); the content loader reads them from JSON (and
// names the file and field in every error), the trace reads them back.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "host/math.hpp"
#include "host/scene/handle.hpp"

namespace host {

class Component;
class GameObject;
class Record;
class TemplateAsset;
struct SoundClip;
struct AnimationClip;
struct Material;

using Prefab = std::shared_ptr<const TemplateAsset>;

/// A public method of a component on an object, wired in content by name (button handlers).
struct MethodBinding {
    Ref<GameObject> target;
    std::string method;
};
using SoundClipPtr = std::shared_ptr<const SoundClip>;
using AnimationClipPtr = std::shared_ptr<const AnimationClip>;
using MaterialPtr = std::shared_ptr<const Material>;

/// Name of a registered component or record type, for messages ("?" if unregistered).
std::string registeredTypeName(std::type_index type);

class Fields {
public:
    virtual ~Fields() = default;

    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, int32_t& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, Vec2& v) = 0;
    virtual void field(const char* name, Vec3& v) = 0;
    virtual void field(const char* name, Color& v) = 0;
    virtual void field(const char* name, std::vector<bool>& v) = 0;
    virtual void field(const char* name, std::vector<float>& v) = 0;
    virtual void field(const char* name, std::vector<Vec2>& v) = 0;
    virtual void field(const char* name, std::vector<std::string>& v) = 0;
    virtual void field(const char* name, Ref<GameObject>& v) = 0;
    virtual void field(const char* name, std::vector<Ref<GameObject>>& v) = 0;
    virtual void field(const char* name, Prefab& v) = 0;
    virtual void field(const char* name, std::vector<Prefab>& v) = 0;
    virtual void field(const char* name, SoundClipPtr& v) = 0;
    virtual void field(const char* name, std::vector<SoundClipPtr>& v) = 0;
    virtual void field(const char* name, AnimationClipPtr& v) = 0;
    /// content/material/<name>.json (host/draw/material.hpp).
    virtual void field(const char* name, MaterialPtr& v) = 0;
    /// [{"target": "Path/To/Object", "method": "Name"}]; the method must exist on the target.
    virtual void field(const char* name, std::vector<MethodBinding>& v) = 0;

    /// A reference to a component of type T on an object of the same scene or template.
    template <class T>
    requires std::is_base_of_v<Component, T>
    void field(const char* name, Ref<T>& v) {
        Ref<Component> any(static_cast<Component*>(v.get()));
        componentRef(name, any, std::type_index(typeid(T)),
                     [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
        v = Ref<T>(dynamic_cast<T*>(any.get()));
    }

    /// A reference to the one shared instance of a content record.
    /// (Templates are ruled out first, so that the base test never sees their incomplete type.)
    template <class T>
    requires(!std::is_same_v<std::remove_const_t<T>, TemplateAsset>) &&
        std::is_base_of_v<Record, T> void field(const char* name, std::shared_ptr<T>& v) {
        std::shared_ptr<Record> any = v;
        record(name, any, std::type_index(typeid(T)));
        v = std::dynamic_pointer_cast<T>(any);
    }

    /// An enumeration written in content by its value names.
    template <class E>
    requires std::is_enum_v<E>
    void field(const char* name, E& v, std::initializer_list<std::pair<const char*, E>> table) {
        std::vector<std::pair<std::string, int>> names;
        for (auto& [n, e] : table)
            names.emplace_back(n, static_cast<int>(e));
        int value = static_cast<int>(v);
        enumeration(name, value, names);
        v = static_cast<E>(value);
    }

    /// An array of row objects, each declaring its plain fields in its own visit(Fields&) (the
    /// rows of a record's table). Readers without row support leave the array as it is and do
    /// not consume the field, so strict loaders report it as unknown.
    template <class Row>
    requires requires(Row& row, Fields& f) { row.visit(f); }
    void field(const char* name, std::vector<Row>& v) {
        rows(
            name, [&v](size_t count) { v.resize(count); },
            [&v](size_t i, Fields& rowFields) { v[i].visit(rowFields); });
    }

    /// A content rule on a field that was just read; only the loader acts on it.
    virtual void require(bool /*ok*/, const char* /*name*/, const char* /*message*/) {}

protected:
    virtual void componentRef(const char* name, Ref<Component>& v, std::type_index type,
                              bool (*isType)(Component*)) = 0;
    virtual void record(const char* name, std::shared_ptr<Record>& v, std::type_index type) = 0;
    virtual void enumeration(const char* name, int& v,
                             const std::vector<std::pair<std::string, int>>& names) = 0;
    /// Calls `resize` once with the number of rows present, then `visitRow` for each row.
    virtual void rows(const char* /*name*/, const std::function<void(size_t)>& /*resize*/,
                      const std::function<void(size_t, Fields&)>& /*visitRow*/) {}
};

/// Shared content records (settings record, title tables): one instance per run.
class Record {
public:
    virtual ~Record() = default;
    virtual void visit(Fields&) = 0;
};

} // namespace host
