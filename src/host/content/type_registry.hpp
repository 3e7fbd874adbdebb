#pragma once
// The table of component and record types that content files may name, with
// the public methods that content can wire by name (animation events, buttons).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "host/content/fields.hpp"
#include "host/scene/component.hpp"

namespace host {

struct ComponentType {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::unique_ptr<Component>()> make;
    std::map<std::string, std::function<void(Component&)>> methods;

    template <class T> ComponentType& method(const char* methodName, void (T::*fn)()) {
        methods[methodName] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
};

struct RecordType {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::shared_ptr<Record>()> make;
};

class TypeRegistry {
public:
    /// Registers (or returns the already registered) component type T under its content name.
    template <class T> ComponentType& component(const std::string& name) {
        auto it = components_.find(name);
        if (it != components_.end()) return it->second;
        ComponentType& t = components_[name];
        t.name = name;
        t.type = std::type_index(typeid(T));
        t.make = [] { return std::unique_ptr<Component>(new T()); };
        byType_[t.type] = name;
        return t;
    }
    template <class T> void record(const std::string& name) {
        if (records_.count(name)) return;
        RecordType& t = records_[name];
        t.name = name;
        t.type = std::type_index(typeid(T));
        t.make = [] { return std::shared_ptr<Record>(new T()); };
        byType_[t.type] = name;
    }

    const ComponentType* findComponent(const std::string& name) const;
    const RecordType* findRecord(const std::string& name) const;
    std::string nameOf(std::type_index type) const;
    /// Calls every method of that name on the components of an object (content-wired calls).
    /// Returns how many were called.
    int callMethod(GameObject& object, const std::string& method) const;
    bool hasMethod(const std::string& typeName, const std::string& method) const;

private:
    std::map<std::string, ComponentType> components_;
    std::map<std::string, RecordType> records_;
    std::map<std::type_index, std::string> byType_;
};

/// The process-wide registry.
TypeRegistry& types();

/// Run-scoped statics (single instances, shared flags, static events) register a reset here;
/// every new Engine runs them, so each run starts from the program-start state.
void addRunReset(std::function<void()> reset);
void runResets();

} // namespace host
